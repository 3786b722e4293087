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

constexpr const char* kSchema = R"sql(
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
CREATE TABLE IF NOT EXISTS applied_updates(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  update_id TEXT NOT NULL,
  token INTEGER NOT NULL,
  heart INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY(account_id, update_id));
PRAGMA user_version = 2;
)sql";

constexpr const char* kPlayMemo = "Token from play";
constexpr std::int64_t kBalanceMax = std::numeric_limits<std::int32_t>::max();

std::string RandomHex(std::size_t bytes) {
    return game::HexLower(game::SecureRandomBytes(bytes));
}

std::string HashToken(const std::string& token) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(token.data(), token.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw DatabaseError("cannot hash a token");
    }
    return game::HexLower(std::span(digest.data(), length));
}

constexpr const char* kAccountColumns =
    "id, COALESCE(email, ''), name, token, heart, game_save, memo, supporter_level, tier_expired, "
    "referral_code, game_session";

Account ReadAccount(const Statement& s) {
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

std::optional<Account> LoadWith(Connection& db, std::int64_t accountId) {
    auto s = db.Prepare(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = ?1");
    s.Bind(1, accountId);
    if (!s.Step()) return std::nullopt;
    return ReadAccount(s);
}

// Applies one balance difference and writes its ledger row; returns the new balance.
std::int64_t ApplyDifference(Connection& db, std::int64_t accountId, const char* kind, std::int64_t old,
                             std::int64_t requested, const BalanceChange& change, std::int64_t now) {
    const std::int64_t balance = std::clamp<std::int64_t>(old + requested, 0, kBalanceMax);
    if (requested == 0) return old;
    db.Prepare(
          "INSERT INTO ledger(account_id, kind, requested, applied, balance, memo, level, created_at) "
          "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .Bind(1, accountId)
        .Bind(2, kind)
        .Bind(3, requested)
        .Bind(4, balance - old)
        .Bind(5, balance)
        .Bind(6, change.memo)
        .Bind(7, change.level)
        .Bind(8, now)
        .Run();
    return balance;
}

constexpr const char* kWeekScores =
    "WITH s AS (SELECT account_id, SUM(applied) AS score, MIN(created_at) AS first, MAX(created_at) AS last "
    "FROM ledger WHERE kind = 'token' AND memo = ?1 AND applied > 0 AND created_at >= ?2 AND created_at < ?3 "
    "GROUP BY account_id) ";

}  // namespace

std::string NormaliseEmail(const std::string& email) {
    std::string out;
    const auto begin = email.find_first_not_of(" \t");
    const auto end = email.find_last_not_of(" \t");
    if (begin == std::string::npos) return out;
    for (char c : email.substr(begin, end - begin + 1)) {
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

std::string FormatUtc(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

AccountStore::AccountStore(std::string dbPath) : pool_(std::move(dbPath)) {
    Migrate();
}

void AccountStore::Migrate() {
    auto db = pool_.Acquire();
    Transaction tx(*db, true);
    db->Exec(kSchema);
    tx.Commit();
}

std::int64_t AccountStore::Create(const NewAccount& account, std::int64_t now) {
    auto db = pool_.Acquire();
    Transaction tx(*db, true);
    auto insert = db->Prepare(
        "INSERT INTO accounts(email, password_hash, name, heart, referral_code, created_at, supporter_level, "
        "tier_expired) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (account.email.empty()) {
        insert.BindNull(1).BindNull(2);
    } else {
        insert.Bind(1, NormaliseEmail(account.email)).Bind(2, account.passwordHash);
    }
    insert.Bind(3, account.name).Bind(4, kStartHearts).Bind(5, RandomHex(6)).Bind(6, now);
    insert.Bind(7, account.supporterLevel).Bind(8, account.tierExpired).Run();
    const std::int64_t id = db->LastInsertId();
    if (account.provider >= 0) {
        db->Prepare("INSERT INTO provider_links(provider, provider_id, account_id) VALUES(?1, ?2, ?3)")
            .Bind(1, account.provider)
            .Bind(2, account.providerId)
            .Bind(3, id)
            .Run();
    }
    if (!account.referrerCode.empty()) {
        auto referrer = db->Prepare("SELECT id FROM accounts WHERE referral_code = ?1 AND id <> ?2");
        referrer.Bind(1, account.referrerCode).Bind(2, id);
        if (referrer.Step()) {
            db->Prepare(
                  "INSERT INTO invite_rewards(referrer_id, referred_id, hearts, created_at) "
                  "VALUES(?1, ?2, ?3, ?4)")
                .Bind(1, referrer.Int(0))
                .Bind(2, id)
                .Bind(3, kInviteHearts)
                .Bind(4, now)
                .Run();
        }
    }
    tx.Commit();
    return id;
}

std::optional<std::pair<std::int64_t, std::string>> AccountStore::FindEmail(const std::string& email) {
    auto db = pool_.Acquire();
    auto s = db->Prepare("SELECT id, password_hash FROM accounts WHERE email = ?1");
    s.Bind(1, NormaliseEmail(email));
    if (!s.Step()) return std::nullopt;
    return std::make_pair(s.Int(0), s.Text(1));
}

std::optional<std::int64_t> AccountStore::FindProvider(int provider, const std::string& providerId) {
    auto db = pool_.Acquire();
    auto s = db->Prepare("SELECT account_id FROM provider_links WHERE provider = ?1 AND provider_id = ?2");
    s.Bind(1, provider).Bind(2, providerId);
    if (!s.Step()) return std::nullopt;
    return s.Int(0);
}

std::string AccountStore::IssueAccessToken(std::int64_t accountId, std::int64_t now,
                                           std::int64_t lifetimeSeconds) {
    const std::string token = RandomHex(32);
    auto db = pool_.Acquire();
    Transaction tx(*db, true);
    db->Prepare("DELETE FROM access_tokens WHERE expires_at <= ?1").Bind(1, now).Run();
    db->Prepare(
          "INSERT INTO access_tokens(token_hash, account_id, expires_at, created_at) VALUES(?1, ?2, ?3, ?4)")
        .Bind(1, HashToken(token))
        .Bind(2, accountId)
        .Bind(3, now + lifetimeSeconds)
        .Bind(4, now)
        .Run();
    tx.Commit();
    return token;
}

std::optional<std::int64_t> AccountStore::AccountForToken(const std::string& token, std::int64_t now) {
    if (token.empty()) return std::nullopt;
    auto db = pool_.Acquire();
    auto s = db->Prepare("SELECT account_id FROM access_tokens WHERE token_hash = ?1 AND expires_at > ?2");
    s.Bind(1, HashToken(token)).Bind(2, now);
    if (!s.Step()) return std::nullopt;
    return s.Int(0);
}

std::optional<Account> AccountStore::Load(std::int64_t accountId) {
    auto db = pool_.Acquire();
    return LoadWith(*db, accountId);
}

Account AccountStore::StartGameSession(std::int64_t accountId) {
    auto db = pool_.Acquire();
    Transaction tx(*db, true);
    db->Prepare("UPDATE accounts SET game_session = ?1 WHERE id = ?2")
        .Bind(1, RandomHex(16))
        .Bind(2, accountId)
        .Run();
    auto account = LoadWith(*db, accountId);
    if (!account) throw DatabaseError("account vanished");
    tx.Commit();
    return *account;
}

bool AccountStore::IsCurrentSession(std::int64_t accountId, const std::string& session) {
    if (session.empty()) return false;
    auto db = pool_.Acquire();
    auto s = db->Prepare("SELECT 1 FROM accounts WHERE id = ?1 AND game_session = ?2 AND game_session <> ''");
    s.Bind(1, accountId).Bind(2, session);
    return s.Step();
}

UpdateOutcome AccountStore::ApplyUpdate(std::int64_t accountId, const std::string& session,
                                        const BalanceChange& change, std::int64_t now) {
    auto db = pool_.Acquire();
    Transaction tx(*db, true);
    UpdateOutcome outcome;
    if (!change.updateId.empty()) {
        auto seen =
            db->Prepare("SELECT token, heart FROM applied_updates WHERE account_id = ?1 AND update_id = ?2");
        seen.Bind(1, accountId).Bind(2, change.updateId);
        if (seen.Step()) {
            outcome.kind = UpdateOutcome::Kind::Repeat;
            outcome.token = seen.Int(0);
            outcome.heart = seen.Int(1);
            return outcome;
        }
    }
    auto account = LoadWith(*db, accountId);
    if (!account || session.empty() || account->gameSession != session) return outcome;
    account->token = ApplyDifference(*db, accountId, "token", account->token, change.token, change, now);
    account->heart = ApplyDifference(*db, accountId, "heart", account->heart, change.heart, change, now);
    account->gameSave = change.gameSave;
    account->memo = change.memo;
    db->Prepare("UPDATE accounts SET token = ?1, heart = ?2, game_save = ?3, memo = ?4 WHERE id = ?5")
        .Bind(1, account->token)
        .Bind(2, account->heart)
        .BindBlob(3, account->gameSave)
        .Bind(4, account->memo)
        .Bind(5, accountId)
        .Run();
    if (!change.updateId.empty()) {
        db->Prepare(
              "INSERT INTO applied_updates(account_id, update_id, token, heart, created_at) "
              "VALUES(?1, ?2, ?3, ?4, ?5)")
            .Bind(1, accountId)
            .Bind(2, change.updateId)
            .Bind(3, account->token)
            .Bind(4, account->heart)
            .Bind(5, now)
            .Run();
    }
    tx.Commit();
    outcome.kind = UpdateOutcome::Kind::Applied;
    outcome.token = account->token;
    outcome.heart = account->heart;
    return outcome;
}

std::int64_t AccountStore::CountAppliedUpdates(std::int64_t accountId) {
    auto db = pool_.Acquire();
    auto s = db->Prepare("SELECT COUNT(*) FROM applied_updates WHERE account_id = ?1");
    s.Bind(1, accountId);
    s.Step();
    return s.Int(0);
}

std::int64_t AccountStore::ClaimInviteHearts(std::int64_t accountId, std::int64_t now) {
    auto db = pool_.Acquire();
    Transaction tx(*db, true);
    auto sum = db->Prepare(
        "SELECT COALESCE(SUM(hearts), 0) FROM invite_rewards WHERE referrer_id = ?1 AND claimed_at IS NULL");
    sum.Bind(1, accountId);
    sum.Step();
    const std::int64_t hearts = sum.Int(0);
    db->Prepare("UPDATE invite_rewards SET claimed_at = ?1 WHERE referrer_id = ?2 AND claimed_at IS NULL")
        .Bind(1, now)
        .Bind(2, accountId)
        .Run();
    tx.Commit();
    return hearts;
}

std::vector<RankRow> AccountStore::Leaderboard(std::int64_t weekStart, std::int64_t weekEnd, int limit) {
    auto db = pool_.Acquire();
    auto s = db->Prepare(std::string(kWeekScores) +
                         "SELECT s.account_id, a.name, s.score, s.first, s.last FROM s JOIN accounts a ON "
                         "a.id = s.account_id ORDER BY s.score DESC, s.last ASC, s.account_id ASC LIMIT ?4");
    s.Bind(1, kPlayMemo).Bind(2, weekStart).Bind(3, weekEnd).Bind(4, limit);
    std::vector<RankRow> rows;
    while (s.Step()) {
        RankRow r;
        r.accountId = s.Int(0);
        r.name = s.Text(1);
        r.score = s.Int(2);
        r.createdAt = FormatUtc(s.Int(3));
        r.updatedAt = FormatUtc(s.Int(4));
        r.rank = static_cast<std::int64_t>(rows.size()) + 1;
        rows.push_back(std::move(r));
    }
    return rows;
}

RankRow AccountStore::RankOf(std::int64_t accountId, std::int64_t weekStart, std::int64_t weekEnd) {
    auto db = pool_.Acquire();
    auto s = db->Prepare(
        std::string(kWeekScores) +
        "SELECT me.score, me.first, me.last, 1 + (SELECT COUNT(*) FROM s o WHERE o.score > me.score "
        "OR (o.score = me.score AND (o.last < me.last OR (o.last = me.last AND "
        "o.account_id < me.account_id)))) FROM s me WHERE me.account_id = ?4");
    s.Bind(1, kPlayMemo).Bind(2, weekStart).Bind(3, weekEnd).Bind(4, accountId);
    RankRow r;
    r.accountId = accountId;
    if (s.Step()) {
        r.score = s.Int(0);
        r.createdAt = FormatUtc(s.Int(1));
        r.updatedAt = FormatUtc(s.Int(2));
        r.rank = s.Int(3);
    }
    return r;
}

void AccountStore::RecordAnalytics(std::int64_t accountId, std::int64_t eventId, std::int64_t eventTime,
                                   const std::string& data, std::int64_t now) {
    auto db = pool_.Acquire();
    db->Prepare(
          "INSERT INTO analytics(account_id, event_id, event_time, data, received_at) VALUES(?1, ?2, ?3, ?4, "
          "?5)")
        .Bind(1, accountId)
        .Bind(2, eventId)
        .Bind(3, eventTime)
        .Bind(4, data)
        .Bind(5, now)
        .Run();
}

std::int64_t AccountStore::CountAnalytics(std::int64_t accountId) {
    auto db = pool_.Acquire();
    auto s = db->Prepare("SELECT COUNT(*) FROM analytics WHERE account_id = ?1");
    s.Bind(1, accountId);
    s.Step();
    return s.Int(0);
}

}  // namespace api
