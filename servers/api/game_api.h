// The game API's request handling, independent of the HTTP server: sign-in, the game
// operations told apart by EventName, and the guest's ranking.
#pragma once

#include "api/account_store.h"
#include "api/wire.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace api {

struct ApiConfig {
    std::string apiKey;          // key text of the envelopes, shared with the client
    std::string identitySecret;  // secret of the local identity provider's signed statements
    std::string minGameVersion;  // "" accepts every version
    std::int64_t timeShowAds = 150;
    std::int64_t taxPerKill = 10;
    std::int64_t tokenLifetimeSeconds = 30 * 24 * 3600;
    std::string publicUrl = "http://127.0.0.1:8080/";  // base of referral links, ends with "/"
};

struct ApiReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
};

// error_type values of the 202 answers.
enum ErrorType : int {
    ACCOUNT_DOES_NOT_EXIST = 0,
    WRONG_CREDENTIALS = 1,
    INVALID_REQUEST = 2,
    GAME_SESSION_ERROR = 4,
    GAME_VERSION_OUTDATED = 5,
};

class GameApi {
  public:
    using Clock = std::function<std::int64_t()>;  // seconds since 1970-01-01 UTC

    GameApi(AccountStore& store, ApiConfig config, Clock clock);

    ApiReply Auth(std::string_view body);
    ApiReply Game(std::string_view authorization, std::string_view body);
    ApiReply Guest(std::string_view body);

    const ApiConfig& config() const { return config_; }
    // Set before serving starts (the bound port may only be known then).
    void SetPublicUrl(std::string url) { config_.publicUrl = std::move(url); }

  private:
    ApiReply EmailLogin(const ProfilePayload& profile);
    ApiReply SocialLogin(const ProfilePayload& profile);
    ApiReply TokenAnswer(std::int64_t accountId);
    ApiReply UserInformation(std::int64_t accountId, const Envelope& envelope);
    ApiReply Update(std::int64_t accountId, const Envelope& envelope);
    ApiReply InviteReward(std::int64_t accountId);
    ApiReply Tracking(std::int64_t accountId, const Envelope& envelope);
    ApiReply LeaderboardAnswer(std::int64_t accountId);
    bool Outdated(const std::string& version) const;
    std::string Encrypt(const Json& j) const;

    AccountStore& store_;
    ApiConfig config_;
    Clock clock_;
};

ApiReply SoftErrorReply(int errorType, const std::string& message);

}  // namespace api
