// The real relay and clients over UDP through a bad path (tests/support/udp_proxy.h): a room of
// six under loss and jitter keeps every reliable message once and in order, one order of
// via-server calls everywhere, buffered calls whole for a late joiner, and nobody is dropped;
// a master cut off for longer than the peer time-out is dropped and the match goes on.
// RF_PATH_FAULT_SECONDS sets the length of the lossy run (10 s by default; the long run is
// scripts/path-faults.sh) and RF_PATH_FAULT_LOSS its loss each way (0.10 by default).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "loopback_fixture.h"
#include "net/state_stream.h"
#include "relay_process.h"
#include "support/udp_proxy.h"

namespace net::test {
namespace {

double Seconds() {
    const char* s = std::getenv("RF_PATH_FAULT_SECONDS");
    return s ? std::atof(s) : 10.0;
}
double Loss() {
    const char* s = std::getenv("RF_PATH_FAULT_LOSS");
    return s ? std::atof(s) : 0.10;
}

using Clock = std::chrono::steady_clock;

struct Player {
    std::unique_ptr<TestClient> c;
    int32_t view = 0;
    int sent = 0, states = 0;
};

class NetPathFaults : public ::testing::Test {
  protected:
    RelayProcess relay{{"eu"}, {"--exempt-address", "127.0.0.1"}};
    std::vector<Player> players;

    std::vector<TestClient*> All() {
        std::vector<TestClient*> out;
        for (auto& p : players) out.push_back(p.c.get());
        return out;
    }
    Player& Add(const std::string& address) {
        players.push_back(
            {std::make_unique<TestClient>(Client::TransportFactory{}, fmt::format("p{}", players.size()))});
        Player& p = players.back();
        p.c->client.regions.Set("eu", address);
        EXPECT_TRUE(p.c->client.ConnectToRegion("eu"));
        EXPECT_TRUE(PumpUntil(
            All(), [&] { return p.c->client.IsConnectedAndReady(); }, 20.0));
        return p;
    }
    bool Join(Player& p, uint8_t capacity) {
        RoomOptions o = MatchOptions(0);
        o.maxPlayers = capacity;
        if (&p == &players.front())
            p.c->client.CreateRoom("faults", o);
        else
            p.c->client.JoinRoom("faults");
        return PumpUntil(
            All(), [&] { return p.c->client.InRoom(); }, 20.0);
    }
};

// Calls named "<kind><sender>:<n>" from the log of one client, by kind.
std::vector<std::string> Calls(const Recorder& r, char kind) {
    std::vector<std::string> out;
    for (auto& e : r.rpcs)
        if (!e.method.empty() && e.method[0] == kind) out.push_back(e.method);
    return out;
}

TEST_F(NetPathFaults, ARoomOfSixUnderLossAndJitterKeepsItsOrderAndItsPlayers) {
    const double loss = Loss();
    nettest::UdpProxy proxy(relay.AddressOf("eu"), {loss, 100, 30, 0.01});
    for (int i = 0; i < 6; ++i) {
        Player& p = Add(proxy.address());
        ASSERT_TRUE(Join(p, 7)) << i;
        p.view = p.c->client.Instantiate("Tank", {}, {});
    }
    // The master's buffered calls, for a joiner at the end.
    for (int n = 0; n < 20; ++n) players[0].c->client.Rpc(5, fmt::format("b:{}", n), RpcTarget::AllBuffered);

    const double seconds = Seconds();
    auto start = Clock::now(), nextSend = start;
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        if (Clock::now() >= nextSend) {
            nextSend += std::chrono::milliseconds(100);
            for (size_t i = 0; i < players.size(); ++i) {
                Client& c = players[i].c->client;
                int n = players[i].sent++;
                c.Rpc(players[i].view, fmt::format("v{}:{}", i, n), RpcTarget::AllViaServer);
                c.Rpc(players[i].view, fmt::format("o{}:{}", i, n), RpcTarget::Others);
                c.SendState(players[i].view, StateWriter().Put(int32_t(n)).Take());
            }
        }
        for (auto& p : players) p.c->client.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Let the last reliable messages through the lossy path.
    auto sent = [&](size_t i) { return static_cast<size_t>(players[i].sent); };
    auto allArrived = [&] {
        for (auto& p : players)
            if (Calls(p.c->rec, 'v').size() < sent(0) * players.size()) return false;
        return true;
    };
    EXPECT_TRUE(PumpUntil(All(), allArrived, 30.0));

    size_t states = 0, statesSent = 0;
    for (size_t r = 0; r < players.size(); ++r) {
        const Recorder& rec = players[r].c->rec;
        EXPECT_TRUE(rec.disconnects.empty()) << "player " << r;
        // One order of via-server calls on every client, each sender's calls once and in order.
        EXPECT_EQ(Calls(rec, 'v'), Calls(players[0].c->rec, 'v')) << "player " << r;
        for (size_t s = 0; s < players.size(); ++s) {
            std::vector<std::string> mine, expected;
            for (auto& m : Calls(rec, s == r ? 'v' : 'o'))
                if (m.starts_with(fmt::format("{}{}:", s == r ? 'v' : 'o', s))) mine.push_back(m);
            for (size_t n = 0; n < sent(s); ++n)
                expected.push_back(fmt::format("{}{}:{}", s == r ? 'v' : 'o', s, n));
            EXPECT_EQ(mine, expected) << "player " << r << " from " << s;
        }
        for (auto& e : rec.states)
            if (e.sender != players[r].c->client.LocalActor()) ++states;
        statesSent += players[r].sent * (players.size() - 1);
    }
    double share = statesSent ? double(states) / statesSent : 0;
    size_t disconnected = 0;
    for (auto& p : players) disconnected += !p.c->rec.disconnects.empty();
    std::printf(
        "path faults: %.0f s at %.0f %% loss, %zu datagrams forwarded, %zu dropped; state stream %.1f %% "
        "delivered; %zu of %zu players disconnected\n",
        seconds, loss * 100, size_t(proxy.forwarded()), size_t(proxy.dropped()), share * 100, disconnected,
        players.size());
    // Two legs of the loss leave (1 - loss)^2 (81 % at 10 %); the stream is sequenced per sending
    // view, so jitter across senders drops nothing more.
    EXPECT_GE(share, (1 - loss) * (1 - loss) - 0.06);

    // A late joiner gets the master's buffered calls whole and in order, and every tank.
    Player& late = Add(proxy.address());
    ASSERT_TRUE(Join(late, 7));
    EXPECT_TRUE(PumpUntil(
        All(), [&] { return Calls(late.c->rec, 'b').size() >= 20 && late.c->rec.created.size() >= 6; },
        20.0));
    std::vector<std::string> buffered;
    for (int n = 0; n < 20; ++n) buffered.push_back(fmt::format("b:{}", n));
    EXPECT_EQ(Calls(late.c->rec, 'b'), buffered);
}

TEST_F(NetPathFaults, AMasterCutOffPastThePeerTimeOutIsDroppedAndTheRoleMovesOn) {
    nettest::UdpProxy proxy(relay.AddressOf("eu"), {0, 20, 5, 0});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Join(Add(proxy.address()), 6)) << i;
    Client& master = players[0].c->client;
    Client& second = players[1].c->client;
    ASSERT_TRUE(master.IsMasterClient());
    int32_t masterActor = master.LocalActor();
    proxy.Partition(0, true);
    // Both ends give the master up within the time-out; the lowest remaining player takes over.
    EXPECT_TRUE(PumpUntil(
        All(), [&] { return second.IsMasterClient() && !players[0].c->rec.disconnects.empty(); }, 25.0));
    EXPECT_EQ(players[0].c->rec.disconnects, (std::vector<DisconnectCause>{DisconnectCause::ServerTimeout}));
    for (size_t i : {1u, 2u}) {
        EXPECT_TRUE(players[i].c->rec.Saw(fmt::format("left {}", masterActor))) << i;
        EXPECT_TRUE(players[i].c->rec.disconnects.empty()) << i;
    }
    // The match goes on under the new master.
    second.SetRoomProperties({{"spawnId", Value(int32_t(3))}});
    second.Rpc(999, "AfterHandOver", RpcTarget::AllViaServer);
    EXPECT_TRUE(PumpUntil(All(), [&] {
        return players[2].c->rec.Saw(fmt::format("rpc AfterHandOver 999 from {}", second.LocalActor())) &&
               ToInt(players[2].c->client.CurrentRoom()->properties, "spawnId") == 3;
    }));
}

}  // namespace
}  // namespace net::test
