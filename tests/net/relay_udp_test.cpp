// The real rivetfall-relay over UDP on 127.0.0.1: several clients, misbehaving peers, shutdown, workers.
#include <gtest/gtest.h>

#include <set>

#include "engine/temp_dir.h"
#include "loopback_fixture.h"
#include "net/datagram_transport.h"
#include "net/state_stream.h"
#include "relay_process.h"

namespace net::test {
namespace {

class NetRelayUdp : public ::testing::Test {
  protected:
    RelayProcess relay{{"eu", "asia"}};
    Client::TransportFactory Factory() const {
        return [] { return std::make_unique<DatagramTransport>(); };
    }
    std::vector<std::unique_ptr<TestClient>> clients;

    std::vector<TestClient*> All() {
        std::vector<TestClient*> out;
        for (auto& c : clients) out.push_back(c.get());
        return out;
    }
    // The deadline only ends a failing wait: on a loaded machine a passing one may take long.
    bool Pump(const std::function<bool()>& done, double seconds = 30) {
        return PumpUntil(All(), done, seconds);
    }
    // Sends a call from `from` through the relay and waits until `to` has it: whatever the relay
    // sent `to` before it, in answer to what `from` sent before it, has arrived by then.
    void Flush(TestClient& from, TestClient& to) {
        from.client.Rpc(999, "Flushed", RpcTarget::AllViaServer);
        const std::string line = fmt::format("rpc Flushed 999 from {}", from.client.LocalActor());
        EXPECT_TRUE(Pump([&] { return to.rec.Saw(line); })) << line;
    }

    TestClient& Connected(const std::string& region = "eu") {
        clients.push_back(std::make_unique<TestClient>(Factory()));
        TestClient& c = *clients.back();
        for (const char* code : {"eu", "asia"}) c.client.regions.Set(code, relay.AddressOf(code));
        EXPECT_TRUE(c.client.ConnectToRegion(region));
        EXPECT_TRUE(Pump([&] { return c.client.IsConnectedAndReady(); }));
        return c;
    }
    TestClient& Creator(uint8_t guest = 0) {
        TestClient& c = Connected();
        c.client.CreateRoom("", MatchOptions(guest));
        EXPECT_TRUE(Pump([&] { return c.client.InRoom(); }));
        return c;
    }
    // Joins at random; false when no room matched.
    bool Join(TestClient& c, uint8_t guest = 0) {
        c.client.JoinRandomRoom(MatchFilter(guest), 6);
        // Waits for the state to leave Joining, whichever way the join ends, so a refusal is seen
        // at once and not as a time-out.
        EXPECT_TRUE(Pump([&] { return c.client.state() != ClientState::Joining; }));
        return c.client.InRoom();
    }
};

TEST_F(NetRelayUdp, MatchmakingPropertiesAndRegionsOverUdp) {
    TestClient& master = Creator(0);
    TestClient& guest = Connected();
    EXPECT_FALSE(Join(guest, 1)) << "a guest never lands in a signed-in room";
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Join(Connected())) << i;
    EXPECT_FALSE(Join(Connected())) << "capacity 6";

    TestClient& p2 = *clients[2];
    int32_t me = p2.client.LocalActor();
    p2.client.SetPlayerProperties(me, {{"health", Value(static_cast<uint8_t>(-1))}});
    EXPECT_TRUE(Pump([&] { return ToInt(master.client.FindPlayer(me)->properties, "health") == 255; }));
    Flush(p2, p2);
    EXPECT_EQ(p2.rec.Count(fmt::format("player props {}", me)), 1u) << "local callback, no echo";

    TestClient& asia = Connected("asia");
    EXPECT_EQ(asia.client.CurrentRegion(), "asia");
    EXPECT_EQ(asia.client.PlayersInRooms(), 0) << "regions keep their own rooms";
    EXPECT_FALSE(Join(asia));
    EXPECT_EQ(Connected("eu").client.PlayersInRooms(), 6);
}

TEST_F(NetRelayUdp, CallsObjectsStreamAndHandOverOverUdp) {
    TestClient& a = Creator();
    TestClient& b = Connected();
    ASSERT_TRUE(Join(b));
    int32_t tank = a.client.Instantiate("Tank", {1, 0, 1}, {});
    a.client.Rpc(5, "Pickup", RpcTarget::AllBuffered, {Value(int16_t(tank))});

    // Two senders at once, via the server: one common order for all, senders included.
    for (int i = 0; i < 30; ++i) {
        a.client.Rpc(tank, fmt::format("a{}", i), RpcTarget::AllViaServer);
        b.client.Rpc(2001, fmt::format("b{}", i), RpcTarget::AllViaServer);
    }
    a.client.SendOutgoingCommands();
    b.client.SendOutgoingCommands();
    auto shots = [](const Recorder& r) {
        std::vector<std::string> out;
        for (auto& m : r.RpcMethods())
            if (m[0] == 'a' || m[0] == 'b') out.push_back(m);
        return out;
    };
    ASSERT_TRUE(Pump([&] { return shots(a.rec).size() == 60 && shots(b.rec).size() == 60; }));
    EXPECT_EQ(shots(a.rec), shots(b.rec));

    // A late joiner gets the object and the buffered call.
    TestClient& c = Connected();
    ASSERT_TRUE(Join(c));
    ASSERT_TRUE(Pump([&] { return c.rec.created.size() == 1 && !c.rec.rpcs.empty(); }));
    EXPECT_EQ(c.rec.created[0].viewId, tank);
    EXPECT_EQ(c.rec.rpcs[0].method, "Pickup");

    // State stream, unreliable channel, stamped with the relay's time.
    ASSERT_TRUE(Pump([&] {
        a.client.SendState(tank, StateWriter().Put(Vec3{2, 0, 2}).Put(int16_t(45)).Take());
        return !c.rec.states.empty();
    }));
    EXPECT_EQ(c.rec.states[0].viewId, tank);
    EXPECT_GT(c.rec.states[0].serverTime, 0.0);
    EXPECT_NEAR(c.rec.states[0].serverTime, c.client.ServerTime(), 0.5);

    // The master leaves: the new master is announced first.
    b.rec.log.clear();
    a.client.Disconnect();
    // The leaver's own disconnect report may come after the others hear of it.
    ASSERT_TRUE(Pump([&] { return b.rec.Saw("left 1") && !a.rec.disconnects.empty(); }));
    EXPECT_EQ(b.rec.log.front(), "master 2");
    EXPECT_EQ(a.rec.disconnects, (std::vector<DisconnectCause>{DisconnectCause::ClientRequested}));

    // Several hand-over requests before one flush: the last wins.
    c.rec.log.clear();
    b.client.SetMasterClient(c.client.LocalActor());
    b.client.SetMasterClient(b.client.LocalActor());
    b.client.SetMasterClient(c.client.LocalActor());
    ASSERT_TRUE(Pump([&] { return c.client.IsMasterClient(); }));
    Flush(b, c);
    EXPECT_EQ(c.rec.Count(fmt::format("master {}", c.client.LocalActor())), 1u);
    EXPECT_EQ(c.rec.log.size(), 2u) << "the hand-over and the call after it, nothing more";
}

TEST_F(NetRelayUdp, ActorNumbersStayInTheViewIdRangeOver40JoinsAndLeaves) {
    TestClient& master = Creator();
    struct Cleaner : RoomCallbacks {
        Client* client;
        void OnPlayerLeftRoom(const NetPlayer& p) override { client->DestroyPlayerObjects(p.actor); }
    } cleaner;
    cleaner.client = &master.client;
    master.client.AddCallbacks(&cleaner);
    TestClient& p = Connected();
    int32_t highest = 0;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(Join(p)) << i;
        highest = std::max(highest, p.client.LocalActor());
        int32_t view = p.client.Instantiate("Tank", {}, {});
        ASSERT_TRUE(view > 0 && view <= kMaxViewId);
        ASSERT_TRUE(Pump([&] { return master.rec.created.size() == static_cast<size_t>(i + 1); }));
        p.client.LeaveRoom();
        ASSERT_TRUE(Pump(
            [&] { return p.client.IsConnectedAndReady() && master.rec.destroyed.size() == size_t(i + 1); }));
    }
    master.client.RemoveCallbacks(&cleaner);
    EXPECT_EQ(highest, 2);
}

TEST_F(NetRelayUdp, MalformedPeerIsDroppedWhileTheOthersPlayOn) {
    TestClient& a = Creator();
    TestClient& b = Connected();
    ASSERT_TRUE(Join(b));
    RawPeer raw(Factory()(), relay.AddressOf("eu"), false);
    ASSERT_TRUE(Pump([&] { return raw.Poll(), raw.connected; }));
    raw.Hello();
    raw.Send(c2s::JoinRoom{a.client.CurrentRoom()->name});
    ASSERT_TRUE(Pump([&] { return raw.Poll(), raw.Find<s2c::JoinedRoom>() != nullptr; }));
    raw.SendBytes(kReliableChannel, {13, 1, 2});
    ASSERT_TRUE(Pump([&] { return raw.Poll(), raw.closed; }));
    EXPECT_EQ(raw.cause, DisconnectCause::MalformedMessage);
    ASSERT_TRUE(Pump([&] { return a.rec.Saw("left 3"); }));
    a.client.Rpc(999, "StillHere", RpcTarget::Others);
    EXPECT_TRUE(Pump([&] { return b.rec.Saw("rpc StillHere 999 from 1"); }));
}

TEST_F(NetRelayUdp, AClientThatGoesAwayWithoutAWordLeavesItsRoomAtOnce) {
    TestClient& a = Creator();
    TestClient& b = Connected();
    ASSERT_TRUE(Join(b));
    clients.pop_back();  // b's process ends: its transport says farewell as it goes
    // Well before the relay's 10 s time-out.
    EXPECT_TRUE(Pump([&] { return a.rec.Saw("left 2"); }, 7));
}

TEST_F(NetRelayUdp, AClientReconnectingWithinTheSameSecondConnectsAtOnce) {
    TestClient& c = Connected();
    for (int i = 0; i < 5; ++i) {
        c.client.Disconnect();
        ASSERT_TRUE(Pump([&] { return c.client.state() == ClientState::Disconnected; }));
        ASSERT_TRUE(c.client.ConnectToRegion("eu"));
        // Well inside the 7.5 s a relay would ignore a connection it took for the dropped one.
        EXPECT_TRUE(PumpUntil(
            {&c}, [&] { return c.client.IsConnectedAndReady(); }, 6.0))
            << i;
    }
}

TEST_F(NetRelayUdp, SigtermDisconnectsClientsWithShutdownAndExitsCleanly) {
    TestClient& a = Creator();
    EXPECT_EQ(relay.Terminate(), 0);
    ASSERT_TRUE(Pump([&] { return !a.rec.disconnects.empty(); }));
    EXPECT_EQ(a.rec.disconnects[0], DisconnectCause::ServerShutdown);
}

// One relay process serving a region from two workers: each on a port of its own, both sharing the
// region's port, joined through the process's own listing. A random join or a join by name on one
// worker finds a room of the other (the client is sent there); counts span the workers.
TEST(NetRelayWorkers, TwoWorkersServeOneRegionAsOne) {
    RelayProcess relay({"eu"}, {"--workers", "2"});
    std::vector<std::unique_ptr<TestClient>> clients;
    std::vector<TestClient*> all;
    auto connect = [&](const std::string& address) -> TestClient& {
        clients.push_back(std::make_unique<TestClient>(Client::TransportFactory{}));
        all.push_back(clients.back().get());
        TestClient& c = *clients.back();
        EXPECT_TRUE(c.client.ConnectToAddress(address, "eu"));
        EXPECT_TRUE(PumpUntil(all, [&] { return c.client.IsConnectedAndReady(); })) << address;
        return c;
    };
    const std::string first = relay.AddressOf("eu worker 0"), second = relay.AddressOf("eu worker 1");
    ASSERT_NE(first, second);
    TestClient& master = connect(first);
    master.client.CreateRoom("shared", MatchOptions(0));
    ASSERT_TRUE(PumpUntil(all, [&] { return master.client.InRoom(); }));

    TestClient& random = connect(second);
    random.client.JoinRandomRoom(MatchFilter(0), 6);
    ASSERT_TRUE(PumpUntil(all, [&] { return random.client.InRoom(); }));
    TestClient& named = connect(second);
    named.client.JoinRoom("shared");
    ASSERT_TRUE(PumpUntil(all, [&] { return named.client.InRoom(); }));
    EXPECT_TRUE(PumpUntil(all, [&] { return master.client.PlayerList().size() == 3; }));

    // The region's own address reaches a worker, and sees the players of both.
    TestClient& guest = connect(relay.AddressOf("eu"));
    EXPECT_EQ(guest.client.PlayersInRooms(), 3);
    guest.client.JoinRoom("shared");
    ASSERT_TRUE(PumpUntil(all, [&] { return guest.client.InRoom(); }));
    EXPECT_EQ(guest.client.CurrentRoom()->name, "shared");
    EXPECT_TRUE(PumpUntil(all, [&] { return master.client.PlayerList().size() == 4; }));
    EXPECT_TRUE(relay.Alive());
}

TEST(NetRelaySettings, SettingsFileAndCommandLineAreCheckedBeforeServing) {
    enginetest::TempDir dir;
    struct Case {
        const char* what;
        std::string toml;
        std::vector<std::string> args;
        bool starts;
    };
    std::vector<Case> cases = {
        {"capacity over 32", "", {"--max-players", "40"}, false},
        {"limit of the wrong type", "[limits]\nmax_rooms = \"many\"\n", {}, false},
        {"region without an address", "[regions]\nus = 5\n", {}, false},
        {"unknown setting", "colour = 1\n", {}, false},
        {"broken file", "x = [\n", {}, false},
        {"the retired transport option", "", {"--transport", "enet"}, false},
        {"no workers", "", {"--workers", "0"}, false},
        {"a connection cap of 0", "[limits]\nmax_connections_per_address = 0\n", {}, false},
        {"send window over 50 ms", "", {"--send-window-ms", "80"}, false},
        {"unknown log format", "", {"--log-format", "xml"}, false},
        {"unknown log level", "log_level = \"loud\"\n", {}, false},
        {"the shipped sample, on free ports",
         "",
         {"--config", std::string(std::getenv("RF_SOURCE_DIR")) + "/servers/relay/dist/relay.toml", "--admin",
          "127.0.0.1:0"},
         true},
        {"a valid file",
         "workers = 2\nlog_format = \"json\"\n[limits]\nmax_peers_per_host = 64\nsend_window_ms = 2\n"
         "max_connections_per_address = 8\n",
         {},
         true},
    };
    for (auto& c : cases) {
        std::vector<std::string> args = c.args;
        if (!c.toml.empty()) args.insert(args.end(), {"--config", dir.Write("relay.toml", c.toml)});
        if (c.starts)
            EXPECT_NO_THROW(RelayProcess({"eu"}, args)) << c.what;
        else
            EXPECT_THROW(RelayProcess({"eu"}, args), std::runtime_error) << c.what;
    }
}

}  // namespace
}  // namespace net::test
