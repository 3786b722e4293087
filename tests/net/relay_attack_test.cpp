// The real relay under connection attacks over UDP on 127.0.0.1, and its signals: half-open
// connection requests and peers that never say hello leave room for new players; SIGHUP reopens
// the log file and the relay serves on.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "engine/temp_dir.h"
#include "loopback_fixture.h"
#include "net/datagram_host.h"
#include "net/datagram_transport.h"
#include "relay_process.h"

namespace net::test {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One attacking connection: a request left half-open, or a peer that connects and never says hello.
class Attacker {
  public:
    virtual ~Attacker() = default;
    // Services a silent peer; true when the relay dropped it (it has then connected again).
    virtual bool Poll() = 0;
};

class DatagramAttacker : public Attacker {
  public:
    DatagramAttacker(const std::string& relay, bool silent)
        : silent_(silent), relay_(relay), host_("127.0.0.1:0", Config(), false) {
        host_.Connect(relay_);
        host_.Service(0, [](const DatagramEvent&) {});  // the hello leaves; its challenge is never answered
    }
    bool Poll() override {
        bool dropped = false;
        if (silent_)
            host_.Service(0, [&](const DatagramEvent& e) {
                if (e.kind == DatagramEvent::Kind::Disconnected) dropped = true;
            });
        if (dropped) host_.Connect(relay_);
        return dropped;
    }

  private:
    static DatagramConfig Config() {
        DatagramConfig c;
        c.maxPeers = 1;
        return c;
    }
    bool silent_;
    std::string relay_;
    DatagramHost host_;
};

class NetRelayAttack : public ::testing::Test {
  protected:
    std::unique_ptr<Attacker> Attack(const std::string& relay, bool silent) const {
        return std::make_unique<DatagramAttacker>(relay, silent);
    }
    Client::TransportFactory Factory() const {
        return [] { return std::make_unique<DatagramTransport>(); };
    }
};

TEST_F(NetRelayAttack, HalfOpenRequestsAndSilentPeersLeaveRoomForNewPlayers) {
    // A small host so the attack fills it at once; the attacker's address is exempt from the
    // per-address limits (tested on the loopback relay), so this is about slots alone.
    RelayProcess relay({"eu"}, {"--max-peers", "32", "--exempt-address", "127.0.0.1"});
    const std::string target = relay.AddressOf("eu");

    // Half-open: a connection request, then silence (the relay's answer is never answered).
    std::deque<std::unique_ptr<Attacker>> halfOpen;
    // Silent: connected, serviced, but never a hello; they come back when dropped.
    std::vector<std::unique_ptr<Attacker>> silent;
    for (int i = 0; i < 40; ++i) silent.push_back(Attack(target, true));
    size_t requests = 0, silentDropped = 0;
    auto start = std::chrono::steady_clock::now();
    auto attack = [&] {
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        while (requests < elapsed * 400) {
            halfOpen.push_back(Attack(target, false));
            ++requests;
            if (halfOpen.size() > 400) halfOpen.pop_front();
        }
        for (auto& a : silent) silentDropped += a->Poll();
    };
    // Let the attack fill the host, then bring in new players one by one.
    std::vector<std::unique_ptr<TestClient>> players;
    auto until = start + std::chrono::milliseconds(500);
    PumpUntil(
        {}, [&] { return std::chrono::steady_clock::now() > until; }, 2.0, attack);
    for (int i = 0; i < 8; ++i) {
        players.push_back(std::make_unique<TestClient>(Factory()));
        TestClient& p = *players.back();
        p.client.regions.Set("eu", target);
        ASSERT_TRUE(p.client.ConnectToRegion("eu"));
        std::vector<TestClient*> all;
        for (auto& q : players) all.push_back(q.get());
        EXPECT_TRUE(PumpUntil(
            all, [&] { return p.client.IsConnectedAndReady(); }, 10.0, attack))
            << "player " << i << " after " << requests << " half-open requests";
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(requests, static_cast<size_t>(seconds * 400) - 1);
    EXPECT_GT(silentDropped, 0u) << "silent peers made room";
    for (auto& p : players) EXPECT_TRUE(p->client.IsConnectedAndReady());
    EXPECT_TRUE(relay.Alive());
}

// The real relay caps what one address holds: the client past the cap is told why (cause 14) and
// the ones within it play on.
TEST_F(NetRelayAttack, OneAddressCannotHoldMoreThanItsCap) {
    RelayProcess relay({"eu"}, {"--max-connections-per-address", "3"});
    std::vector<std::unique_ptr<TestClient>> players;
    std::vector<TestClient*> all;
    for (int i = 0; i < 4; ++i) {
        players.push_back(std::make_unique<TestClient>(Factory()));
        all.push_back(players.back().get());
        players.back()->client.regions.Set("eu", relay.AddressOf("eu"));
        ASSERT_TRUE(players.back()->client.ConnectToRegion("eu"));
        TestClient& p = *players.back();
        ASSERT_TRUE(
            PumpUntil(all, [&] { return p.client.IsConnectedAndReady() || !p.rec.disconnects.empty(); }));
    }
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(players[i]->client.IsConnectedAndReady()) << i;
    ASSERT_EQ(players[3]->rec.disconnects.size(), 1u);
    EXPECT_EQ(players[3]->rec.disconnects[0], DisconnectCause::AddressFull);
}

TEST(NetRelaySignals, SighupReopensTheLogFileAndTheRelayServesOn) {
    enginetest::TempDir dir;
    std::string log = dir.path() + "/relay.log";
    RelayProcess relay({"eu"}, {"--log-file", log});
    EXPECT_NE(ReadFile(log).find("serving"), std::string::npos);
    std::filesystem::rename(log, log + ".1");  // what a log rotation does
    kill(relay.pid(), SIGHUP);
    TestClient c(Client::TransportFactory{});
    c.client.regions.Set("eu", relay.AddressOf("eu"));
    ASSERT_TRUE(
        PumpUntil({&c}, [&] { return ReadFile(log).find("log file reopened") != std::string::npos; }));
    EXPECT_TRUE(relay.Alive());
    ASSERT_TRUE(c.client.ConnectToRegion("eu"));
    EXPECT_TRUE(PumpUntil({&c}, [&] { return c.client.IsConnectedAndReady(); }));
    EXPECT_EQ(relay.Terminate(), 0);
    EXPECT_NE(ReadFile(log).find("shutting down"), std::string::npos);
    EXPECT_EQ(ReadFile(log + ".1").find("shutting down"), std::string::npos);

    // Logging to standard error, SIGHUP is noted and the relay serves on.
    RelayProcess plain({"eu"});
    kill(plain.pid(), SIGHUP);
    EXPECT_TRUE(PumpUntil({}, [&] { return plain.Log().find("SIGHUP") != std::string::npos; }));
    EXPECT_TRUE(plain.Alive());
    EXPECT_EQ(plain.Terminate(), 0);
}

}  // namespace
}  // namespace net::test
