/*
 * Starts real servers and talks to them over HTTP as a game client would, then checks the answers
 * and the database behind them. The parameterised cases run once per backend: the fixture starts a
 * server, adds an account for Ann and signs her in, and the cases post envelopes with her token. A
 * user-information request comes before any update, since it yields the user id and the game
 * session that updates carry. It also ends the session before it, so the place of such a request
 * within a case matters. The last case stands apart and lets a server take over an older SQLite
 * file.
 */
#include "api/api_client.h"
#include "api/pg_database.h"
#include "api/server_process.h"
#include "crypto/identity_token.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <latch>
#include <thread>

namespace rftest {
namespace {

constexpr const char* kGame = "/api/game/rivetfall";
// Sign-ins are posted here without an access token; their answer is where the token comes from.
constexpr const char* kAuth = "/api/auth/rivetfall";

// Reads the reason out of a refusal that came with status 202. The cases expect 0 for no such
// account, 1 for a wrong password or statement, 3 for an update, event or envelope that breaks a
// rule, 4 for a token or game session not in force and 5 for a game version that is too old. A
// body without the field throws, which GoogleTest reports as a failure.
int ErrorType(const Reply& r) {
    return Json::parse(r.body)["data"]["error_type"];
}

// Opens a read-only connection of its own beside the running server, so a query cannot alter what
// it checks. It returns the first column of the first row, or -1 when there is no row. A failed
// prepare ends in -1 as well, because stepping a null statement is an error and finalizing one
// does nothing.
std::int64_t QueryInt(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr);
    const std::int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(h);
    return v;
}

// Builds the payload of both kinds of sign-in. An email sign-in uses type 3 with address and
// password and leaves the proof empty; a provider sign-in uses the provider's number with the id
// and the signed proof and leaves address and password empty.
Json Profile(int type, const std::string& id, const std::string& email, const std::string& password,
             const std::string& proof) {
    return Json{
        {"Status", 1},   {"ProfileType", type},  {"ID", id}, {"Username", ""},        {"Email", email},
        {"Message", ""}, {"Password", password}, {"Ip", ""}, {"ProviderToken", proof}};
}

// Works on a copy, so the caller's update stays without an id. The id is what lets the server
// recognise a repeated update.
Json WithId(Json update, const std::string& id) {
    update["UpdateId"] = id;
    return update;
}

}  // namespace

// Each case runs against SQLite and against PostgreSQL; the PostgreSQL runs need the server
// that the test command starts (RF_PG_URL).
enum class Backend { Sqlite, Postgres };

// GoogleTest puts this at the end of the case's name, so it must be unique per backend and made of
// plain letters and digits.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// A server of the given backend in a fresh folder or database.
class BackendServer {
  public:
    BackendServer(Backend backend, std::vector<std::string> extra) {
        // The PostgreSQL database has to exist before the server does, as its address is handed to
        // the server. For SQLite pg_ stays null, and the empty address leaves the server with a
        // database file that db() names.
        if (backend == Backend::Postgres) pg_ = std::make_unique<PgDatabase>();
        server_ = std::make_unique<ApiServer>(std::move(extra), pg_ ? pg_->url() : "");
    }
    ApiServer& operator*() { return *server_; }
    ApiServer* operator->() { return server_.get(); }
    // One SQL text serves both backends, so a query written in a case must be valid in SQLite and
    // in PostgreSQL alike.
    std::int64_t Query(const std::string& sql) const {
        return pg_ ? pg_->QueryInt(sql) : QueryInt(server_->db(), sql);
    }

  private:
    // Members are destroyed in reverse order of declaration; changing places with server_ would
    // take the database away first.
    std::unique_ptr<PgDatabase> pg_;  // outlives the server
    std::unique_ptr<ApiServer> server_;
};

// Must be asked before a BackendServer is made for PostgreSQL, whose constructor creates the
// database at once.
inline bool SkipWithoutPostgres(Backend backend) {
    return backend == Backend::Postgres && PostgresBase().empty();
}
constexpr const char* kNoPostgres =
    "PostgreSQL variant skipped: RF_PG_URL is not set (scripts/test.sh starts a local server when "
    "the PostgreSQL server programs are installed)";

// Gives a case a running server on its backend, a client holding that server's key, and Ann signed
// in with a fresh account. Everything is built anew for a case, so the balances start at 0 tokens
// and 10 hearts and the tables can be counted exactly.
class ApiServerTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the case's body from running, which matters
        // because the pointers below are still null then.
        if (SkipWithoutPostgres(GetParam())) GTEST_SKIP() << kNoPostgres;
        // The minimum version applies to the cases that use this server: 1.1.9 and 0.9 are refused
        // as outdated, 1.2.0 and 1.10 pass.
        backend_ = std::make_unique<BackendServer>(GetParam(),
                                                   std::vector<std::string>{"--min-game-version", "1.2.0"});
        // The first star reaches the BackendServer, the second its ApiServer. The plain pointers
        // server and client borrow from the owners and are valid as long as the fixture.
        server = &**backend_;
        clientOwner_ = std::make_unique<ApiClient>(server->port(), server->key());
        client = clientOwner_.get();
        server->AddAccount("ann@example.org", "correct horse", "Ann");
        // A sign-in yields the access token and no game session; a case gets that from UserInfo.
        token = client->SignIn("ann@example.org", "correct horse");
    }
    // Builds the envelope and no more; the key comes in with Post or FinalBody. The difference
    // counts in the replay cases: one envelope given to Post twice is taken twice, while the bytes
    // of one FinalBody are taken once.
    Json Signed(const std::string& event, const std::string& session, const Json& payload = Json()) {
        return RequestEnvelope(event, session, payload);
    }
    std::int64_t Query(const std::string& sql) const { return backend_->Query(sql); }

    std::unique_ptr<BackendServer> backend_;
    std::unique_ptr<ApiClient> clientOwner_;
    ApiServer* server = nullptr;
    ApiClient* client = nullptr;
    std::string token;
};

TEST_P(ApiServerTest, EmailSignInAnswersTokenOrTheSoftErrors) {
    ASSERT_EQ(token.size(), 64u);
    const Reply ok = client->Post(
        kAuth, RequestEnvelope("EmailLogin", "", Profile(3, "", "ANN@example.org ", "correct horse", "")));
    ASSERT_EQ(ok.status, 200) << ok.body;
    const Json j = Json::parse(ok.body);
    EXPECT_EQ(j["data"]["first_name"], "Ann");
    EXPECT_NE(j["data"]["access_token"], token);  // every sign-in issues a new token
    EXPECT_FALSE(ok.date.empty());

    const Reply unknown =
        client->Post(kAuth, RequestEnvelope("EmailLogin", "", Profile(3, "", "bob@example.org", "x", "")));
    // An unknown address and a wrong password both answer 202 and differ in the error type alone,
    // 0 against 1.
    EXPECT_EQ(unknown.status, 202);
    EXPECT_EQ(ErrorType(unknown), 0);
    const Reply wrong = client->Post(
        kAuth, RequestEnvelope("EmailLogin", "", Profile(3, "", "ann@example.org", "wrong", "")));
    EXPECT_EQ(wrong.status, 202);
    EXPECT_EQ(ErrorType(wrong), 1);
    // Only the token's hash is stored.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM access_tokens WHERE token_hash = '" + token + "'"), 0);
}

TEST_P(ApiServerTest, SocialSignInNeedsAValidStatementAndARegistration) {
    // Provider 1, its id for the player, name, address and an expiry ten minutes ahead. The
    // server's own identity secret signs it, so the statement is valid from the start.
    const game::IdentityClaims claims{1, "g-77", "Gina", "gina@example.org", std::time(nullptr) + 600};
    const std::string proof = game::SignIdentity(claims, server->identitySecret());
    const Json envelope = RequestEnvelope("SocialLogin", "", Profile(1, "g-77", "", "", proof));
    // The proof is good but no account is linked to it yet, hence error 0 for no account and not 1
    // for a bad proof.
    const Reply before = client->Post(kAuth, envelope);
    EXPECT_EQ(before.status, 202);
    EXPECT_EQ(ErrorType(before), 0);

    // The same proof registers the player, after which the very same envelope content signs in.
    // The doubled slash in the path must reach the page too.
    const auto page = client->http().Post("//auth/google", httplib::Params{{"identity", proof}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200) << page->body;
    const Reply after = client->Post(kAuth, envelope);
    ASSERT_EQ(after.status, 200) << after.body;
    EXPECT_EQ(Json::parse(after.body)["data"]["first_name"], "Gina");

    const game::IdentityClaims forged{1, "g-77", "Gina", "", std::time(nullptr) + 600};
    // Three ways to fail for a player who is registered by now: no proof, a proof signed with
    // another secret, and a properly signed proof for g-78 presented with the id g-77.
    for (const std::string& bad :
         {std::string(""), game::SignIdentity(forged, "not the secret"),
          game::SignIdentity({1, "g-78", "", "", std::time(nullptr) + 600}, server->identitySecret())}) {
        const Reply r =
            client->Post(kAuth, RequestEnvelope("SocialLogin", "", Profile(1, "g-77", "", "", bad)));
        EXPECT_EQ(r.status, 202);
        EXPECT_EQ(ErrorType(r), 1);
    }
    // A statement of another provider does not register on this page.
    const auto other = client->http().Post("/auth/facebook", httplib::Params{{"identity", proof}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 400);
}

TEST_P(ApiServerTest, UserInformationIsEncryptedAndStartsANewGameSession) {
    // 1.2.0 equals the minimum version, so the bound itself is accepted.
    const Json first = client->UserInfo(token, "1.2.0");
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first["UserName"], "Ann");
    EXPECT_EQ(first["Token"], 0);
    EXPECT_EQ(first["Heart"], 10);
    EXPECT_EQ(first["GameSave"], Json::array());
    EXPECT_EQ(first["GameConfig"]["time_show_ads"], 150);
    EXPECT_EQ(first["GameConfig"]["tax_per_kill"], 10);
    EXPECT_NE(first["ReferralLink"].get<std::string>().find(server->url() + "auth/register?ref="),
              std::string::npos);
    // A second account shows that supporter level and expiry are the account's own: Ann's level is
    // still 0.
    server->AddAccount("sup@example.org", "password9", "Sup",
                       {"--supporter-level", "4", "--tier-expired", "2027-01-31"});
    const Json supporter = client->UserInfo(client->SignIn("sup@example.org", "password9"), "1.2.0");
    EXPECT_EQ(supporter["SupporterLevel"], 4);
    EXPECT_EQ(supporter["TierExpired"], "2027-01-31");
    EXPECT_EQ(first["SupporterLevel"], 0);
    // Versions compare number by number: in 1.10 the second part is 10 and beats the 2 of 1.2.0,
    // though as text 1.10 would sort first. The call also replaces the session that the first one
    // gave.
    const Json second = client->UserInfo(token, "1.10");
    EXPECT_NE(first["GameSessionId"], second["GameSessionId"]);

    // The first session ended when the second began, so it gives error 4 while the second is
    // served.
    const Reply old = client->Post(kGame, Signed("GetLeaderboard", first["GameSessionId"]), token);
    EXPECT_EQ(old.status, 202);
    EXPECT_EQ(ErrorType(old), 4);
    const Reply current = client->Post(kGame, Signed("GetLeaderboard", second["GameSessionId"]), token);
    EXPECT_EQ(current.status, 200);

    // The session "-1" stands for none yet, as this is the request that hands one out. 1.1.9 is
    // below 1.2.0 and gives error 5.
    const Reply outdated =
        client->Post(kGame, Signed("GetUserMobile", "-1", Json{{"GameVersion", "1.1.9"}}), token);
    EXPECT_EQ(outdated.status, 202);
    EXPECT_EQ(ErrorType(outdated), 5);
}

TEST_P(ApiServerTest, MissingUnknownOrExpiredTokensAreGameSessionErrors) {
    // The last of the three is a valid token with one more character, so a match on the beginning
    // would not do.
    for (const std::string& t : {std::string(""), std::string("not-a-token"), token + "0"}) {
        const Reply r = client->Post(kGame, Signed("GetUserMobile", "-1", Json{{"GameVersion", "1.2.0"}}), t);
        EXPECT_EQ(r.status, 202);
        EXPECT_EQ(ErrorType(r), 4);
    }
    // With zero days a token has run out when it is issued. The sign-in still hands it over and
    // the first use is refused, with the same error as an unknown token.
    ApiServer shortLived({"--token-days", "0"});
    shortLived.AddAccount("cy@example.org", "password1", "Cy");
    ApiClient c(shortLived.port(), shortLived.key());
    const std::string expired = c.SignIn("cy@example.org", "password1");
    ASSERT_FALSE(expired.empty());
    const Reply r = c.Post(kGame, Signed("GetUserMobile", "-1", Json{{"GameVersion", "1"}}), expired);
    EXPECT_EQ(ErrorType(r), 4);
}

TEST_P(ApiServerTest, UpdatesChangeBalancesClampAtZeroAndKeepTheRest) {
    const Json info = client->UserInfo(token, "1.2.0");
    const std::string session = info["GameSessionId"], id = info["UserID"];
    // Traced from 0 tokens and 10 hearts: this leaves 250 and 7. The next update asks for -1000
    // and -100, of which -250 and -7 are applied, and both balances stop at 0.
    const Reply up = client->Post(
        kGame, Signed("UpdateUser", session, Update(id, 250, -3, "Token from play", "save-1")), token);
    ASSERT_EQ(up.status, 201) << up.body;
    const Reply down = client->Post(
        kGame, Signed("UpdateUser", session, Update(id, -1000, -100, "Correction", "save-2")), token);
    ASSERT_EQ(down.status, 201) << down.body;
    const Json after = client->UserInfo(token, "1.2.0");
    EXPECT_EQ(after["Token"], 0);
    EXPECT_EQ(after["Heart"], 0);
    EXPECT_EQ(Text(after["GameSave"]), "save-2");
    EXPECT_EQ(after["Memo"], "Correction");
    // Two updates changed two balances each, and the ledger has one row per changed balance.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM ledger"), 4);
    // The ledger keeps what was asked beside what was applied; the gap shows where a balance was
    // held at zero.
    EXPECT_EQ(Query("SELECT applied FROM ledger WHERE requested = -1000"), -250);

    // A stale session, another user's id or an outdated version change nothing.
    const std::string fresh = after["GameSessionId"];
    // The UserInfo call after the two updates started a new session, so the one they used is stale
    // by now.
    const Reply stale = client->Post(kGame, Signed("UpdateUser", session, Update(id, 5, 0, "x")), token);
    EXPECT_EQ(ErrorType(stale), 4);
    const Reply otherUser = client->Post(kGame, Signed("UpdateUser", fresh, Update("999", 5, 0, "x")), token);
    EXPECT_EQ(otherUser.status, 202);
    Json old = Update(id, 5, 0, "x");
    old["GameVersion"] = "0.9";
    EXPECT_EQ(ErrorType(client->Post(kGame, Signed("UpdateUser", fresh, old), token)), 5);
    // Had any of the three refused updates been applied, its 5 tokens would show here.
    EXPECT_EQ(Query("SELECT token FROM accounts"), 0);
}

TEST_P(ApiServerTest, SixteenConcurrentUpdatesAllLand) {
    const Json info = client->UserInfo(token, "1.2.0");
    const std::string session = info["GameSessionId"], id = info["UserID"];
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element and needs no lock;
    // growing the vector meanwhile would move the elements.
    std::vector<int> statuses(16);
    for (int i = 0; i < 16; ++i) {
        // The index is captured by value because the loop goes on changing it, and each thread has
        // a client of its own.
        threads.emplace_back([&, i] {
            ApiClient c(server->port(), server->key());
            statuses[i] =
                c.Post(kGame, Signed("UpdateUser", session, Update(id, 7 + i, 1, "Token from play")), token)
                    .status;
        });
    }
    for (auto& t : threads) t.join();
    for (int s : statuses) EXPECT_EQ(s, 201);
    const Json after = client->UserInfo(token, "1.2.0");
    // The gains are 7 to 22 tokens: 16 times 7 plus 0+1+...+15 = 120, together 232. A lost update
    // would show as a smaller sum.
    EXPECT_EQ(after["Token"], 16 * 7 + 120);
    EXPECT_EQ(after["Heart"], 10 + 16);
}

TEST_P(ApiServerTest, WeeklyLeaderboardCountsOnlyTokensFromPlay) {
    server->AddAccount("bo@example.org", "password2", "Bo");
    const std::string boToken = client->SignIn("bo@example.org", "password2");
    // Ann gains 300 in play and 900 under another memo, Bo 500 in play. If all gains counted, Ann
    // would lead with 1200; with play alone she has 300 and comes second.
    for (const auto& [t, amount, memo] :
         {std::tuple{token, 300, "Token from play"}, std::tuple{boToken, 500, "Token from play"},
          std::tuple{token, 900, "GamePurchase Heart"}}) {
        // Fetches the session anew for each update, since these belong to different accounts and
        // Ann's turn comes twice.
        const Json info = client->UserInfo(t, "1.2.0");
        ASSERT_EQ(
            client
                ->Post(kGame,
                       Signed("UpdateUser", info["GameSessionId"], Update(info["UserID"], amount, 0, memo)),
                       t)
                .status,
            201);
    }
    const Json info = client->UserInfo(token, "1.2.0");
    const Reply r = client->Post(kGame, Signed("GetLeaderboard", info["GameSessionId"]), token);
    ASSERT_EQ(r.status, 200);
    const Json data = Json::parse(r.body)["data"];
    ASSERT_EQ(data["leaderboard"].size(), 2u);
    EXPECT_EQ(data["leaderboard"][0]["user"]["first_name"], "Bo");
    EXPECT_EQ(data["leaderboard"][0]["score"], 500);
    EXPECT_EQ(data["current_player"]["rank"], 2);
    EXPECT_EQ(data["current_player"]["score"], 300);
    EXPECT_FALSE(data["leaderboard_end_date"].get<std::string>().empty());

    // The guests' address takes a request without a token and with session "0". The list is the
    // same kind, and rank 0 says that the asker is not on it.
    const Reply guest =
        client->Post("//api/game/rivetfall-guest", RequestEnvelope("GetLeaderboard", "0", Json()));
    ASSERT_EQ(guest.status, 200);
    EXPECT_EQ(Json::parse(guest.body)["data"]["current_player"]["rank"], 0);
}

TEST_P(ApiServerTest, InvitationHeartsCountOnceTheInviteeHasPlayedAndAreReportedOnce) {
    const Json info = client->UserInfo(token, "1.2.0");
    const std::string link = info["ReferralLink"];
    // The code is what follows "ref="; the 4 skips those characters.
    const std::string ref = link.substr(link.find("ref=") + 4);
    // The page repeats the code it is given, so markup sent in the address has to come back
    // escaped and not as a tag.
    const auto page = client->http().Get("/auth/register?ref=%3Cscript%3E");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("<script>"), std::string::npos);
    EXPECT_NE(page->body.find("&lt;script&gt;"), std::string::npos);
    const auto reg = client->http().Post(
        "/auth/register",
        httplib::Params{{"email", "new@example.org"}, {"password", "password3"}, {"ref", ref}});
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg->status, 200) << reg->body;
    // Registered, then signed in without playing: nothing yet.
    const std::string invitee = client->SignIn("new@example.org", "password3");
    // The answer is sealed like user information, so it goes through Open before a field can be
    // read.
    const Reply early = client->Post(kGame, Signed("GetInviteReward", info["GameSessionId"]), token);
    ASSERT_EQ(early.status, 201);
    EXPECT_EQ(client->Open(early.body)["Heart"], 0);
    const Json inviteeInfo = client->UserInfo(invitee, "1.2.0");
    // Tokens earned in play by the invitee are what makes the reward due. UserInfo was called for
    // the invitee here, so Ann's session from the top of the case is still in force.
    const Reply played = client->Post(kGame,
                                      Signed("UpdateUser", inviteeInfo["GameSessionId"],
                                             Update(inviteeInfo["UserID"], 40, 0, "Token from play")),
                                      invitee);
    ASSERT_EQ(played.status, 201) << played.body;
    const Reply first = client->Post(kGame, Signed("GetInviteReward", info["GameSessionId"]), token);
    ASSERT_EQ(first.status, 201);
    EXPECT_EQ(client->Open(first.body)["Heart"], 5);
    // Asking once more gives 0: the first answer claimed the reward.
    const Reply second = client->Post(kGame, Signed("GetInviteReward", info["GameSessionId"]), token);
    ASSERT_EQ(second.status, 201);
    EXPECT_EQ(client->Open(second.body)["Heart"], 0);
    // Reporting the 5 hearts does not add them: Ann's balance is still the 10 she began with.
    EXPECT_EQ(client->UserInfo(token, "1.2.0")["Heart"], 10);
}

TEST_P(ApiServerTest, AnalyticsEventsAreStored) {
    const Json info = client->UserInfo(token, "1.2.0");
    // An analytics event has a layout of its own and is not wrapped by Signed: session, time and
    // event id stand beside the data, which travels as bytes.
    const Json tracking{{"EventName", "GameAnalytics"},
                        {"EventTime", NowMs()},
                        {"GameSessionId", info["GameSessionId"]},
                        {"EventID", 1},
                        {"Data", Bytes(R"({"Level":2,"Token":180})")}};
    const Reply r = client->Post(kGame, tracking, token);
    EXPECT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(Query("SELECT event_id FROM analytics"), 1);
}

TEST_P(ApiServerTest, BadBodiesAreRefusedAndChangeNothing) {
    const Json info = client->UserInfo(token, "1.2.0");
    const Json update = Signed("UpdateUser", info["GameSessionId"], Update(info["UserID"], 50, 0, "x"));
    ApiClient wrongKey(server->port(), "fedcba9876543210fedcba9876543210");
    // Starts from a valid body so that the one changed character is all that is wrong with it.
    std::string tampered = FinalBody(update, server->key());
    // Picks a character that differs from the present one: a 5 becomes 6, anything else becomes 5.
    tampered[12] = tampered[12] == '5' ? '6' : '5';
    EXPECT_EQ(wrongKey.Post(kGame, update, token).status, 400);
    // Empty, cut short, data of the wrong type, a number too large for a byte, and the altered
    // body: all end in 400, and each refusal still carries the server's date.
    for (const std::string& body : {std::string(""), std::string("{"), std::string(R"({"Data":"x"})"),
                                    std::string(R"({"Data":[300]})"), tampered}) {
        const Reply r = client->PostRaw(kGame, body, token);
        EXPECT_EQ(r.status, 400) << body;
        EXPECT_FALSE(r.date.empty());
    }
    EXPECT_EQ(client->Post(kGame, Signed("NoSuchEvent", info["GameSessionId"]), token).status, 400);
    Json hugeDiff = Update(info["UserID"], 0, 0, "x");
    // 2 to the power 40 does not fit 32 bits, so the body counts as malformed and gets 400. An
    // amount that fits but exceeds a limit gets 202 with error 3 instead.
    hugeDiff["Token"] = 1LL << 40;
    EXPECT_EQ(client->Post(kGame, Signed("UpdateUser", info["GameSessionId"], hugeDiff), token).status, 400);

    const Reply big = client->PostRaw(kGame, std::string(3 * 1024 * 1024, ' '), token);
    EXPECT_EQ(big.status, 413);
    EXPECT_FALSE(big.date.empty());
    // Bodies without a length are sent chunked: a small one is read (and refused as no envelope),
    // one over the cap is refused.
    auto chunked = [&](std::size_t bytes) {
        // The provider is called again and again until done() ends the body, and the captured
        // count of sent bytes lives on between the calls. Pieces are at most 64 KiB: 3 MiB goes
        // out in 48 of them, 100 bytes in one.
        return client->http().Post(
            kGame, httplib::Headers{},
            [bytes, sent = std::size_t{0}](size_t, httplib::DataSink& sink) mutable {
                const std::string piece(std::min<std::size_t>(64 * 1024, bytes - sent), ' ');
                sent += piece.size();
                // Returning false gives up the upload when the connection takes no more data.
                if (!sink.write(piece.data(), piece.size())) return false;
                if (sent == bytes) sink.done();
                return true;
            },
            "application/json");
    };
    const auto small = chunked(100);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 400);
    const auto large = chunked(3 * 1024 * 1024);
    // The refusal must arrive as an answer; a connection dropped in the middle of the upload would
    // fail here.
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);
    EXPECT_EQ(Query("SELECT token FROM accounts"), 0);
    // The update used throughout this case is finally sent whole and accepted, so the refused
    // attempts neither used it up nor ended the session.
    EXPECT_EQ(client->PostRaw(kGame, FinalBody(update, server->key()), token).status, 201);  // still serving
}

TEST_P(ApiServerTest, ReplayedAndOutOfWindowEnvelopesAreRefusedAndChangeNothing) {
    const Json info = client->UserInfo(token, "1.2.0");
    const std::string session = info["GameSessionId"], id = info["UserID"];
    // Fixes the bytes once so that they can be sent again unchanged.
    const std::string body =
        FinalBody(Signed("UpdateUser", session, Update(id, 1000, 0, "Token from play")), server->key());
    ASSERT_EQ(client->PostRaw(kGame, body, token).status, 201);
    for (int i = 0; i < 5; ++i) {
        const Reply again = client->PostRaw(kGame, body, token);
        EXPECT_EQ(again.status, 202);
        EXPECT_EQ(ErrorType(again), 3) << again.body;
    }
    constexpr std::int64_t kTenMinutes = 10 * 60 * 1000;
    // Ten minutes too old and ten minutes too new are both refused, so the time window has two
    // sides.
    for (const std::int64_t shift : {-kTenMinutes, kTenMinutes}) {
        const Reply r = client->Post(
            kGame,
            RequestEnvelope("UpdateUser", session, Update(id, 1000, 0, "Token from play"), NowMs() + shift),
            token);
        EXPECT_EQ(r.status, 202);
        EXPECT_EQ(ErrorType(r), 3) << r.body;
    }
    // A captured update with an id, sent again byte for byte, is answered as the first time and
    // changes nothing.
    const std::string withId =
        FinalBody(Signed("UpdateUser", session, WithId(Update(id, 1000, 0, "Token from play"), "captured")),
                  server->key());
    const Reply first = client->PostRaw(kGame, withId, token);
    ASSERT_EQ(first.status, 201) << first.body;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(client->PostRaw(kGame, withId, token).body, first.body);
    // A sign-in envelope, too, is taken once.
    const std::string signIn =
        FinalBody(RequestEnvelope("EmailLogin", "", Profile(3, "", "ann@example.org", "correct horse", "")),
                  server->key());
    EXPECT_EQ(client->PostRaw(kAuth, signIn).status, 200);
    EXPECT_EQ(ErrorType(client->PostRaw(kAuth, signIn)), 3);
    // Of all these posts two updates of 1000 took effect. Their hearts change by 0, which writes
    // no ledger row, so there are two rows and not four.
    EXPECT_EQ(Query("SELECT token FROM accounts"), 2000);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM ledger"), 2);
}

TEST_P(ApiServerTest, BalanceGainsAreLimitedPerUpdateAndPerHour) {
    const Json info = client->UserInfo(token, "1.2.0");
    const std::string session = info["GameSessionId"], id = info["UserID"];
    auto post = [&](int tokens, int hearts, const std::string& memo = "Token from play") {
        return client->Post(kGame, Signed("UpdateUser", session, Update(id, tokens, hearts, memo)), token);
    };
    // One update may not add more than the limits (100,000 tokens, 100 hearts) ...
    for (const auto& [tokens, hearts] : {std::pair{2147483647, 0}, std::pair{100001, 0}, std::pair{0, 101}}) {
        const Reply r = post(tokens, hearts);
        EXPECT_EQ(r.status, 202);
        EXPECT_EQ(ErrorType(r), 3) << r.body;
    }
    // ... nor an hour's updates more than theirs (500 hearts); spending is not limited.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(post(0, 100).status, 201);
    EXPECT_EQ(ErrorType(post(0, 1)), 3);
    EXPECT_EQ(post(0, -20, "GamePurchase Heart").status, 201);
    EXPECT_EQ(ErrorType(post(10, 0, std::string(300, 'm'))), 3);  // memo over 256 bytes
    // 10 at the start plus 500 gained less 20 spent. The refused heart is not in it.
    EXPECT_EQ(Query("SELECT heart FROM accounts"), 490);
    EXPECT_EQ(Query("SELECT token FROM accounts"), 0);
}

TEST_P(ApiServerTest, SixtyFourRacingUpdatesAreExact) {
    // This case opens 65 clients from one address, so it runs its own server with room for them.
    BackendServer racing(GetParam(), {"--connections-per-address", "256"});
    racing->AddAccount("race@example.org", "race password", "Race");
    ApiClient c(racing->port(), racing->key());
    const std::string raceToken = c.SignIn("race@example.org", "race password");
    const Json info = c.UserInfo(raceToken);
    const std::string session = info["GameSessionId"], id = info["UserID"];
    constexpr int kRacers = 64;
    // Holds each thread until all 64 have arrived. Connecting and building the body come before
    // it, so the posts themselves start together.
    std::latch start(kRacers);
    std::vector<int> statuses(kRacers);
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i) {
        racers.emplace_back([&, i] {
            ApiClient own(racing->port(), racing->key());
            own.http().Get("/auth/register");  // connected before the start
            const std::string body =
                FinalBody(RequestEnvelope("UpdateUser", session, Update(id, i + 1, 1, "Token from play")),
                          racing->key());
            start.arrive_and_wait();
            statuses[i] = own.PostRaw(kGame, body, raceToken).status;
        });
    }
    for (auto& t : racers) t.join();
    for (int s : statuses) EXPECT_EQ(s, 201);
    const Json after = c.UserInfo(raceToken);
    // 1+2+...+64 = 2080 tokens, and one heart per update makes 74. Every update changes both
    // balances, so the ledger has 128 rows.
    EXPECT_EQ(after["Token"], kRacers * (kRacers + 1) / 2);
    EXPECT_EQ(after["Heart"], 10 + kRacers);
    EXPECT_EQ(racing.Query("SELECT COUNT(*) FROM ledger"), 2 * kRacers);
}

TEST_P(ApiServerTest, SignOutAndTheOperatorRevokeEndAccessTokens) {
    const Json info = client->UserInfo(token, "1.2.0");
    // Signing out ends the access token itself, so even a request for a new game session is
    // refused afterwards.
    const Reply out = client->Post(kGame, Signed("SignOut", info["GameSessionId"]), token);
    EXPECT_EQ(out.status, 201) << out.body;
    EXPECT_EQ(
        ErrorType(client->Post(kGame, Signed("GetUserMobile", "-1", Json{{"GameVersion", "1.2.0"}}), token)),
        4);

    // Two sign-ins hold two tokens at the same time; the revoke below must end both, and the first
    // is shown to work before it.
    const std::string a = client->SignIn("ann@example.org", "correct horse");
    const std::string b = client->SignIn("ann@example.org", "correct horse");
    ASSERT_TRUE(client->UserInfo(a, "1.2.0").is_object());
    // The revoke is a separate run of the program on the same database. The server keeps running
    // and has to notice it without a restart.
    EXPECT_EQ(RunProgram(
                  {ServerProgram(), "account", "revoke", "--email", "ann@example.org", "--db", server->db()}),
              0);
    for (const std::string& t : {a, b})
        EXPECT_EQ(
            ErrorType(client->Post(kGame, Signed("GetUserMobile", "-1", Json{{"GameVersion", "1.2.0"}}), t)),
            4);
    // An address without an account must make the command fail, so that an operator notices a
    // misspelt one.
    EXPECT_NE(RunProgram({ServerProgram(), "account", "revoke", "--email", "nobody@example.org", "--db",
                          server->db()}),
              0);
}

TEST_P(ApiServerTest, AnalyticsHaveADailyQuotaAndASizeLimit) {
    // The file lies in the folder of the fixture's server, while the limits go to a second server,
    // which needs its own account, key and session.
    const std::string config = server->dir() + "/quota.toml";
    std::ofstream(config) << "[trust]\nanalytics_per_day = 3\nanalytics_max_bytes = 64\n";
    BackendServer limited(GetParam(), {"--config", config});
    limited->AddAccount("al@example.org", "password5", "Al");
    ApiClient c(limited->port(), limited->key());
    const std::string t = c.SignIn("al@example.org", "password5");
    const std::string session = c.UserInfo(t)["GameSessionId"];
    auto track = [&](const std::string& data) {
        return c.Post(kGame,
                      Json{{"EventName", "GameAnalytics"},
                           {"EventTime", NowMs()},
                           {"GameSessionId", session},
                           {"EventID", 7},
                           {"Data", Bytes(data)}},
                      t);
    };
    // The data is 90 bytes against a limit of 64: 8 before the padding, 80 of padding and 2 after
    // it. Three events still fit the daily quota afterwards, so a refused one does not use it up.
    EXPECT_EQ(ErrorType(track("{\"pad\":\"" + std::string(80, 'x') + "\"}")), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(track(R"({"Level":1})").status, 201);
    EXPECT_EQ(ErrorType(track(R"({"Level":1})")), 3);
    EXPECT_EQ(limited.Query("SELECT COUNT(*) FROM analytics"), 3);
}

TEST_P(ApiServerTest, AnUpdateIdIsAppliedOnceAndARepeatAnswersAsTheFirstDid) {
    const Json info = client->UserInfo(token, "1.2.0");
    const std::string session = info["GameSessionId"], id = info["UserID"];
    // Takes the balances to 90 tokens and 9 hearts. The same envelope is posted four times in this
    // case under the id u-1.
    const Json first =
        Signed("UpdateUser", session, WithId(Update(id, 90, -1, "Token from play", "s1"), "u-1"));
    const Reply a = client->Post(kGame, first, token);
    ASSERT_EQ(a.status, 201) << a.body;
    const Reply b = client->Post(kGame, first, token);
    EXPECT_EQ(b.status, 201);
    EXPECT_EQ(b.body, a.body) << "a repeat answers as the first did";
    // Another update in between, then the first once more: its answer is still the first one.
    ASSERT_EQ(
        client->Post(kGame, Signed("UpdateUser", session, WithId(Update(id, 10, 0, "x", "s2"), "u-2")), token)
            .status,
        201);
    // The balance is 100 by now, yet the answer is the one given at 90: it is kept with the id and
    // not worked out again.
    EXPECT_EQ(client->Post(kGame, first, token).body, a.body);
    // A new game session (another device signed in) still confirms a repeat and changes nothing.
    const Json again = client->UserInfo(token, "1.2.0");
    // The envelope carries the old session, which would refuse a new update with error 4. A known
    // id is confirmed all the same, so a client that missed the answer can still get it.
    EXPECT_EQ(client->Post(kGame, first, token).status, 201);
    const Json now = client->UserInfo(token, "1.2.0");
    EXPECT_EQ(now["Token"], 100);
    EXPECT_EQ(now["Heart"], 9);
    EXPECT_EQ(Text(now["GameSave"]), "s2") << "a repeat leaves the newer progress";
    // Two rows for u-1, which changed both balances, and one for u-2, which changed tokens alone.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM ledger"), 3);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM applied_updates"), 2);
    (void)again;
}

TEST_P(ApiServerTest, UpdatesWithoutAnIdApplyEveryTime) {
    const Json info = client->UserInfo(token, "1.2.0");
    const Json update = Signed("UpdateUser", info["GameSessionId"], Update(info["UserID"], 5, 0, "x"));
    // Without an id the server cannot tell a repeat from a second gain, so both count: 5 + 5 = 10.
    EXPECT_EQ(client->Post(kGame, update, token).status, 201);
    EXPECT_EQ(client->Post(kGame, update, token).status, 201);
    EXPECT_EQ(client->UserInfo(token, "1.2.0")["Token"], 10);
    // An id of 65 characters is too long. Its session is outdated as well after the UserInfo
    // above, yet the answer is 400 and not error 4, so the id is judged first.
    const Json longId = Signed("UpdateUser", info["GameSessionId"],
                               WithId(Update(info["UserID"], 5, 0, "x"), std::string(65, 'a')));
    EXPECT_EQ(client->Post(kGame, longId, token).status, 400);
}

// Two clients of one account send 64 updates between them, every one of them twice and at the
// same time as the other client's: each id counts once.
TEST_P(ApiServerTest, SixtyFourUpdatesRacingFromTwoClientsLeaveExactBalances) {
    const Json info = client->UserInfo(token, "1.2.0");
    const std::string session = info["GameSessionId"], id = info["UserID"];
    std::vector<std::thread> threads;
    std::atomic<int> refused{0};
    for (int c = 0; c < 2; ++c) {
        // Both copies run the same 32 ids, which is why the copy number is not used inside. Client
        // 0 sends n from 0 to 31, client 1 from 32 to 63.
        for (int copy = 0; copy < 2; ++copy) {
            threads.emplace_back([&, c] {
                ApiClient http(server->port(), server->key());
                for (int i = 0; i < 32; ++i) {
                    const int n = c * 32 + i;
                    // Even n takes a heart and odd n gives one back, so the hearts end where they
                    // began. Each client alternates in order and is at most one heart down at a
                    // time, so the balance stays far from zero, where clamping would make the sum
                    // depend on the order.
                    const Json u = Signed("UpdateUser", session,
                                          WithId(Update(id, n + 1, (n % 2) ? 1 : -1, "Token from play"),
                                                 "race-" + std::to_string(n)));
                    // The first arrival and its repeat must both answer 201, whichever of them
                    // wins.
                    if (http.Post(kGame, u, token).status != 201) ++refused;
                }
            });
        }
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(refused.load(), 0);
    const Json after = client->UserInfo(token, "1.2.0");
    // 1+2+...+64 = 2080. Counting the copies too would give twice that.
    EXPECT_EQ(after["Token"], 64 * 65 / 2);
    EXPECT_EQ(after["Heart"], 10);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM applied_updates"), 64);
}

TEST_P(ApiServerTest, PurchasesArePaidInFullOrRefusedEvenRacingFromTwoDevices) {
    const Json info = client->UserInfo(token, "1.2.0");
    const std::string session = info["GameSessionId"], id = info["UserID"];
    // The client is a parameter so that another could stand in for a second device; the session is
    // the one fetched at the top of the case.
    auto post = [&](ApiClient& http, int tokens, int hearts, const std::string& memo, const std::string& save,
                    const std::string& updateId) {
        return http.Post(
            kGame, Signed("UpdateUser", session, WithId(Update(id, tokens, hearts, memo, save), updateId)),
            token);
    };
    ASSERT_EQ(post(*client, 1000, 0, "Token from play", "earned", "earn").status, 201);
    // One token short: refused whole; the balances, the progress and the memo stay.
    const Reply shortBy1 = post(*client, -1001, 5, "GamePurchase Heart", "with-hearts", "short");
    EXPECT_EQ(ErrorType(shortBy1), 3) << shortBy1.body;
    Json after = client->UserInfo(token, "1.2.0");
    EXPECT_EQ(after["Token"], 1000);
    EXPECT_EQ(after["Heart"], 10);
    EXPECT_EQ(Text(after["GameSave"]), "earned");
    EXPECT_EQ(after["Memo"], "Token from play");

    // Two devices spend the same 1,000 tokens at once, 100 a purchase, while play goes on: ten
    // purchases are paid, the rest refused; nothing is spent twice and nothing goes below zero.
    const std::string fresh = after["GameSessionId"];
    std::vector<std::thread> devices;
    std::atomic<int> paid{0}, refused{0}, other{0};
    // Neither device asks for user information in its loop, as that would end the session they
    // share.
    for (int d = 0; d < 2; ++d) {
        devices.emplace_back([&, d] {
            ApiClient http(server->port(), server->key());
            for (int i = 0; i < 12; ++i) {
                // Device and index make each id unique, so none of the 24 purchases can pass as a
                // repeat of another.
                const Json u = Signed("UpdateUser", fresh,
                                      WithId(Update(id, -100, 1, "GamePurchase Heart", "bought"),
                                             "buy-" + std::to_string(d) + "-" + std::to_string(i)));
                const Reply r = http.Post(kGame, u, token);
                // The third counter keeps an unexpected refusal, such as a stale session, from
                // being taken for a shortage of tokens.
                if (r.status == 201)
                    ++paid;
                else if (ErrorType(r) == 3)
                    ++refused;
                else
                    ++other;
            }
        });
    }
    for (auto& t : devices) t.join();
    // 1000 tokens pay for ten purchases of 100, and 14 of the 24 are left over.
    EXPECT_EQ(paid.load(), 10);
    EXPECT_EQ(refused.load(), 14);
    EXPECT_EQ(other.load(), 0);
    after = client->UserInfo(token, "1.2.0");
    EXPECT_EQ(after["Token"], 0);
    EXPECT_EQ(after["Heart"], 10 + 10) << "the hearts of refused purchases are not given";
    // A refused purchase leaves no ledger row, so the rows match the ten that were paid.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM ledger WHERE memo = 'GamePurchase Heart' AND kind = 'token'"), 10);
    EXPECT_EQ(Query("SELECT MIN(balance) FROM ledger"), 0);
}

TEST_P(ApiServerTest, APlayerOutsideTheTopHundredGetsTheTopHundredAndTheirOwnRank) {
    // 101 players earn more in play than Ann (accounts made eight at a time).
    constexpr int kAhead = 101;
    std::vector<std::thread> workers;
    std::atomic<int> next{0}, failed{0};
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&] {
            // The shared counter hands each index to one worker, and a worker stops at the first
            // index past the end. A slow account thus holds up its own worker and not the others.
            for (int i = next++; i < kAhead; i = next++)
                server->AddAccount("p" + std::to_string(i) + "@example.org", "password " + std::to_string(i),
                                   "P" + std::to_string(i));
        });
    for (auto& t : workers) t.join();
    // Player i earns 1000 + i, so the scores run from 1000 to 1100 without a tie and the order is
    // certain.
    for (int i = 0; i < kAhead; ++i) {
        const std::string t =
            client->SignIn("p" + std::to_string(i) + "@example.org", "password " + std::to_string(i));
        const Json info = client->UserInfo(t, "1.2.0");
        ASSERT_TRUE(info.is_object()) << i;
        const Reply r = client->Post(kGame,
                                     Signed("UpdateUser", info["GameSessionId"],
                                            Update(info["UserID"], 1000 + i, 0, "Token from play")),
                                     t);
        if (r.status != 201) ++failed;
    }
    ASSERT_EQ(failed.load(), 0);
    const Json info = client->UserInfo(token, "1.2.0");
    // Ann's 90 are below all of them, which puts her at rank 102.
    ASSERT_EQ(client
                  ->Post(kGame,
                         Signed("UpdateUser", info["GameSessionId"],
                                Update(info["UserID"], 90, 0, "Token from play")),
                         token)
                  .status,
              201);
    const Json again = client->UserInfo(token, "1.2.0");
    const Reply r = client->Post(kGame, Signed("GetLeaderboard", again["GameSessionId"]), token);
    ASSERT_EQ(r.status, 200);
    const Json data = Json::parse(r.body)["data"];
    ASSERT_EQ(data["leaderboard"].size(), 100u);
    // First place has 1100 and the hundredth 1001. The player with 1000 is the one who just misses
    // the list.
    EXPECT_EQ(data["leaderboard"][0]["score"], 1000 + kAhead - 1);
    EXPECT_EQ(data["leaderboard"][99]["score"], 1000 + kAhead - 100);
    // The own row is given although it is not among the hundred, with the rank counted over all
    // players.
    EXPECT_EQ(data["current_player"]["rank"], kAhead + 1);
    EXPECT_EQ(data["current_player"]["score"], 90);
    // The guests' address: the same hundred, no row of a player's own.
    const Reply guest =
        client->Post("//api/game/rivetfall-guest", RequestEnvelope("GetLeaderboard", "0", Json()));
    ASSERT_EQ(guest.status, 200);
    const Json guestData = Json::parse(guest.body)["data"];
    EXPECT_EQ(guestData["leaderboard"].size(), 100u);
    EXPECT_EQ(guestData["current_player"]["rank"], 0);
    EXPECT_EQ(guestData["current_player"]["score"], 0);
}

// Runs each case of the fixture twice, with the backend's name at the end of the case's name.
INSTANTIATE_TEST_SUITE_P(Databases, ApiServerTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

// A database written by the server before schema migrations existed (version 2 of its schema,
// with the applied update ids and their answers) is taken over: its accounts, balances and
// applied ids stay, and the new columns and tables are added once.
TEST(ApiServerMigration, AnOlderSqliteDatabaseKeepsItsAccountsAndAppliedUpdates) {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char pattern[] = "/tmp/rf-api-old-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string dir = pattern, db = dir + "/old.sqlite";
    {
        // The inner block closes this connection before the server opens the file.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
        // Olga has no password hash, so she can sign in through her provider link alone. She holds
        // 50 tokens and 7 hearts, and the answer to old-1 is stored with the same numbers. The
        // table invite_rewards has no earned_at column yet.
        const char* old = R"sql(
CREATE TABLE accounts(id INTEGER PRIMARY KEY, email TEXT UNIQUE, password_hash TEXT, name TEXT NOT NULL,
  token INTEGER NOT NULL DEFAULT 0, heart INTEGER NOT NULL, game_save BLOB NOT NULL DEFAULT x'',
  memo TEXT NOT NULL DEFAULT '', supporter_level INTEGER NOT NULL DEFAULT 0,
  tier_expired TEXT NOT NULL DEFAULT '', referral_code TEXT NOT NULL UNIQUE,
  game_session TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL);
CREATE TABLE provider_links(provider INTEGER NOT NULL, provider_id TEXT NOT NULL,
  account_id INTEGER NOT NULL REFERENCES accounts(id), PRIMARY KEY(provider, provider_id));
CREATE TABLE access_tokens(token_hash TEXT PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id),
  expires_at INTEGER NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE ledger(id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id),
  kind TEXT NOT NULL, requested INTEGER NOT NULL, applied INTEGER NOT NULL, balance INTEGER NOT NULL,
  memo TEXT NOT NULL, level INTEGER NOT NULL, created_at INTEGER NOT NULL);
CREATE INDEX ledger_by_time ON ledger(kind, created_at);
CREATE TABLE invite_rewards(id INTEGER PRIMARY KEY, referrer_id INTEGER NOT NULL REFERENCES accounts(id),
  referred_id INTEGER NOT NULL UNIQUE REFERENCES accounts(id), hearts INTEGER NOT NULL, claimed_at INTEGER,
  created_at INTEGER NOT NULL);
CREATE TABLE analytics(id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id),
  event_id INTEGER NOT NULL, event_time INTEGER NOT NULL, data TEXT NOT NULL, received_at INTEGER NOT NULL);
CREATE TABLE applied_updates(account_id INTEGER NOT NULL REFERENCES accounts(id), update_id TEXT NOT NULL,
  token INTEGER NOT NULL, heart INTEGER NOT NULL, created_at INTEGER NOT NULL,
  PRIMARY KEY(account_id, update_id));
PRAGMA user_version = 2;
INSERT INTO accounts(id, name, token, heart, referral_code, created_at) VALUES(1, 'Olga', 50, 7, 'abc', 1);
INSERT INTO provider_links VALUES(0, 'g-1', 1);
INSERT INTO ledger VALUES(1, 1, 'token', 50, 50, 50, 'Token from play', 1, 1);
INSERT INTO applied_updates VALUES(1, 'old-1', 50, 7, 1);
)sql";
        ASSERT_EQ(sqlite3_exec(h, old, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        sqlite3_close(h);
    }
    {
        ApiServer server({}, db);
        ApiClient client(server.port(), server.key());
        // Provider 0 and the id g-1 match the link in the old file; the sign-in works if that link
        // survived.
        const std::string proof =
            game::SignIdentity({0, "g-1", "Olga", "", std::time(nullptr) + 600}, server.identitySecret());
        const Reply in =
            client.Post(kAuth, RequestEnvelope("SocialLogin", "", Profile(0, "g-1", "", "", proof)));
        ASSERT_EQ(in.status, 200) << in.body;
        const std::string token = Json::parse(in.body)["data"]["access_token"];
        const Json info = client.UserInfo(token);
        EXPECT_EQ(info["Token"], 50);
        EXPECT_EQ(info["Heart"], 7);
        const std::string session = info["GameSessionId"];
        // The id applied before the migration is still a repeat, answered as it was then.
        const Reply repeat = client.Post(
            kGame,
            RequestEnvelope("UpdateUser", session, WithId(Update("1", 50, 0, "Token from play"), "old-1")),
            token);
        ASSERT_EQ(repeat.status, 201) << repeat.body;
        EXPECT_EQ(Json::parse(repeat.body)["data"], (Json{{"Token", 50}, {"Heart", 7}}));
        // A new id is applied to the balances taken over: 50 + 5 = 55 and 7 + 1 = 8.
        const Reply fresh = client.Post(
            kGame,
            RequestEnvelope("UpdateUser", session, WithId(Update("1", 5, 1, "Token from play"), "new-1")),
            token);
        ASSERT_EQ(fresh.status, 201) << fresh.body;
        EXPECT_EQ(Json::parse(fresh.body)["data"], (Json{{"Token", 55}, {"Heart", 8}}));
    }
    // Started again, the server finds the migrations done and runs none twice.
    { ApiServer again({}, db); }
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM schema_migrations"), 3);
    // The old id and the new one.
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM applied_updates"), 2);
    // Asks SQLite for the table's columns; 1 means that the missing column was added.
    EXPECT_EQ(
        QueryInt(db, "SELECT COUNT(*) FROM pragma_table_info('invite_rewards') WHERE name = 'earned_at'"), 1);
    // With an error code the removal does not throw, so leftovers in the folder cannot fail the
    // case.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace rftest
