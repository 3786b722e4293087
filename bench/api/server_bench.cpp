// The real rivetfall-api under load, pinned to one core: GetUserMobile and UpdateUser requests
// per second with 1, 16 and 256 kept-alive connections (closed loop, a fresh sealed envelope per
// request), p50 and p99, on SQLite and on PostgreSQL (RF_PG_URL, see docs/game-api.md); UpdateUser
// for one account whose ledger holds 0 to 1,000,000 rows of the last hour. Then the attacks of
// the test suite with the victim's latencies and the server's memory, and 16 active clients
// among 10,000 idle connections at the default settings.
#include "api/api_client.h"
#include "api/pg_database.h"
#include "api/raw_http.h"
#include "api/server_process.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sched.h>
#include <sqlite3.h>

#include <dirent.h>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using rftest::ApiClient;
using rftest::Json;

// Connection i signs its requests as player i % 64, so 16 connections use 16 different accounts,
// while with 256 connections four share each account.
constexpr int kAccounts = 64;
constexpr auto kRun = std::chrono::seconds(3);

// Index of the last core: 8 cores give 7, which leaves cores 0 to 6 for the load.
int ServerCore() {
    return static_cast<int>(std::thread::hardware_concurrency()) - 1;
}

// Every thread of the server on one core; the load runs on the others.
void PinServer(pid_t pid) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(ServerCore(), &one);
    // Linux keeps affinity per thread, so the mask has to be set on each entry of the task
    // directory; setting it on the process id alone would move just the main thread. Threads the
    // server starts later inherit the mask of the thread that creates them.
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(tasks.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') sched_setaffinity(std::atoi(e->d_name), sizeof one, &one);
        }
        closedir(d);
    }
    // Pid 0 means the calling thread. Load threads inherit this mask because they are started
    // after PinServer has run; a thread created earlier would keep its old mask and could compete
    // with the server for its core.
    cpu_set_t rest;
    CPU_ZERO(&rest);
    for (int c = 0; c < ServerCore(); ++c) CPU_SET(c, &rest);
    sched_setaffinity(0, sizeof rest, &rest);
}

// VmRSS and VmHWM of a process, in MiB.
std::pair<double, double> Memory(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    double rss = 0, peak = 0;
    for (std::string line; std::getline(in, line);) {
        // The kernel reports these values in kB, so "VmRSS: 51200 kB" becomes 50 MiB. atof skips
        // the blanks after the six-character label and stops at the unit. Both results stay 0 if
        // the process is gone.
        if (line.rfind("VmRSS:", 0) == 0) rss = std::atof(line.c_str() + 6) / 1024;
        if (line.rfind("VmHWM:", 0) == 0) peak = std::atof(line.c_str() + 6) / 1024;
    }
    return {rss, peak};
}

// User and system CPU seconds of a process so far.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Player {
    std::string token, session, userId;
};

// One pinned server per database kind for the whole run, with its accounts signed in.
struct Setup {
    // Members are destroyed in reverse order, so the server object goes before the database whose
    // URL it was given.
    std::unique_ptr<rftest::PgDatabase> pg;
    std::unique_ptr<rftest::ApiServer> server;
    std::vector<Player> players;

    explicit Setup(bool postgres) {
        if (postgres) pg = std::make_unique<rftest::PgDatabase>();
        const std::string config = "/tmp/rf-bench-api-" + std::to_string(getpid()) + ".toml";
        std::ofstream(config) << "[trust]\nregistrations_per_address_per_hour = 100000\n"
                                 "max_token_gain_per_hour = 1000000000\nplay_kills_per_minute = 6000\n"
                                 "play_burst_minutes = 1440\n";
        server = std::make_unique<rftest::ApiServer>(
            std::vector<std::string>{"--config", config, "--io-threads", "1", "--threads", "2",
                                     "--connections-per-address", "100000", "--log-level", "warning"},
            pg ? pg->url() : "");
        PinServer(server->pid());
        std::vector<std::thread> makers;
        players.resize(kAccounts);
        for (int i = 0; i < kAccounts; ++i) {
            makers.emplace_back([this, i] {
                ApiClient c(server->port(), server->key());
                const std::string email = "p" + std::to_string(i) + "@example.org";
                c.http().Post("/auth/register",
                              httplib::Params{{"email", email}, {"password", "bench password"}});
                Player& p = players[static_cast<std::size_t>(i)];
                p.token = c.SignIn(email, "bench password");
                const Json info = c.UserInfo(p.token);
                p.session = info["GameSessionId"];
                p.userId = info["UserID"];
            });
        }
        for (auto& t : makers) t.join();
    }
};

// Function-local statics build each setup on first use: a run filtered to SQLite creates no
// PostgreSQL database, and the runs with 1, 16 and 256 connections reuse one server and its
// accounts until the program exits.
Setup& Shared(bool postgres) {
    if (postgres) {
        static Setup pg(true);
        return pg;
    }
    static Setup sqlite(false);
    return sqlite;
}

// N connections in a closed loop for kRun; counters: requests/s, p50 and p99 in ms.
void Load(benchmark::State& state, bool postgres, bool update) {
    // Has to come before Shared, which would construct the PostgreSQL setup.
    if (postgres && rftest::PostgresBase().empty()) {
        state.SkipWithError("RF_PG_URL is not set");
        return;
    }
    Setup& s = Shared(postgres);
    const int connections = static_cast<int>(state.range(0));
    if (update) {  // the sessions of the update runs are the newest ones
        // Done before the client threads start, because they read the players without a lock.
        for (auto& p : s.players) {
            ApiClient c(s.server->port(), s.server->key());
            p.session = c.UserInfo(p.token)["GameSessionId"];
        }
    }
    // One vector per connection lets each thread append without locking; they are merged after the
    // joins.
    std::vector<std::vector<float>> latencies(static_cast<std::size_t>(connections));
    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};
    // The benchmarks register a single iteration, and this body depends on it: stop is set at the
    // end and not cleared, so clients of a second pass would leave their loop at once.
    for (auto _ : state) {
        std::vector<std::thread> clients;
        for (int i = 0; i < connections; ++i) {
            clients.emplace_back([&, i] {
                const Player& p = s.players[static_cast<std::size_t>(i % kAccounts)];
                ApiClient c(s.server->port(), s.server->key());
                auto& mine = latencies[static_cast<std::size_t>(i)];
                while (!stop) {
                    const Json envelope =
                        update
                            ? rftest::RequestEnvelope(
                                  "UpdateUser", p.session,
                                  rftest::Update(p.userId, 10, 0, "Token from play", std::string(300, 's')))
                            : rftest::RequestEnvelope("GetUserMobile", "-1", Json{{"GameVersion", "1.0.0"}});
                    // The body is built before t0, so the client's own work on the envelope stays
                    // out of the latency. It still takes time in the closed loop and therefore
                    // lowers the request rate.
                    const std::string body = rftest::FinalBody(envelope, s.server->key());
                    const auto t0 = std::chrono::steady_clock::now();
                    const auto r = c.PostRaw("/api/game/rivetfall", body, p.token);
                    const auto t1 = std::chrono::steady_clock::now();
                    // A successful update answers 201, a read 200. Failed requests still count in
                    // the latencies and the rate, so read those together with the "failed"
                    // counter.
                    if (r.status != (update ? 201 : 200)) ++failures;
                    mine.push_back(std::chrono::duration<float, std::milli>(t1 - t0).count());
                }
            });
        }
        std::this_thread::sleep_for(kRun);
        stop = true;
        // Requests under way when stop is set still finish and are counted, while the rate divides
        // by the nominal 3 seconds: 30000 samples give 10000 requests per second.
        for (auto& t : clients) t.join();
    }
    std::vector<float> all;
    for (auto& v : latencies) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    const double seconds = std::chrono::duration<double>(kRun).count();
    state.counters["req_per_s"] = static_cast<double>(all.size()) / seconds;
    state.counters["p50_ms"] = all.empty() ? 0 : all[all.size() / 2];
    // The index stays below the size for any non-empty list: 1000 sorted samples give element 500
    // for p50 and element 990 for p99.
    state.counters["p99_ms"] = all.empty() ? 0 : all[all.size() * 99 / 100];
    state.counters["failed"] = failures.load();
}

void BM_GetUserMobile_Sqlite(benchmark::State& s) {
    Load(s, false, false);
}
void BM_UpdateUser_Sqlite(benchmark::State& s) {
    Load(s, false, true);
}
void BM_GetUserMobile_Postgres(benchmark::State& s) {
    Load(s, true, false);
}
void BM_UpdateUser_Postgres(benchmark::State& s) {
    Load(s, true, true);
}

// One iteration, because the run has a fixed length of its own and the library would otherwise
// pick a repeat count. Real time is reported since the measuring thread mainly sleeps and its CPU
// time says nothing.
BENCHMARK(BM_GetUserMobile_Sqlite)
    ->Arg(1)
    ->Arg(16)
    ->Arg(256)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_UpdateUser_Sqlite)
    ->Arg(1)
    ->Arg(16)
    ->Arg(256)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_GetUserMobile_Postgres)
    ->Arg(1)
    ->Arg(16)
    ->Arg(256)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_UpdateUser_Postgres)
    ->Arg(1)
    ->Arg(16)
    ->Arg(256)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The victim's GetUserMobile latency while attackers on other addresses hold 500 trickling and
// 500 idle connections (range 0 = 1) or guess passwords from 64 addresses (range 0 = 2), or with
// no attack (0); the server's memory after.
void BM_VictimUnderAttack(benchmark::State& state) {
    rftest::RaiseDescriptorLimit();
    const int attack = static_cast<int>(state.range(0));
    // A server of its own instead of the shared one, so that connections and memory left by other
    // runs do not show up in this case's figures.
    rftest::ApiServer server({"--io-threads", "1", "--threads", "2", "--log-level", "warning"});
    PinServer(server.pid());
    server.AddAccount("vic@example.org", "victim password", "Vic");
    server.AddAccount("ann@example.org", "correct horse", "Ann");
    ApiClient victim(server.port(), server.key());
    const std::string token = victim.SignIn("vic@example.org", "victim password");
    const auto before = Memory(server.pid());
    std::vector<int> fds;
    std::atomic<bool> stop{false};
    std::vector<std::thread> attackers;
    if (attack == 1) {
        for (int i = 0; i < 1000; ++i) {
            // With i / 50 the 1000 connections spread over 20 attacker addresses, 50 on each.
            // Connections 0 to 499 send an unfinished header and trickle; 500 to 999 send nothing.
            const int fd =
                rftest::ConnectFrom(rftest::AttackerAddress(static_cast<std::size_t>(i / 50)), server.port());
            if (i < 500) rftest::SendAll(fd, "POST /api/game/rivetfall HTTP/1.1\r\nHost: x\r\nX-Slow: ");
            fds.push_back(fd);
        }
        attackers.emplace_back([&] {
            while (!stop) {
                // No blank line ends the headers, so each byte just lengthens the X-Slow value,
                // one every half second. MSG_DONTWAIT keeps a full socket from stalling the
                // others, and MSG_NOSIGNAL keeps a connection closed by the server from killing
                // the benchmark with SIGPIPE.
                for (int i = 0; i < 500; ++i)
                    send(fds[static_cast<std::size_t>(i)], "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
    } else if (attack == 2) {
        for (int g = 0; g < 64; ++g) {
            attackers.emplace_back([&, g] {
                while (!stop) {
                    const std::string body =
                        rftest::FinalBody(rftest::RequestEnvelope("EmailLogin", "",
                                                                  Json{{"Status", 1},
                                                                       {"ProfileType", 3},
                                                                       {"ID", ""},
                                                                       {"Username", ""},
                                                                       {"Email", "ann@example.org"},
                                                                       {"Message", ""},
                                                                       {"Password", "guess"},
                                                                       {"Ip", ""},
                                                                       {"ProviderToken", ""}}),
                                          server.key());
                    rftest::RawPost(rftest::AttackerAddress(static_cast<std::size_t>(g)), server.port(),
                                    "/api/auth/rivetfall", body);
                }
            });
        }
    }
    std::vector<float> latencies;
    int failures = 0;
    for (auto _ : state) {
        const auto end = std::chrono::steady_clock::now() + kRun;
        while (std::chrono::steady_clock::now() < end) {
            const auto t0 = std::chrono::steady_clock::now();
            const auto r = victim.Post(
                "/api/game/rivetfall",
                rftest::RequestEnvelope("GetUserMobile", "-1", Json{{"GameVersion", "1"}}), token);
            latencies.push_back(
                std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count());
            failures += r.status != 200;
        }
    }
    // Read while the attackers are still running, so the figure includes what their connections
    // hold.
    const auto after = Memory(server.pid());
    stop = true;
    for (auto& t : attackers) t.join();
    // Closed only after the join, because the trickling thread sends on these descriptors until it
    // ends.
    for (int fd : fds) close(fd);
    std::sort(latencies.begin(), latencies.end());
    // The 3.0 is kRun in seconds and has to change with it.
    state.counters["victim_req_per_s"] = static_cast<double>(latencies.size()) / 3.0;
    state.counters["victim_p50_ms"] = latencies[latencies.size() / 2];
    state.counters["victim_p99_ms"] = latencies[latencies.size() * 99 / 100];
    state.counters["victim_failed"] = failures;
    state.counters["rss_before_MiB"] = before.first;
    state.counters["rss_after_MiB"] = after.first;
    state.counters["rss_peak_MiB"] = after.second;
}
BENCHMARK(BM_VictimUnderAttack)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// UpdateUser of one account whose ledger holds range(0) rows of the last hour, on 4 connections
// (the shape that once slowed with the ledger): requests per second and per server CPU-second,
// p50 and p99.
void UpdateAtLedgerRows(benchmark::State& state, bool postgres) {
    if (postgres && rftest::PostgresBase().empty()) {
        state.SkipWithError("RF_PG_URL is not set");
        return;
    }
    const std::int64_t rows = state.range(0);
    std::unique_ptr<rftest::PgDatabase> pg;
    if (postgres) pg = std::make_unique<rftest::PgDatabase>();
    const std::string config = "/tmp/rf-bench-api-ledger-" + std::to_string(getpid()) + ".toml";
    std::ofstream(config) << "[trust]\nmax_token_gain_per_hour = 2000000000\nplay_kills_per_minute = 6000\n"
                             "play_burst_minutes = 1440\n";
    rftest::ApiServer server(
        {"--config", config, "--io-threads", "1", "--threads", "2", "--log-level", "warning"},
        pg ? pg->url() : "");
    PinServer(server.pid());
    server.AddAccount("ledger@example.org", "ledger password", "Ledger");
    ApiClient c(server.port(), server.key());
    const std::string token = c.SignIn("ledger@example.org", "ledger password");
    const Json info = c.UserInfo(token);
    const std::string session = info["GameSessionId"], userId = info["UserID"];
    // The rows, spread over the last hour, written straight into the database.
    const std::int64_t now = std::time(nullptr);
    const std::string fill =
        postgres
            ? "INSERT INTO ledger(account_id, kind, requested, applied, balance, memo, level, created_at) "
              "SELECT " +
                  userId + ", 'token', 1, 1, 1, 'Token from play', 0, " + std::to_string(now) +
                  " - i % 3000 FROM generate_series(1, " + std::to_string(rows) + ") AS i"
            : "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  std::to_string(rows) +
                  ") INSERT INTO ledger(account_id, kind, requested, applied, balance, memo, level, "
                  "created_at) SELECT " +
                  userId + ", 'token', 1, 1, 1, 'Token from play', 0, " + std::to_string(now) +
                  " - i % 3000 FROM n";
    // Filled (or not) and analysed alike, so each size gets the same kind of plan.
    {
        if (postgres) {
            PGconn* db = PQconnectdb(pg->url().c_str());
            if (rows > 0) PQclear(PQexec(db, fill.c_str()));
            PQclear(PQexec(db, "ANALYZE ledger"));
            PQfinish(db);
        } else {
            sqlite3* db = nullptr;
            sqlite3_open(server.db().c_str(), &db);
            sqlite3_busy_timeout(db, 60000);
            if (rows > 0) sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
    }
    constexpr int kConnections = 4;
    std::vector<std::vector<float>> latencies(kConnections);
    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = CpuSeconds(server.pid());
        std::vector<std::thread> clients;
        for (int i = 0; i < kConnections; ++i) {
            clients.emplace_back([&, i] {
                ApiClient own(server.port(), server.key());
                auto& mine = latencies[static_cast<std::size_t>(i)];
                while (!stop) {
                    const std::string body = rftest::FinalBody(
                        rftest::RequestEnvelope(
                            "UpdateUser", session,
                            rftest::Update(userId, 10, 0, "Token from play", std::string(300, 's'))),
                        server.key());
                    const auto t0 = std::chrono::steady_clock::now();
                    const auto r = own.PostRaw("/api/game/rivetfall", body, token);
                    const auto t1 = std::chrono::steady_clock::now();
                    if (r.status != 201) ++failures;
                    mine.push_back(std::chrono::duration<float, std::milli>(t1 - t0).count());
                }
            });
        }
        std::this_thread::sleep_for(kRun);
        stop = true;
        for (auto& t : clients) t.join();
        cpu = CpuSeconds(server.pid()) - cpuBefore;
    }
    std::vector<float> all;
    for (auto& v : latencies) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    state.counters["req_per_s"] =
        static_cast<double>(all.size()) / std::chrono::duration<double>(kRun).count();
    state.counters["req_per_cpu_s"] = cpu > 0 ? static_cast<double>(all.size()) / cpu : 0;
    state.counters["p50_ms"] = all.empty() ? 0 : all[all.size() / 2];
    state.counters["p99_ms"] = all.empty() ? 0 : all[all.size() * 99 / 100];
    state.counters["failed"] = failures.load();
}

void BM_UpdateUserAtLedgerRows_Sqlite(benchmark::State& s) {
    UpdateAtLedgerRows(s, false);
}
void BM_UpdateUserAtLedgerRows_Postgres(benchmark::State& s) {
    UpdateAtLedgerRows(s, true);
}
BENCHMARK(BM_UpdateUserAtLedgerRows_Sqlite)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_UpdateUserAtLedgerRows_Postgres)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// At the default settings (10,000 connections, 64 per address), range(0) idle connections (0 or
// 10,000) from 200 addresses, reopened as soon as the server closes them, and 16 active clients each on one
// kept-alive connection in a closed loop of GetUserMobile: the active clients' latencies.
void BM_ActiveAmongIdleConnections(benchmark::State& state) {
    const std::size_t fds = rftest::RaiseDescriptorLimit();
    const int kIdle = static_cast<int>(state.range(0));
    constexpr int kActive = 16;
    if (fds < static_cast<std::size_t>(kIdle) + 512) {
        state.SkipWithError("the descriptor limit is below 10,512 (ulimit -n)");
        return;
    }
    rftest::ApiServer server({"--log-level", "warning"});
    server.AddAccount("act@example.org", "active password", "Act");
    ApiClient signer(server.port(), server.key());
    const std::string token = signer.SignIn("act@example.org", "active password");
    std::vector<int> idle(kIdle);
    for (int i = 0; i < kIdle; ++i)
        idle[static_cast<std::size_t>(i)] =
            rftest::ConnectFrom(rftest::AttackerAddress(static_cast<std::size_t>(i / 50)), server.port());
    std::atomic<bool> stop{false};
    std::atomic<int> reopened{0};
    std::thread holder([&] {
        while (!stop) {
            for (int i = 0; i < kIdle && !stop; ++i) {
                int& fd = idle[static_cast<std::size_t>(i)];
                if (fd >= 0 && !rftest::PeerClosed(fd)) continue;
                if (fd >= 0) close(fd);
                fd = rftest::ConnectFrom(rftest::AttackerAddress(static_cast<std::size_t>(i / 50)),
                                         server.port());
                ++reopened;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::vector<std::vector<float>> latencies(kActive);
    std::atomic<int> failures{0};
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::vector<std::thread> clients;
        for (int i = 0; i < kActive; ++i) {
            clients.emplace_back([&, i] {
                ApiClient c(server.port(), server.key());
                auto& mine = latencies[static_cast<std::size_t>(i)];
                while (!done) {
                    const auto t0 = std::chrono::steady_clock::now();
                    const auto r = c.Post(
                        "/api/game/rivetfall",
                        rftest::RequestEnvelope("GetUserMobile", "-1", Json{{"GameVersion", "1"}}), token);
                    mine.push_back(
                        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0)
                            .count());
                    failures += r.status != 200;
                }
            });
        }
        std::this_thread::sleep_for(kRun);
        done = true;
        for (auto& t : clients) t.join();
    }
    stop = true;
    holder.join();
    for (int fd : idle)
        if (fd >= 0) close(fd);
    std::vector<float> all;
    for (auto& v : latencies) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    state.counters["active_req_per_s"] =
        static_cast<double>(all.size()) / std::chrono::duration<double>(kRun).count();
    state.counters["active_p50_ms"] = all.empty() ? 0 : all[all.size() / 2];
    state.counters["active_p99_ms"] = all.empty() ? 0 : all[all.size() * 99 / 100];
    state.counters["active_failed"] = failures.load();
    state.counters["idle_reopened"] = reopened.load();
    state.counters["rss_MiB"] = Memory(server.pid()).first;
}
BENCHMARK(BM_ActiveAmongIdleConnections)
    ->Arg(0)
    ->Arg(10000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
