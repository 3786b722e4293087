/*
 * Keeps accounts, access tokens, balances, invitations, weekly scores, analytics and guard records
 * in one SQL database, either SQLite or PostgreSQL. The constructor migrates the schema before any
 * other method can run; after that each method borrows a connection from the shared pool, and
 * those that must change several tables together use one transaction. ApplyUpdate is the centre:
 * it writes the balance, the ledger that Leaderboard and RankOf sum, the gain buckets that limit
 * later updates, and the mark that lets ClaimInviteHearts count an invitation. Callers pass the
 * current time in; only migrations read the clock.
 */
#include "api/account_store.h"

#include "crypto/base64.h"
#include "crypto/secure_random.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>
#include <limits>

namespace api {
namespace {

// Schema changes in order; each runs once, recorded in schema_migrations. The two dialects
// keep the same tables and columns.
struct Migration {
    // Must rise from entry to entry: Migrate compares it with the highest version recorded before
    // the run, so a number at or below that is skipped for good.
    std::int64_t version;
    const char* sqlite;
    const char* postgres;
};

// An entry that a database has already recorded is not run there again, so a schema change needs a
// new entry rather than an edit. The version check also matters for repeats: ALTER TABLE ADD
// COLUMN fails if the column exists, unlike the CREATE ... IF NOT EXISTS statements around it.
constexpr Migration kMigrations[] = {
    {1, R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  id INTEGER PRIMARY KEY,
  email TEXT UNIQUE,
  password_hash TEXT,
  name TEXT NOT NULL,
  token INTEGER NOT NULL DEFAULT 0,
  heart INTEGER NOT NULL,
  game_save BLOB NOT NULL DEFAULT x'',
  memo TEXT NOT NULL DEFAULT '',
  supporter_level INTEGER NOT NULL DEFAULT 0,
  tier_expired TEXT NOT NULL DEFAULT '',
  referral_code TEXT NOT NULL UNIQUE,
  game_session TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS provider_links(
  provider INTEGER NOT NULL,
  provider_id TEXT NOT NULL,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  PRIMARY KEY(provider, provider_id));
CREATE TABLE IF NOT EXISTS access_tokens(
  token_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  expires_at INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS ledger(
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  kind TEXT NOT NULL,
  requested INTEGER NOT NULL,
  applied INTEGER NOT NULL,
  balance INTEGER NOT NULL,
  memo TEXT NOT NULL,
  level INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS ledger_by_time ON ledger(kind, created_at);
CREATE TABLE IF NOT EXISTS invite_rewards(
  id INTEGER PRIMARY KEY,
  referrer_id INTEGER NOT NULL REFERENCES accounts(id),
  referred_id INTEGER NOT NULL UNIQUE REFERENCES accounts(id),
  hearts INTEGER NOT NULL,
  claimed_at INTEGER,
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS analytics(
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  event_id INTEGER NOT NULL,
  event_time INTEGER NOT NULL,
  data TEXT NOT NULL,
  received_at INTEGER NOT NULL);
)sql",
     R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  id BIGSERIAL PRIMARY KEY,
  email TEXT UNIQUE,
  password_hash TEXT,
  name TEXT NOT NULL,
  token BIGINT NOT NULL DEFAULT 0,
  heart BIGINT NOT NULL,
  game_save BYTEA NOT NULL DEFAULT '\x',
  memo TEXT NOT NULL DEFAULT '',
  supporter_level BIGINT NOT NULL DEFAULT 0,
  tier_expired TEXT NOT NULL DEFAULT '',
  referral_code TEXT NOT NULL UNIQUE,
  game_session TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS provider_links(
  provider BIGINT NOT NULL,
  provider_id TEXT NOT NULL,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  PRIMARY KEY(provider, provider_id));
CREATE TABLE IF NOT EXISTS access_tokens(
  token_hash TEXT PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  expires_at BIGINT NOT NULL,
  created_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS ledger(
  id BIGSERIAL PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  kind TEXT NOT NULL,
  requested BIGINT NOT NULL,
  applied BIGINT NOT NULL,
  balance BIGINT NOT NULL,
  memo TEXT NOT NULL,
  level BIGINT NOT NULL,
  created_at BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS ledger_by_time ON ledger(kind, created_at);
CREATE TABLE IF NOT EXISTS invite_rewards(
  id BIGSERIAL PRIMARY KEY,
  referrer_id BIGINT NOT NULL REFERENCES accounts(id),
  referred_id BIGINT NOT NULL UNIQUE REFERENCES accounts(id),
  hearts BIGINT NOT NULL,
  claimed_at BIGINT,
  created_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS analytics(
  id BIGSERIAL PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  event_id BIGINT NOT NULL,
  event_time BIGINT NOT NULL,
  data TEXT NOT NULL,
  received_at BIGINT NOT NULL);
)sql"},
    // Invitation hearts count once the invitee has played; tokens are looked up by account for
    // revocation; gains per hour and analytics per day are counted per account; update ids are
    // applied once per account.
    {2, R"sql(
ALTER TABLE invite_rewards ADD COLUMN earned_at INTEGER;
CREATE INDEX IF NOT EXISTS access_tokens_by_account ON access_tokens(account_id);
CREATE INDEX IF NOT EXISTS ledger_by_account ON ledger(account_id, kind, created_at);
CREATE INDEX IF NOT EXISTS analytics_by_account ON analytics(account_id, received_at);
CREATE TABLE IF NOT EXISTS applied_updates(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  update_id TEXT NOT NULL,
  token INTEGER NOT NULL,
  heart INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY(account_id, update_id));
)sql",
     R"sql(
ALTER TABLE invite_rewards ADD COLUMN earned_at BIGINT;
CREATE INDEX IF NOT EXISTS access_tokens_by_account ON access_tokens(account_id);
CREATE INDEX IF NOT EXISTS ledger_by_account ON ledger(account_id, kind, created_at);
CREATE INDEX IF NOT EXISTS analytics_by_account ON analytics(account_id, received_at);
CREATE TABLE IF NOT EXISTS applied_updates(
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  update_id TEXT NOT NULL,
  token BIGINT NOT NULL,
  heart BIGINT NOT NULL,
  created_at BIGINT NOT NULL,
  PRIMARY KEY(account_id, update_id));
)sql"},
    // Gains per account in five-minute buckets, so the hourly limit reads at most 13 rows however
    // long the ledger; the budget of tokens from play (refilled with the time played); the state
    // of the abuse guards that every process on one database shares. The buckets start with the
    // ledger's last two hours.
    {3, R"sql(
CREATE TABLE IF NOT EXISTS gain_buckets(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  kind TEXT NOT NULL,
  bucket INTEGER NOT NULL,
  gained INTEGER NOT NULL,
  PRIMARY KEY(account_id, kind, bucket));
INSERT INTO gain_buckets(account_id, kind, bucket, gained)
  SELECT account_id, kind, created_at / 300 * 300, SUM(applied) FROM ledger
  WHERE applied > 0 AND created_at >= CAST(strftime('%s', 'now') AS INTEGER) - 7200
  GROUP BY account_id, kind, created_at / 300 * 300;
ALTER TABLE accounts ADD COLUMN play_budget INTEGER NOT NULL DEFAULT -1;
ALTER TABLE accounts ADD COLUMN play_budget_at INTEGER NOT NULL DEFAULT 0;
CREATE TABLE IF NOT EXISTS guard_state(
  key TEXT PRIMARY KEY,
  a INTEGER NOT NULL,
  b INTEGER NOT NULL,
  c INTEGER NOT NULL,
  d INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS guard_state_by_expiry ON guard_state(expires_ms);
)sql",
     R"sql(
CREATE TABLE IF NOT EXISTS gain_buckets(
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  kind TEXT NOT NULL,
  bucket BIGINT NOT NULL,
  gained BIGINT NOT NULL,
  PRIMARY KEY(account_id, kind, bucket));
INSERT INTO gain_buckets(account_id, kind, bucket, gained)
  SELECT account_id, kind, created_at / 300 * 300, SUM(applied) FROM ledger
  WHERE applied > 0 AND created_at >= CAST(EXTRACT(EPOCH FROM now()) AS BIGINT) - 7200
  GROUP BY account_id, kind, created_at / 300 * 300;
ALTER TABLE accounts ADD COLUMN play_budget BIGINT NOT NULL DEFAULT -1;
ALTER TABLE accounts ADD COLUMN play_budget_at BIGINT NOT NULL DEFAULT 0;
CREATE TABLE IF NOT EXISTS guard_state(
  key TEXT PRIMARY KEY,
  a BIGINT NOT NULL,
  b BIGINT NOT NULL,
  c BIGINT NOT NULL,
  d BIGINT NOT NULL,
  expires_ms BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS guard_state_by_expiry ON guard_state(expires_ms);
)sql"},
};

// Width of a gain bucket. Migration 3 fills the first buckets with a literal 300, and the two must
// agree or the migrated rows would start at times that CountGain never produces.
constexpr std::int64_t kBucketSeconds = 300;

// Matched exactly against a change's memo, and stored in the ledger where the weekly scores look
// for it. With a different text, ledger rows already written would no longer count in a
// leaderboard.
constexpr const char* kPlayMemo = "Token from play";
// Marks a change as a shop purchase, which ApplyUpdate refuses when the tokens do not cover it
// instead of stopping at zero.
constexpr const char* kPurchaseMemo = "GamePurchase Heart";
// Balances stop at 2147483647, although the columns and variables hold 64 bits.
constexpr std::int64_t kBalanceMax = std::numeric_limits<std::int32_t>::max();

// Gives two characters for each random byte: 6 bytes make a 12-character referral code, 32 bytes a
// 64-character access token.
std::string RandomHex(std::size_t bytes) {
    return game::HexLower(game::SecureRandomBytes(bytes));
}

// Access tokens are stored and looked up only in this form, so the table does not reveal a usable
// token. The hash has no salt because the lookup needs the same token to give the same text each
// time; the tokens themselves are 32 random bytes, not words a person chose.
std::string HashToken(const std::string& token) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(token.data(), token.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw DatabaseError("cannot hash a token");
    }
    // The buffer has room for the longest digest OpenSSL makes, so only the first `length` bytes
    // (32 for SHA-256) are turned into text.
    return game::HexLower(std::span(digest.data(), length));
}

// The order here is the order of the column numbers in ReadAccount; change both together. COALESCE
// turns the NULL email of an account without one into an empty string.
#define RF_ACCOUNT_COLUMNS                                                                          \
    "id, COALESCE(email, ''), name, token, heart, game_save, memo, supporter_level, tier_expired, " \
    "referral_code, game_session"

// Reads the current row, so the caller must have had true from Next() on a query that selects
// RF_ACCOUNT_COLUMNS from its first column on.
Account ReadAccount(const Result& s) {
    Account a;
    a.id = s.Int(0);
    a.email = s.Text(1);
    a.name = s.Text(2);
    a.token = s.Int(3);
    a.heart = s.Int(4);
    a.gameSave = s.Blob(5);
    a.memo = s.Text(6);
    a.supporterLevel = s.Int(7);
    a.tierExpired = s.Text(8);
    a.referralCode = s.Text(9);
    a.gameSession = s.Text(10);
    return a;
}

// With `forUpdate`, PostgreSQL locks the row until the transaction ends, so a second update of the
// same account waits and then reads the new balance. SQLite has no FOR UPDATE clause, so it gets
// the plain query.
std::optional<Account> LoadWith(Connection& db, std::int64_t accountId, bool forUpdate) {
    auto s = db.Query(forUpdate && db.dialect() == Dialect::Postgres
                          ? "SELECT " RF_ACCOUNT_COLUMNS " FROM accounts WHERE id = ?1 FOR UPDATE"
                          : "SELECT " RF_ACCOUNT_COLUMNS " FROM accounts WHERE id = ?1",
                      {accountId});
    if (!s.Next()) return std::nullopt;
    return ReadAccount(s);
}

// Applies one balance difference and writes its ledger row; returns the new balance.
std::int64_t ApplyDifference(Connection& db, std::int64_t accountId, const char* kind, std::int64_t old,
                             std::int64_t requested, const BalanceChange& change, std::int64_t now) {
    // Clamped to 0 and kBalanceMax, so what is applied can be less than what was asked: 30 tokens
    // with a request of -50 gives a balance of 0 and an applied value of -30.
    const std::int64_t balance = std::clamp<std::int64_t>(old + requested, 0, kBalanceMax);
    // No request, no ledger row. A request that the clamp reduces to nothing still gets a row,
    // with 0 applied.
    if (requested == 0) return old;
    db.Query(
        "INSERT INTO ledger(account_id, kind, requested, applied, balance, memo, level, created_at) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        {accountId, std::string_view(kind), requested, balance - old, balance, std::string_view(change.memo),
         change.level, now});
    return balance;
}

// The first bucket that overlaps the hour before `now`: the hour's gains are counted whole from it
// (up to five minutes more than the hour, never less).
std::int64_t HourBucket(std::int64_t now) {
    // Rounds down to a bucket start. For now = 10000 the hour begins at 6400 and the result is
    // 6300; the buckets from 6300 to 9900 are then the 13 that can count.
    return (now - 3600) / kBucketSeconds * kBucketSeconds;
}

// Balance increases of one kind in the hour before `now`: at most 13 buckets.
std::int64_t GainedThisHour(Connection& db, std::int64_t accountId, const char* kind, std::int64_t now) {
    // Sums only what was gained; tokens spent in the same hour do not make room for more.
    auto s = db.Query(
        "SELECT COALESCE(SUM(gained), 0) FROM gain_buckets WHERE account_id = ?1 AND kind = ?2 AND bucket >= "
        "?3",
        {accountId, std::string_view(kind), HourBucket(now)});
    return s.Next() ? s.Int(0) : 0;
}

// Counts an applied gain in its bucket and drops the account's buckets older than the hour.
void CountGain(Connection& db, std::int64_t accountId, const char* kind, std::int64_t gained,
               std::int64_t now) {
    // Spending and unchanged balances leave no bucket, and no old buckets are deleted on such a
    // call.
    if (gained <= 0) return;
    // The first gain in a five-minute span inserts the bucket and later ones add to it, in one
    // statement, so no separate read is needed. Gains of 20 at 9910 and 5 at 10000 both land in
    // bucket 9900, which then holds 25.
    db.Query(
        "INSERT INTO gain_buckets(account_id, kind, bucket, gained) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(account_id, kind, bucket) DO UPDATE SET gained = gain_buckets.gained + excluded.gained",
        {accountId, std::string_view(kind), now / kBucketSeconds * kBucketSeconds, gained});
    // Uses the same bound as GainedThisHour, so a bucket that still counts at this time is not
    // deleted.
    db.Query("DELETE FROM gain_buckets WHERE account_id = ?1 AND kind = ?2 AND bucket < ?3",
             {accountId, std::string_view(kind), HourBucket(now)});
}

// The play budget after refilling: `perMinute` tokens a minute since it was last used, up to `cap`
// (a new account starts full).
std::int64_t PlayBudget(std::int64_t stored, std::int64_t storedAt, std::int64_t now, std::int64_t perMinute,
                        std::int64_t cap) {
    // The column's default of -1 means the budget was never used, which is how both new accounts
    // and those older than the column start full.
    if (stored < 0) return cap;
    // A clock that went back counts as no time passed, so the budget cannot shrink here.
    const std::int64_t elapsed = std::max<std::int64_t>(0, now - storedAt);
    // Returns early once the budget must be full, which also keeps the multiplication below from
    // overflowing after a long absence. With cap 100, stored 40 and 30 a minute, the bound is 60 *
    // 60 / 30 + 60 = 180 seconds; the extra 60 covers the rounding of the division. The max avoids
    // dividing by zero.
    if (elapsed >= (cap - stored) * 60 / std::max<std::int64_t>(1, perMinute) + 60) return cap;
    // Whole tokens only: with the same numbers, 60 seconds give 40 + 30 = 70, and 61 seconds still
    // give 70.
    return std::min(cap, stored + elapsed * perMinute / 60);
}

// Shared by Leaderboard and RankOf so both score alike: the sum of tokens applied from play, from
// the week's start up to but not including its end. Spending does not lower a score. It takes
// parameters ?1 to ?3, so the query that follows starts its own at ?4.
#define RF_WEEK_SCORES                                                                               \
    "WITH s AS (SELECT account_id, SUM(applied) AS score, MIN(created_at) AS first_at, "             \
    "MAX(created_at) AS last_at FROM ledger WHERE kind = 'token' AND memo = ?1 AND applied > 0 AND " \
    "created_at >= ?2 AND created_at < ?3 GROUP BY account_id) "

}  // namespace

// Create and FindEmail both go through this, so an address is found however its case was typed.
// Only spaces and tabs at the two ends are removed; a text of nothing else gives an empty string.
std::string NormaliseEmail(const std::string& email) {
    std::string out;
    const auto begin = email.find_first_not_of(" \t");
    const auto end = email.find_last_not_of(" \t");
    if (begin == std::string::npos) return out;
    for (char c : email.substr(begin, end - begin + 1)) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 127 can be as plain char.
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

// Gives, for example, 1970-01-01T00:00:00Z for 0. It uses gmtime_r, which fills the caller's
// struct, because gmtime's shared one could be overwritten by another thread.
std::string FormatUtc(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The schema is brought up to date before the object exists, so an exception from Migrate means
// there is no store to call.
AccountStore::AccountStore(std::string databaseUrl) : pool_(std::move(databaseUrl)) {
    Migrate();
}

void AccountStore::Migrate() {
    auto db = pool_.Acquire();
    // The schema changes and their version rows share one transaction, so a failed migration is
    // not recorded as done.
    Transaction tx(*db, true);
    // Two servers starting together on one PostgreSQL database migrate one after the other.
    if (db->dialect() == Dialect::Postgres) db->Exec("SELECT pg_advisory_xact_lock(7105)");
    // Comes after the advisory lock, which PostgreSQL holds until the transaction ends, and before
    // the version is read, which would fail on a new database.
    db->Exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations(version BIGINT PRIMARY KEY, applied_at BIGINT NOT "
        "NULL)");
    // Stays 0 on a new database, so every entry of kMigrations runs.
    std::int64_t current = 0;
    {
        auto s = db->Query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        if (s.Next()) current = s.Int(0);
    }
    for (const Migration& m : kMigrations) {
        if (m.version <= current) continue;
        // The whole text of one migration goes through Exec, as it holds several statements; Query
        // is used for the parameterised version row.
        db->Exec(db->dialect() == Dialect::Postgres ? m.postgres : m.sqlite);
        db->Query("INSERT INTO schema_migrations(version, applied_at) VALUES(?1, ?2)",
                  {m.version, static_cast<std::int64_t>(std::time(nullptr))});
    }
    tx.Commit();
}

Dialect AccountStore::dialect() {
    auto db = pool_.Acquire();
    return db->dialect();
}

// Makes the database answer a real query, since getting a connection from the pool need not prove
// that it still works.
void AccountStore::Ping() {
    auto db = pool_.Acquire();
    auto s = db->Query("SELECT 1");
    if (!s.Next()) throw DatabaseError("the database answered no row");
}

// Writes the account, its provider link and its invitation in one transaction, so a failure in a
// later insert leaves no half-made account behind.
std::int64_t AccountStore::Create(const NewAccount& account, std::int64_t now) {
    auto db = pool_.Acquire();
    Transaction tx(*db, true);
    const std::string email = NormaliseEmail(account.email);
    const std::string referral = RandomHex(6);
    // Accounts without an email store NULL rather than an empty string: the UNIQUE column accepts
    // many NULLs but only one empty string.
    const Param none = nullptr;
    auto inserted = db->Query(
        "INSERT INTO accounts(email, password_hash, name, heart, referral_code, created_at, supporter_level, "
        "tier_expired) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) RETURNING id",
        {account.email.empty() ? none : Param(std::string_view(email)),
         account.email.empty() ? none : Param(std::string_view(account.passwordHash)),
         std::string_view(account.name), kStartHearts, std::string_view(referral), now,
         account.supporterLevel, std::string_view(account.tierExpired)});
    if (!inserted.Next()) throw DatabaseError("the new account has no id");
    const std::int64_t id = inserted.Int(0);
    // Reads past the single returned row so that the statement has ended before more statements
    // run and the transaction commits.
    while (inserted.Next()) {
    }
    // A negative provider means there is no outside sign-in to link. The table's primary key lets
    // one provider identity belong to one account only.
    if (account.provider >= 0) {
        db->Query("INSERT INTO provider_links(provider, provider_id, account_id) VALUES(?1, ?2, ?3)",
                  {static_cast<std::int64_t>(account.provider), std::string_view(account.providerId), id});
    }
    if (!account.referrerCode.empty()) {
        std::optional<std::int64_t> referrer;
        {
            // The new account is already in the table with a code of its own, so `id <> ?2` rules
            // out an account inviting itself. An unknown code is ignored and the account is still
            // created.
            auto s = db->Query("SELECT id FROM accounts WHERE referral_code = ?1 AND id <> ?2",
                               {std::string_view(account.referrerCode), id});
            if (s.Next()) referrer = s.Int(0);
        }
        if (referrer) {
            // Leaves earned_at and claimed_at NULL: the reward exists but cannot be claimed until
            // ApplyUpdate sees the invited account play.
            db->Query(
                "INSERT INTO invite_rewards(referrer_id, referred_id, hearts, created_at) VALUES(?1, ?2, ?3, "
                "?4)",
                {*referrer, id, kInviteHearts, now});
        }
    }
    tx.Commit();
    return id;
}

// Returns the id and the stored password hash without checking any password. A matching row has a
// hash, because Create sets the email and the hash together or leaves both NULL.
std::optional<std::pair<std::int64_t, std::string>> AccountStore::FindEmail(const std::string& email) {
    auto db = pool_.Acquire();
    const std::string normal = NormaliseEmail(email);
    auto s = db->Query("SELECT id, password_hash FROM accounts WHERE email = ?1", {std::string_view(normal)});
    if (!s.Next()) return std::nullopt;
    return std::make_pair(s.Int(0), s.Text(1));
}

std::optional<std::int64_t> AccountStore::FindProvider(int provider, const std::string& providerId) {
    auto db = pool_.Acquire();
    auto s = db->Query("SELECT account_id FROM provider_links WHERE provider = ?1 AND provider_id = ?2",
                       {static_cast<std::int64_t>(provider), std::string_view(providerId)});
    if (!s.Next()) return std::nullopt;
    return s.Int(0);
}

// Returns the token itself, and this is the one moment it can be had, since only its hash is kept.
std::string AccountStore::IssueAccessToken(std::int64_t accountId, std::int64_t now,
                                           std::int64_t lifetimeSeconds) {
    const std::string token = RandomHex(32);
    const std::string hash = HashToken(token);
    // Stops at the largest value instead of overflowing when a very long lifetime is asked for:
    // with now = 1000, a lifetime of the 64-bit maximum exceeds maximum - 1000, so the expiry
    // becomes the maximum.
    const std::int64_t expires = lifetimeSeconds > std::numeric_limits<std::int64_t>::max() - now
                                     ? std::numeric_limits<std::int64_t>::max()
                                     : now + lifetimeSeconds;
    auto db = pool_.Acquire();
    Transaction tx(*db, true);
    // Clears out expired tokens of every account, so the table is tidied as new tokens are issued
    // and needs no separate job here.
    db->Query("DELETE FROM access_tokens WHERE expires_at <= ?1", {now});
    db->Query(
        "INSERT INTO access_tokens(token_hash, account_id, expires_at, created_at) VALUES(?1, ?2, ?3, ?4)",
        {std::string_view(hash), accountId, expires, now});
    tx.Commit();
    return token;
}

// Looks the token up by its hash and brings the account's current game session along in the same
// query. A token is valid strictly before its expiry, the exact opposite of the bound
// IssueAccessToken deletes by.
std::optional<TokenOwner> AccountStore::AccountForToken(const std::string& token, std::int64_t now) {
    if (token.empty()) return std::nullopt;
    const std::string hash = HashToken(token);
    auto db = pool_.Acquire();
    auto s = db->Query(
        "SELECT t.account_id, a.game_session FROM access_tokens t JOIN accounts a ON a.id = t.account_id "
        "WHERE t.token_hash = ?1 AND t.expires_at > ?2",
        {std::string_view(hash), now});
    if (!s.Next()) return std::nullopt;
    return TokenOwner{s.Int(0), s.Text(1)};
}

// True when a row was deleted, so a second call with the same token returns false. An expired
// token that has not been cleared yet still gives true.
bool AccountStore::RevokeAccessToken(const std::string& token) {
    if (token.empty()) return false;
    const std::string hash = HashToken(token);
    auto db = pool_.Acquire();
    return db->Query("DELETE FROM access_tokens WHERE token_hash = ?1", {std::string_view(hash)}).affected() >
           0;
}

// Returns how many rows were deleted, which may include tokens that had already expired.
std::int64_t AccountStore::RevokeAllAccessTokens(std::int64_t accountId) {
    auto db = pool_.Acquire();
    return db->Query("DELETE FROM access_tokens WHERE account_id = ?1", {accountId}).affected();
}

// Takes no lock, so the result is a snapshot that another request may outdate at once; ApplyUpdate
// loads the row again under its own transaction for that reason.
std::optional<Account> AccountStore::Load(std::int64_t accountId) {
    auto db = pool_.Acquire();
    return LoadWith(*db, accountId, false);
}

// Replaces the session, so new updates that carry the previous one no longer pass ApplyUpdate.
// RETURNING hands back the row as changed, with the new session in it.
Account AccountStore::StartGameSession(std::int64_t accountId) {
    const std::string session = RandomHex(16);
    auto db = pool_.Acquire();
    auto s = db->Query("UPDATE accounts SET game_session = ?1 WHERE id = ?2 RETURNING " RF_ACCOUNT_COLUMNS,
                       {std::string_view(session), accountId});
    if (!s.Next()) throw DatabaseError("account vanished");
    Account a = ReadAccount(s);
    while (s.Next()) {
    }
    return a;
}

// Checks everything first and writes afterwards: each early return comes before the first write,
// so leaving without Commit loses nothing. The checks run in order of repeat, session, hourly
// limits, play budget and purchase, and the first one to fail decides the outcome.
UpdateResult AccountStore::ApplyUpdate(std::int64_t accountId, const std::string& session,
                                       const BalanceChange& change, std::int64_t now,
                                       const GainLimits& limits) {
    auto db = pool_.Acquire();
    Transaction tx(*db, true);
    UpdateResult result;
    auto account = LoadWith(*db, accountId, true);
    if (!account) return result;
    // A repeat answers as its first application did, even after a newer game session began.
    if (!change.updateId.empty()) {
        // Must come before the limits as well as the session: a resent update has already been
        // counted in the buckets and the budget, and could be refused although it was applied. The
        // balances returned are those stored at the time, not today's.
        auto seen =
            db->Query("SELECT token, heart FROM applied_updates WHERE account_id = ?1 AND update_id = ?2",
                      {accountId, std::string_view(change.updateId)});
        if (seen.Next()) {
            result.outcome = UpdateOutcome::Repeated;
            result.token = seen.Int(0);
            result.heart = seen.Int(1);
            return result;
        }
    }
    // An account that has never started a session holds an empty one, so without the first test an
    // update with an empty session would match it.
    if (session.empty() || account->gameSession != session) return result;
    // Only increases are limited, and reaching the limit exactly is allowed: with 450 gained and a
    // limit of 500, 50 more pass and 51 are refused. The requested amount is compared, before any
    // clamping.
    if ((change.token > 0 &&
         GainedThisHour(*db, accountId, "token", now) + change.token > limits.tokensPerHour) ||
        (change.heart > 0 &&
         GainedThisHour(*db, accountId, "heart", now) + change.heart > limits.heartsPerHour)) {
        result.outcome = UpdateOutcome::OverLimit;
        return result;
    }
    // Tokens from play come out of a budget that refills with the time played.
    const bool play = change.token > 0 && change.memo == kPlayMemo;
    std::int64_t playBudget = -1;
    if (play) {
        // These two columns are not part of RF_ACCOUNT_COLUMNS, so they are read separately,
        // within the same transaction.
        auto s = db->Query("SELECT play_budget, play_budget_at FROM accounts WHERE id = ?1", {accountId});
        if (!s.Next()) return result;
        playBudget = PlayBudget(s.Int(0), s.Int(1), now, limits.playTokensPerMinute, limits.playBurstTokens);
        if (change.token > playBudget) {
            result.outcome = UpdateOutcome::OverPlayTime;
            return result;
        }
    }
    // The shop's purchases are paid in full or not at all (two devices may spend the same tokens).
    if (change.token < 0 && change.memo == kPurchaseMemo && account->token + change.token < 0) {
        result.outcome = UpdateOutcome::NotEnoughTokens;
        result.token = account->token;
        result.heart = account->heart;
        return result;
    }
    // Kept because the next two lines overwrite the balances, and the buckets count what was
    // really added: at 2147483640, a request of 10 adds 7 and counts 7.
    const std::int64_t oldToken = account->token, oldHeart = account->heart;
    account->token = ApplyDifference(*db, accountId, "token", account->token, change.token, change, now);
    account->heart = ApplyDifference(*db, accountId, "heart", account->heart, change.heart, change, now);
    CountGain(*db, accountId, "token", account->token - oldToken, now);
    CountGain(*db, accountId, "heart", account->heart - oldHeart, now);
    // Stores the refilled budget less the full request, with the time it was worked out, from
    // which PlayBudget refills next. Writing one without the other would grant the same time twice
    // or lose it.
    if (play)
        db->Query("UPDATE accounts SET play_budget = ?1, play_budget_at = ?2 WHERE id = ?3",
                  {playBudget - change.token, now, accountId});
    // The save and memo are replaced on every applied update, including one that changes neither
    // balance.
    account->gameSave = change.gameSave;
    account->memo = change.memo;
    db->Query("UPDATE accounts SET token = ?1, heart = ?2, game_save = ?3, memo = ?4 WHERE id = ?5",
              {account->token, account->heart, Blob{account->gameSave}, std::string_view(account->memo),
               accountId});
    if (!change.updateId.empty()) {
        // Written in the same transaction as the balances, so an update id is on record exactly
        // when its change is. The primary key on account and id keeps one id from being recorded
        // twice.
        db->Query(
            "INSERT INTO applied_updates(account_id, update_id, token, heart, created_at) "
            "VALUES(?1, ?2, ?3, ?4, ?5)",
            {accountId, std::string_view(change.updateId), account->token, account->heart, now});
    }
    // Playing a match earns the inviter's hearts.
    if (change.token > 0 && change.memo == kPlayMemo) {
        // The NULL test keeps the time of the first match played; for an account nobody invited,
        // no row matches.
        db->Query("UPDATE invite_rewards SET earned_at = ?1 WHERE referred_id = ?2 AND earned_at IS NULL",
                  {now, accountId});
    }
    tx.Commit();
    // Set only after Commit has returned, so Applied is not reported for a change that failed to
    // commit.
    result.outcome = UpdateOutcome::Applied;
    result.token = account->token;
    result.heart = account->heart;
    return result;
}

// Marks the earned, unclaimed rewards and returns their hearts from a single UPDATE, so two claims
// at the same time cannot both collect one reward. Two earned rewards of 5 hearts give 10, and a
// second call gives 0. The heart balance is not changed here; the sum goes to the caller.
std::int64_t AccountStore::ClaimInviteHearts(std::int64_t accountId, std::int64_t now) {
    auto db = pool_.Acquire();
    auto s = db->Query(
        "UPDATE invite_rewards SET claimed_at = ?1 WHERE referrer_id = ?2 AND claimed_at IS NULL AND "
        "earned_at IS "
        "NOT NULL RETURNING hearts",
        {now, accountId});
    std::int64_t hearts = 0;
    while (s.Next()) hearts += s.Int(0);
    return hearts;
}

// Equal scores are ordered by who reached theirs first, then by account id, so no two rows share a
// place. RankOf spells out the same order in its comparison, and the two must be changed together.
std::vector<RankRow> AccountStore::Leaderboard(std::int64_t weekStart, std::int64_t weekEnd, int limit) {
    auto db = pool_.Acquire();
    auto s =
        db->Query(RF_WEEK_SCORES
                  "SELECT s.account_id, a.name, s.score, s.first_at, s.last_at FROM s JOIN accounts a ON "
                  "a.id = s.account_id ORDER BY s.score DESC, s.last_at ASC, s.account_id ASC LIMIT ?4",
                  {std::string_view(kPlayMemo), weekStart, weekEnd, static_cast<std::int64_t>(limit)});
    std::vector<RankRow> rows;
    while (s.Next()) {
        RankRow r;
        r.accountId = s.Int(0);
        r.name = s.Text(1);
        r.score = s.Int(2);
        r.createdAt = FormatUtc(s.Int(3));
        r.updatedAt = FormatUtc(s.Int(4));
        // Taken before the row is added: the first row sees an empty list and gets rank 1.
        r.rank = static_cast<std::int64_t>(rows.size()) + 1;
        rows.push_back(std::move(r));
    }
    return rows;
}

RankRow AccountStore::RankOf(std::int64_t accountId, std::int64_t weekStart, std::int64_t weekEnd) {
    auto db = pool_.Acquire();
    // The rank is one more than the number of accounts ahead. With scores of 50 last raised at
    // time 100, 50 at time 200 and 30, the ranks are 1, 2 and 3.
    auto s = db->Query(
        RF_WEEK_SCORES
        "SELECT me.score, me.first_at, me.last_at, 1 + (SELECT COUNT(*) FROM s o WHERE o.score > "
        "me.score OR (o.score = me.score AND (o.last_at < me.last_at OR (o.last_at = me.last_at AND "
        "o.account_id < me.account_id)))) FROM s me WHERE me.account_id = ?4",
        {std::string_view(kPlayMemo), weekStart, weekEnd, accountId});
    RankRow r;
    r.accountId = accountId;
    // An account that scored nothing in the week has no row in the sums, so it keeps RankRow's
    // default score, times and rank, with only the id filled in.
    if (s.Next()) {
        r.score = s.Int(0);
        r.createdAt = FormatUtc(s.Int(1));
        r.updatedAt = FormatUtc(s.Int(2));
        r.rank = s.Int(3);
    }
    return r;
}

// Returns false without storing the event once the account has `perDay` events since `dayStart`.
// The count goes by the time of receipt, so the event's own time has no effect on it.
bool AccountStore::RecordAnalytics(std::int64_t accountId, std::int64_t eventId, std::int64_t eventTime,
                                   const std::string& data, std::int64_t now, std::int64_t dayStart,
                                   std::int64_t perDay) {
    auto db = pool_.Acquire();
    {
        auto count = db->Query("SELECT COUNT(*) FROM analytics WHERE account_id = ?1 AND received_at >= ?2",
                               {accountId, dayStart});
        if (count.Next() && count.Int(0) >= perDay) return false;
    }
    db->Query(
        "INSERT INTO analytics(account_id, event_id, event_time, data, received_at) VALUES(?1, ?2, ?3, ?4, "
        "?5)",
        {accountId, eventId, eventTime, std::string_view(data), now});
    return true;
}

// Runs `change` on one guard record as a read-modify-write inside a transaction and returns its
// answer. On PostgreSQL the row stays locked while `change` runs, so it should be brief.
std::int64_t AccountStore::UpdateGuard(const std::string& key, std::int64_t nowMs,
                                       const GuardStore::Change& change) {
    auto db = pool_.Acquire();
    Transaction tx(*db, true);
    // The row exists before it is locked, so two processes changing one key take turns.
    db->Query(
        "INSERT INTO guard_state(key, a, b, c, d, expires_ms) VALUES(?1, 0, 0, 0, 0, 0) ON CONFLICT(key) DO "
        "NOTHING",
        {std::string_view(key)});
    GuardRecord r;
    {
        auto s = db->Query(db->dialect() == Dialect::Postgres
                               ? "SELECT a, b, c, d, expires_ms FROM guard_state WHERE key = ?1 FOR UPDATE"
                               : "SELECT a, b, c, d, expires_ms FROM guard_state WHERE key = ?1",
                           {std::string_view(key)});
        // An expired row is treated as absent: `change` gets a fresh record, as it also does for
        // the row just inserted, whose expiry is 0.
        if (s.Next() && s.Int(4) > nowMs) {
            r.a = s.Int(0);
            r.b = s.Int(1);
            r.c = s.Int(2);
            r.d = s.Int(3);
            r.expiresMs = s.Int(4);
        }
    }
    const std::int64_t out = change(r);
    // `change` can ask for the record to be forgotten by leaving its expiry at or before now, as
    // AttemptLimiter::End does by setting 0 once nothing is left to count.
    if (r.expiresMs <= nowMs) {
        db->Query("DELETE FROM guard_state WHERE key = ?1", {std::string_view(key)});
    } else {
        db->Query("UPDATE guard_state SET a = ?2, b = ?3, c = ?4, d = ?5, expires_ms = ?6 WHERE key = ?1",
                  {std::string_view(key), r.a, r.b, r.c, r.d, r.expiresMs});
    }
    tx.Commit();
    return out;
}

// True for the first use of a key and for a use after its expiry. A key stored until 5000 gives
// false at 4999 and true at 5000, when the row takes the new expiry.
bool AccountStore::FirstGuardUse(const std::string& key, std::int64_t nowMs, std::int64_t expiresMs) {
    auto db = pool_.Acquire();
    // One statement: a new key, or an expired one taken again, changes a row; a live one does not.
    return db->Query(
                 "INSERT INTO guard_state(key, a, b, c, d, expires_ms) VALUES(?1, 0, 0, 0, 0, ?2) ON "
                 "CONFLICT(key) "
                 "DO UPDATE SET expires_ms = excluded.expires_ms WHERE guard_state.expires_ms <= ?3",
                 {std::string_view(key), expiresMs, nowMs})
               .affected() > 0;
}

// Deletes by the same bound that UpdateGuard and FirstGuardUse treat as expired, so pruning frees
// space without changing what either would answer.
void AccountStore::PruneGuards(std::int64_t nowMs) {
    auto db = pool_.Acquire();
    db->Query("DELETE FROM guard_state WHERE expires_ms <= ?1", {nowMs});
}

// Counts the account's stored events over all time, unlike the check in RecordAnalytics, which
// starts at a given day.
std::int64_t AccountStore::CountAnalytics(std::int64_t accountId) {
    auto db = pool_.Acquire();
    auto s = db->Query("SELECT COUNT(*) FROM analytics WHERE account_id = ?1", {accountId});
    return s.Next() ? s.Int(0) : 0;
}

}  // namespace api
