// The JSON records of the game API: envelopes, payloads and answers.
#pragma once

#include "account/login_types.h"
#include "backend/api_schema.h"
#include "backend/json_fields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

#define RF_RECORD_JSON(Type)                     \
    void to_json(OrderedJson& j, const Type& r); \
    void from_json(const OrderedJson& j, Type& r)

struct AuthencationData {
    std::string AuthToken;
    std::string GameSessionId;
};

// The plain envelope of an ordinary request.
struct RequestData : AuthencationData {
    std::string EventName;
    std::int64_t EventTime = 0;
    std::vector<std::uint8_t> Data;
};

// The plain envelope of a tracking event.
struct TrackingData {
    std::string EventName = api_schema::EventName(api_schema::ApiEvent::GameAnalytics);
    std::int64_t EventTime = 0;
    std::string GameSessionId;
    std::int32_t EventID = 0;
    std::vector<std::uint8_t> Data;
};

// The wire body of every request: the ASCII bytes of the sealed envelope.
struct FinalData {
    std::vector<std::uint8_t> Data;
};

struct RespondData {
    std::int32_t error_type = 0;
};

// The body of a 202 answer.
struct RespondStatus {
    std::string status;
    std::string message;
    RespondData data;
};

struct AuthData {
    std::string access_token;
    std::string first_name;
};

struct RequestTokenData {
    std::string status;
    std::string message;
    AuthData data;
};

struct GameVersionData {
    std::string GameVersion;
};

struct Config {
    std::int32_t time_show_ads = 0;
    std::int32_t tax_per_kill = 0;
};

struct RequestUserInfor {
    std::string UserName;
    std::string UserID;
    std::int32_t Token = 0;
    std::int32_t Heart = 0;
    std::vector<std::uint8_t> GameSave;
    std::string Memo;
    std::string GameSessionId;
    std::int32_t SupporterLevel = 0;
    std::string TierExpired;
    std::string ReferralLink;
    Config GameConfig;
};

struct UserInfor {
    std::string UserID;
    std::int32_t Token = 0;
    std::int32_t Heart = 0;
    std::vector<std::uint8_t> GameSave;
    std::string Memo;
    std::int32_t Level = 0;
    std::int32_t SupporterLevel = 0;
    std::string TierExpired;
    std::string GameVersion;
    // Chosen by the client once per update and kept across resends; the server applies each
    // id once per account. Beyond the original record, so it travels last.
    std::string UpdateId;
};

struct RankingUserData {
    std::int64_t id = 0;
    std::string first_name;
};

struct RankingData {
    std::int64_t id = 0;
    std::string leaderboard_sid;
    RankingUserData user;
    std::int64_t score = 0;
    std::int64_t rank = 0;
    std::string created_at;
    std::string updated_at;
};

struct CurrentPlayerRankingData {
    std::int64_t id = 0;
    std::string leaderboard_sid;
    std::int64_t user_id = 0;
    std::int64_t score = 0;
    std::int64_t rank = 0;
    std::string created_at;
    std::string updated_at;
};

struct LeaderBoardData {
    std::vector<RankingData> leaderboard;
    CurrentPlayerRankingData current_player;
    std::string leaderboard_end_date;
};

struct RequestLeaderboardData {
    std::string status;
    std::string message;
    LeaderBoardData data;
};

struct HeartJson {
    std::int32_t Heart = 0;
};

struct RuntimeConfig {
    std::string game_version;
};

RF_RECORD_JSON(ProfileData);
RF_RECORD_JSON(AuthencationData);
RF_RECORD_JSON(RequestData);
RF_RECORD_JSON(TrackingData);
RF_RECORD_JSON(FinalData);
RF_RECORD_JSON(RespondData);
RF_RECORD_JSON(RespondStatus);
RF_RECORD_JSON(AuthData);
RF_RECORD_JSON(RequestTokenData);
RF_RECORD_JSON(GameVersionData);
RF_RECORD_JSON(Config);
RF_RECORD_JSON(RequestUserInfor);
RF_RECORD_JSON(UserInfor);
RF_RECORD_JSON(RankingUserData);
RF_RECORD_JSON(RankingData);
RF_RECORD_JSON(CurrentPlayerRankingData);
RF_RECORD_JSON(LeaderBoardData);
RF_RECORD_JSON(RequestLeaderboardData);
RF_RECORD_JSON(HeartJson);
RF_RECORD_JSON(RuntimeConfig);

#undef RF_RECORD_JSON

}  // namespace game
