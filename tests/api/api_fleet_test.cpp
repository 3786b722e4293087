// Two real rivetfall-api processes on one PostgreSQL database behind a real load balancer
// (HAProxy, round robin): the replay window, the sign-in back-off and the balances hold across
// the fleet as they hold in one process.
#include "api/api_client.h"
#include "api/pg_database.h"
#include "api/raw_http.h"
#include "api/server_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <latch>
#include <thread>

namespace rftest {
namespace {

constexpr const char* kAuth = "/api/auth/rivetfall";
constexpr const char* kGame = "/api/game/rivetfall";

std::string Haproxy() {
    for (const char* path : {"/usr/sbin/haproxy", "/usr/bin/haproxy", "/usr/local/sbin/haproxy"})
        if (access(path, X_OK) == 0) return path;
    return {};
}

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// HAProxy in the foreground, balancing HTTP requests over the servers one by one and naming the
// client in X-Forwarded-For.
class LoadBalancer {
  public:
    explicit LoadBalancer(const std::vector<int>& servers) {
        for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
            port_ = FreePort();
            config_ = "/tmp/rf-api-fleet-" + std::to_string(getpid()) + ".cfg";
            std::ofstream cfg(config_);
            cfg << "global\n  maxconn 4096\ndefaults\n  mode http\n  timeout connect 5s\n  timeout client "
                   "60s\n"
                   "  timeout server 60s\n  option forwardfor\nfrontend api\n  bind 127.0.0.1:"
                << port_ << "\n  default_backend fleet\nbackend fleet\n  balance roundrobin\n";
            for (std::size_t i = 0; i < servers.size(); ++i)
                cfg << "  server s" << i << " 127.0.0.1:" << servers[i] << "\n";
            cfg.close();
            const pid_t pid = fork();
            if (pid == 0) {
                execl(Haproxy().c_str(), "haproxy", "-db", "-f", config_.c_str(),
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            // Up once it accepts; gone when it could not bind (then another port).
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < end) {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid) break;
                const int fd = ConnectFrom("127.0.0.1", port_);
                if (fd >= 0) {
                    close(fd);
                    pid_ = pid;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (pid_ < 0) throw std::runtime_error("HAProxy did not start");
    }
    ~LoadBalancer() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        std::remove(config_.c_str());
    }
    int port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string config_;
};

int ErrorTypeOf(const RawReply& r) {
    const Json j = Json::parse(r.body, nullptr, false);
    return r.status == 202 && j.is_object() ? j["data"].value("error_type", -1) : -r.status;
}

Json EmailProfile(const std::string& email, const std::string& password) {
    return Json{{"Status", 1},   {"ProfileType", 3},     {"ID", ""}, {"Username", ""},     {"Email", email},
                {"Message", ""}, {"Password", password}, {"Ip", ""}, {"ProviderToken", ""}};
}

std::size_t CountOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ApiFleet, TwoProcessesBehindALoadBalancerShareReplaysBackOffAndBalances) {
    if (PostgresBase().empty()) GTEST_SKIP() << "needs RF_PG_URL (scripts/test.sh starts PostgreSQL)";
    if (Haproxy().empty()) GTEST_SKIP() << "needs haproxy (scripts/packages.txt)";
    PgDatabase db;
    const std::vector<std::string> args = {"--trusted-proxy", "127.0.0.1/32", "--connections-per-address",
                                           "256"};
    ApiServer a(args, db.url());
    ApiServer b(args, db.url());
    LoadBalancer lb({a.port(), b.port()});
    a.AddAccount("fleet@example.org", "fleet password", "Fleet");
    b.AddAccount("race@example.org", "race password", "Race");
    const std::string key = a.key();

    // A sealed request taken by one process is refused by the other, and through the balancer.
    const std::string guest = FinalBody(RequestEnvelope("GetLeaderboard", "", Json()), key);
    EXPECT_EQ(RawPost("127.0.0.20", a.port(), "/api/game/rivetfall-guest", guest).status, 200);
    EXPECT_EQ(ErrorTypeOf(RawPost("127.0.0.20", b.port(), "/api/game/rivetfall-guest", guest)), 3);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ErrorTypeOf(RawPost("127.0.0.20", lb.port(), "/api/game/rivetfall-guest", guest)), 3);

    // Five failures on one process: the other holds the back-off for that account and address,
    // directly and through the balancer (which names the client in X-Forwarded-For).
    auto signIn = [&](int port, const std::string& password) {
        return ErrorTypeOf(RawPost(
            "127.0.0.21", port, kAuth,
            FinalBody(RequestEnvelope("EmailLogin", "", EmailProfile("fleet@example.org", password)), key)));
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(signIn(a.port(), "wrong"), 1);
    EXPECT_EQ(signIn(b.port(), "fleet password"), 3);
    EXPECT_EQ(signIn(lb.port(), "fleet password"), 3);
    EXPECT_EQ(signIn(lb.port(), "fleet password"), 3);

    // 64 updates racing through the balancer, split over both processes: exact balances.
    ApiClient c(lb.port(), key);
    const std::string token = c.SignIn("race@example.org", "race password");
    ASSERT_FALSE(token.empty());
    const Json info = c.UserInfo(token);
    const std::string session = info["GameSessionId"], id = info["UserID"];
    constexpr int kRacers = 64;
    std::latch start(kRacers);
    std::vector<int> statuses(kRacers);
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i) {
        racers.emplace_back([&, i] {
            ApiClient own(lb.port(), key);
            own.http().Get("/auth/register");  // connected before the start
            const std::string body = FinalBody(
                RequestEnvelope("UpdateUser", session, Update(id, i + 1, 1, "Token from play")), key);
            start.arrive_and_wait();
            statuses[i] = own.PostRaw(kGame, body, token).status;
        });
    }
    for (auto& t : racers) t.join();
    for (int s : statuses) EXPECT_EQ(s, 201);
    const Json after = c.UserInfo(token);
    EXPECT_EQ(after["Token"], kRacers * (kRacers + 1) / 2);
    EXPECT_EQ(after["Heart"], 10 + kRacers);
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM ledger"), 2 * kRacers);
    // Both processes took part.
    const std::size_t onA = CountOf(a.Log(), "UpdateUser 201"), onB = CountOf(b.Log(), "UpdateUser 201");
    EXPECT_EQ(onA + onB, static_cast<std::size_t>(kRacers));
    EXPECT_GT(onA, 0u);
    EXPECT_GT(onB, 0u);
}

}  // namespace
}  // namespace rftest
