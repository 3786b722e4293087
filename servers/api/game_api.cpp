#include "api/game_api.h"

#include "api/password.h"
#include "api/version.h"
#include "crypto/crypt_util.h"
#include "crypto/identity_token.h"

#include <strings.h>

namespace api {
namespace {

constexpr int kEmailProfile = 3;  // LoginServiceType EMAIL
constexpr std::int64_t kWeek = 7 * 24 * 3600;

const char* kSessionMessage = "Your session has expired. Please sign in again.";

std::string BearerToken(std::string_view authorization) {
    constexpr std::string_view kScheme = "Bearer ";
    if (authorization.size() <= kScheme.size() ||
        strncasecmp(authorization.data(), kScheme.data(), kScheme.size()) != 0) {
        return {};
    }
    std::string_view token = authorization.substr(kScheme.size());
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    return std::string(token);
}

std::int64_t WeekStart(std::int64_t now) {
    const std::int64_t day = now / 86400;
    const std::int64_t sinceMonday = (day + 3) % 7;  // 1970-01-01 was a Thursday
    return (day - sinceMonday) * 86400;
}

ApiReply Plain(int status, const Json& j) {
    return {status, Dump(j), "application/json; charset=utf-8"};
}

}  // namespace

ApiReply SoftErrorReply(int errorType, const std::string& message) {
    return {202, SoftError(errorType, message), "application/json; charset=utf-8"};
}

GameApi::GameApi(AccountStore& store, ApiConfig config, Clock clock)
    : store_(store), config_(std::move(config)), clock_(std::move(clock)) {}

std::string GameApi::Encrypt(const Json& j) const {
    return game::CryptUtil::Encrypt(Dump(j), config_.apiKey);
}

bool GameApi::Outdated(const std::string& version) const {
    return !config_.minGameVersion.empty() && CompareVersions(version, config_.minGameVersion) < 0;
}

ApiReply GameApi::Auth(std::string_view body) {
    const Envelope envelope = OpenEnvelope(body, config_.apiKey);
    const ProfilePayload profile = ParseProfile(envelope.data);
    if (envelope.eventName == "EmailLogin" && profile.profileType == kEmailProfile)
        return EmailLogin(profile);
    if (envelope.eventName == "SocialLogin" && profile.profileType >= 0 && profile.profileType <= 2) {
        return SocialLogin(profile);
    }
    throw BadRequest("unknown sign-in event");
}

ApiReply GameApi::EmailLogin(const ProfilePayload& profile) {
    const auto credentials = store_.FindEmail(profile.email);
    if (!credentials) return SoftErrorReply(ACCOUNT_DOES_NOT_EXIST, "Account does not exist");
    if (!VerifyPassword(credentials->second, profile.password)) {
        return SoftErrorReply(WRONG_CREDENTIALS, "Wrong e-mail or password");
    }
    return TokenAnswer(credentials->first);
}

ApiReply GameApi::SocialLogin(const ProfilePayload& profile) {
    const auto claims = game::VerifyIdentity(profile.providerToken, config_.identitySecret, clock_());
    if (!claims || claims->provider != profile.profileType || claims->id != profile.id) {
        return SoftErrorReply(WRONG_CREDENTIALS, "The sign-in could not be verified");
    }
    const auto accountId = store_.FindProvider(claims->provider, claims->id);
    if (!accountId) return SoftErrorReply(ACCOUNT_DOES_NOT_EXIST, "Account does not exist");
    return TokenAnswer(*accountId);
}

ApiReply GameApi::TokenAnswer(std::int64_t accountId) {
    const auto account = store_.Load(accountId);
    if (!account) return SoftErrorReply(ACCOUNT_DOES_NOT_EXIST, "Account does not exist");
    const std::string token = store_.IssueAccessToken(accountId, clock_(), config_.tokenLifetimeSeconds);
    return Plain(200, Json{{"status", "success"},
                           {"message", "Login success"},
                           {"data", {{"access_token", token}, {"first_name", account->name}}}});
}

ApiReply GameApi::Game(std::string_view authorization, std::string_view body) {
    const Envelope envelope = OpenEnvelope(body, config_.apiKey);
    const auto accountId = store_.AccountForToken(BearerToken(authorization), clock_());
    if (!accountId) return SoftErrorReply(GAME_SESSION_ERROR, kSessionMessage);
    if (envelope.eventName == "GetUserMobile") return UserInformation(*accountId, envelope);
    const bool known = envelope.eventName == "UpdateUser" || envelope.eventName == "GetLeaderboard" ||
                       envelope.eventName == "GetInviteReward" || envelope.eventName == "GameAnalytics";
    if (!known) throw BadRequest("unknown event");
    if (envelope.eventName == "UpdateUser") return Update(*accountId, envelope);
    if (!store_.IsCurrentSession(*accountId, envelope.gameSessionId)) {
        return SoftErrorReply(GAME_SESSION_ERROR, kSessionMessage);
    }
    if (envelope.eventName == "GetLeaderboard") return LeaderboardAnswer(*accountId);
    if (envelope.eventName == "GetInviteReward") return InviteReward(*accountId);
    return Tracking(*accountId, envelope);
}

ApiReply GameApi::UserInformation(std::int64_t accountId, const Envelope& envelope) {
    if (Outdated(ParseGameVersion(envelope.data))) {
        return SoftErrorReply(GAME_VERSION_OUTDATED,
                              "A new version of the game is available. Please update.");
    }
    const Account a = store_.StartGameSession(accountId);
    const Json answer{
        {"UserName", a.name},
        {"UserID", std::to_string(a.id)},
        {"Token", a.token},
        {"Heart", a.heart},
        {"GameSave", BytesToJson(a.gameSave)},
        {"Memo", a.memo},
        {"GameSessionId", a.gameSession},
        {"SupporterLevel", a.supporterLevel},
        {"TierExpired", a.tierExpired},
        {"ReferralLink", config_.publicUrl + "auth/register?ref=" + a.referralCode},
        {"GameConfig", {{"time_show_ads", config_.timeShowAds}, {"tax_per_kill", config_.taxPerKill}}}};
    return {200, Encrypt(answer), "text/plain; charset=utf-8"};
}

ApiReply GameApi::Update(std::int64_t accountId, const Envelope& envelope) {
    const UpdatePayload update = ParseUpdate(envelope.data);
    if (Outdated(update.gameVersion)) {
        return SoftErrorReply(GAME_VERSION_OUTDATED,
                              "A new version of the game is available. Please update.");
    }
    if (update.userId != std::to_string(accountId)) {
        return SoftErrorReply(INVALID_REQUEST, "The user does not match the signed-in account");
    }
    BalanceChange change{update.token, update.heart, update.gameSave,
                         update.memo,  update.level, update.updateId};
    const UpdateOutcome outcome = store_.ApplyUpdate(accountId, envelope.gameSessionId, change, clock_());
    if (outcome.kind == UpdateOutcome::Kind::StaleSession)
        return SoftErrorReply(GAME_SESSION_ERROR, kSessionMessage);
    // A repeat answers as the first application did.
    return Plain(201, Json{{"status", "success"},
                           {"message", "Updated"},
                           {"data", {{"Token", outcome.token}, {"Heart", outcome.heart}}}});
}

ApiReply GameApi::InviteReward(std::int64_t accountId) {
    const std::int64_t hearts = store_.ClaimInviteHearts(accountId, clock_());
    return {201, Encrypt(Json{{"Heart", hearts}}), "text/plain; charset=utf-8"};
}

ApiReply GameApi::Tracking(std::int64_t accountId, const Envelope& envelope) {
    if (!envelope.data.empty()) ParseObject(envelope.data);
    store_.RecordAnalytics(accountId, envelope.eventId, envelope.eventTime, envelope.data, clock_());
    return Plain(201, Json{{"status", "success"}, {"message", "Tracked"}});
}

ApiReply GameApi::LeaderboardAnswer(std::int64_t accountId) {
    const std::int64_t start = WeekStart(clock_());
    const std::string sid = "rivetfall-" + FormatUtc(start).substr(0, 10);
    Json rows = Json::array();
    for (const RankRow& r : store_.Leaderboard(start, start + kWeek, 100)) {
        rows.push_back(Json{{"id", r.accountId},
                            {"leaderboard_sid", sid},
                            {"user", {{"id", r.accountId}, {"first_name", r.name}}},
                            {"score", r.score},
                            {"rank", r.rank},
                            {"created_at", r.createdAt},
                            {"updated_at", r.updatedAt}});
    }
    RankRow me;
    if (accountId > 0) me = store_.RankOf(accountId, start, start + kWeek);
    const Json current{{"id", me.accountId},        {"leaderboard_sid", sid}, {"user_id", me.accountId},
                       {"score", me.score},         {"rank", me.rank},        {"created_at", me.createdAt},
                       {"updated_at", me.updatedAt}};
    return Plain(200, Json{{"status", "success"},
                           {"message", ""},
                           {"data",
                            {{"leaderboard", rows},
                             {"current_player", current},
                             {"leaderboard_end_date", FormatUtc(start + kWeek)}}}});
}

ApiReply GameApi::Guest(std::string_view body) {
    const Envelope envelope = OpenEnvelope(body, config_.apiKey);
    if (envelope.eventName != "GetLeaderboard") throw BadRequest("unknown event");
    return LeaderboardAnswer(0);
}

}  // namespace api
