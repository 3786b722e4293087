/*
 * Converts the API records to and from ordered JSON. ToJson and FromJson reach these function
 * pairs by argument-dependent lookup, and a record nested in another is converted by its own pair
 * in the same way. Writers build an object whose keys keep the order listed. Readers assign every
 * field, so a key that is absent or null resets its field to empty or zero, and a value of the
 * wrong kind throws JsonRecordError. The key strings are the wire contract, so a renamed key must
 * change in both halves of its pair.
 */
#include "backend/api_records.h"

namespace game {

// The two enums travel as their numbers, so renumbering an enumerator changes the wire format.
void to_json(OrderedJson& j, const ProfileData& r) {
    j = OrderedJson{{"Status", static_cast<std::int32_t>(r.Status)},
                    {"ProfileType", static_cast<std::int32_t>(r.ProfileType)},
                    {"ID", r.ID},
                    {"Username", r.Username},
                    {"Email", r.Email},
                    {"Message", r.Message},
                    {"Password", r.Password},
                    {"Ip", r.Ip},
                    {"ProviderToken", r.ProviderToken}};
}
void from_json(const OrderedJson& j, ProfileData& r) {
    // An absent Status or ProfileType becomes the value 0, since ReadInt returns 0. The number is
    // cast without checking that it names an enumerator.
    r.Status = static_cast<LoginStatus>(ReadInt(j, "Status"));
    r.ProfileType = static_cast<LoginServiceType>(ReadInt(j, "ProfileType"));
    r.ID = ReadText(j, "ID");
    r.Username = ReadText(j, "Username");
    r.Email = ReadText(j, "Email");
    r.Message = ReadText(j, "Message");
    r.Password = ReadText(j, "Password");
    r.Ip = ReadText(j, "Ip");
    r.ProviderToken = ReadText(j, "ProviderToken");
}

void to_json(OrderedJson& j, const AuthencationData& r) {
    j = OrderedJson{{"AuthToken", r.AuthToken}, {"GameSessionId", r.GameSessionId}};
}
void from_json(const OrderedJson& j, AuthencationData& r) {
    r.AuthToken = ReadText(j, "AuthToken");
    r.GameSessionId = ReadText(j, "GameSessionId");
}

void to_json(OrderedJson& j, const RequestData& r) {
    // The cast selects the base overload; without it the call would pick this function again and
    // never end. It must also come first, because it assigns the whole of j and would wipe keys
    // added before it. The resulting order is AuthToken, GameSessionId, EventName, EventTime,
    // Data.
    to_json(j, static_cast<const AuthencationData&>(r));
    j["EventName"] = r.EventName;
    j["EventTime"] = r.EventTime;
    // Bytes become an array of numbers, not a text: the payload "{}" is written as [123,125].
    j["Data"] = BytesJson(r.Data);
}
void from_json(const OrderedJson& j, RequestData& r) {
    from_json(j, static_cast<AuthencationData&>(r));
    r.EventName = ReadText(j, "EventName");
    r.EventTime = ReadLong(j, "EventTime");
    r.Data = ReadBytes(j, "Data");
}

void to_json(OrderedJson& j, const TrackingData& r) {
    j = OrderedJson{{"EventName", r.EventName},
                    {"EventTime", r.EventTime},
                    {"GameSessionId", r.GameSessionId},
                    {"EventID", r.EventID},
                    {"Data", BytesJson(r.Data)}};
}
void from_json(const OrderedJson& j, TrackingData& r) {
    r.EventName = ReadText(j, "EventName");
    r.EventTime = ReadLong(j, "EventTime");
    r.GameSessionId = ReadText(j, "GameSessionId");
    r.EventID = ReadInt(j, "EventID");
    r.Data = ReadBytes(j, "Data");
}

void to_json(OrderedJson& j, const FinalData& r) {
    // The doubled braces matter: a key and value inside an outer list make the object
    // {"Data":[...]}, while a single pair of braces would make a two-element array.
    j = OrderedJson{{"Data", BytesJson(r.Data)}};
}
void from_json(const OrderedJson& j, FinalData& r) {
    r.Data = ReadBytes(j, "Data");
}

void to_json(OrderedJson& j, const RespondData& r) {
    j = OrderedJson{{"error_type", r.error_type}};
}
void from_json(const OrderedJson& j, RespondData& r) {
    r.error_type = ReadInt(j, "error_type");
}

void to_json(OrderedJson& j, const RespondStatus& r) {
    j = OrderedJson{{"status", r.status}, {"message", r.message}, {"data", r.data}};
}
void from_json(const OrderedJson& j, RespondStatus& r) {
    r.status = ReadText(j, "status");
    r.message = ReadText(j, "message");
    // ReadObject hands back an empty object when data is absent or null, so error_type is then 0
    // and the answer still parses. Data of another kind, such as a text or a list, throws.
    r.data = ReadObject(j, "data").get<RespondData>();
}

void to_json(OrderedJson& j, const AuthData& r) {
    j = OrderedJson{{"access_token", r.access_token}, {"first_name", r.first_name}};
}
void from_json(const OrderedJson& j, AuthData& r) {
    r.access_token = ReadText(j, "access_token");
    r.first_name = ReadText(j, "first_name");
}

void to_json(OrderedJson& j, const RequestTokenData& r) {
    j = OrderedJson{{"status", r.status}, {"message", r.message}, {"data", r.data}};
}
void from_json(const OrderedJson& j, RequestTokenData& r) {
    r.status = ReadText(j, "status");
    r.message = ReadText(j, "message");
    // An answer without data yields an empty access_token instead of an exception, so a successful
    // parse does not prove that a token arrived.
    r.data = ReadObject(j, "data").get<AuthData>();
}

void to_json(OrderedJson& j, const GameVersionData& r) {
    j = OrderedJson{{"GameVersion", r.GameVersion}};
}
void from_json(const OrderedJson& j, GameVersionData& r) {
    r.GameVersion = ReadText(j, "GameVersion");
}

void to_json(OrderedJson& j, const Config& r) {
    j = OrderedJson{{"time_show_ads", r.time_show_ads}, {"tax_per_kill", r.tax_per_kill}};
}
void from_json(const OrderedJson& j, Config& r) {
    r.time_show_ads = ReadInt(j, "time_show_ads");
    r.tax_per_kill = ReadInt(j, "tax_per_kill");
}

void to_json(OrderedJson& j, const RequestUserInfor& r) {
    j = OrderedJson{{"UserName", r.UserName},
                    {"UserID", r.UserID},
                    {"Token", r.Token},
                    {"Heart", r.Heart},
                    {"GameSave", BytesJson(r.GameSave)},
                    {"Memo", r.Memo},
                    {"GameSessionId", r.GameSessionId},
                    {"SupporterLevel", r.SupporterLevel},
                    {"TierExpired", r.TierExpired},
                    {"ReferralLink", r.ReferralLink},
                    {"GameConfig", r.GameConfig}};
}
void from_json(const OrderedJson& j, RequestUserInfor& r) {
    r.UserName = ReadText(j, "UserName");
    r.UserID = ReadText(j, "UserID");
    r.Token = ReadInt(j, "Token");
    r.Heart = ReadInt(j, "Heart");
    // Each element must be an integer from 0 to 255; a single bad one makes the whole record fail.
    r.GameSave = ReadBytes(j, "GameSave");
    r.Memo = ReadText(j, "Memo");
    r.GameSessionId = ReadText(j, "GameSessionId");
    r.SupporterLevel = ReadInt(j, "SupporterLevel");
    r.TierExpired = ReadText(j, "TierExpired");
    r.ReferralLink = ReadText(j, "ReferralLink");
    r.GameConfig = ReadObject(j, "GameConfig").get<Config>();
}

void to_json(OrderedJson& j, const UserInfor& r) {
    // Insertion order is kept in the output, so UpdateId stays last on the wire only while it is
    // the last entry here.
    j = OrderedJson{{"UserID", r.UserID},
                    {"Token", r.Token},
                    {"Heart", r.Heart},
                    {"GameSave", BytesJson(r.GameSave)},
                    {"Memo", r.Memo},
                    {"Level", r.Level},
                    {"SupporterLevel", r.SupporterLevel},
                    {"TierExpired", r.TierExpired},
                    {"GameVersion", r.GameVersion},
                    {"UpdateId", r.UpdateId}};
}
void from_json(const OrderedJson& j, UserInfor& r) {
    r.UserID = ReadText(j, "UserID");
    r.Token = ReadInt(j, "Token");
    r.Heart = ReadInt(j, "Heart");
    r.GameSave = ReadBytes(j, "GameSave");
    r.Memo = ReadText(j, "Memo");
    r.Level = ReadInt(j, "Level");
    r.SupporterLevel = ReadInt(j, "SupporterLevel");
    r.TierExpired = ReadText(j, "TierExpired");
    r.GameVersion = ReadText(j, "GameVersion");
    r.UpdateId = ReadText(j, "UpdateId");
}

void to_json(OrderedJson& j, const RankingUserData& r) {
    j = OrderedJson{{"id", r.id}, {"first_name", r.first_name}};
}
void from_json(const OrderedJson& j, RankingUserData& r) {
    // A 64-bit read: an id such as 3000000000 is accepted here, while ReadInt would throw.
    r.id = ReadLong(j, "id");
    r.first_name = ReadText(j, "first_name");
}

void to_json(OrderedJson& j, const RankingData& r) {
    j = OrderedJson{{"id", r.id},
                    {"leaderboard_sid", r.leaderboard_sid},
                    {"user", r.user},
                    {"score", r.score},
                    {"rank", r.rank},
                    {"created_at", r.created_at},
                    {"updated_at", r.updated_at}};
}
void from_json(const OrderedJson& j, RankingData& r) {
    r.id = ReadLong(j, "id");
    r.leaderboard_sid = ReadText(j, "leaderboard_sid");
    r.user = ReadObject(j, "user").get<RankingUserData>();
    r.score = ReadLong(j, "score");
    r.rank = ReadLong(j, "rank");
    r.created_at = ReadText(j, "created_at");
    r.updated_at = ReadText(j, "updated_at");
}

// Carries the player as a plain user_id number, where a RankingData row nests a user object, so
// the two shapes cannot share one reader.
void to_json(OrderedJson& j, const CurrentPlayerRankingData& r) {
    j = OrderedJson{{"id", r.id},
                    {"leaderboard_sid", r.leaderboard_sid},
                    {"user_id", r.user_id},
                    {"score", r.score},
                    {"rank", r.rank},
                    {"created_at", r.created_at},
                    {"updated_at", r.updated_at}};
}
void from_json(const OrderedJson& j, CurrentPlayerRankingData& r) {
    r.id = ReadLong(j, "id");
    r.leaderboard_sid = ReadText(j, "leaderboard_sid");
    r.user_id = ReadLong(j, "user_id");
    r.score = ReadLong(j, "score");
    r.rank = ReadLong(j, "rank");
    r.created_at = ReadText(j, "created_at");
    r.updated_at = ReadText(j, "updated_at");
}

void to_json(OrderedJson& j, const LeaderBoardData& r) {
    j = OrderedJson{{"leaderboard", r.leaderboard},
                    {"current_player", r.current_player},
                    {"leaderboard_end_date", r.leaderboard_end_date}};
}
void from_json(const OrderedJson& j, LeaderBoardData& r) {
    // Rows are appended below, so a record that is read into twice would otherwise keep its old
    // rows.
    r.leaderboard.clear();
    const auto it = j.find("leaderboard");
    if (it != j.end() && !it->is_null()) {
        if (!it->is_array()) throw JsonRecordError("leaderboard is not an array");
        for (const auto& row : *it) {
            // find returns end() on a JSON value that is not an object, so without this check a
            // row such as 5 would become a record of zeros and empty texts.
            if (!row.is_object()) throw JsonRecordError("a leaderboard row is not an object");
            // Rows keep the order of the answer and are not sorted by rank. A field of the wrong
            // kind in one row throws and ends the reading of the whole table.
            r.leaderboard.push_back(row.get<RankingData>());
        }
    }
    r.current_player = ReadObject(j, "current_player").get<CurrentPlayerRankingData>();
    r.leaderboard_end_date = ReadText(j, "leaderboard_end_date");
}

void to_json(OrderedJson& j, const RequestLeaderboardData& r) {
    j = OrderedJson{{"status", r.status}, {"message", r.message}, {"data", r.data}};
}
void from_json(const OrderedJson& j, RequestLeaderboardData& r) {
    r.status = ReadText(j, "status");
    r.message = ReadText(j, "message");
    // An answer whose data is missing reads as an empty table with a zeroed current player, since
    // each level falls back to an empty object.
    r.data = ReadObject(j, "data").get<LeaderBoardData>();
}

void to_json(OrderedJson& j, const HeartJson& r) {
    j = OrderedJson{{"Heart", r.Heart}};
}
void from_json(const OrderedJson& j, HeartJson& r) {
    r.Heart = ReadInt(j, "Heart");
}

void to_json(OrderedJson& j, const RuntimeConfig& r) {
    j = OrderedJson{{"game_version", r.game_version}};
}
// Uses the key game_version where GameVersionData uses GameVersion. Unknown keys are ignored, so
// reading one record's text with the other's reader gives an empty version and no error.
void from_json(const OrderedJson& j, RuntimeConfig& r) {
    r.game_version = ReadText(j, "game_version");
}

}  // namespace game
