// The real rivetfall-api probed as an attacker would: slow and idle connections, smuggled
// bodies, parallel password guessers, floods from one address, and SIGTERM with slow clients.
// Attackers connect from 127.0.0.2 and up, the victim from 127.0.0.1.
#include "api/api_client.h"
#include "api/raw_http.h"
#include "api/server_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace rftest {
namespace {

constexpr const char* kAuth = "/api/auth/rivetfall";

// Builds the same sign-in record as ApiClient::SignIn, kept apart so that it can be posted with
// RawPost from a chosen address.
Json EmailProfile(const std::string& email, const std::string& password) {
    return Json{{"Status", 1},   {"ProfileType", 3},     {"ID", ""}, {"Username", ""},     {"Email", email},
                {"Message", ""}, {"Password", password}, {"Ip", ""}, {"ProviderToken", ""}};
}

// Gives -1 when the body is not JSON or has no "data" or no "error_type" in it. Parsing is told
// not to throw, so a broken body yields a discarded value that is no object. "data" must itself be
// an object, as value() throws on other kinds.
int ErrorTypeOf(const std::string& body) {
    const Json j = Json::parse(body, nullptr, false);
    return j.is_object() && j.contains("data") ? j["data"].value("error_type", -1) : -1;
}

// Waits until `done()` holds or `limit` passes; returns whether it holds.
template <class Fn>
bool WaitFor(Fn done, std::chrono::seconds limit) {
    // The steady clock keeps the limit right when the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so it runs at least once even with a limit of
    // zero. It is called again every 50 ms or so and may have effects of its own, such as a
    // sign-in or a waitpid; a slow call can overrun the limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(ApiAttacks, TricklingAndIdleConnectionsDoNotStarveAClient) {
    // Both kinds of connection take descriptors of this process, and 200 are set aside for the
    // rest. A limit of 1024 is below 2 * 500 + 200, so each kind shrinks to (1024 - 200) / 2 =
    // 412.
    const std::size_t fds = RaiseDescriptorLimit();
    std::size_t each = 500;  // of each kind
    if (fds < 2 * each + 200) {
        each = (fds - 200) / 2;
        std::printf("descriptor limit %zu: %zu trickling and %zu idle connections\n", fds, each, each);
    }
    // Two I/O threads face up to a thousand open connections, so a thread tied up by one slow
    // client would soon show. The short deadlines, 4 s for a request and 6 s for idling, let the
    // closings be seen within the test.
    ApiServer server({"--request-timeout-ms", "4000", "--idle-timeout-ms", "6000", "--io-threads", "2"});
    server.AddAccount("vic@example.org", "victim password", "Vic");
    ApiClient victim(server.port(), server.key());
    const std::string token = victim.SignIn("vic@example.org", "victim password");
    ASSERT_FALSE(token.empty());

    std::vector<int> trickling, idle;
    for (std::size_t i = 0; i < each; ++i) {
        // Fifty connections share an address: 500 use address numbers 0 to 9 here, and the idle
        // ones below start at number 20, so the two groups do not overlap.
        const int fd = ConnectFrom(AttackerAddress(i / 50), server.port());
        ASSERT_GE(fd, 0);
        // The blank line that ends the headers is left out, so the request stays incomplete and
        // the bytes sent later just lengthen the X-Slow value.
        ASSERT_TRUE(SendAll(fd, "POST /api/game/rivetfall HTTP/1.1\r\nHost: x\r\nX-Slow: "));
        trickling.push_back(fd);
    }
    for (std::size_t i = 0; i < each; ++i) {
        const int fd = ConnectFrom(AttackerAddress(20 + i / 50), server.port());
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    // The thread reads `trickling` without a lock. That holds because the vector is filled before
    // the thread starts and is not changed while it runs.
    std::atomic<bool> stop{false};
    std::thread trickler([&] {
        while (!stop) {
            // MSG_DONTWAIT keeps one full socket from holding up the others, and MSG_NOSIGNAL
            // turns a write to a connection the server has closed into an error instead of a
            // SIGPIPE. The result is ignored, since such closings are expected.
            for (int fd : trickling) send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });

    // Every request of the victim is answered while the attackers hold their connections.
    for (int i = 0; i < 40; ++i) {
        const Json info = victim.UserInfo(token);
        ASSERT_TRUE(info.is_object()) << "request " << i << " was not answered";
    }
    auto closedCount = [](const std::vector<int>& v) {
        return static_cast<std::size_t>(std::count_if(v.begin(), v.end(), PeerClosed));
    };
    // The server ends them itself: the trickling ones at the request deadline although they keep
    // sending, the idle ones at the idle deadline.
    EXPECT_TRUE(WaitFor([&] { return closedCount(trickling) == each; }, std::chrono::seconds(90)))
        << closedCount(trickling) << " of " << each << " trickling connections closed";
    // These connections never sent a byte, so no request has begun on them. The 90 s bound is far
    // above the 6 s deadline to allow for a loaded machine.
    EXPECT_TRUE(WaitFor([&] { return closedCount(idle) == each; }, std::chrono::seconds(90)))
        << closedCount(idle) << " of " << each << " idle connections closed";
    // The thread must be joined before the descriptors are closed. Otherwise it could send to a
    // closed number, or to one the system has since given to another connection.
    stop = true;
    trickler.join();
    for (int fd : trickling) close(fd);
    for (int fd : idle) close(fd);
    EXPECT_TRUE(victim.UserInfo(token).is_object());
}

TEST(ApiAttacks, SmuggledBodiesAreNeverServedAsRequests) {
    ApiServer server({"--max-body-bytes", "1024"});
    // A whole request hidden in a body: if it were ever served, the registration page would show.
    const std::string hidden = "GET /auth/register HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string head = "POST /api/game/rivetfall HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        bool closes;
    };
    const std::string big = hidden + std::string(3000, ' ');
    const Case cases[] = {
        {"a body over the cap", head + "Content-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big,
         413, true},
        {"a chunked body over the cap",
         head + "Transfer-Encoding: chunked\r\n\r\n" + "bb8\r\n" + std::string(3000, ' ') + "\r\n0\r\n\r\n" +
             hidden,
         413, true},
        {"two lengths", head + "Content-Length: 2\r\nContent-Length: 41\r\n\r\n{}" + hidden, 400, true},
        {"a length and a chunked coding",
         head + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + hidden, 400, true},
        {"a coding other than chunked", head + "Transfer-Encoding: gzip\r\n\r\n" + hidden, 400, true},
        {"a form body on an API path",
         head + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
             std::to_string(hidden.size()) + "\r\n\r\n" + hidden,
         415, false},
        {"a bad length", head + "Content-Length: 12x\r\n\r\n" + hidden, 400, true},
    };
    for (const Case& c : cases) {
        const int fd = ConnectFrom(AttackerAddress(0), server.port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, c.bytes)) << c.what;
        bool closed = false;
        const std::string answer =
            ReadUntilClosed(fd, std::chrono::milliseconds(c.closes ? 30000 : 1500), &closed);
        close(fd);
        EXPECT_EQ(CountOf(answer, "HTTP/1.1 "), 1u) << c.what << ":\n" << answer;
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u) << c.what << ":\n" << answer;
        EXPECT_EQ(answer.find("Create your account"), std::string::npos) << c.what;
        if (c.closes) {
            EXPECT_TRUE(closed) << c.what << ": the connection stayed open";
        }
    }
    // "Connection: close" is honoured after a good answer too.
    const int fd = ConnectFrom(AttackerAddress(0), server.port());
    ASSERT_TRUE(SendAll(fd, "GET /auth/register HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" + hidden));
    bool closed = false;
    const std::string answer = ReadUntilClosed(fd, std::chrono::seconds(30), &closed);
    close(fd);
    EXPECT_TRUE(closed);
    EXPECT_EQ(CountOf(answer, "HTTP/1.1 200"), 1u) << answer;
}

TEST(ApiAttacks, ParallelPasswordGuessersAreHeldToTheLimit) {
    ApiServer server;
    server.AddAccount("ann@example.org", "correct horse", "Ann");
    server.AddAccount("bob@example.org", "battery staple", "Bob");
    // 64 guessers with 3 tries each make 192 attempts.
    constexpr int kGuessers = 64, kTries = 3;
    std::vector<std::thread> guessers;
    std::atomic<int> verified{0}, refused{0}, other{0};
    for (int g = 0; g < kGuessers; ++g) {
        guessers.emplace_back([&, g] {
            for (int t = 0; t < kTries; ++t) {
                // As t stays below 10, g * 10 + t gives each attempt its own password: guesser 2
                // sends guess20 to guess22. No two attempts repeat a guess.
                const std::string body = FinalBody(
                    RequestEnvelope("EmailLogin", "",
                                    EmailProfile("ann@example.org", "guess" + std::to_string(g * 10 + t))),
                    server.key());
                // Each guesser has its own address and makes just three tries, so the limit tested
                // here has to count by account and not by address alone.
                const RawReply r =
                    RawPost(AttackerAddress(static_cast<std::size_t>(g)), server.port(), kAuth, body);
                // Type 1 counts as a password that was checked, type 3 as an attempt refused by
                // the limit. Another status or type lands in `other`, which must stay at zero.
                const int type = r.status == 202 ? ErrorTypeOf(r.body) : -1;
                (type == 1 ? verified : type == 3 ? refused : other)++;
            }
        });
    }
    // The counters are final only after the join. The bound of 9 is five free failures plus four
    // more, the last of which comes after waits of 1 + 2 + 4 + 8 = 15 s.
    for (auto& t : guessers) t.join();
    // Five free failures, then one attempt per doubling back-off (1 s, 2 s, ...) while the guessers run.
    EXPECT_LE(verified.load(), 9) << "passwords checked";
    // Together the two kinds must make up all 192 attempts, so none was dropped or left unanswered
    // under the load.
    EXPECT_EQ(verified + refused, kGuessers * kTries);
    EXPECT_EQ(other.load(), 0);
    // Another account signs in at once, and the guessed one with its password once the back-off ends.
    ApiClient victim(server.port(), server.key());
    // Bob's account had no failures, so the back-off on Ann's must not reach it.
    EXPECT_FALSE(victim.SignIn("bob@example.org", "battery staple").empty());
    // Each poll is a real sign-in. The wait can succeed only if tries refused during the back-off
    // do not keep pushing its end further away.
    EXPECT_TRUE(WaitFor([&] { return !victim.SignIn("ann@example.org", "correct horse").empty(); },
                        std::chrono::seconds(120)));
    // Unknown e-mails count against the limits like wrong passwords.
    int unknownRefused = 0;
    for (int i = 0; i < 8; ++i) {
        const std::string body = FinalBody(
            RequestEnvelope("EmailLogin", "", EmailProfile("nobody@example.org", "x")), server.key());
        const RawReply r = RawPost(AttackerAddress(100), server.port(), kAuth, body);
        ASSERT_EQ(r.status, 202);
        // An unknown e-mail is answered with type 0 until the limit applies, and with type 3 from
        // then on.
        const int type = ErrorTypeOf(r.body);
        EXPECT_TRUE(type == 0 || type == 3) << r.body;
        unknownRefused += type == 3;
    }
    // Eight tries less five free ones leave three. One of them may get through if the loop
    // outlasts the first back-off of 1 s, so two refusals are the least to expect.
    EXPECT_GE(unknownRefused, 2);
}

TEST(ApiAttacks, ConnectionsAndRegistrationsPerAddressAreLimited) {
    ApiServer server({"--connections-per-address", "8", "--admin", "127.0.0.1:0"});
    std::vector<int> held;
    // These connections send nothing and are kept open, so the address sits exactly at its limit
    // of 8 when the ninth arrives.
    for (int i = 0; i < 8; ++i) {
        held.push_back(ConnectFrom(AttackerAddress(0), server.port()));
        ASSERT_GE(held.back(), 0);
    }
    // The ninth from the same address is turned away; another address is served.
    const int ninth = ConnectFrom(AttackerAddress(0), server.port());
    // Connecting still succeeds for the ninth: the refusal comes as an HTTP 503 followed by a
    // close, not as a failed connect.
    ASSERT_GE(ninth, 0);
    bool closed = false;
    const std::string refused = ReadUntilClosed(ninth, std::chrono::seconds(30), &closed);
    close(ninth);
    EXPECT_TRUE(closed);
    EXPECT_EQ(refused.rfind("HTTP/1.1 503", 0), 0u) << refused;
    // This client connects while the eight are still held, which shows that the limit is counted
    // per address and not over the whole server.
    ApiClient victim(server.port(), server.key());
    EXPECT_EQ(victim.http().Get("/auth/register")->status, 200);
    for (int fd : held) close(fd);

    // Five registrations an hour from one address.
    int created = 0, limited = 0;
    for (int i = 0; i < 7; ++i) {
        // A form body is URL-encoded, so %40 stands for the @. The number makes each e-mail new,
        // so that none is turned down as a duplicate.
        const std::string form = "email=farm" + std::to_string(i) + "%40example.org&password=password1";
        // Address number 1 has not been used in this test, so the held connections do not count
        // against it. Each connection is closed before the next opens, which keeps the connection
        // limit out of this part.
        const int fd = ConnectFrom(AttackerAddress(1), server.port());
        SendAll(fd,
                "POST /auth/register HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                    std::to_string(form.size()) + "\r\n\r\n" + form);
        const std::string answer = ReadUntilClosed(fd, std::chrono::seconds(30));
        close(fd);
        // The comparison adds 1 or 0. Seven tries must split into five 200 answers and two 429
        // answers, so an answer of another kind makes a total fall short.
        created += answer.rfind("HTTP/1.1 200", 0) == 0;
        limited += answer.rfind("HTTP/1.1 429", 0) == 0;
    }
    EXPECT_EQ(created, 5);
    EXPECT_EQ(limited, 2);

    httplib::Client admin("127.0.0.1", server.adminPort());
    const auto metrics = admin.Get("/metrics");
    // The counter stands at 1 for the ninth connection alone; the two refused registrations must
    // not be counted under this reason.
    ASSERT_TRUE(metrics);
    EXPECT_NE(metrics->body.find("rivetfall_api_refused_total{reason=\"connections_per_address\"} 1"),
              std::string::npos)
        << metrics->body;
}

TEST(ApiAttacks, SigtermWithTricklingClientsExitsWithinTheGracePeriod) {
    // Both client deadlines are set to 60 s, beyond the 20 s wait below. An exit in time can
    // therefore come only from the 3 s grace and not from the connections timing out.
    ApiServer server({"--grace-ms", "3000", "--request-timeout-ms", "60000", "--idle-timeout-ms", "60000"});
    std::vector<int> slow;
    for (int i = 0; i < 100; ++i) {
        const int fd = ConnectFrom(AttackerAddress(static_cast<std::size_t>(i / 50)), server.port());
        ASSERT_GE(fd, 0);
        // Odd clients send an unfinished request head and even ones stay silent, so the shutdown
        // meets both kinds. The trickler's loop starts at 1 and steps by 2 to feed just the odd
        // ones.
        SendAll(fd, i % 2 ? "POST /api/game/rivetfall HTTP/1.1\r\nHost: x\r\nX-Slow: " : "");
        slow.push_back(fd);
    }
    std::atomic<bool> stop{false};
    std::thread trickler([&] {
        while (!stop) {
            for (std::size_t i = 1; i < slow.size(); i += 2)
                send(slow[i], "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // The pause gives the server time to accept the connections and receive the first bytes before
    // the signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(server.pid(), SIGTERM);
    // The grace is 3 s; a generous bound for a loaded machine still ends far before the 60 s the
    // clients would otherwise hold it.
    int status = 0;
    // With WNOHANG waitpid returns 0 while the server runs and its pid once it has ended. That
    // successful call also reaps the process and fills `status`, so it cannot be repeated.
    const bool exited = WaitFor([&] { return waitpid(server.pid(), &status, WNOHANG) == server.pid(); },
                                std::chrono::seconds(20));
    stop = true;
    trickler.join();
    for (int fd : slow) close(fd);
    ASSERT_TRUE(exited) << "the server was still running";
    // The server must end by itself with code 0; a death by the signal would fail WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The process was reaped above, so its pid is no longer the server's and may be given to
    // another process. This comes after the asserts because it holds only once the exit has been
    // seen.
    server.Forget();
}

}  // namespace
}  // namespace rftest
