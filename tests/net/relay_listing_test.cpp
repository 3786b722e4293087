// Two real relay processes of one region sharing a room listing in a real redis-server: clients of
// both meet through random join, and a killed process's rooms leave the listing within its lease
// while the other process's players play on.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net_test_util.h"
#include "redis_server.h"
#include "relay_process.h"

namespace net::test {
namespace {

// Two relay processes of region eu sharing a Redis listing with a 2 s lease, and clients of
// either. The probes connect many times a second from 127.0.0.1: past the per-address connect
// rate, so that address is exempt.
class NetRelayListing : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!redis.Installed())
            GTEST_SKIP() << "redis-server is not installed (scripts/setup.sh installs it)";
        std::vector<std::string> shared = {"--listing", redis.Url(),        "--listing-lease",
                                           "2",         "--exempt-address", "127.0.0.1"};
        first = std::make_unique<RelayProcess>(std::vector<std::string>{"eu"}, shared);
        second = std::make_unique<RelayProcess>(std::vector<std::string>{"eu"}, shared);
    }
    TestClient& Connect(RelayProcess& relay) {
        clients.push_back(std::make_unique<TestClient>(Client::TransportFactory{}));
        TestClient& c = *clients.back();
        c.client.regions.Set("eu", relay.AddressOf("eu"));
        EXPECT_TRUE(c.client.ConnectToRegion("eu"));
        EXPECT_TRUE(PumpUntil(
            {&c}, [&] { return c.client.IsConnectedAndReady(); }, 10));
        return c;
    }
    std::vector<TestClient*> All() {
        std::vector<TestClient*> out;
        for (auto& c : clients) out.push_back(c.get());
        return out;
    }

    RedisServer redis;
    std::unique_ptr<RelayProcess> first, second;
    std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(NetRelayListing, TwoProcessesShareRandomJoinAndADeadOnesRoomsLeaveWithItsLease) {
    TestClient& host = Connect(*first);
    host.client.CreateRoom("", MatchOptions(0));
    ASSERT_TRUE(PumpUntil(
        All(), [&] { return host.client.InRoom(); }, 10));
    const std::string room = host.client.CurrentRoom()->name;

    // A client of the second process lands in the first process's room, reported as one random join.
    TestClient& guest = Connect(*second);
    EXPECT_EQ(guest.client.PlayersInRooms(), 1) << "counts span the processes";
    guest.client.JoinRandomRoom(MatchFilter(0), 6);
    ASSERT_TRUE(PumpUntil(
        All(), [&] { return guest.client.InRoom() && host.rec.Saw("entered 2"); }, 10));
    EXPECT_EQ(guest.client.CurrentRoom()->name, room);
    EXPECT_FALSE(guest.rec.Saw("disconnected")) << "the move between processes is not the game's business";
    host.client.Rpc(999, "Hello", RpcTarget::Others);
    EXPECT_TRUE(PumpUntil(
        All(), [&] { return guest.rec.Saw("rpc Hello 999 from 1"); }, 10));
    // A filter no room matches finds nothing on either process.
    TestClient& picky = Connect(*second);
    picky.client.JoinRandomRoom(MatchFilter(1), 6);
    ASSERT_TRUE(PumpUntil(
        All(), [&] { return picky.client.state() != ClientState::Joining; }, 10));
    EXPECT_FALSE(picky.client.InRoom());

    // The second process's own room, then the first process dies.
    TestClient& other = Connect(*second);
    other.client.CreateRoom("", MatchOptions(1));
    ASSERT_TRUE(PumpUntil(
        All(), [&] { return other.client.InRoom(); }, 10));
    first->Kill();
    // Gone from the listing within the lease (2 s) and a probe or two, well inside the 8 s.
    TestClient* probe = nullptr;
    ASSERT_TRUE(PumpUntil(
        All(),
        [&] {
            if (!probe || probe->client.IsConnectedAndReady()) {
                if (probe && probe->client.PlayersInRooms() == 1) return true;
                probe = &Connect(*second);
            }
            return false;
        },
        8));
    // Random join finds only the live process's rooms, and its players play on.
    TestClient& late = Connect(*second);
    late.client.JoinRandomRoom(MatchFilter(1), 6);
    ASSERT_TRUE(PumpUntil(
        All(), [&] { return late.client.InRoom(); }, 10));
    EXPECT_EQ(late.client.CurrentRoom()->name, other.client.CurrentRoom()->name);
    other.client.Rpc(999, "StillHere", RpcTarget::Others);
    EXPECT_TRUE(PumpUntil(
        All(), [&] { return late.rec.Saw("rpc StillHere 999 from 1"); }, 10));
}

// A process stalled past its lease (a loaded machine, a long pause) loses its rooms from the
// listing to whichever process reads it meanwhile; once it runs again its rooms come back, and
// random joins from the other process find them.
TEST_F(NetRelayListing, AProcessStalledPastItsLeaseIsListedAgainOnceItRuns) {
    TestClient& host = Connect(*first);
    host.client.CreateRoom("", MatchOptions(0));
    ASSERT_TRUE(PumpUntil(
        All(), [&] { return host.client.InRoom(); }, 10));

    // Stalled for two leases; meanwhile a client of the second process counts the region's
    // players, which reads the listing and drops the silent process's room.
    // Only the probes are stepped: the host's own client waits as its stalled process does.
    kill(first->pid(), SIGSTOP);
    TestClient* probe = nullptr;
    auto nextProbe = std::chrono::steady_clock::now();
    const bool left = PumpUntil(
        {},
        [&] {
            if (probe && probe->client.PlayersInRooms() == 0) return true;
            if (std::chrono::steady_clock::now() < nextProbe) return false;
            nextProbe = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
            probe = &Connect(*second);
            return false;
        },
        20);
    kill(first->pid(), SIGCONT);
    ASSERT_TRUE(left) << "the stalled process's room left the listing";

    // Running again, the first process is listed again within its renewals: a random join through
    // the second process lands in its room.
    TestClient& guest = Connect(*second);
    ASSERT_TRUE(PumpUntil(
        All(),
        [&] {
            if (guest.client.InRoom()) return true;
            if (guest.client.state() == ClientState::ConnectedToMaster)
                guest.client.JoinRandomRoom(MatchFilter(0), 6);
            return false;
        },
        10));
    EXPECT_EQ(guest.client.CurrentRoom()->name, host.client.CurrentRoom()->name);
    EXPECT_TRUE(PumpUntil(
        All(), [&] { return host.rec.Saw("entered 2"); }, 10));
}

}  // namespace
}  // namespace net::test
