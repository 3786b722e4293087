// The relay's limits against hostile members: budgets that follow the sender's address across
// reconnects, room state that cannot grow past one join snapshot, cache quotas per member, room
// keys of the service and the lobby kept for the master, and peers without a hello evicted first.
#include "loopback_fixture.h"
#include "net/relay_room.h"

namespace net::test {
namespace {

// A relay on a clock the test moves, with peers that come from addresses the test names.
class NetRelayLimits : public ::testing::Test {
  protected:
    double now = 100;
    LoopbackRelay relay;  // each test starts its region with the limits it needs
    RelayCore* core = nullptr;
    std::vector<std::unique_ptr<TestClient>> clients;

    void Start(RelayConfig config = {}) {
        config.regions = {"eu"};
        config.appId = "rivetfall-test";
        config.clock = [this] { return now; };
        core = &relay.AddRegion("local", config);
    }

    void Pump(int frames = 3) {
        for (int i = 0; i < frames; ++i) {
            relay.Tick();
            for (auto& c : clients) c->client.Service();
        }
    }
    TestClient& Connected(const std::string& address, const std::string& nick = "p") {
        clients.push_back(
            std::make_unique<TestClient>([this, address] { return relay.NewTransport(address); }, nick));
        TestClient& c = *clients.back();
        c.client.clock = [this] { return now; };
        c.client.regions.Set("eu", "local");
        EXPECT_TRUE(c.client.ConnectToRegion("eu"));
        Pump();
        EXPECT_TRUE(c.client.IsConnectedAndReady());
        return c;
    }
    TestClient& Creator(const std::string& address = "10.0.0.1") {
        TestClient& c = Connected(address, "master");
        c.client.CreateRoom("arena", MatchOptions(0));
        Pump();
        EXPECT_TRUE(c.client.InRoom());
        return c;
    }
    // A peer in the room "arena", speaking the protocol by hand.
    std::unique_ptr<RawPeer> RawMember(const std::string& address) {
        auto raw = std::make_unique<RawPeer>(relay.NewTransport(address), "local");
        raw->Send(c2s::JoinRoom{"arena"});
        raw->Poll();
        return raw;
    }
    template <class T>
    static std::vector<T> All(const RawPeer& r) {
        std::vector<T> out;
        for (auto& m : r.received)
            if (auto* t = std::get_if<T>(&m)) out.push_back(*t);
        return out;
    }
};

// A byte array: the largest value one message may carry (strings stop at 1024 bytes).
Value Blob(size_t bytes) {
    return Value(std::vector<uint8_t>(bytes, 0x5a));
}

TEST_F(NetRelayLimits, ReconnectingFlooderIsHeldToItsAddressBudget) {
    Start();
    TestClient& master = Creator();
    const RelayConfig& c = core->config();
    const double seconds = 10, step = 0.01;
    std::unique_ptr<RawPeer> flooder;
    int connects = 0, kicks = 0;
    for (double t = 0; t < seconds; t += step) {
        now += step;
        if (flooder && flooder->closed) {
            EXPECT_EQ(flooder->cause, DisconnectCause::Flooding);
            ++kicks;
            flooder.reset();
        }
        if (!flooder) {
            flooder = RawMember("10.0.0.66");
            ++connects;
        }
        // 10,000 calls a second, whatever the relay says.
        for (int i = 0; i < 100 && !flooder->closed; ++i) {
            flooder->Send(c2s::Rpc{2001, "Flood", RpcTarget::Others, 0, {}});
            flooder->Poll();
        }
        relay.Tick();
        master.client.Service();
    }
    size_t relayed = master.rec.Count("rpc Flood 2001 from 2");
    double budget = c.messageBurst * c.addressShare + c.messagesPerSecond * c.addressShare * seconds;
    EXPECT_GT(kicks, 5) << "the flooder keeps coming back";
    EXPECT_GT(relayed, 0u);
    EXPECT_LE(static_cast<double>(relayed), budget) << connects << " connections";
    EXPECT_TRUE(master.client.InRoom());

    // Another address is not charged for it, and the quiet flooder's address is forgotten in time.
    TestClient& other = Connected("10.0.0.2");
    other.client.JoinRoom("arena");
    Pump();
    EXPECT_TRUE(other.client.InRoom());
    flooder.reset();
    Pump();
    size_t remembered = core->AddressCount();
    now += c.addressMemory + 1;
    relay.Tick();
    EXPECT_EQ(core->AddressCount(), remembered - 1);
}

TEST_F(NetRelayLimits, ConnectRateIsPerAddress) {
    Start();
    const RelayConfig& c = core->config();
    int served = 0;
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 3 * c.connectBurst; ++i) {
        peers.push_back(std::make_unique<RawPeer>(relay.NewTransport("10.0.0.9"), "local"));
        peers.back()->Poll();
        if (peers.back()->Find<s2c::Welcome>()) ++served;
    }
    EXPECT_EQ(served, static_cast<int>(c.connectBurst));
    EXPECT_EQ(peers.back()->cause, DisconnectCause::Flooding);
    // A neighbour is served at once; the busy address again after a pause.
    RawPeer neighbour(relay.NewTransport("10.0.0.10"), "local");
    neighbour.Poll();
    EXPECT_NE(neighbour.Find<s2c::Welcome>(), nullptr);
    now += 1 / c.connectsPerSecond;
    RawPeer later(relay.NewTransport("10.0.0.9"), "local");
    later.Poll();
    EXPECT_NE(later.Find<s2c::Welcome>(), nullptr);
}

// One address holds at most its cap of connections at once, however slowly it opens them; a leaver
// frees its place at once, other addresses are untouched and an exempt one is not capped.
TEST_F(NetRelayLimits, OneAddressHoldsAtMostItsCapOfConnections) {
    RelayConfig config;
    config.maxConnectionsPerAddress = 3;
    config.exemptAddresses = {"10.0.0.99"};
    Start(config);
    auto open = [&](const std::string& address) {
        now += 1;  // well within the connect rate: only the cap can refuse
        auto p = std::make_unique<RawPeer>(relay.NewTransport(address), "local");
        p->Poll();
        return p;
    };
    std::vector<std::unique_ptr<RawPeer>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(open("10.0.0.7"));
        EXPECT_NE(held.back()->Find<s2c::Welcome>(), nullptr) << i;
    }
    auto over = open("10.0.0.7");
    EXPECT_TRUE(over->closed);
    EXPECT_EQ(over->cause, DisconnectCause::AddressFull);
    EXPECT_NE(open("10.0.0.8")->Find<s2c::Welcome>(), nullptr) << "a neighbour is served";
    std::vector<std::unique_ptr<RawPeer>> exempt;
    for (int i = 0; i < 5; ++i) {
        exempt.push_back(open("10.0.0.99"));
        EXPECT_NE(exempt.back()->Find<s2c::Welcome>(), nullptr) << "exempt " << i;
    }
    held.front()->transport->Disconnect(DisconnectCause::ClientRequested);
    held.front()->Poll();
    relay.Tick();
    held.push_back(open("10.0.0.7"));
    EXPECT_NE(held.back()->Find<s2c::Welcome>(), nullptr) << "a leaver's place is free again";
    EXPECT_EQ(open("10.0.0.7")->cause, DisconnectCause::AddressFull);
}

TEST_F(NetRelayLimits, PoisonedPlayerTableIsRefusedAndLaterJoinersAreServed) {
    Start();
    TestClient& master = Creator();
    auto poisoner = RawMember("10.0.0.66");
    ASSERT_NE(poisoner->Find<s2c::JoinedRoom>(), nullptr);
    int32_t actor = poisoner->Find<s2c::JoinedRoom>()->localActor;
    // 64 keys of 2 KB each: the first that passes the table's bound is refused, to the writer only.
    for (int i = 0; i < 64; ++i)
        poisoner->Send(c2s::SetPlayerProps{actor, {{fmt::format("k{}", i), Blob(i == 0 ? 500 : 2000)}}});
    poisoner->Poll();
    Pump();
    auto refusals = All<s2c::OperationFailed>(*poisoner);
    ASSERT_EQ(refusals.size(), 63u);
    EXPECT_EQ(refusals[0].op, OpKind::SetPlayerProps);
    EXPECT_EQ(refusals[0].code, OpError::LimitExceeded);
    EXPECT_NE(refusals[0].message.find("bytes"), std::string::npos) << refusals[0].message;
    EXPECT_EQ(master.rec.Count(fmt::format("player props {}", actor)), 1u) << "only the write that fit";
    EXPECT_EQ(master.client.FindPlayer(actor)->properties.size(), 1u);
    EXPECT_FALSE(poisoner->closed) << "a refused write is no reason to drop the writer";

    // Room properties likewise, with the game's own keys open to every member.
    poisoner->Send(c2s::SetRoomProps{{{"spawnId", Value(int32_t(2))}}});
    for (int i = 0; i < 12; ++i) poisoner->Send(c2s::SetRoomProps{{{fmt::format("r{}", i), Blob(2000)}}});
    poisoner->Poll();
    Pump();
    EXPECT_EQ(ToInt(master.client.CurrentRoom()->properties, "spawnId"), 2);
    EXPECT_GT(All<s2c::OperationFailed>(*poisoner).size(), refusals.size());
    EXPECT_LE(EncodedSize(master.client.CurrentRoom()->properties), kMaxRoomPropertyBytes);

    // Four later joiners fill the room by random join, by random join, each with the whole room.
    for (int i = 0; i < 4; ++i) {
        TestClient& p = Connected(fmt::format("10.0.1.{}", i));
        p.client.JoinRandomRoom(MatchFilter(0), 6);
        Pump();
        ASSERT_TRUE(p.client.InRoom()) << i;
        EXPECT_EQ(p.client.FindPlayer(actor)->properties.size(), 1u);
    }
}

TEST_F(NetRelayLimits, AFullRoomAtEveryBoundStillFitsOneSnapshot) {
    RoomOptions options;
    for (size_t i = 0; i < kMaxLobbyKeys; ++i)
        options.lobbyKeys.push_back(std::string(kMaxLobbyKeyLength - 2, 'a') + fmt::format("{:02}", i));
    RelayRoom room(std::string(kMaxRoomName, 'n'), "1.0", options, kMaxActor);
    auto fill = [](Table& t, size_t bound) {
        for (int i = 0;
             ApplyProperties(t, {{fmt::format("{:03}", i), Blob(bound / 32)}}, kMaxPropertyKeys, bound);
             ++i) {
        }
        // Top up with a key sized to the bytes left.
        size_t left = bound - EncodedSize(t);
        if (left > 8 && t.size() < kMaxPropertyKeys) {
            ASSERT_TRUE(ApplyProperties(t, {{"~", Blob(left - 8)}}, kMaxPropertyKeys, bound));
        }
    };
    fill(room.properties, kMaxRoomPropertyBytes);
    for (int32_t a = 1; a <= kMaxActor; ++a) {
        RoomMember& m = room.Add(a, static_cast<PeerId>(a), std::string(kMaxNickname, 'z'), a);
        fill(m.properties, kMaxPlayerPropertyBytes);
        EXPECT_GE(EncodedSize(m.properties), kMaxPlayerPropertyBytes - 48);
    }
    room.master = 1;
    size_t bytes = Encode(room.Snapshot(1)).size();
    EXPECT_LE(bytes, kMaxServerMessage);
    EXPECT_GT(bytes, kMaxServerMessage * 3 / 4) << "the bound is not needlessly tight";
}

TEST_F(NetRelayLimits, RoomKeysOfTheServiceAndTheLobbyAreTheMastersOnly) {
    Start();
    TestClient& master = Creator();
    TestClient& member = Connected("10.0.0.2");
    member.client.JoinRoom("arena");
    Pump();
    ASSERT_TRUE(member.client.InRoom());
    // The client refuses these itself; a hand-made peer gets a refusal from the relay.
    EXPECT_FALSE(member.client.SetRoomProperties({{kSceneKey, Value(int32_t(3))}}));
    EXPECT_FALSE(member.client.SetRoomProperties({{"mode", Value(uint8_t(2))}}));
    EXPECT_TRUE(member.client.SetRoomProperties({{"spawnId", Value(int32_t(1))}}));
    auto raw = RawMember("10.0.0.3");
    for (auto& key : {std::string(kSceneKey), std::string("guest")}) {
        raw->Send(c2s::SetRoomProps{{{key, Value(int32_t(3))}, {"harmless", Value(uint8_t(1))}}});
        raw->Poll();
    }
    auto refusals = All<s2c::OperationFailed>(*raw);
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0].code, OpError::NotAllowed);
    EXPECT_EQ(refusals[0].op, OpKind::SetRoomProps);
    Pump();
    const Table& props = master.client.CurrentRoom()->properties;
    EXPECT_EQ(props.count(kSceneKey), 0u);
    EXPECT_EQ(props.count("harmless"), 0u) << "a refused write is refused whole";
    EXPECT_EQ(ToInt(props, "guest"), 0);
    EXPECT_EQ(ToInt(props, "spawnId"), 1);
    // The master writes its own keys.
    master.client.SetAutomaticallySyncScene(true);
    member.client.SetAutomaticallySyncScene(true);
    master.client.LoadLevel(3);
    Pump();
    EXPECT_EQ(member.rec.scenes, (std::vector<int>{3}));
}

TEST_F(NetRelayLimits, CacheFillingMemberIsRefusedWhileTheMasterStays) {
    Start();
    TestClient& master = Creator();
    const RelayConfig& c = core->config();
    auto filler = RawMember("10.0.0.66");
    int32_t actor = filler->Find<s2c::JoinedRoom>()->localActor;
    int32_t view = actor * kViewsPerActor + 1;
    filler->Send(c2s::Instantiate{view, "Tank", {}, {}, 0, {}});
    // Buffered calls of 2 KB until well past the member's quota.
    const int calls = 2000;
    for (int i = 0; i < calls && !filler->closed; ++i) {
        filler->Send(c2s::Rpc{view, "Fill", RpcTarget::OthersBuffered, 0, {Blob(2000)}});
        filler->Poll();
    }
    Pump();
    size_t kept = master.rec.Count(fmt::format("rpc Fill {} from {}", view, actor));
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept * 2000, c.memberCachedBytes);
    auto refusals = All<s2c::OperationFailed>(*filler);
    ASSERT_FALSE(refusals.empty());
    EXPECT_EQ(refusals[0].op, OpKind::Rpc);
    EXPECT_EQ(refusals[0].code, OpError::LimitExceeded);
    // It kept at it: after its refusals ran out it was dropped (cause 9); the master never was.
    EXPECT_TRUE(filler->closed);
    EXPECT_EQ(filler->cause, DisconnectCause::LimitExceeded);
    EXPECT_EQ(refusals.size(), static_cast<size_t>(c.maxRefusals));
    EXPECT_TRUE(master.client.InRoom());
    EXPECT_TRUE(master.rec.disconnects.empty());

    // The master's buffered calls and a late joiner's spawn are still taken.
    for (int i = 0; i < 20; ++i) master.client.Rpc(5, "Pickup", RpcTarget::AllBuffered, {Blob(2000)});
    Pump();
    TestClient& late = Connected("10.0.0.3");
    late.client.JoinRoom("arena");
    Pump();
    ASSERT_TRUE(late.client.InRoom());
    EXPECT_EQ(late.rec.Count("rpc Pickup 5 from 1"), 20u);
    EXPECT_EQ(late.rec.Count(fmt::format("rpc Fill {} from {}", view, actor)), kept);
    int32_t tank = late.client.Instantiate("Tank", {}, {});
    Pump();
    ASSERT_FALSE(master.rec.created.empty());
    EXPECT_EQ(master.rec.created.back().viewId, tank);
    EXPECT_TRUE(late.rec.disconnects.empty());
}

TEST_F(NetRelayLimits, MembersShareHalfTheCacheAndTheMastersHalfStaysFree) {
    RelayConfig config;
    config.maxCachedBytes = 64 << 10;
    config.memberCachedBytes = 24 << 10;
    Start(config);
    TestClient& master = Creator();
    std::vector<std::unique_ptr<RawPeer>> members;
    size_t refusedByRoom = 0;
    for (int m = 0; m < 3; ++m) {
        members.push_back(RawMember(fmt::format("10.0.0.{}", 10 + m)));
        for (int i = 0; i < 12; ++i)
            members.back()->Send(c2s::Rpc{5, "Fill", RpcTarget::OthersBuffered, 0, {Blob(2000)}});
        members.back()->Poll();
        for (auto& f : All<s2c::OperationFailed>(*members.back()))
            if (f.message.find("room") != std::string::npos) ++refusedByRoom;
    }
    EXPECT_GT(refusedByRoom, 0u) << "three members pass the others' half";
    Pump();
    size_t others = master.rec.Count("rpc Fill 5 from 2") + master.rec.Count("rpc Fill 5 from 3") +
                    master.rec.Count("rpc Fill 5 from 4");
    EXPECT_LE(others * 2000, config.maxCachedBytes / 2);
    std::vector<std::string> warnings;
    master.client.onWarning = [&](const std::string& w) { warnings.push_back(w); };
    for (int i = 0; i < 12; ++i) master.client.Rpc(5, "Pickup", RpcTarget::AllBuffered, {Blob(2000)});
    Pump();
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(NetRelayLimits, PeersWithoutAHelloMakeRoomForNewOnes) {
    RelayConfig config;
    config.maxPeers = 4;
    Start(config);
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(
            std::make_unique<RawPeer>(relay.NewTransport(fmt::format("10.0.2.{}", i)), "local", false));
        now += 0.1;
    }
    TestClient& a = Connected("10.0.0.1");
    // The table is full: each newcomer pushes out the oldest silent peer.
    TestClient& b = Connected("10.0.0.2");
    TestClient& c = Connected("10.0.0.3");
    for (auto& s : silent) s->Poll();
    EXPECT_TRUE(silent[0]->closed && silent[1]->closed);
    EXPECT_EQ(silent[0]->cause, DisconnectCause::HandshakeTimeout);
    EXPECT_FALSE(silent[2]->closed);
    TestClient& d = Connected("10.0.0.4");
    EXPECT_TRUE(a.client.IsConnectedAndReady() && b.client.IsConnectedAndReady() &&
                c.client.IsConnectedAndReady() && d.client.IsConnectedAndReady());
    // With every peer welcomed, the next is told the relay is full.
    RawPeer late(relay.NewTransport("10.0.0.5"), "local");
    late.Poll();
    EXPECT_EQ(late.cause, DisconnectCause::ServerFull);
}

}  // namespace
}  // namespace net::test
