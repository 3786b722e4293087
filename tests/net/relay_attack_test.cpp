// The real relay under connection attacks over UDP on 127.0.0.1, and its signals: half-open
// connection requests and peers that never say hello leave room for new players; SIGHUP reopens
// the log file and the relay serves on.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "engine/temp_dir.h"
#include "loopback_fixture.h"
#include "net/enet_transport.h"
#include "relay_process.h"

namespace net::test {
namespace {

ENetAddress AddressOf(const std::string& text) {
    std::string host;
    uint16_t port = 0;
    ParseAddress(text, host, port);
    ENetAddress a{};
    enet_address_set_host(&a, host.c_str());
    a.port = port;
    return a;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(NetRelayAttack, HalfOpenRequestsAndSilentPeersLeaveRoomForNewPlayers) {
    // A small host so the attack fills it at once; the attacker's address is exempt from the
    // per-address limits (tested on the loopback relay), so this is about slots alone.
    RelayProcess relay({"eu"}, {"--max-peers", "32", "--exempt-address", "127.0.0.1"});
    EnsureEnetInitialized();
    ENetAddress target = AddressOf(relay.AddressOf("eu"));

    // Half-open: a connection request, then silence (the relay's answer is never acknowledged).
    std::deque<ENetHost*> halfOpen;
    // Silent: connected, serviced, but never a hello; they come back when dropped.
    std::vector<ENetHost*> silent;
    for (int i = 0; i < 40; ++i) {
        silent.push_back(enet_host_create(nullptr, 1, kChannelCount, 0, 0));
        enet_host_connect(silent.back(), &target, kChannelCount, 0);
    }
    size_t requests = 0, silentDropped = 0;
    auto start = std::chrono::steady_clock::now();
    auto attack = [&] {
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        while (requests < elapsed * 400) {
            ENetHost* h = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
            enet_host_connect(h, &target, kChannelCount, 0);
            enet_host_flush(h);
            halfOpen.push_back(h);
            ++requests;
            if (halfOpen.size() > 400) {
                enet_host_destroy(halfOpen.front());
                halfOpen.pop_front();
            }
        }
        for (ENetHost* h : silent) {
            ENetEvent ev;
            while (enet_host_service(h, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                    ++silentDropped;
                    enet_host_connect(h, &target, kChannelCount, 0);
                } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    enet_packet_destroy(ev.packet);
                }
        }
    };
    // Let the attack fill the host, then bring in new players one by one.
    std::vector<std::unique_ptr<TestClient>> players;
    auto until = start + std::chrono::milliseconds(500);
    PumpUntil(
        {}, [&] { return std::chrono::steady_clock::now() > until; }, 2.0, attack);
    for (int i = 0; i < 8; ++i) {
        players.push_back(std::make_unique<TestClient>(Client::TransportFactory{}));
        TestClient& p = *players.back();
        p.client.regions.Set("eu", relay.AddressOf("eu"));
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
    for (ENetHost* h : halfOpen) enet_host_destroy(h);
    for (ENetHost* h : silent) enet_host_destroy(h);
}

TEST(NetRelaySignals, SighupReopensTheLogFileAndTheRelayServesOn) {
    enginetest::TempDir dir;
    std::string log = dir.path() + "/relay.log";
    RelayProcess relay({"eu"}, {"--log-file", log});
    EXPECT_NE(ReadFile(log).find("listening on"), std::string::npos);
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

    // Logging to standard output, SIGHUP is noted and the relay serves on.
    RelayProcess plain({"eu"});
    kill(plain.pid(), SIGHUP);
    EXPECT_TRUE(PumpUntil({}, [&] { return plain.Output().find("SIGHUP") != std::string::npos; }));
    EXPECT_TRUE(plain.Alive());
    EXPECT_EQ(plain.Terminate(), 0);
}

}  // namespace
}  // namespace net::test
