// Test clients that record what the room API reports, and pumping helpers.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "net/client.h"

namespace net::test {

// Records callbacks as short lines ("rpc Pickup 5 from 1", "left 2", ...) plus the raw events.
class Recorder : public RoomCallbacks {
  public:
    // Lines from different callbacks share this one list, so a test can check their relative
    // order. Instantiate, destroy, state and scene events add no line here and go to their own
    // vectors, so they don't disturb an exact comparison of the log.
    std::vector<std::string> log;
    std::vector<RpcEvent> rpcs;
    std::vector<InstantiateEvent> created;
    std::vector<int32_t> destroyed;
    std::vector<StateEvent> states;
    // Holds the tables without their actor. Entry k belongs to the k-th "player props" line of the
    // log, which names the actor.
    std::vector<Table> playerUpdates;
    std::vector<DisconnectCause> disconnects;
    std::vector<int> scenes;

    void OnConnectedToMaster() override { log.push_back("connected"); }
    void OnJoinedLobby() override { log.push_back("lobby"); }
    void OnCreatedRoom() override { log.push_back("created"); }
    void OnCreateRoomFailed(OpError code, const std::string&) override {
        log.push_back(fmt::format("create failed {}", int(code)));
    }
    void OnJoinedRoom() override { log.push_back("joined"); }
    void OnJoinRoomFailed(OpError code, const std::string&) override {
        log.push_back(fmt::format("join failed {}", int(code)));
    }
    void OnJoinRandomFailed(OpError code, const std::string&) override {
        log.push_back(fmt::format("random failed {}", int(code)));
    }
    void OnPlayerEnteredRoom(const NetPlayer& p) override {
        log.push_back(fmt::format("entered {}", p.actor));
    }
    void OnPlayerLeftRoom(const NetPlayer& p) override { log.push_back(fmt::format("left {}", p.actor)); }
    void OnMasterClientSwitched(const NetPlayer& p) override {
        log.push_back(fmt::format("master {}", p.actor));
    }
    void OnPlayerPropertiesUpdate(const NetPlayer& p, const Table& t) override {
        log.push_back(fmt::format("player props {}", p.actor));
        playerUpdates.push_back(t);
    }
    void OnRoomPropertiesUpdate(const Table&) override { log.push_back("room props"); }
    void OnLeftRoom() override { log.push_back("left room"); }
    void OnDisconnected(DisconnectCause c) override {
        log.push_back(fmt::format("disconnected {}", int(c)));
        disconnects.push_back(c);
    }
    void OnInstantiate(const InstantiateEvent& e) override { created.push_back(e); }
    void OnObjectDestroyed(int32_t viewId) override { destroyed.push_back(viewId); }
    void OnRpc(const RpcEvent& e) override {
        rpcs.push_back(e);
        log.push_back(fmt::format("rpc {} {} from {}", e.method, e.viewId, e.sender));
    }
    void OnState(const StateEvent& e) override { states.push_back(e); }
    void OnLoadScene(int index) override { scenes.push_back(index); }

    // Compares whole lines: "left 2" doesn't match a logged "left 21".
    bool Saw(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    size_t Count(const std::string& line) const { return std::count(log.begin(), log.end(), line); }
    // Method names in order of arrival, repeats included, so a call delivered twice shows up in a
    // comparison.
    std::vector<std::string> RpcMethods() const {
        std::vector<std::string> out;
        for (auto& r : rpcs) out.push_back(r.method);
        return out;
    }
};

struct TestClient {
    Client client;
    Recorder rec;
    explicit TestClient(Client::TransportFactory f, std::string nick = "p") : client(std::move(f)) {
        client.nickName = std::move(nick);
        client.appId = "rivetfall-test";
        client.appVersion = "1.0";
        // Registers the address of a member, so a TestClient must stay where it was built. Tests
        // that hold several keep them in unique_ptr, which lets their vector grow.
        client.AddCallbacks(&rec);
    }
    // Runs before the members are destroyed. rec is declared last and dies first, so without this
    // removal the client would still have a dead recorder registered during its own teardown.
    ~TestClient() { client.RemoveCallbacks(&rec); }
};

// Pumps `clients` until `done` holds; false after `timeout` (real seconds).
inline bool PumpUntil(const std::vector<TestClient*>& clients, const std::function<bool()>& done,
                      double timeout = 3.0, const std::function<void()>& extra = {}) {
    // The steady clock keeps the deadline unaffected by changes to the system time.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (std::chrono::steady_clock::now() < until) {
        for (auto* c : clients) c->client.Service();
        if (extra) extra();
        // Tested after every client has been serviced and extra has run, so it sees this round's
        // events. With a timeout of zero the loop never starts and done is not called.
        if (done()) return true;
        // Gives up the processor briefly so that a relay running in another process can answer.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return false;
}

// guest comes first, so MatchOptions(1) sets guest to 1 and leaves mode and map at 0.
inline RoomOptions MatchOptions(uint8_t guest, uint8_t mode = 0, uint8_t map = 0) {
    RoomOptions o;
    o.maxPlayers = 6;
    o.lobbyKeys = {"mode", "map", "guest"};
    // Keys and uint8_t values mirror MatchFilter, so equal arguments give equal tables. Change
    // both together.
    o.properties = {{"mode", Value(mode)}, {"map", Value(map)}, {"guest", Value(guest)}};
    o.cleanupOnLeave = false;
    o.echoProperties = false;
    return o;
}

inline Table MatchFilter(uint8_t guest, uint8_t mode = 0, uint8_t map = 0) {
    return {{"mode", Value(mode)}, {"map", Value(map)}, {"guest", Value(guest)}};
}

}  // namespace net::test
