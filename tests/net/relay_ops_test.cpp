// What an operator of the real rivetfall-relay sees: log lines per connection, disconnect and room,
// the statistics line, JSON log lines, and /healthz and /metrics on the admin port.
#include <gtest/gtest.h>
#include <httplib.h>

#include "net/datagram_transport.h"
#include "net/state_stream.h"
#include "net_test_util.h"
#include "relay_process.h"

namespace net::test {
namespace {

// Runs done about every 20 ms until it returns true or the time is up, then once more, so a
// condition met during the last sleep still counts. It only sleeps between tries and services no
// client or transport, so a condition that depends on one must poll it itself.
bool Eventually(const std::function<bool()>& done, double seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

std::string Get(const std::string& address, const std::string& path, int* status = nullptr) {
    auto colon = address.rfind(':');
    httplib::Client http(address.substr(0, colon), std::stoi(address.substr(colon + 1)));
    auto res = http.Get(path);
    if (status) *status = res ? res->status : 0;
    return res ? res->body : "";
}

TEST(NetRelayOperations, LogLinesStatisticsAndMetricsFollowThePlayers) {
    // Port 0 lets the system pick a free port, so the test has to read the real address back
    // through AdminAddress.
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
    // The state is sent again on each pass, so one that does not arrive cannot stall the wait.
    ASSERT_TRUE(PumpUntil(both, [&] {
        b.client.SendState(tank, StateWriter().Put(int16_t(1)).Take());
        return !a.rec.states.empty();
    }));
    b.client.Disconnect();
    // Waiting for a to see actor 2 leave, not just for b's own disconnect, means the relay has
    // handled the departure before its log and metrics are checked.
    ASSERT_TRUE(PumpUntil(both, [&] { return !b.rec.disconnects.empty() && a.rec.Saw("left 2"); }));

    // Both clients were connected before the room existed, so a statistics line with peers=1 and
    // rooms=1 can only date from after b left.
    EXPECT_TRUE(Eventually([&] {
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
    // The body is kept outside the lambda because the checks below search the last one fetched.
    // The newline after each number makes the match exact: "peers 1" alone would also match 10.
    EXPECT_TRUE(Eventually([&] {
        metrics = Get(relay.AdminAddress(), "/metrics");
        return metrics.find("rivetfall_relay_peers 1\n") != std::string::npos &&
               metrics.find("rivetfall_relay_rooms 1\n") != std::string::npos &&
               metrics.find("rivetfall_relay_disconnects_total{cause=\"requested_by_the_client\"} 1\n") !=
                   std::string::npos;
    })) << metrics;
    // Only the presence of these series is checked, since their values vary from run to run.
    for (const char* name :
         {"rivetfall_relay_messages_total{direction=\"in\"}",
          "rivetfall_relay_bytes_total{direction=\"out\"}", "rivetfall_relay_send_batch_size_bucket",
          "rivetfall_relay_handling_seconds{quantile=\"0.99\"}"})
        EXPECT_NE(metrics.find(name), std::string::npos) << name;
    // Means a non-zero count only because the loop above has already shown that the series exists;
    // a missing one would pass here too.
    EXPECT_EQ(metrics.find("rivetfall_relay_messages_total{direction=\"in\"} 0\n"), std::string::npos);
    Get(relay.AdminAddress(), "/nothing", &status);
    // A real 404 from the server, as a failed request would leave 0.
    EXPECT_EQ(status, 404);

    // With b gone, a is the last member, so its leaving empties the room and leads to the removal
    // line.
    a.client.LeaveRoom();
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
    // The client can be ready before the relay's output has been read, so the log is awaited
    // before it is parsed.
    ASSERT_TRUE(Eventually([&] { return relay.Log().find("connected from") != std::string::npos; }));
    std::istringstream lines(relay.Log());
    std::string line;
    int objects = 0;
    while (std::getline(lines, line)) {
        if (line.find(" listening on ") != std::string::npos) continue;  // stdout: the addresses only
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        EXPECT_EQ(line.rfind("{\"time\":\"", 0), 0u) << line;
        EXPECT_EQ(line.back(), '}') << line;
        EXPECT_NE(line.find("\"level\":\"info\",\"message\":\""), std::string::npos) << line;
        ++objects;
    }
    // Keeps the loop from passing on a log that holds no JSON lines.
    EXPECT_GE(objects, 2);
}

// Names and keys a client sends must be UTF-8 without control characters: a nickname, room name or
// property key that would forge a log line (a newline, ESC, bytes that are no UTF-8) is refused
// as a malformed message (cause 6) and never reaches the log; a name in any script is served.
TEST(NetRelayOperations, NamesThatCouldForgeTheLogAreRefused) {
    RelayProcess relay({"eu"});
    // The part after the newline looks like a genuine log line and would pass the "[20" prefix
    // test at the end, so the search for "compromised" is what would catch it.
    const std::string forged = "x\n[2027-01-05 01:00:00.000] [rivetfall-relay] [critical] relay compromised";
    auto hello = [](const std::string& nickname) {
        c2s::Hello h;
        h.appId = "rivetfall-test";
        h.appVersion = "1.0";
        h.nickname = nickname;
        return ClientMessage(h);
    };
    // What a peer sends after connecting; each is sent raw, past the client's own checks.
    struct Case {
        const char* what;
        std::vector<ClientMessage> messages;
        bool refused;
    };
    RoomOptions badKey;
    badKey.properties = {{"k\n[critical] relay compromised", Value(1)}};
    // Where a case has two messages, the first is a valid hello, so the refusal must come from the
    // second. The C1 literal is split because the b would otherwise be read as part of the hex
    // escape.
    std::vector<Case> cases = {
        {"newline nickname", {hello(forged)}, true},
        {"ESC in a nickname", {hello("\x1b[2Jgone")}, true},
        {"invalid UTF-8 nickname", {hello("bad\xff\xfe")}, true},
        {"C1 control in a nickname",
         {hello("a\xc2\x85"
                "b")},
         true},
        {"newline room name", {hello("p"), c2s::CreateRoom{forged, {}}}, true},
        {"newline in a join", {hello("p"), c2s::JoinRoom{forged}}, true},
        {"newline property key", {hello("p"), c2s::CreateRoom{"fine", badKey}}, true},
        {"names in any script", {hello("Jürgen ☃ 東京"), c2s::CreateRoom{"Zürich ☃", {}}}, false},
    };
    // All cases share one relay and the accepted one runs last, so it also shows that the relay
    // still serves after every refusal.
    for (auto& k : cases) {
        auto transport = std::make_unique<DatagramTransport>();
        transport->Connect(relay.AddressOf("eu"));
        bool connected = false, closed = false;
        DisconnectCause cause = DisconnectCause::None;
        // Drains all waiting events into flags that stay set, so a connect or close seen in one
        // pass is not lost by the next.
        auto poll = [&] {
            TransportEvent e;
            while (transport->Poll(e)) {
                connected |= e.kind == TransportEvent::Kind::Connected;
                if (e.kind == TransportEvent::Kind::Disconnected) closed = true, cause = e.cause;
            }
            transport->Flush();
        };
        // The comma operator polls first and then yields the flag, since nothing else drives the
        // transport while Eventually waits.
        ASSERT_TRUE(Eventually([&] { return poll(), connected; })) << k.what;
        for (auto& m : k.messages) transport->Send(kReliableChannel, Encode(m));
        // The accepted case then waits on the log alone and does not call poll, so its messages
        // have to be flushed here.
        transport->Flush();
        if (k.refused) {
            ASSERT_TRUE(Eventually([&] { return poll(), closed; })) << k.what;
            EXPECT_EQ(cause, DisconnectCause::MalformedMessage) << k.what;
        } else {
            EXPECT_TRUE(Eventually([&] {
                return relay.Log().find("room Zürich ☃ created") != std::string::npos;
            })) << relay.Log();
        }
    }
    // Every line the relay wrote is one of its own, whole.
    std::istringstream lines(relay.Log());
    std::string line;
    while (std::getline(lines, line)) {
        // A line begins with either a timestamp's year or the plain "region " text; a fragment
        // split off by a smuggled newline would normally match neither.
        EXPECT_TRUE(line.rfind("[20", 0) == 0 || line.rfind("region ", 0) == 0) << line;
        EXPECT_EQ(line.find("compromised"), std::string::npos) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace net::test
