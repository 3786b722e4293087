// The limits of rivetfall-api where they meet real deployments: settings refused alike from the
// file and the command line, clients behind a trusted proxy, sign-in back-off that neither keeps
// an owner out nor locks out a NAT, idle connections giving way to active ones, SIGTERM under
// load, and tokens from play bounded by the time played.
#include "api/account_store.h"
#include "api/api_client.h"
#include "api/client_address.h"
#include "api/pg_database.h"
#include "api/raw_http.h"
#include "api/server_process.h"
#include "api/server_settings.h"
#include "common/settings_table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <CLI/CLI.hpp>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace rftest {
namespace {

constexpr const char* kAuth = "/api/auth/rivetfall";
constexpr const char* kGame = "/api/game/rivetfall";

std::string TempFile(const std::string& name, const std::string& text) {
    const std::string path = "/tmp/rf-api-limits-" + std::to_string(getpid()) + "-" + name;
    std::ofstream(path) << text;
    return path;
}

int ErrorTypeOf(const std::string& body) {
    const Json j = Json::parse(body, nullptr, false);
    return j.is_object() && j.contains("data") ? j["data"].value("error_type", -1) : -1;
}

// One e-mail sign-in from `from`: 200 with a token, or 202 with the error type.
int SignInFrom(const std::string& from, int port, const std::string& key, const std::string& email,
               const std::string& password, const std::string& headers = "") {
    const Json profile{{"Status", 1},          {"ProfileType", 3}, {"ID", ""},
                       {"Username", ""},       {"Email", email},   {"Message", ""},
                       {"Password", password}, {"Ip", ""},         {"ProviderToken", ""}};
    const RawReply r =
        RawPost(from, port, kAuth, FinalBody(RequestEnvelope("EmailLogin", "", profile), key), headers);
    if (r.status == 200) return 200;
    return r.status == 202 ? ErrorTypeOf(r.body) : -r.status;
}

Json WithId(Json update, const std::string& id) {
    update["UpdateId"] = id;
    return update;
}

// Every setting out of its range is refused, from the file with its file, line and key, and on
// the command line by the same declaration.
TEST(ApiSettings, EverySettingOutOfItsRangeIsRefusedFromTheFileAndTheCommandLine) {
    struct Case {
        const char* table;  // "" for the top level
        const char* key;
        const char* flag;  // "" when the setting is the file's only
        const char* fileValue;
        const char* flagValue;
    };
    const Case cases[] = {
        {"http", "threads", "--threads", "0", "0"},
        {"http", "io_threads", "--io-threads", "0", "0"},
        {"http", "max_body_bytes", "--max-body-bytes", "0", "0"},
        {"http", "max_connections", "--max-connections", "0", "0"},
        {"http", "connections_per_address", "--connections-per-address", "0", "0"},
        {"http", "idle_timeout_ms", "--idle-timeout-ms", "99999999999999", "99999999999999"},
        {"http", "request_timeout_ms", "--request-timeout-ms", "99", "99"},
        {"http", "max_header_bytes", "--max-header-bytes", "10", "10"},
        {"http", "backlog", "--backlog", "0", "0"},
        {"http", "max_queued", "--max-queued", "0", "0"},
        {"http", "grace_ms", "--grace-ms", "-1", "-1"},
        {"http", "trusted_proxies", "--trusted-proxy", "[\"10.0.0.0/33\"]", "10.0.0.0/33"},
        {"http", "trusted_proxies", "--trusted-proxy", "[\"proxy\"]", "proxy"},
        {"trust", "event_time_window_s", "--event-time-window", "0", "0"},
        {"", "token_days", "--token-days", "3651", "3651"},
        {"", "tax_per_kill", "--tax-per-kill", "101", "101"},
        {"", "time_show_ads", "--time-show-ads", "-5", "-5"},
        {"", "log_format", "--log-format", "\"xml\"", "xml"},
        {"", "log_level", "--log-level", "\"loud\"", "loud"},
        {"", "token_days", "", "\"30\"", ""},
        {"trust", "sign_in_failures_per_account", "", "0", ""},
        {"trust", "sign_in_backoff_ms", "", "0", ""},
        {"trust", "analytics_max_bytes", "", "1", ""},
        {"trust", "max_token_gain_per_hour", "", "99999999999", ""},
        {"trust", "play_kills_per_minute", "", "0", ""},
    };
    for (const Case& c : cases) {
        const std::string full = std::string(c.table).empty() ? c.key : std::string(c.table) + "." + c.key;
        // The file: a comment and the table header first, so the key is on line 3.
        const std::string path = TempFile(
            "range.toml",
            "# settings\n" +
                (std::string(c.table).empty() ? std::string("\n") : "[" + std::string(c.table) + "]\n") +
                c.key + " = " + c.fileValue + "\n");
        api::ServerSettings settings;
        common::SettingsTable table;
        api::DeclareSettings(table, settings);
        try {
            table.LoadFile(path);
            ADD_FAILURE() << full << " = " << c.fileValue << " was accepted from the file";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(path + ":3: " + full + " ", 0), 0u) << e.what();
        }
        if (std::string(c.flag).empty()) continue;
        CLI::App app;
        table.AddOptions(app);
        std::vector<std::string> args = {c.flagValue, c.flag};  // CLI11 reads the vector from its end
        EXPECT_THROW(app.parse(args), CLI::ParseError) << c.flag << " " << c.flagValue;
    }
    // In range, both take the value; the process stops on the file's refusal with status 2.
    api::ServerSettings settings;
    common::SettingsTable table;
    api::DeclareSettings(table, settings);
    table.LoadFile(TempFile(
        "good.toml", "[http]\nthreads = 3\nidle_timeout_ms = 1500\ntrusted_proxies = [\"10.1.0.0/16\"]\n"));
    EXPECT_EQ(settings.http.workers, 3u);
    EXPECT_EQ(settings.http.idleTimeout.count(), 1500);
    EXPECT_EQ(settings.http.trustedProxies, std::vector<std::string>{"10.1.0.0/16"});
    EXPECT_EQ(
        RunProgram({ServerProgram(), "--listen", "127.0.0.1:0", "--db", "/tmp/rf-api-limits-unused.sqlite",
                    "--config", TempFile("zero.toml", "[http]\nio_threads = 0\n")}),
        2);
}

// Behind a trusted proxy each player has limits of their own; an untrusted sender's headers are
// ignored. (Registrations are limited to five an hour per address.)
TEST(ApiLimits, ATrustedProxysClientsHaveTheirOwnLimitsAndOthersCannotChooseAnAddress) {
    ApiServer server({"--trusted-proxy", "127.0.0.50/32", "--trusted-proxy", "10.9.0.0/16"});
    auto registerFrom = [&](const std::string& from, const std::string& headers, int n) {
        const std::string form = "email=p" + std::to_string(n) + "%40example.org&password=password1";
        const int fd = ConnectFrom(from, server.port());
        SendAll(fd, "POST /auth/register HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers +
                        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                        std::to_string(form.size()) + "\r\n\r\n" + form);
        const std::string answer = ReadUntilClosed(fd, std::chrono::seconds(30));
        close(fd);
        return std::atoi(answer.c_str() + 9);
    };
    int n = 0;
    // Player one behind the proxy uses up their five; player two (a Forwarded header) and
    // player three (X-Real-IP) are not held by it. A chain through a second trusted proxy names
    // the client left of it.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(registerFrom("127.0.0.50", "X-Forwarded-For: 203.0.113.1\r\n", n++), 200);
    EXPECT_EQ(registerFrom("127.0.0.50", "X-Forwarded-For: 203.0.113.1\r\n", n++), 429);
    EXPECT_EQ(registerFrom("127.0.0.50", "X-Forwarded-For: 198.51.100.7, 203.0.113.1, 10.9.1.1\r\n", n++),
              429);
    EXPECT_EQ(registerFrom("127.0.0.50", "Forwarded: for=203.0.113.2;proto=https\r\n", n++), 200);
    EXPECT_EQ(registerFrom("127.0.0.50", "X-Real-IP: 203.0.113.3\r\n", n++), 200);
    // A client writing its own X-Forwarded-For through the proxy gains nothing: the proxy's
    // addition (the right end) counts.
    EXPECT_EQ(registerFrom("127.0.0.50", "X-Forwarded-For: 192.0.2.99, 203.0.113.1\r\n", n++), 429);
    // From an untrusted sender the headers mean nothing: one address, five registrations.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(registerFrom("127.0.0.51", "X-Forwarded-For: 192.0.2." + std::to_string(i) + "\r\n", n++),
                  200);
    EXPECT_EQ(registerFrom("127.0.0.51", "X-Forwarded-For: 192.0.2.200\r\n", n++), 429);
    // The request log names the client behind the proxy.
    EXPECT_NE(server.Log().find("203.0.113.2 POST /auth/register"), std::string::npos) << server.Log();
}

// The address behind a trusted proxy, header by header; anything unreadable leaves the peer.
TEST(ApiLimits, TheClientBehindATrustedProxyIsReadStrictly) {
    const api::TrustedProxies proxies({"10.0.0.0/8", "2001:db8::/32", "192.0.2.1"});
    struct Case {
        const char* peer;
        const char* forwardedFor;
        const char* forwarded;
        const char* realIp;
        const char* client;
    };
    const Case cases[] = {
        {"10.1.2.3", "203.0.113.9", "", "", "203.0.113.9"},
        {"10.1.2.3", "198.51.100.1, 203.0.113.9", "", "", "203.0.113.9"},
        {"10.1.2.3", "203.0.113.9, 10.4.4.4, 192.0.2.1", "", "", "203.0.113.9"},
        {"10.1.2.3", "203.0.113.9:5555", "", "", "203.0.113.9"},
        {"10.1.2.3", "[2001:db9::7]:443", "", "", "2001:db9::7"},
        {"10.1.2.3", "2001:db9::7", "", "", "2001:db9::7"},
        {"2001:db8::1", "203.0.113.9", "", "", "203.0.113.9"},
        {"10.1.2.3", "", "for=203.0.113.5;proto=https", "", "203.0.113.5"},
        {"10.1.2.3", "", "for=198.51.100.1, For=\"[2001:db9::8]:80\"", "", "2001:db9::8"},
        {"10.1.2.3", "", "", " 203.0.113.6 ", "203.0.113.6"},
        {"10.1.2.3", "not an address", "", "", "10.1.2.3"},
        {"10.1.2.3", "203.0.113.9, junk", "", "", "10.1.2.3"},
        {"10.1.2.3", "10.9.9.9", "", "", "10.1.2.3"},  // only proxies named: the peer
        {"10.1.2.3", "", "by=203.0.113.1", "", "10.1.2.3"},
        {"172.16.0.1", "203.0.113.9", "for=203.0.113.5", "203.0.113.6", "172.16.0.1"},  // not trusted
        {"11.0.0.1", "203.0.113.9", "", "", "11.0.0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proxies.ClientOf(c.peer, c.forwardedFor, c.forwarded, c.realIp), c.client)
            << c.peer << " | " << c.forwardedFor << " | " << c.forwarded << " | " << c.realIp;
    for (const char* bad : {"10.0.0.0/33", "10.0.0.0/", "10.0.0.0/x", "::1/129", "proxy", "", "10.0.0.256"})
        EXPECT_THROW(api::ParseCidr(bad), std::invalid_argument) << bad;
}

// Failures from other addresses never keep the owner (signed in from their address before) out;
// one user failing behind a NAT does not lock the NAT's other accounts out.
TEST(ApiLimits, SignInBackOffNeitherKeepsTheOwnerOutNorLocksOutANat) {
    ApiServer server;
    server.AddAccount("own@example.org", "owner password", "Own");
    server.AddAccount("nat1@example.org", "first password", "Nat1");
    server.AddAccount("nat2@example.org", "second password", "Nat2");
    const std::string key = server.key();
    const std::string owner = "127.0.0.1", nat = "127.0.0.9";
    ASSERT_EQ(SignInFrom(owner, server.port(), key, "own@example.org", "owner password"), 200);

    // 30 wrong guesses for the owner's account from ten other addresses: they are held by the
    // back-off, and the owner signs in at once all along.
    int guessed = 0, held = 0;
    for (int i = 0; i < 30; ++i) {
        const int r =
            SignInFrom(AttackerAddress(20 + i % 10), server.port(), key, "own@example.org", "guess");
        (r == 1 ? guessed : held) += 1;
        if (i % 10 == 9) {
            EXPECT_EQ(SignInFrom(owner, server.port(), key, "own@example.org", "owner password"), 200);
        }
    }
    EXPECT_LE(guessed, 7);
    EXPECT_GE(held, 23);

    // One user behind the NAT fails 25 times for one account: another account signs in from the
    // NAT at once, for the first time.
    for (int i = 0; i < 25; ++i) SignInFrom(nat, server.port(), key, "own@example.org", "nat guess");
    EXPECT_EQ(SignInFrom(nat, server.port(), key, "nat1@example.org", "first password"), 200);
    // Then 25 failures over 25 accounts spend the NAT's budget for accounts that do not know it:
    // the account that signed in from it before still signs in; a stranger to it waits.
    for (int i = 0; i < 25; ++i)
        SignInFrom(nat, server.port(), key, "spray" + std::to_string(i) + "@example.org", "spray guess");
    EXPECT_EQ(SignInFrom(nat, server.port(), key, "nat1@example.org", "first password"), 200);
    EXPECT_EQ(SignInFrom(nat, server.port(), key, "nat2@example.org", "second password"), 3);
}

// Full of idle connections, the server closes the longest idle one for a new client, which is
// served; a new connection is refused only when none is idle.
TEST(ApiLimits, WhenFullTheLongestIdleConnectionGivesWay) {
    ApiServer server(
        {"--max-connections", "40", "--connections-per-address", "10", "--admin", "127.0.0.1:0"});
    // 30 connections idle first, then (after a round trip that shows they were taken) 10 more:
    // the server is full.
    std::vector<int> idle;
    auto open = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            idle.push_back(ConnectFrom(AttackerAddress(static_cast<std::size_t>(i / 10)), server.port()));
            ASSERT_GE(idle.back(), 0);
        }
    };
    open(0, 30);
    ASSERT_EQ(RawPost(AttackerAddress(10), server.port(), "/nothing", "").status, 404);
    open(30, 40);
    // The per-address cap still holds.
    const int eleventh = ConnectFrom(AttackerAddress(3), server.port());
    EXPECT_EQ(ReadUntilClosed(eleventh, std::chrono::seconds(30)).rfind("HTTP/1.1 503", 0), 0u);
    close(eleventh);
    // Five clients, each kept connected: each takes the place of an idle connection.
    std::vector<std::unique_ptr<ApiClient>> victims;
    for (int i = 0; i < 5; ++i) {
        victims.push_back(std::make_unique<ApiClient>(server.port(), server.key()));
        const auto page = victims.back()->http().Get("/auth/register");
        ASSERT_TRUE(page) << "request " << i;
        EXPECT_EQ(page->status, 200);
    }
    // The connections closed to make room were of the longest idle: none of the last ten.
    int closed = 0;
    for (int i = 0; i < 40; ++i) {
        const bool gone = PeerClosed(idle[static_cast<std::size_t>(i)]);
        if (i < 30) {
            closed += gone;
        } else {
            EXPECT_FALSE(gone) << "connection " << i;
        }
    }
    EXPECT_GE(closed, 5);
    for (int fd : idle) close(fd);
    httplib::Client admin("127.0.0.1", server.adminPort());
    EXPECT_NE(admin.Get("/metrics")->body.find("rivetfall_api_refused_total{reason=\"idle_evicted\"}"),
              std::string::npos);
}

std::set<std::string> AppliedIds(const std::string& db) {
    std::set<std::string> out;
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "SELECT update_id FROM applied_updates", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        out.insert(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(h);
    return out;
}

// SIGTERM while 16 writers update: every update the database committed was answered, and the
// server ends because nothing was left in flight, not because its (long) grace ran out.
TEST(ApiLimits, SigtermDuringSixteenWritersAnswersEveryCommittedRequestAndExitsWhenNothingIsInFlight) {
    ApiServer server({"--grace-ms", "60000"});
    server.AddAccount("w@example.org", "writer password", "W");
    ApiClient c(server.port(), server.key());
    const std::string token = c.SignIn("w@example.org", "writer password");
    const Json info = c.UserInfo(token);
    const std::string session = info["GameSessionId"], id = info["UserID"];
    constexpr int kWriters = 16;
    std::mutex mutex;
    std::set<std::string> answered;
    std::atomic<int> running{kWriters}, total{0};
    std::chrono::steady_clock::time_point lastAnswer;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            ApiClient own(server.port(), server.key());
            for (int n = 0;; ++n) {
                const std::string updateId = "w" + std::to_string(w) + "-" + std::to_string(n);
                const Reply r = own.Post(
                    kGame,
                    RequestEnvelope("UpdateUser", session, WithId(Update(id, 1, 0, "Wheel"), updateId)),
                    token);
                if (r.status != 201) break;
                std::lock_guard lock(mutex);
                answered.insert(updateId);
                lastAnswer = std::chrono::steady_clock::now();
                ++total;
            }
            --running;
        });
    }
    while (total < 200) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(server.pid(), SIGTERM);
    int status = 0;
    waitpid(server.pid(), &status, 0);
    const auto exited = std::chrono::steady_clock::now();
    server.Forget();
    for (auto& t : writers) t.join();
    std::printf("%zu updates answered; the server exited %.0f ms after the last answer\n", answered.size(),
                std::chrono::duration<double, std::milli>(exited - lastAnswer).count());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::set<std::string> committed = AppliedIds(server.db());
    std::vector<std::string> unanswered;
    for (const auto& u : committed)
        if (!answered.contains(u)) unanswered.push_back(u);
    EXPECT_TRUE(unanswered.empty()) << unanswered.size() << " committed updates were not answered, e.g. "
                                    << unanswered.front();
    EXPECT_EQ(committed.size(), answered.size());
    const std::string log = server.Log();
    EXPECT_NE(log.find("stopped: every request taken was answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("grace of"), std::string::npos) << log;
}

// The store with a clock of the test's choosing: play earns what the time played allows (a budget
// that refills), and the hourly gain limit counts the hour's buckets only, on both databases.
TEST(ApiLimits, PlayEarnsWhatTheTimePlayedAllowsAndTheHourlyLimitSlides) {
    std::unique_ptr<PgDatabase> pg;
    std::vector<std::string> urls = {TempFile("store.sqlite", "")};
    std::remove(urls[0].c_str());
    if (!PostgresBase().empty()) {
        pg = std::make_unique<PgDatabase>();
        urls.push_back(pg->url());
    }
    for (const std::string& url : urls) {
        api::AccountStore store(url);
        api::NewAccount a;
        a.email = "play@example.org";
        a.passwordHash = "x";
        a.name = "Play";
        const std::int64_t id = store.Create(a, 1000);
        const std::string session = store.StartGameSession(id).gameSession;
        // 90 tokens a minute (one kill at the reward of 90), two minutes' worth at once.
        api::GainLimits limits{100000, 500, 90, 180};
        auto play = [&](std::int64_t tokens, std::int64_t now, const char* memo = "Token from play") {
            api::BalanceChange c;
            c.token = tokens;
            c.memo = memo;
            return store.ApplyUpdate(id, session, c, now, limits).outcome;
        };
        using O = api::UpdateOutcome;
        EXPECT_EQ(play(180, 10000), O::Applied) << url;      // a full budget to start with
        EXPECT_EQ(play(1, 10000), O::OverPlayTime) << url;   // spent
        EXPECT_EQ(play(46, 10030), O::OverPlayTime) << url;  // half a minute gives back 45
        EXPECT_EQ(play(45, 10030), O::Applied) << url;
        EXPECT_EQ(play(500, 10030, "Wheel"), O::Applied) << url;  // other gains answer to the hour only
        EXPECT_EQ(play(181, 99999), O::OverPlayTime) << url;      // never more than the budget at once
        EXPECT_EQ(play(180, 99999), O::Applied) << url;
        // The hour's limit: 100,000 tokens; the buckets of an hour and more ago no longer count.
        EXPECT_EQ(play(99000, 200000, "Wheel"), O::Applied) << url;
        EXPECT_EQ(play(1001, 200100, "Wheel"), O::OverLimit) << url;
        EXPECT_EQ(play(1000, 200100, "Wheel"), O::Applied) << url;
        EXPECT_EQ(play(50000, 200000 + 3600 + 300, "Wheel"), O::Applied) << url;
    }
    std::remove(urls[0].c_str());
}

}  // namespace
}  // namespace rftest
