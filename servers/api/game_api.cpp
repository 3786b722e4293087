/*
 * Opens sealed request envelopes, checks them and answers sign-in, game and guest events. Auth,
 * Game and Guest are the ways in: each one calls Open for decoding and the time window, matches
 * the event name against its own endpoint, and passes control to a handler that builds an
 * ApiReply. A client signs in through Auth for an access token, then sends GetUserMobile to start
 * a game session, whose id the session-bound events must carry. Policy refusals are ordinary
 * replies with status 202, while unknown events throw BadRequest. The replay check, the sign-in
 * limiters and the remembered addresses share one guard store, kept apart by key prefixes.
 */
#include "api/game_api.h"

#include "api/password.h"
#include "api/version.h"
#include "backend/api_schema.h"
#include "crypto/crypt_util.h"
#include "crypto/identity_token.h"

#include <fmt/format.h>

#include <spdlog/spdlog.h>
#include <strings.h>

#include <chrono>

namespace api {
namespace {

using api_schema::ApiEvent;

constexpr int kEmailProfile = 3;  // LoginServiceType EMAIL
constexpr std::int64_t kWeek = 7 * 24 * 3600;

const char* kSessionMessage = "Your session has expired. Please sign in again.";

// Gives the token of a Bearer header, or an empty string when the scheme differs or nothing
// follows it. The scheme matches in any letter case, and "bearer   abc " gives "abc".
std::string BearerToken(std::string_view authorization) {
    constexpr std::string_view kScheme = "Bearer ";
    // The length is tested first because strncasecmp reads through a raw pointer and a string_view
    // need not end in a null byte.
    if (authorization.size() <= kScheme.size() ||
        strncasecmp(authorization.data(), kScheme.data(), kScheme.size()) != 0) {
        return {};
    }
    std::string_view token = authorization.substr(kScheme.size());
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    return std::string(token);
}

// Seconds of Monday 00:00 UTC of the week that holds now. For 1000000, day is 11, (11 + 3) % 7 is
// 0, and the result is 950400, Monday 12 January 1970. For 0, sinceMonday is 3 and the result is
// three days before the epoch.
std::int64_t WeekStart(std::int64_t now) {
    const std::int64_t day = now / 86400;
    const std::int64_t sinceMonday = (day + 3) % 7;  // 1970-01-01 was a Thursday
    return (day - sinceMonday) * 86400;
}

ApiReply Plain(int status, const Json& j) {
    return {status, Dump(j), "application/json; charset=utf-8", {}};
}

// Default for clockMs_ when the constructor gets none. It counts from the Unix epoch, as the guard
// records hold absolute expiry times.
std::int64_t SystemMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// With successClears false, a good sign-in leaves earlier failures standing; the per-address
// limiter uses that.
AttemptLimiter::Policy SignInPolicy(int freeFailures, const TrustSettings& t, bool successClears = true) {
    return {freeFailures, t.signInBackoffMs, t.signInMaxBackoffMs, successClears};
}

// On PostgreSQL the guards live in the database, so every process on it shares them; a SQLite
// file is served by one process, which keeps them in memory.
std::unique_ptr<GuardStore> GuardsFor(AccountStore& store, const TrustSettings& t) {
    if (store.dialect() == Dialect::Postgres) return std::make_unique<DatabaseGuardStore>(store);
    return std::make_unique<MemoryGuardStore>(t.replayEntries);
}

}  // namespace

// The failure travels in the body as a soft error with status 202, so a client has to read the
// body to tell it from a success.
ApiReply SoftErrorReply(int errorType, const std::string& message) {
    return {202, SoftError(errorType, message), "application/json; charset=utf-8", {}};
}

// Initializers run in the order the members are declared, so config_ and guards_ must stay
// declared ahead of the members built from them. The parameter config has been moved from by then,
// hence config_.trust. For the replay lifetime, take a window of 300 s: an envelope stamped 300 s
// ahead passes for 600 s after it first arrives, and its MAC is kept for 601. The decoy hash is
// made once here, so a sign-in pays for a check and not for a new hash.
GameApi::GameApi(AccountStore& store, ApiConfig config, Clock clock, Clock clockMs)
    : store_(store),
      config_(std::move(config)),
      clock_(std::move(clock)),
      clockMs_(clockMs ? std::move(clockMs) : Clock(SystemMs)),
      guards_(GuardsFor(store, config_.trust)),
      // A MAC is kept as long as its envelope could still pass the time window.
      replays_(*guards_, 2 * config_.trust.eventTimeWindowSeconds + 1),
      pairAttempts_(*guards_, "p:", SignInPolicy(config_.trust.signInFailuresPerAccount, config_.trust)),
      accountAttempts_(*guards_, "u:", SignInPolicy(config_.trust.signInFailuresPerAccount, config_.trust)),
      // An address's failures count until they age out: its own account's sign-in does not clear them.
      addressAttempts_(*guards_,
                       "a:", SignInPolicy(config_.trust.signInFailuresPerAddress, config_.trust, false)),
      decoyHash_(HashPassword("decoy password of no account")) {}

// The client sees message, while detail goes to the log alone and may name accounts or addresses.
// The log is throttled per reason; the onRefused_ callback runs for every refusal, logged or not.
ApiReply GameApi::Refuse(const char* reason, const std::string& message, const std::string& detail) {
    if (refusalLog_.Allow(reason, clock_())) spdlog::warn("refused ({}): {}", reason, detail);
    if (onRefused_) onRefused_(reason);
    return SoftErrorReply(REFUSED, message);
}

// Fills refusal when the time is outside the window and still returns the envelope, since Game and
// Guest need its event name for the reply. Callers must look at refusal before acting on the data.
Envelope GameApi::Open(std::string_view body, std::optional<ApiReply>& refusal) {
    Envelope envelope = OpenEnvelope(body, config_.apiKey);
    const std::int64_t now = clock_();
    const std::int64_t window = config_.trust.eventTimeWindowSeconds;
    // eventTime is in milliseconds and the clock in seconds; 1000999 becomes 1000.
    const std::int64_t sent = envelope.eventTime / 1000;
    // Both ends of the window are allowed: with a window of 300 and now at 1000, sent may be 700
    // to 1300.
    if (sent < now - window || sent > now + window) {
        refusal = Refuse("event_time",
                         "The request is too old or its time is wrong. Please check the device clock.",
                         fmt::format("{} sent at {} s, server time {} s", envelope.eventName, sent, now));
        return envelope;
    }
    return envelope;
}

// The check also uses up the MAC, so it may run once per envelope; a second call for the same
// request would report it as repeated. Run it after the time window, because a MAC is kept just
// long enough to cover that window.
std::optional<ApiReply> GameApi::CheckReplay(const Envelope& envelope) {
    switch (replays_.Check(envelope.mac, clockMs_())) {
        case ReplayGuard::Verdict::First:
            return std::nullopt;
        case ReplayGuard::Verdict::Repeated:
            return Refuse("replay", "This request was already received.",
                          "a repeated " + envelope.eventName + " envelope");
        case ReplayGuard::Verdict::Full:
            break;
    }
    // With no room to remember the MAC, the request is turned away, since a later copy of it could
    // not be recognised.
    return Refuse("replay_cache_full", "The server is busy. Please try again later.",
                  "the replay cache is full");
}

// Uses the same key that opens the envelopes, so the client needs one key for both directions.
std::string GameApi::Encrypt(const Json& j) const {
    return game::CryptUtil::Encrypt(Dump(j), config_.apiKey);
}

// An empty minGameVersion turns the check off, and a version equal to the minimum is accepted.
bool GameApi::Outdated(const std::string& version) const {
    return !config_.minGameVersion.empty() && CompareVersions(version, config_.minGameVersion) < 0;
}

// The payload is parsed and a handler chosen after both the time and the replay check have passed.
ApiReply GameApi::Auth(std::string_view body, const Caller& caller) {
    std::optional<ApiReply> refusal;
    const Envelope envelope = Open(body, refusal);
    if (!refusal) refusal = CheckReplay(envelope);
    if (refusal) return *refusal;
    const ProfilePayload profile = ParseProfile(envelope.data);
    ApiReply reply;
    const auto event = api_schema::Find(envelope.eventName, api_schema::Endpoint::Auth);
    // Event name and profile type must agree: type 3 for an e-mail sign-in, 0 to 2 for a social
    // one. An unknown name leaves event empty, which equals no ApiEvent, so it falls through to
    // the throw.
    if (event == ApiEvent::EmailLogin && profile.profileType == kEmailProfile) {
        reply = EmailLogin(profile, caller);
    } else if (event == ApiEvent::SocialLogin && profile.profileType >= 0 && profile.profileType <= 2) {
        reply = SocialLogin(profile);
    } else {
        throw BadRequest("unknown sign-in event");
    }
    reply.event = envelope.eventName;
    return reply;
}

// Asks whether this account has signed in from this address before. The callback changes nothing
// in the record. When the store gives no result the address counts as unknown, which leads to the
// stricter set of limiters.
bool GameApi::KnownAddress(const std::string& account, const std::string& address, std::int64_t nowMs) {
    const auto known = guards_->Update("k:" + account + "|" + address, nowMs,
                                       [](GuardRecord& r) -> std::int64_t { return r.expiresMs > 0; });
    return known && *known == 1;
}

// Must build its key exactly as KnownAddress does. Each successful sign-in moves the expiry
// forward; with 30 days it lies 2592000000 ms after nowMs.
void GameApi::RememberAddress(const std::string& account, const std::string& address, std::int64_t nowMs) {
    guards_->Update("k:" + account + "|" + address, nowMs, [&](GuardRecord& r) -> std::int64_t {
        r.expiresMs = nowMs + config_.trust.knownAddressDays * 86400 * 1000;
        return 1;
    });
}

// Begins an attempt on each limiter that applies, checks the password, then ends those attempts
// with the outcome. A begun attempt has to be either ended or cancelled, so a new return between
// the two loops must take care of both.
ApiReply GameApi::EmailLogin(const ProfilePayload& profile, const Caller& caller) {
    // The normalised form is the key for the limiters and the known address, so spellings that
    // normalise alike share one count.
    const std::string accountKey = NormaliseEmail(profile.email);
    const std::string pairKey = accountKey + "|" + caller.address;
    const std::int64_t start = clockMs_();
    // The owner's own address answers to the pair's back-off alone, so failures from elsewhere
    // cannot keep the owner out; other addresses also answer to the account's back-off (guessing
    // from many addresses) and their own budget over every account (guessing many accounts),
    // which holds only for accounts that do not know the address, so one user behind a NAT does
    // not lock the others out.
    const bool known = KnownAddress(accountKey, caller.address, start);
    struct Step {
        AttemptLimiter* limiter;
        const std::string* key;
    };
    // The steps point at pairKey, accountKey and caller.address, which must outlive the vector.
    std::vector<Step> steps = {{&pairAttempts_, &pairKey}};
    if (!known) {
        steps.push_back({&accountAttempts_, &accountKey});
        steps.push_back({&addressAttempts_, &caller.address});
    }
    std::int64_t wait = 0;
    std::size_t begun = 0;
    // The increment also runs after the step that asks for a wait, so begun counts that step too.
    for (; begun < steps.size() && wait == 0; ++begun)
        wait = steps[begun].limiter->Begin(*steps[begun].key, start);
    if (wait > 0) {
        // Takes back the attempts begun before the refusing step, and not the refusing one. If the
        // pair gives 0 and the account gives 4200, begun is 2 and just the pair is cancelled.
        // Without this, a refused try would still weigh on limiters that had let it in.
        for (std::size_t i = 0; i + 1 < begun; ++i) steps[i].limiter->Cancel(*steps[i].key, start);
        // Rounds up so the client is not told to come back too early: 4200 ms becomes 5 s, and 1
        // ms becomes 1 s.
        const std::int64_t seconds = (wait + 999) / 1000;
        return Refuse("sign_in", fmt::format("Too many sign-in attempts. Please wait {} seconds.", seconds),
                      "sign-in attempts from " + caller.address + " or for one account are over the limit");
    }
    // An unknown e-mail costs the same password check as a wrong password.
    const auto credentials = store_.FindEmail(profile.email);
    // VerifyPassword has to stay on the left of &&: with credentials tested first, an unknown
    // e-mail would skip the hash work. The test on the right keeps a match with the decoy from
    // counting as a sign-in.
    const bool ok =
        VerifyPassword(credentials ? credentials->second : decoyHash_, profile.password) && credentials;
    // Read again because the password check takes time, and back-off and expiry should count from
    // its end.
    const std::int64_t end = clockMs_();
    // An unknown e-mail ends as a failure like a wrong password, so trying out addresses uses up
    // the budgets too.
    for (const Step& step : steps) step.limiter->End(*step.key, ok, end);
    if (ok) RememberAddress(accountKey, caller.address, end);
    if (!credentials) return SoftErrorReply(ACCOUNT_DOES_NOT_EXIST, "Account does not exist");
    if (!ok) return SoftErrorReply(WRONG_CREDENTIALS, "Wrong e-mail or password");
    return TokenAnswer(credentials->first);
}

// The provider token must verify, and its claims must match the provider and id the profile
// states. The account is then looked up by the verified claims.
ApiReply GameApi::SocialLogin(const ProfilePayload& profile) {
    const auto claims = game::VerifyIdentity(profile.providerToken, config_.identitySecret, clock_());
    if (!claims || claims->provider != profile.profileType || claims->id != profile.id) {
        return SoftErrorReply(WRONG_CREDENTIALS, "The sign-in could not be verified");
    }
    const auto accountId = store_.FindProvider(claims->provider, claims->id);
    if (!accountId) return SoftErrorReply(ACCOUNT_DOES_NOT_EXIST, "Account does not exist");
    return TokenAnswer(*accountId);
}

// Last step of both sign-in paths. The account is loaded before a token is issued, so an account
// that cannot be loaded gets none.
ApiReply GameApi::TokenAnswer(std::int64_t accountId) {
    const auto account = store_.Load(accountId);
    if (!account) return SoftErrorReply(ACCOUNT_DOES_NOT_EXIST, "Account does not exist");
    const std::string token = store_.IssueAccessToken(accountId, clock_(), config_.tokenLifetimeSeconds);
    return Plain(200, Json{{"status", "success"},
                           {"message", "Login success"},
                           {"data", {{"access_token", token}, {"first_name", account->name}}}});
}

// An event name outside this endpoint's table throws even when the envelope was also refused for
// its time. After that come the refusal, the replay check, the access token and the game session,
// in that order, and then the handler.
ApiReply GameApi::Game(std::string_view authorization, std::string_view body, const Caller&) {
    std::optional<ApiReply> refusal;
    const Envelope envelope = Open(body, refusal);
    const auto event = api_schema::Find(envelope.eventName, api_schema::Endpoint::Game);
    if (!event) throw BadRequest("unknown event");
    const api_schema::EventInfo& info = api_schema::Info(*event);
    // The lambda gathers the early returns into one value, so refusals and errors also get their
    // event name below.
    ApiReply reply = [&] {
        if (refusal) return *refusal;
        if (info.replayChecked) {
            if (auto repeated = CheckReplay(envelope)) return *repeated;
        }
        const std::string bearer = BearerToken(authorization);
        const auto owner = store_.AccountForToken(bearer, clock_());
        if (!owner) return SoftErrorReply(GAME_SESSION_ERROR, kSessionMessage);
        // The empty id is tested by itself because it would equal the stored session of an account
        // that has none yet.
        if (info.needsGameSession &&
            (envelope.gameSessionId.empty() || owner->gameSession != envelope.gameSessionId)) {
            return SoftErrorReply(GAME_SESSION_ERROR, kSessionMessage);
        }
        // One case per event of the table: a new event without its handler does not build.
        switch (*event) {
            case ApiEvent::GetUserMobile:
                return UserInformation(owner->accountId, envelope);
            case ApiEvent::UpdateUser:
                return Update(*owner, envelope);
            case ApiEvent::SignOut:
                // Revokes the token this request came with, so the next request bearing it finds
                // no owner.
                store_.RevokeAccessToken(bearer);
                return Plain(201, Json{{"status", "success"}, {"message", "Signed out"}});
            case ApiEvent::GetLeaderboard:
                return LeaderboardAnswer(owner->accountId);
            case ApiEvent::GetInviteReward:
                return InviteReward(owner->accountId);
            case ApiEvent::GameAnalytics:
                return Tracking(owner->accountId, envelope);
            case ApiEvent::EmailLogin:
            case ApiEvent::SocialLogin:
                break;  // sign-in events are answered on the sign-in address only
        }
        throw BadRequest("unknown event");
    }();
    reply.event = envelope.eventName;
    return reply;
}

// The version is checked before StartGameSession, so an outdated client does not start a session.
// The GameSessionId in the answer is the one later requests must send back.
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
    return {200, Encrypt(answer), "text/plain; charset=utf-8", {}};
}

// The cheap checks on the payload come first, and ApplyUpdate then decides against the stored
// account. Token and heart in the payload are changes, negative for a purchase; the reply carries
// the resulting balances.
ApiReply GameApi::Update(const TokenOwner& owner, const Envelope& envelope) {
    const std::int64_t accountId = owner.accountId;
    const UpdatePayload update = ParseUpdate(envelope.data);
    if (Outdated(update.gameVersion)) {
        return SoftErrorReply(GAME_VERSION_OUTDATED,
                              "A new version of the game is available. Please update.");
    }
    // Compared as text, so "007" does not match account 7.
    if (update.userId != std::to_string(accountId)) {
        return SoftErrorReply(INVALID_REQUEST, "The user does not match the signed-in account");
    }
    // An update with an id is taken once by its id (a resend is sealed again, so its MAC is new);
    // one without is taken once by its MAC.
    if (update.updateId.empty()) {
        // This MAC check relies on Game not having made one for the same envelope. It uses up the
        // MAC even if a limit below refuses the update, so sending the identical envelope again is
        // answered as a replay.
        if (auto refusal = CheckReplay(envelope)) return *refusal;
    }
    const TrustSettings& t = config_.trust;
    if (update.memo.size() > t.memoMaxBytes) {
        return Refuse("memo_size", "The update is refused: its memo is too long.",
                      fmt::format("account {}: memo of {} bytes", accountId, update.memo.size()));
    }
    // Caps gains alone. A negative change passes here and is held against the balance by the
    // NotEnoughTokens outcome.
    if (update.token > t.maxTokenGainPerUpdate || update.heart > t.maxHeartGainPerUpdate) {
        return Refuse("balance_change", "The update is refused: the balance change is larger than allowed.",
                      fmt::format("account {}: one update of {} tokens and {} hearts", accountId,
                                  update.token, update.heart));
    }
    BalanceChange change{update.token, update.heart, update.gameSave,
                         update.memo,  update.level, update.updateId};
    GainLimits limits = t.perHour;
    // Tokens left per kill after tax, never below zero: a tax of 30 leaves 70, and a tax of 120
    // leaves 0.
    const std::int64_t reward = std::max<std::int64_t>(0, 100 - config_.taxPerKill);
    // With 10 kills a minute and a reward of 70 the rate is 700 tokens a minute, and 5 burst
    // minutes allow 3500.
    limits.playTokensPerMinute = t.playKillsPerMinute * reward;
    limits.playBurstTokens = limits.playTokensPerMinute * t.playBurstMinutes;
    // The session id goes along although Game compared it already, because another request can
    // start a new session in between; that shows up as StaleSession.
    const UpdateResult result =
        store_.ApplyUpdate(accountId, envelope.gameSessionId, change, clock_(), limits);
    switch (result.outcome) {
        case UpdateOutcome::StaleSession:
            return SoftErrorReply(GAME_SESSION_ERROR, kSessionMessage);
        case UpdateOutcome::OverLimit:
            return Refuse("balance_rate",
                          "The update is refused: too many tokens or hearts gained this hour.",
                          fmt::format("account {}: {} tokens and {} hearts over the hourly limit", accountId,
                                      update.token, update.heart));
        case UpdateOutcome::OverPlayTime:
            return Refuse("play_rate",
                          "The update is refused: more tokens from play than the time played allows.",
                          fmt::format("account {}: {} tokens from play over the budget of the time played",
                                      accountId, update.token));
        case UpdateOutcome::NotEnoughTokens:
            // A purchase is a negative change, so -500 is logged as a purchase of 500;
            // result.token supplies the balance.
            return Refuse("purchase_balance", "You don't have enough tokens to buy it!",
                          fmt::format("account {}: a purchase of {} tokens over a balance of {}", accountId,
                                      -update.token, result.token));
        case UpdateOutcome::Repeated:  // answered as its first application was
        case UpdateOutcome::Applied:
            break;
    }
    return Plain(201, Json{{"status", "success"},
                           {"message", "Updated"},
                           {"data", {{"Token", result.token}, {"Heart", result.heart}}}});
}

ApiReply GameApi::InviteReward(std::int64_t accountId) {
    const std::int64_t hearts = store_.ClaimInviteHearts(accountId, clock_());
    return {201, Encrypt(Json{{"Heart", hearts}}), "text/plain; charset=utf-8", {}};
}

// The size is tested before parsing, so an oversized event costs no parse.
ApiReply GameApi::Tracking(std::int64_t accountId, const Envelope& envelope) {
    if (envelope.data.size() > config_.trust.analyticsMaxBytes) {
        return Refuse(
            "analytics_size", "The event is too large.",
            fmt::format("account {}: analytics event of {} bytes", accountId, envelope.data.size()));
    }
    // The parsed object is dropped, as the call serves to reject malformed data; the original text
    // is what gets recorded. Empty data is accepted.
    if (!envelope.data.empty()) ParseObject(envelope.data);
    const std::int64_t now = clock_();
    // The day starts at midnight UTC: for now at 1000000, now % 86400 is 49600 and the day starts
    // at 950400.
    if (!store_.RecordAnalytics(accountId, envelope.eventId, envelope.eventTime, envelope.data, now,
                                now - now % 86400, config_.trust.analyticsPerDay)) {
        return Refuse("analytics_quota", "Too many events today.",
                      fmt::format("account {}: analytics quota of the day reached", accountId));
    }
    return Plain(201, Json{{"status", "success"}, {"message", "Tracked"}});
}

// Serves signed-in players and guests alike; a guest comes in as account 0.
ApiReply GameApi::LeaderboardAnswer(std::int64_t accountId) {
    const std::int64_t start = WeekStart(clock_());
    // Built from the date of the week's Monday, so requests within one week share the same id.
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
    // For account 0 no rank is looked up, and current_player keeps its fields with the values of a
    // fresh RankRow.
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

// Accepts the leaderboard request and nothing else. The event is matched before the replay check,
// so an unknown one does not take up a place among the remembered MACs.
ApiReply GameApi::Guest(std::string_view body, const Caller&) {
    std::optional<ApiReply> refusal;
    const Envelope envelope = Open(body, refusal);
    if (api_schema::Find(envelope.eventName, api_schema::Endpoint::Guest) != ApiEvent::GetLeaderboard)
        throw BadRequest("unknown event");
    if (!refusal) refusal = CheckReplay(envelope);
    ApiReply reply = refusal ? *refusal : LeaderboardAnswer(0);
    reply.event = envelope.eventName;
    return reply;
}

}  // namespace api
