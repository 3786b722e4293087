// What a client reports to the game: connection, matchmaking and room callbacks, plus the
// object-level events (network creation, destruction, remote calls, state stream, scene sync).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/disconnect_cause.h"
#include "net/protocol.h"

namespace net {

struct NetPlayer {
    int32_t actor = 0;
    std::string nickname;
    Table properties;
    bool inactive = false;
    bool isLocal = false;
};

struct InstantiateEvent {
    int32_t owner = 0;
    int32_t viewId = 0;
    std::string prefab;
    Vec3 position;
    Quat rotation;
    uint8_t group = 0;
    std::vector<Value> data;
};

struct RpcEvent {
    int32_t sender = 0;
    int32_t viewId = 0;
    std::string method;
    std::vector<Value> args;
};

struct StateEvent {
    int32_t sender = 0;
    int32_t viewId = 0;
    double serverTime = 0;  // when the relay passed the packet on
    Bytes data;             // the owner's values, read back in order with StateReader
};

class RoomCallbacks {
  public:
    virtual ~RoomCallbacks() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnJoinedLobby() {}
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(OpError code, const std::string& message) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(OpError code, const std::string& message) {}
    virtual void OnJoinRandomFailed(OpError code, const std::string& message) {}
    // The relay refused a request made in the room (a write over its bounds, a call over the quota).
    virtual void OnRequestRefused(OpKind op, OpError code, const std::string& message) {}
    virtual void OnPlayerEnteredRoom(const NetPlayer& player) {}
    virtual void OnPlayerLeftRoom(const NetPlayer& player) {}
    virtual void OnMasterClientSwitched(const NetPlayer& newMaster) {}
    virtual void OnPlayerPropertiesUpdate(const NetPlayer& player, const Table& changed) {}
    virtual void OnRoomPropertiesUpdate(const Table& changed) {}
    virtual void OnLeftRoom() {}
    virtual void OnDisconnected(DisconnectCause cause) {}

    virtual void OnInstantiate(const InstantiateEvent& e) {}
    virtual void OnObjectDestroyed(int32_t viewId) {}
    virtual void OnRpc(const RpcEvent& e) {}
    virtual void OnState(const StateEvent& e) {}
    // Automatic scene sync: load the scene with this build index.
    virtual void OnLoadScene(int buildIndex) {}
};

}  // namespace net
