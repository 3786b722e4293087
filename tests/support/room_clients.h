#pragma once
// Several game clients (Apps) in one process, each with its multiplayer client on one in-process
// relay, stepped frame by frame on one manual clock: the room-level test bench of the game.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/app.h"
#include "net/engine/net_system.h"
#include "net/loopback.h"

namespace gametest {

// Room options of a free-for-all match room, as matchmaking creates it.
inline net::RoomOptions MatchRoomOptions(uint8_t mode = 0, uint8_t map = 0, uint8_t guest = 0,
                                         int teams = 6) {
    net::RoomOptions o;
    o.maxPlayers = 6;
    o.lobbyKeys = {"mode", "map", "guest"};
    o.properties = {{"mode", net::Value(mode)},
                    {"map", net::Value(map)},
                    {"guest", net::Value(guest)},
                    {"size", net::Value(std::vector<int32_t>(static_cast<std::size_t>(teams), 0))},
                    {"score", net::Value(std::vector<int32_t>(static_cast<std::size_t>(teams), 0))},
                    {"spawnId", net::Value(int32_t{0})}};
    o.cleanupOnLeave = true;
    o.echoProperties = false;
    return o;
}

class RoomClients {
  public:
    // `config` sets the relay's limits; its regions are always "eu", "asia" and "us".
    explicit RoomClients(std::string contentDir = {}, net::RelayConfig config = {})
        : contentDir_(std::move(contentDir)) {
        config.regions = {"eu", "asia", "us"};
        // Relay and clients keep time by the test's clock, so a run does not depend on the machine's load.
        auto clock = clock_;
        config.clock = [clock] { return clock->Now(); };
        relay_.AddRegion("local", config);
    }
    ~RoomClients() {
        for (auto it = apps_.rbegin(); it != apps_.rend(); ++it) it->reset();
    }

    // A new client App, connected to the "eu" region once Frames() runs. `setup` runs on the
    // App before it connects (install systems, register services).
    engine::App& Add(const std::string& name, const std::function<void(engine::App&)>& setup = {}) {
        engine::AppOptions o;
        o.contentDir = contentDir_;
        o.clock = clock_;
        o.name = name;
        o.seed = 1000 + apps_.size();
        auto app = std::make_unique<engine::App>(o);
        app->log().SetEcho(false);
        auto client = std::make_unique<net::Client>([this] { return relay_.NewTransport(); });
        for (const char* code : {"eu", "asia", "us"}) client->regions.Set(code, "local");
        client->appId = "rivetfall-test";
        client->nickName = name;
        client->clock = [clock = clock_] { return clock->Now(); };
        net::NetSystem::Install(*app, std::move(client));
        if (setup) setup(*app);
        apps_.push_back(std::move(app));
        return *apps_.back();
    }

    // Connects every client, the first creates the room (match options by default), the others
    // join it, in order, so actor numbers follow the order of Add.
    void JoinAll(const net::RoomOptions& options = MatchRoomOptions(), const std::string& room = "match") {
        for (auto& a : apps_) client(*a).ConnectToRegion("eu");
        Frames(3);
        client(*apps_.front()).CreateRoom(room, options);
        Frames(3);
        for (std::size_t i = 1; i < apps_.size(); ++i) {
            client(*apps_[i]).JoinRoom(room);
            Frames(3);
        }
    }

    // Steps every App once per frame, in the order they were added.
    void Frames(int n = 1, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) {
            clock_->Advance(dt);
            for (auto& a : apps_) a->Step();
        }
    }
    // Steps until `done` (scene files are read on worker threads), a few real seconds at most.
    bool FramesUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    static net::Client& client(engine::App& app) { return net::NetSystem::Of(app)->client(); }
    net::Client& client(std::size_t i) { return client(*apps_.at(i)); }
    engine::App& app(std::size_t i) { return *apps_.at(i); }
    std::size_t size() const { return apps_.size(); }
    engine::ManualClock& clock() { return *clock_; }
    net::LoopbackRelay& relay() { return relay_; }

  private:
    std::string contentDir_;
    net::LoopbackRelay relay_;
    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    std::vector<std::unique_ptr<engine::App>> apps_;
};

}  // namespace gametest
