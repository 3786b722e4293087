// What an operator of the real rivetfall-relay sees: log lines per connection, disconnect and room,
// the statistics line, JSON log lines, and /healthz and /metrics on the admin port.
#include <gtest/gtest.h>
#include <httplib.h>

#include "net/state_stream.h"
#include "net_test_util.h"
#include "relay_process.h"

namespace net::test {
namespace {

// Polls every 20 ms for conditions the relay process reaches by itself, such as a log line or a
// metric; it services no client. The last call after the deadline catches a condition that came
// true during the final sleep.
bool Eventually(const std::function<bool()>& done, double seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Splits at the last colon, so HOST:PORT gives both parts. When no response comes at all, the
// status is 0 and the body empty, so a caller inside Eventually simply tries again.
std::string Get(const std::string& address, const std::string& path, int* status = nullptr) {
    auto colon = address.rfind(':');
    httplib::Client http(address.substr(0, colon), std::stoi(address.substr(colon + 1)));
    auto res = http.Get(path);
    if (status) *status = res ? res->status : 0;
    return res ? res->body : "";
}

TEST(NetRelayOperations, LogLinesStatisticsAndMetricsFollowThePlayers) {
    // Port 0 lets the system pick a free admin port, and a statistics line each second appears
    // well within Eventually's 10 s.
    RelayProcess relay({"eu"}, {"--admin", "127.0.0.1:0", "--stats-interval", "1"});
    ASSERT_FALSE(relay.AdminAddress().empty());
    TestClient a{Client::TransportFactory{}}, b{Client::TransportFactory{}};
    std::vector<TestClient*> both = {&a, &b};
    for (TestClient* c : both) {
        c->client.regions.Set("eu", relay.AddressOf("eu"));
        ASSERT_TRUE(c->client.ConnectToRegion("eu"));
    }
    ASSERT_TRUE(
        PumpUntil(both, [&] { return a.client.IsConnectedAndReady() && b.client.IsConnectedAndReady(); }));
    a.client.CreateRoom("ops", MatchOptions(0));
    ASSERT_TRUE(PumpUntil(both, [&] { return a.client.InRoom(); }));
    b.client.JoinRoom("ops");
    ASSERT_TRUE(PumpUntil(both, [&] { return b.client.InRoom(); }));
    int32_t tank = b.client.Instantiate("Tank", {}, {});
    // The state is sent again on each check, because a single datagram on the unreliable channel
    // may be lost and the wait would then never end.
    ASSERT_TRUE(PumpUntil(both, [&] {
        b.client.SendState(tank, StateWriter().Put(int16_t(1)).Take());
        return !a.rec.states.empty();
    }));
    b.client.Disconnect();
    // Seeing "left 2" at a proves that the relay has handled b's leave, so the counts of one peer
    // and one room below can be expected.
    ASSERT_TRUE(PumpUntil(both, [&] { return !b.rec.disconnects.empty() && a.rec.Saw("left 2"); }));

    EXPECT_TRUE(Eventually([&] {
        // Both clients were connected before the room existed, so peers=1 together with rooms=1
        // can only be printed after b has left. Earlier statistics lines stay in the log and do no
        // harm, as the search takes any match.
        std::string log = relay.Log();
        return log.find("room ops created in eu") != std::string::npos &&
               log.find("connected from 127.0.0.1:") != std::string::npos &&
               log.find("disconnected: requested by the client (15)") != std::string::npos &&
               log.find("statistics: peers=1 rooms=1") != std::string::npos;
    })) << relay.Log();

    int status = 0;
    EXPECT_EQ(Get(relay.AdminAddress(), "/healthz", &status), "ok\n");
    EXPECT_EQ(status, 200);
    std::string metrics;
    EXPECT_TRUE(Eventually([&] {
        metrics = Get(relay.AdminAddress(), "/metrics");
        // The newline after each value anchors it: without it, a count of 1 would also match 10 or
        // 12.
        return metrics.find("rivetfall_relay_peers 1\n") != std::string::npos &&
               metrics.find("rivetfall_relay_rooms 1\n") != std::string::npos &&
               metrics.find("rivetfall_relay_disconnects_total{cause=\"requested_by_the_client\"} 1\n") !=
                   std::string::npos;
    })) << metrics;
    for (const char* name :
         {"rivetfall_relay_messages_total{direction=\"in\"}",
          "rivetfall_relay_bytes_total{direction=\"out\"}", "rivetfall_relay_send_batch_size_bucket",
          "rivetfall_relay_handling_seconds{quantile=\"0.99\"}"})
        EXPECT_NE(metrics.find(name), std::string::npos) << name;
    EXPECT_EQ(metrics.find("rivetfall_relay_messages_total{direction=\"in\"} 0\n"), std::string::npos);
    Get(relay.AdminAddress(), "/nothing", &status);
    EXPECT_EQ(status, 404);

    a.client.LeaveRoom();
    // a was the last member, so its leaving empties the room while its connection stays up.
    ASSERT_TRUE(PumpUntil(both, [&] { return a.client.IsConnectedAndReady(); }));
    EXPECT_TRUE(
        Eventually([&] { return relay.Log().find("room ops removed from eu") != std::string::npos; }));
}

TEST(NetRelayOperations, JsonLogFormatWritesOneObjectPerLine) {
    RelayProcess relay({"eu"}, {"--log-format", "json"});
    TestClient a{Client::TransportFactory{}};
    a.client.regions.Set("eu", relay.AddressOf("eu"));
    ASSERT_TRUE(a.client.ConnectToRegion("eu"));
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.client.IsConnectedAndReady(); }));
    ASSERT_TRUE(Eventually([&] { return relay.Log().find("connected from") != std::string::npos; }));
    std::istringstream lines(relay.Log());
    std::string line;
    int objects = 0;
    while (std::getline(lines, line)) {
        // RelayProcess sends stdout and stderr to the same file, so the plain address lines stand
        // between the JSON ones and are skipped.
        if (line.find(" listening on ") != std::string::npos) continue;  // stdout: the addresses only
        EXPECT_EQ(line.rfind("{\"time\":\"", 0), 0u) << line;
        EXPECT_EQ(line.back(), '}') << line;
        EXPECT_NE(line.find("\"level\":\"info\",\"message\":\""), std::string::npos) << line;
        ++objects;
    }
    // Guards the loop above, which would pass without checking anything if the log held no JSON
    // line.
    EXPECT_GE(objects, 2);
}

}  // namespace
}  // namespace net::test
