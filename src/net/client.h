// The multiplayer client the game calls: connection to a region, matchmaking, the room with its
// players and properties, master client, network objects, remote calls and the state stream.
// Engine-free: it is pumped by Service() once per frame and reports through RoomCallbacks.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/loopback.h"
#include "net/protocol.h"
#include "net/region_table.h"
#include "net/room_callbacks.h"
#include "net/transport.h"

namespace net {

enum class ClientState {
    Disconnected,
    Connecting,
    ConnectedToMaster,
    Joining,
    InRoom,
    Leaving,
    Disconnecting
};

struct NetRoom {
    std::string name;
    Table properties;
    bool open = true, visible = true;
    uint8_t maxPlayers = 0;
    int32_t master = 0;
    bool echoProperties = true, cleanupOnLeave = true;
    uint32_t playerTtlMs = 0;
    std::vector<std::string> lobbyKeys;
    std::map<int32_t, NetPlayer> players;  // ascending actor number
};

// Room property through which the master's scene reaches the other clients.
inline constexpr const char* kSceneKey = "net.scene";

class Client {
  public:
    using TransportFactory = std::function<std::unique_ptr<Transport>()>;
    // Without a factory the client talks UDP through the datagram transport.
    explicit Client(TransportFactory factory = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Settings, read when connecting.
    std::string appId, appVersion, nickName;
    RegionTable regions = RegionTable::Default();
    double pingInterval = 1.0;      // seconds between round-trip measurements
    int sendRate = 20;              // outgoing flushes per second the game's pump aims for
    int serializationRate = 10;     // state-stream packets per second per object
    std::function<double()> clock;  // seconds for pings and server time; empty: the steady system clock

    // Problems that are not the game's callbacks (an outgoing message over its bound, a request the
    // relay refused, the reason the client ended a connection to a misbehaving relay).
    std::function<void(const std::string&)> onWarning;
    // Messages held while the queue is paused; past either bound the client disconnects (cause 17).
    // They are held as they came off the wire, each counted with kQueuedOverhead for its keeping,
    // so the bytes bound is what the queue costs.
    size_t maxQueuedMessages = 20000;
    size_t maxQueuedBytes = 32u << 20;
    static constexpr size_t kQueuedOverhead = 64;

    void AddCallbacks(RoomCallbacks* callbacks);
    void RemoveCallbacks(RoomCallbacks* callbacks);

    bool ConnectToRegion(const std::string& code);
    bool ConnectToAddress(const std::string& address, const std::string& region = {});
    // Reports OnDisconnected with cause 15 (requested by the client); 0 when ending offline mode.
    void Disconnect();
    // Offline: every call runs against a private in-process relay, no socket. Needs a disconnected client.
    bool SetOfflineMode(bool offline);
    bool OfflineMode() const { return offline_ != nullptr; }
    ClientState state() const { return state_; }
    bool IsConnected() const {
        return state_ != ClientState::Disconnected && state_ != ClientState::Connecting;
    }
    bool IsConnectedAndReady() const { return state_ == ClientState::ConnectedToMaster; }
    bool InRoom() const { return state_ == ClientState::InRoom; }
    const std::string& CurrentRegion() const { return region_; }

    bool JoinLobby();
    bool JoinRandomRoom(const Table& expected, uint8_t expectedMaxPlayers = 0);
    bool CreateRoom(const std::string& name, const RoomOptions& options);
    bool JoinRoom(const std::string& name);
    bool LeaveRoom(bool becomeInactive = false);

    const NetRoom* CurrentRoom() const { return room_.get(); }
    int32_t LocalActor() const { return localActor_; }
    const NetPlayer* LocalPlayer() const { return FindPlayer(localActor_); }
    const NetPlayer* FindPlayer(int32_t actor) const;
    const NetPlayer* MasterClient() const { return room_ ? FindPlayer(room_->master) : nullptr; }
    bool IsMasterClient() const { return room_ && room_->master == localActor_; }
    std::vector<const NetPlayer*> PlayerList() const;

    // A player's table is written by that player and the master client only; false when refused
    // (also when the table would pass the relay's bounds).
    bool SetPlayerProperties(int32_t actor, const Table& changes);
    // The service's keys ("net.") and the lobby keys are the master client's; false when refused.
    bool SetRoomProperties(const Table& changes);
    bool SetRoomOpen(bool open);
    bool SetRoomVisible(bool visible);
    // Master only. Requests made before one flush collapse into the last.
    bool SetMasterClient(int32_t actor);

    // Lowest free id of the local actor (actor x 1000 + n); 0 when none is left.
    int32_t AllocateViewId();
    // Created here at once (OnInstantiate fires before this returns) and on every other client.
    int32_t Instantiate(const std::string& prefab, Vec3 position, Quat rotation, uint8_t group = 0,
                        std::vector<Value> data = {});
    bool Destroy(int32_t viewId);
    bool DestroyPlayerObjects(int32_t actor);
    int32_t OwnerOf(int32_t viewId) const;  // 0 for an unknown view
    // Targets All, AllBuffered, and this client as master or player run here at once.
    bool Rpc(int32_t viewId, const std::string& method, RpcTarget target, std::vector<Value> args = {},
             int32_t targetActor = 0);
    bool RemoveBufferedRpcs(int32_t viewId);
    // One packet of the view's state stream: the values as StateWriter lays them out.
    bool SendState(int32_t viewId, Bytes data);

    // Handles what arrived (unless the queue is paused), measures the round trip, sends what is queued.
    void Service();
    void SendOutgoingCommands();
    void SetMessageQueueRunning(bool running) { queueRunning_ = running; }
    bool IsMessageQueueRunning() const { return queueRunning_; }

    void SetAutomaticallySyncScene(bool on) { autoSyncScene_ = on; }
    bool AutomaticallySyncScene() const { return autoSyncScene_; }
    // Loads a scene here (OnLoadScene) and, as master with sync on, on every client of the room.
    void LoadLevel(int buildIndex);
    void SetLoadedLevel(int buildIndex) { loadedScene_ = buildIndex; }

    int Ping() const { return static_cast<int>(std::min(rtt_, 3600.0) * 1000 + 0.5); }
    double ServerTime() const;
    uint32_t PacketsLost() const { return transport_ ? transport_->PacketsLost() : 0; }
    int PlayersInRooms() const { return playersInRooms_; }
    void RequestStats();

  private:
    template <class F>
    void Emit(F&& f);
    void Queue(ClientMessage m);
    void OnTransportEvent(TransportEvent& e);
    void Dispatch(ServerMessage& m);
    void ClearIncoming();
    // Ends the connection to a relay that sent something out of bounds or inconsistent.
    void Abort(DisconnectCause cause, const std::string& why);
    // Why a message from the relay cannot be right whatever the state; empty when it may be.
    std::string CheckBounds(const ServerMessage& m) const;
    // Why a message cannot be right in the client's present state; empty when it may be.
    std::string CheckState(const ServerMessage& m) const;
    void Handle(s2c::Welcome& m);
    void Handle(s2c::LobbyJoined& m);
    void Handle(s2c::RoomCreated& m);
    void Handle(s2c::OperationFailed& m);
    void Handle(s2c::JoinedRoom& m);
    void Handle(s2c::PlayerEntered& m);
    void Handle(s2c::PlayerLeft& m);
    void Handle(s2c::MasterSwitched& m);
    void Handle(s2c::PlayerProps& m);
    void Handle(s2c::RoomProps& m);
    void Handle(s2c::RoomFlags& m);
    void Handle(s2c::Instantiated& m);
    void Handle(s2c::Destroyed& m);
    void Handle(s2c::RpcCall& m);
    void Handle(s2c::StateUpdate& m);
    void Handle(s2c::Pong& m);
    void Handle(s2c::Stats& m);
    void Handle(s2c::LeftRoom& m);
    void Handle(s2c::RoomElsewhere& m);
    void SyncScene();
    void ApplyPlayerProps(int32_t actor, const Table& changes);
    void ApplyRoomProps(const Table& changes);
    void RoundTrip(double clientTime, double serverTime);
    bool CanWritePlayer(int32_t actor) const;
    double Now() const;
    void ResetSession();

    TransportFactory factory_;
    std::unique_ptr<LoopbackRelay> offline_;
    std::unique_ptr<Transport> transport_;
    ClientState state_ = ClientState::Disconnected;
    std::string region_, requestedRegion_;
    std::unique_ptr<NetRoom> room_;
    int32_t localActor_ = 0;
    bool createdRoom_ = false;
    std::map<int32_t, int32_t> views_;        // view id -> owner actor
    std::map<int32_t, uint16_t> streamSent_;  // own views: sequence of the next state packet
    std::map<std::pair<int32_t, int32_t>, uint16_t> streamSeen_;  // (sender, view): newest sequence
    std::set<int32_t> allocated_;                                 // this client's own view ids
    std::vector<ClientMessage> outgoing_;
    // Checked on arrival, decoded again when dispatched: a decoded message may take many times its
    // wire size (a table of small values), which would let a paused queue pass its bound.
    std::deque<std::pair<uint8_t, Bytes>> incoming_;  // (channel, message)
    size_t incomingBytes_ = 0;
    bool queueRunning_ = true;
    bool autoSyncScene_ = false;
    int loadedScene_ = -1;
    std::vector<RoomCallbacks*> callbacks_;
    int emitting_ = 0;
    double rtt_ = 0;
    bool haveRtt_ = false;
    double serverOffset_ = 0;
    double nextPing_ = 0;
    int playersInRooms_ = 0;
    // A random join answered with another process of the region: reconnect there and join by name,
    // seen by the game as one random join.
    std::optional<s2c::RoomElsewhere> redirect_;
    bool redirectedJoin_ = false;
};

}  // namespace net
