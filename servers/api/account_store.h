// Everything the game API keeps: accounts, sign-in links of providers, access tokens (hashed),
// game sessions, balances with their ledger, saved progress, invitation rewards and analytics.
#pragma once

#include "api/database.h"
#include "api/guard_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace api {

struct Account {
    std::int64_t id = 0;
    std::string email;
    std::string name;
    std::int64_t token = 0;
    std::int64_t heart = 0;
    std::vector<std::uint8_t> gameSave;
    std::string memo;
    std::int64_t supporterLevel = 0;
    std::string tierExpired;
    std::string referralCode;
    std::string gameSession;
};

struct NewAccount {
    std::string email;         // "" for a provider account
    std::string passwordHash;  // "" for a provider account
    std::string name;
    int provider = -1;  // LoginServiceType of the provider, -1 for e-mail
    std::string providerId;
    std::string referrerCode;  // referral code of the inviting player, may be ""
    std::int64_t supporterLevel = 0;
    std::string tierExpired;
};

struct BalanceChange {
    std::int64_t token = 0;
    std::int64_t heart = 0;
    std::vector<std::uint8_t> gameSave;
    std::string memo;
    std::int64_t level = 0;
    std::string updateId;  // applied once per account; "" applies every time
};

// Most tokens and hearts one account may gain in an hour (balance increases only), and the
// tokens from play ("Token from play"): a budget of at most `playBurstTokens` that refills by
// `playTokensPerMinute` each minute, so play earns at most what the time played allows.
struct GainLimits {
    std::int64_t tokensPerHour = 200000;
    std::int64_t heartsPerHour = 200;
    std::int64_t playTokensPerMinute = 60 * 90;
    std::int64_t playBurstTokens = 10 * 60 * 90;
};

enum class UpdateOutcome {
    Applied,
    Repeated,         // this update id was applied before: nothing changed
    StaleSession,     // not the current game session: nothing changed
    OverLimit,        // the gain would pass the hourly limit: nothing changed
    OverPlayTime,     // more tokens from play than the time played allows: nothing changed
    NotEnoughTokens,  // a purchase above the token balance: nothing changed
};

struct UpdateResult {
    UpdateOutcome outcome = UpdateOutcome::StaleSession;
    // Balances after the update; for a repeat, as they were when it was first applied.
    std::int64_t token = 0;
    std::int64_t heart = 0;
};

// The account behind an access token, with its current game session.
struct TokenOwner {
    std::int64_t accountId = 0;
    std::string gameSession;
};

struct RankRow {
    std::int64_t accountId = 0;
    std::string name;
    std::int64_t score = 0;
    std::int64_t rank = 0;
    std::string createdAt;
    std::string updatedAt;
};

class AccountStore {
  public:
    static constexpr std::int64_t kInviteHearts = 5;
    static constexpr std::int64_t kStartHearts = 10;

    // A file path (SQLite) or a postgresql:// URL.
    explicit AccountStore(std::string databaseUrl);

    // Fails with DatabaseError when the e-mail or provider identity is already registered.
    std::int64_t Create(const NewAccount& account, std::int64_t now);
    // (account id, password hash) of an e-mail account.
    std::optional<std::pair<std::int64_t, std::string>> FindEmail(const std::string& email);
    std::optional<std::int64_t> FindProvider(int provider, const std::string& providerId);

    // Returns the token text; only its hash is stored.
    std::string IssueAccessToken(std::int64_t accountId, std::int64_t now, std::int64_t lifetimeSeconds);
    std::optional<TokenOwner> AccountForToken(const std::string& token, std::int64_t now);
    // Sign-out: the token stops working. False when it was unknown.
    bool RevokeAccessToken(const std::string& token);
    // Every token of the account; returns how many there were.
    std::int64_t RevokeAllAccessTokens(std::int64_t accountId);

    std::optional<Account> Load(std::int64_t accountId);
    // Replaces the account's game session with a new one and returns the account with it.
    Account StartGameSession(std::int64_t accountId);

    // Applies the differences in one write transaction with the account's row locked, clamping
    // each balance to [0, 2^31-1], and stores the progress and memo. Nothing changes unless the
    // outcome is Applied. An update whose id was applied before is Repeated whatever the
    // session, with the balances of its first application.
    UpdateResult ApplyUpdate(std::int64_t accountId, const std::string& session, const BalanceChange& change,
                             std::int64_t now, const GainLimits& limits);

    // Hearts earned by invitees who have since signed in and played, not yet claimed; marks
    // them claimed.
    std::int64_t ClaimInviteHearts(std::int64_t accountId, std::int64_t now);

    // Top rows of tokens earned in play ("Token from play") in [weekStart, weekEnd).
    std::vector<RankRow> Leaderboard(std::int64_t weekStart, std::int64_t weekEnd, int limit);
    RankRow RankOf(std::int64_t accountId, std::int64_t weekStart, std::int64_t weekEnd);

    // Stores the event unless the account already sent `perDay` since `dayStart`; false then.
    bool RecordAnalytics(std::int64_t accountId, std::int64_t eventId, std::int64_t eventTime,
                         const std::string& data, std::int64_t now, std::int64_t dayStart,
                         std::int64_t perDay);
    std::int64_t CountAnalytics(std::int64_t accountId);

    // The shared state of the abuse guards (table guard_state), see DatabaseGuardStore.
    std::int64_t UpdateGuard(const std::string& key, std::int64_t nowMs, const GuardStore::Change& change);
    bool FirstGuardUse(const std::string& key, std::int64_t nowMs, std::int64_t expiresMs);
    void PruneGuards(std::int64_t nowMs);

    void Ping();  // throws DatabaseError when the database cannot be reached
    Dialect dialect();

  private:
    void Migrate();

    ConnectionPool pool_;
};

std::string NormaliseEmail(const std::string& email);
std::string FormatUtc(std::int64_t seconds);  // "yyyy-MM-ddTHH:mm:ssZ"

}  // namespace api
