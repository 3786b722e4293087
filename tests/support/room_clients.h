#pragma once
// Several game clients (Apps) in one process, each with its multiplayer client on one in-process
// relay, stepped frame by frame on one manual clock: the room-level test bench of the game.

#include <chrono>
#include <deque>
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

// A client's link to the in-process relay with a round-trip delay on the test's clock: each way
// carries half of it.
class DelayedTransport : public net::Transport {
  public:
    DelayedTransport(std::unique_ptr<net::Transport> inner, std::shared_ptr<engine::ManualClock> clock,
                     std::shared_ptr<double> rtt)
        : inner_(std::move(inner)), clock_(std::move(clock)), rtt_(std::move(rtt)) {}
    bool Connect(const std::string& address) override { return inner_->Connect(address); }
    void Send(uint8_t channel, net::Bytes message) override {
        out_.push_back({Due(), channel, std::move(message)});
    }
    void Flush() override {
        while (!out_.empty() && out_.front().due <= clock_->Now()) {
            inner_->Send(out_.front().channel, std::move(out_.front().data));
            out_.pop_front();
        }
        inner_->Flush();
    }
    bool Poll(net::TransportEvent& event) override {
        Flush();
        net::TransportEvent e;
        while (inner_->Poll(e)) in_.push_back({Due(), std::move(e)});
        if (in_.empty() || in_.front().due > clock_->Now()) return false;
        event = std::move(in_.front().event);
        in_.pop_front();
        return true;
    }
    void Disconnect(net::DisconnectCause cause) override { inner_->Disconnect(cause); }

  private:
    struct Out {
        double due;
        uint8_t channel;
        net::Bytes data;
    };
    struct In {
        double due;
        net::TransportEvent event;
    };
    double Due() const { return clock_->Now() + *rtt_ / 2; }
    std::unique_ptr<net::Transport> inner_;
    std::shared_ptr<engine::ManualClock> clock_;
    std::shared_ptr<double> rtt_;
    std::deque<Out> out_;
    std::deque<In> in_;
};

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
        auto rtt = std::make_shared<double>(0.0);
        delays_.push_back(rtt);
        auto client = std::make_unique<net::Client>([this, rtt, wrap = wrapTransport] {
            std::unique_ptr<net::Transport> t =
                std::make_unique<DelayedTransport>(relay_.NewTransport(), clock_, rtt);
            return wrap ? wrap(std::move(t)) : std::move(t);
        });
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
    // Steps until `done`, at most `maxFrames`. While an App reads a scene file (on a worker
    // thread) the clock waits for it, as the shipped client's frames do, for up to 120 real
    // seconds: a frame count means game time however loaded the machine is.
    bool FramesUntil(const std::function<bool()>& done, int maxFrames = 600) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (int i = 0; i < maxFrames && !done();) {
            bool reading = false;
            for (auto& a : apps_) reading = reading || a->scenes().isReading();
            if (!reading) {
                Frames(1);
                ++i;
            } else if (std::chrono::steady_clock::now() > deadline) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Wraps the links of clients added from now on (a test's stand-in for an older build).
    std::function<std::unique_ptr<net::Transport>(std::unique_ptr<net::Transport>)> wrapTransport;

    // The round-trip time of client i's link, in seconds (0 at first).
    void SetDelay(std::size_t i, double rttSeconds) { *delays_.at(i) = rttSeconds; }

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
    std::vector<std::shared_ptr<double>> delays_;
};

}  // namespace gametest
