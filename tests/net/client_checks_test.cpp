// The client checks what a relay sends: ids and times out of bounds, more players than the room
// holds, a flood while the queue is paused and states that cannot be end in a clean disconnect
// with its cause, over real UDP from a relay the test drives by hand.
#include <gtest/gtest.h>

#include "fake_relay.h"
#include "net_test_util.h"

namespace net::test {
namespace {

// Connects a client to a fake relay, brings it into a room and then has the relay misbehave in one
// way per table row. A row holds a label, the action to run once the client is in the room, and
// the cause the client must report. Rows get a fresh relay and client, so a disconnect in one
// cannot affect the next. The second test is the counterpart: a backlog below the limit has to be
// held and then delivered, with the client still in its room.
struct Case {
    const char* what;
    std::function<void(FakeRelay&, Client&)> act;
    DisconnectCause cause;
};

TEST(NetClientChecks, AMisbehavingRelayEndsInACleanDisconnectWithItsCause) {
    auto now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const auto bad = DisconnectCause::InvalidServerMessage;
    std::vector<Case> cases = {
        {"actor out of range",
         [](FakeRelay& r, Client&) {
             // The message itself decodes; the id is what the client refuses. That is why the
             // cause is InvalidServerMessage and not MalformedMessage.
             r.Send(s2c::PlayerEntered{PlayerInfo{200, "x", {}, false}});
         },
         bad},
        {"call from an actor out of range",
         [](FakeRelay& r, Client&) {
             r.Send(s2c::RpcCall{201, 1001, "Hit", {}});
         },
         bad},
        {"view id out of range", [](FakeRelay& r, Client&) { r.Send(s2c::Destroyed{-5}); }, bad},
        {"absurd pong",
         [](FakeRelay& r, Client&) {
             // Both numbers are finite, so a check for NaN or infinity alone would let them
             // through.
             r.Send(s2c::Pong{-1e300, 1e300});
         },
         bad},
        {"pong from the future",
         [&](FakeRelay& r, Client&) {
             // now() is called when the row runs, not when the table is built, so the stamp is a
             // million seconds ahead of that moment.
             r.Send(s2c::Pong{now() + 1e6, 5});
         },
         bad},
        {"state for a view id out of range",
         [](FakeRelay& r, Client&) {
             r.Send(s2c::StateUpdate{2, -7, 0, 5, {}});
         },
         bad},
        {"player flood",
         [](FakeRelay& r, Client&) {
             // Actors 3 to 32 are 30 newcomers with distinct ids, so none can pass as a repeat of
             // another; it is their number that the room cannot hold.
             for (int32_t a = 3; a <= 32; ++a) r.Send(s2c::PlayerEntered{PlayerInfo{a, "x", {}, false}});
         },
         bad},
        {"flood while the queue is paused",
         [](FakeRelay& r, Client& c) {
             // The queue is paused first so that the calls pile up: 600 of them against the limit
             // of 500 set in the loop below.
             c.SetMessageQueueRunning(false);
             for (int i = 0; i < 600; ++i) r.Send(s2c::RpcCall{2, 2001, "Spam", {}});
         },
         DisconnectCause::IncomingOverflow},
        {"local player gone",
         [](FakeRelay& r, Client&) {
             // Actor 1 is the client itself, and a relay may not report it as having left while it
             // is still connected.
             r.Send(s2c::PlayerLeft{1, false});
         },
         bad},
        {"welcome in the room",
         [](FakeRelay& r, Client&) {
             // A welcome belongs to connecting. It is refused here because of the state the client
             // is in.
             r.Send(s2c::Welcome{"eu", 11, 0, 0, 0});
         },
         bad},
        {"snapshot without a join", [](FakeRelay& r, Client&) { r.Send(r.room); }, bad},
        {"master switched to a stranger", [](FakeRelay& r, Client&) { r.Send(s2c::MasterSwitched{9}); }, bad},
        {"malformed message",
         [](FakeRelay& r, Client&) {
             // The 2000-character value is refused while the message is being decoded, hence the
             // different cause.
             r.Send(s2c::RoomProps{1, {{"k", Value(std::string(2000, 'x'))}}});
         },
         DisconnectCause::MalformedMessage},
    };
    for (auto& k : cases) {
        FakeRelay relay;
        TestClient c(Client::TransportFactory{});
        c.client.regions.Set("eu", relay.Address());
        c.client.maxQueuedMessages = 500;
        std::vector<std::string> warnings;
        c.client.onWarning = [&](const std::string& w) { warnings.push_back(w); };
        auto pump = [&](const std::function<bool()>& done) {
            // The relay is pumped from inside the same wait, so both ends advance together. The
            // wait gives up after 5 seconds.
            return PumpUntil({&c}, done, 5.0, [&] { relay.Pump(); });
        };
        ASSERT_TRUE(c.client.ConnectToRegion("eu"));
        ASSERT_TRUE(pump([&] { return c.client.IsConnectedAndReady(); })) << k.what;
        c.client.CreateRoom("", {});
        ASSERT_TRUE(pump([&] { return c.client.InRoom(); })) << k.what;
        k.act(relay, c.client);
        // Pushes out what the action queued before the wait for the disconnect begins.
        relay.Pump();
        ASSERT_TRUE(pump([&] { return !c.rec.disconnects.empty(); })) << k.what;
        // Comparing the whole list also catches a second disconnect report, not just a wrong
        // cause.
        EXPECT_EQ(c.rec.disconnects, (std::vector<DisconnectCause>{k.cause})) << k.what;
        EXPECT_EQ(c.client.state(), ClientState::Disconnected) << k.what;
        EXPECT_EQ(c.client.CurrentRoom(), nullptr) << k.what;
        ASSERT_FALSE(warnings.empty()) << k.what;
        EXPECT_NE(warnings.back().find(CauseName(k.cause)), std::string::npos) << warnings.back();
        // A bogus pong must not end up in the measured ping.
        EXPECT_LT(c.client.Ping(), 60000) << k.what;
        // The relay hears the cause too.
        EXPECT_TRUE(pump([&] { return !relay.Connected(); })) << k.what;
    }
}

TEST(NetClientChecks, AWellBehavedRelayWithAPausedQueueKeepsTheClient) {
    FakeRelay relay;
    TestClient c(Client::TransportFactory{});
    c.client.regions.Set("eu", relay.Address());
    c.client.maxQueuedMessages = 500;
    auto pump = [&](const std::function<bool()>& done) {
        return PumpUntil({&c}, done, 5.0, [&] { relay.Pump(); });
    };
    ASSERT_TRUE(c.client.ConnectToRegion("eu"));
    ASSERT_TRUE(pump([&] { return c.client.IsConnectedAndReady(); }));
    c.client.CreateRoom("", {});
    ASSERT_TRUE(pump([&] { return c.client.InRoom(); }));
    c.client.SetMessageQueueRunning(false);
    // 400 calls stay below the limit of 500, so holding them is no overflow.
    for (int i = 0; i < 400; ++i) relay.Send(s2c::RpcCall{2, 2001, "Held", {}});
    relay.Pump();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // The condition is the clock, so this pumps for 300 ms and its result does not matter. The
    // calls get time to arrive, and an empty list afterwards means they were held and not merely
    // late.
    pump([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_TRUE(c.rec.rpcs.empty());
    c.client.SetMessageQueueRunning(true);
    // The held calls come out after the queue runs again, without the relay sending them a second
    // time.
    ASSERT_TRUE(pump([&] { return c.rec.rpcs.size() == 400; }));
    EXPECT_TRUE(c.rec.disconnects.empty());
    EXPECT_TRUE(c.client.InRoom());
}

}  // namespace
}  // namespace net::test
