// The client checks what a relay sends: ids and times out of bounds, more players than the room
// holds, a flood while the queue is paused and states that cannot be end in a clean disconnect
// with its cause, over real UDP from a relay the test drives by hand.
#include <gtest/gtest.h>

#include <malloc.h>

#include "fake_relay.h"
#include "net_test_util.h"
#include "relay_process.h"

#if defined(__SANITIZE_ADDRESS__)
// Declared by hand for HeapBytes: the sanitizer replaces malloc, so glibc's own counters would not
// describe the heap in such a build.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace net::test {
namespace {

// One misbehaviour: act runs once the client is in a room, and cause is the one disconnect it has
// to lead to.
struct Case {
    const char* what;
    std::function<void(FakeRelay&, Client&)> act;
    DisconnectCause cause;
};

TEST(NetClientChecks, AMisbehavingRelayEndsInACleanDisconnectWithItsCause) {
    auto now = [] {
        // Seconds on the steady clock, so a case can place a pong relative to the present.
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const auto bad = DisconnectCause::InvalidServerMessage;
    std::vector<Case> cases = {
        {"actor out of range",
         [](FakeRelay& r, Client&) {
             // 200 still decodes, so the refusal comes from the client's range check; a decoding
             // failure would give MalformedMessage instead.
             r.Send(s2c::PlayerEntered{PlayerInfo{200, "x", {}, false}});
         },
         bad},
        {"call from an actor out of range",
         [](FakeRelay& r, Client&) {
             // View 1001 is a valid id, which leaves the calling actor as the only thing wrong.
             r.Send(s2c::RpcCall{201, 1001, "Hit", {}});
         },
         bad},
        {"view id out of range", [](FakeRelay& r, Client&) { r.Send(s2c::Destroyed{-5}); }, bad},
        {"absurd pong",
         [](FakeRelay& r, Client&) {
             // Both times are finite, so they pass decoding and have to be caught by their size.
             r.Send(s2c::Pong{-1e300, 1e300});
         },
         bad},
        {"pong from the future",
         [&](FakeRelay& r, Client&) {
             // A million seconds is more than eleven days ahead, a time at which no ping can have
             // left yet.
             r.Send(s2c::Pong{now() + 1e6, 5});
         },
         bad},
        {"state of a scene view without its sender",
         [](FakeRelay& r, Client&) {
             // Raw bytes, because the encoder throws on a scene view with sender 0. The first two,
             // low byte first, give view 5 with no sender bits, and no values follow the six
             // header bytes.
             r.SendBytes(kStreamChannel, {5, 0, 0, 0, 0, 0});
         },
         DisconnectCause::MalformedMessage},
        {"player flood",
         [](FakeRelay& r, Client&) {
             // Every id from 3 to 32 is in range by itself; it is their number that overfills the
             // room.
             for (int32_t a = 3; a <= 32; ++a) r.Send(s2c::PlayerEntered{PlayerInfo{a, "x", {}, false}});
         },
         bad},
        {"flood while the queue is paused",
         [](FakeRelay& r, Client& c) {
             c.SetMessageQueueRunning(false);
             // 600 calls against the bound of 500 messages set below; with the queue paused none
             // is handed out to make space.
             for (int i = 0; i < 600; ++i) r.Send(s2c::RpcCall{2, 2001, "Spam", {}});
         },
         DisconnectCause::IncomingOverflow},
        {"local player gone",
         [](FakeRelay& r, Client&) {
             // Actor 1 is the client itself, which cannot be told that it left while it is still
             // in the room.
             r.Send(s2c::PlayerLeft{1, false});
         },
         bad},
        {"welcome in the room",
         [](FakeRelay& r, Client&) {
             r.Send(s2c::Welcome{"eu", 11, 0, 0, 0});
         },
         bad},
        {"snapshot without a join", [](FakeRelay& r, Client&) { r.Send(r.room); }, bad},
        {"master switched to a stranger", [](FakeRelay& r, Client&) { r.Send(s2c::MasterSwitched{9}); }, bad},
        {"malformed message",
         [](FakeRelay& r, Client&) {
             r.Send(s2c::RoomProps{1, {{"k", Value(std::string(2000, 'x'))}}});
         },
         DisconnectCause::MalformedMessage},
    };
    for (auto& k : cases) {
        // A fresh relay and client for each case, since each one ends disconnected.
        FakeRelay relay;
        TestClient c(Client::TransportFactory{});
        c.client.regions.Set("eu", relay.Address());
        c.client.maxQueuedMessages = 500;
        std::vector<std::string> warnings;
        c.client.onWarning = [&](const std::string& w) { warnings.push_back(w); };
        // The relay answers only when pumped, so every wait has to drive both ends or the
        // handshake would stall until the five seconds run out.
        auto pump = [&](const std::function<bool()>& done) {
            return PumpUntil({&c}, done, 5.0, [&] { relay.Pump(); });
        };
        ASSERT_TRUE(c.client.ConnectToRegion("eu"));
        ASSERT_TRUE(pump([&] { return c.client.IsConnectedAndReady(); })) << k.what;
        c.client.CreateRoom("", {});
        ASSERT_TRUE(pump([&] { return c.client.InRoom(); })) << k.what;
        k.act(relay, c.client);
        relay.Pump();
        ASSERT_TRUE(pump([&] { return !c.rec.disconnects.empty(); })) << k.what;
        // Comparing the whole list also fails the case if the disconnect is reported twice.
        EXPECT_EQ(c.rec.disconnects, (std::vector<DisconnectCause>{k.cause})) << k.what;
        EXPECT_EQ(c.client.state(), ClientState::Disconnected) << k.what;
        EXPECT_EQ(c.client.CurrentRoom(), nullptr) << k.what;
        ASSERT_FALSE(warnings.empty()) << k.what;
        EXPECT_NE(warnings.back().find(CauseName(k.cause)), std::string::npos) << warnings.back();
        EXPECT_LT(c.client.Ping(), 60000) << k.what;
        // The relay hears the cause too.
        EXPECT_TRUE(pump([&] { return !relay.Connected(); })) << k.what;
    }
}

// The counterpart of the paused flood above: 400 held calls stay under the bound of 500, so
// pausing alone must not cost the connection.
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
    for (int i = 0; i < 400; ++i) relay.Send(s2c::RpcCall{2, 2001, "Held", {}});
    relay.Pump();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // The result is ignored because only time ends this wait. It lets the calls arrive, without
    // which the empty list checked next would prove nothing.
    pump([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_TRUE(c.rec.rpcs.empty());
    c.client.SetMessageQueueRunning(true);
    ASSERT_TRUE(pump([&] { return c.rec.rpcs.size() == 400; }));
    EXPECT_TRUE(c.rec.disconnects.empty());
    EXPECT_TRUE(c.client.InRoom());
}

// Bytes this process holds on its heap now.
size_t HeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Bytes in use, leaving out freed memory that malloc keeps for later.
    return mallinfo2().uordblks;
#endif
}

// A paused client's queue costs no more than its bound, whatever the relay sends: calls with 256
// small arguments each take many times their wire size once decoded, so the queue holds what came
// off the wire. Over the real relay and the datagram transport.
TEST(NetClientChecks, APausedQueueStaysWithinItsMemoryBound) {
    // The relay's own rate limits are raised out of the way, so that the client's bound is what
    // stops the flood.
    RelayProcess relay({"eu"}, {"--messages-per-second", "100000", "--message-burst", "100000",
                                "--exempt-address", "127.0.0.1"});
    TestClient sender(Client::TransportFactory{}), paused(Client::TransportFactory{});
    const size_t bound = 4u << 20;
    paused.client.maxQueuedBytes = bound;
    std::vector<TestClient*> both = {&sender, &paused};
    for (TestClient* c : both) {
        c->client.regions.Set("eu", relay.AddressOf("eu"));
        ASSERT_TRUE(c->client.ConnectToRegion("eu"));
    }
    ASSERT_TRUE(PumpUntil(
        both, [&] { return sender.client.IsConnectedAndReady() && paused.client.IsConnectedAndReady(); }));
    sender.client.CreateRoom("held", MatchOptions(0));
    ASSERT_TRUE(PumpUntil(both, [&] { return sender.client.InRoom(); }));
    paused.client.JoinRoom("held");
    ASSERT_TRUE(PumpUntil(both, [&] { return paused.client.InRoom(); }));
    paused.client.SetMessageQueueRunning(false);

    const std::vector<Value> args(256, Value(uint8_t(7)));
    // Taken after both clients have joined, so connection setup is not counted. Both live in this
    // process, so the sender's buffers are.
    const size_t before = HeapBytes();
    size_t peak = before, sent = 0;
    // 2,000 calls a second, so what the sender has in flight stays small.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil(
        both, [&] { return !paused.rec.disconnects.empty(); }, 60.0,
        [&] {
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Catches up with the clock however unevenly the steps come: at 0.5 s it has sent 1000
            // calls in all.
            for (; sent < elapsed * 2000; ++sent) sender.client.Rpc(1001, "Fill", RpcTarget::Others, args);
            // Sampled at every step, as a single reading after the disconnect could miss the
            // highest point.
            peak = std::max(peak, HeapBytes());
        }));
    EXPECT_EQ(paused.rec.disconnects[0], DisconnectCause::IncomingOverflow);
    // 256 arguments of a type byte and a value byte make 512 bytes, so 600 allows for the rest of
    // a call. 4194304 / 600 is 6990 calls; a queue charged by decoded size would overflow after
    // far fewer.
    EXPECT_GT(sent, bound / 600) << "the bound was reached by the calls' wire size alone";
    const size_t grown = peak > before ? peak - before : 0;
    // 2 MiB of slack over the 4 MiB bound covers what else the process allocates meanwhile, such
    // as calls in flight; holding decoded arguments would go well past it.
    EXPECT_LT(grown, bound + (2u << 20)) << "the paused queue grew the heap by " << grown << " bytes";
}

}  // namespace
}  // namespace net::test
