// The game API's request handling, independent of the HTTP server: sign-in, the game
// operations told apart by EventName, and the guest's ranking.
#pragma once

#include "api/abuse_guards.h"
#include "api/account_store.h"
#include "api/wire.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace api {

// Limits on what one client may do; every refusal is a soft error (REFUSED) and a log line.
struct TrustSettings {
    std::int64_t eventTimeWindowSeconds = 300;  // |EventTime - server time| accepted
    std::int64_t maxTokenGainPerUpdate = 100000;
    std::int64_t maxHeartGainPerUpdate = 100;
    GainLimits perHour{1000000, 500};
    // Tokens from play: the kills a minute possible in a room (5 rivals, each back after a 5 s
    // respawn) at the rules' reward (100 less the tax), with `playBurstMinutes` of them at once.
    std::int64_t playKillsPerMinute = 60;
    std::int64_t playBurstMinutes = 10;
    // E-mail sign-in: failures for one account from one address, then back-off doubling from
    // signInBackoffMs; the same for the account from every address it has not signed in from,
    // and for one address over every account it has not signed in to.
    int signInFailuresPerAccount = 5;
    int signInFailuresPerAddress = 20;
    std::int64_t knownAddressDays = 30;  // how long a sign-in makes its address known to the account
    std::int64_t signInBackoffMs = 1000;
    std::int64_t signInMaxBackoffMs = 15 * 60 * 1000;
    std::int64_t registrationsPerAddressPerHour = 5;
    std::int64_t analyticsPerDay = 2000;
    std::size_t analyticsMaxBytes = 8192;
    std::size_t memoMaxBytes = 256;
    std::size_t replayEntries = 2000000;
};

// Who sent a request, for the per-address limits.
struct Caller {
    std::string address;
};

struct ApiConfig {
    std::string apiKey;          // key text of the envelopes, shared with the client
    std::string identitySecret;  // secret of the local identity provider's signed statements
    std::string minGameVersion;  // "" accepts every version
    std::int64_t timeShowAds = 150;
    std::int64_t taxPerKill = 10;
    std::int64_t tokenLifetimeSeconds = 30 * 24 * 3600;
    std::string publicUrl = "http://127.0.0.1:8080/";  // base of referral links, ends with "/"
    TrustSettings trust;
};

struct ApiReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::string event;  // the operation, for logs and metrics ("" when unknown)
};

// error_type values of the 202 answers.
enum ErrorType : int {
    ACCOUNT_DOES_NOT_EXIST = 0,
    WRONG_CREDENTIALS = 1,
    INVALID_REQUEST = 2,
    REFUSED = 3,  // outside the time window, seen before, or over a limit
    GAME_SESSION_ERROR = 4,
    GAME_VERSION_OUTDATED = 5,
};

class GameApi {
  public:
    using Clock = std::function<std::int64_t()>;  // seconds since 1970-01-01 UTC

    // `clockMs` (milliseconds since 1970) times the guards (replays, back-off, quotas); by default
    // the system clock.
    GameApi(AccountStore& store, ApiConfig config, Clock clock, Clock clockMs = {});

    ApiReply Auth(std::string_view body, const Caller& caller = {});
    ApiReply Game(std::string_view authorization, std::string_view body, const Caller& caller = {});
    ApiReply Guest(std::string_view body, const Caller& caller = {});

    const ApiConfig& config() const { return config_; }
    // Set before serving starts (the bound port may only be known then).
    void SetPublicUrl(std::string url) { config_.publicUrl = std::move(url); }

    // Counted in the metrics as refused by a limit; set before serving starts.
    void OnRefused(std::function<void(const char* reason)> fn) { onRefused_ = std::move(fn); }

    // Where the guards keep their state (shared by the processes of one PostgreSQL database).
    GuardStore& guards() const { return *guards_; }
    // The guards' clock (milliseconds since 1970): every record of the store is timed by it.
    std::int64_t GuardNowMs() const { return clockMs_(); }

  private:
    // Opens the envelope and applies the time window; a refusal is returned in `refusal`.
    Envelope Open(std::string_view body, std::optional<ApiReply>& refusal);
    // The one-use rule by MAC: a refusal when this sealed request was taken before.
    std::optional<ApiReply> CheckReplay(const Envelope& envelope);
    ApiReply Refuse(const char* reason, const std::string& message, const std::string& detail);
    ApiReply EmailLogin(const ProfilePayload& profile, const Caller& caller);
    ApiReply SocialLogin(const ProfilePayload& profile);
    ApiReply TokenAnswer(std::int64_t accountId);
    ApiReply UserInformation(std::int64_t accountId, const Envelope& envelope);
    ApiReply Update(const TokenOwner& owner, const Envelope& envelope);
    ApiReply InviteReward(std::int64_t accountId);
    ApiReply Tracking(std::int64_t accountId, const Envelope& envelope);
    ApiReply LeaderboardAnswer(std::int64_t accountId);
    bool Outdated(const std::string& version) const;
    std::string Encrypt(const Json& j) const;

    // Whether the account has signed in from the address lately (or marks it so).
    bool KnownAddress(const std::string& account, const std::string& address, std::int64_t nowMs);
    void RememberAddress(const std::string& account, const std::string& address, std::int64_t nowMs);

    AccountStore& store_;
    ApiConfig config_;
    Clock clock_;
    Clock clockMs_;
    std::unique_ptr<GuardStore> guards_;
    ReplayGuard replays_;
    AttemptLimiter pairAttempts_;     // one account from one address
    AttemptLimiter accountAttempts_;  // one account from addresses it does not know
    AttemptLimiter addressAttempts_;  // one address for accounts that do not know it
    std::string decoyHash_;           // verified for unknown e-mails, so they cost a wrong password's time
    std::function<void(const char*)> onRefused_;
    LogThrottle refusalLog_;
};

ApiReply SoftErrorReply(int errorType, const std::string& message);

}  // namespace api
