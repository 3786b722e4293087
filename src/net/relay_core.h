// The relay's logic for one region: handshake, lobby, rooms, properties, master client, objects,
// remote calls and the state stream. It knows no transport: the UDP server and the in-process
// loopback both feed it peer events and give it a RelaySink.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/protocol.h"
#include "net/relay_observer.h"
#include "net/relay_room.h"
#include "net/relay_sink.h"
#include "net/room_listing.h"

namespace net {

struct RelayConfig {
    std::vector<std::string> regions = {"eu"};  // region codes served; each has its own lobby and rooms
    std::string appId;                          // empty: any application id is served
    int maxPlayersPerRoom = kMaxActor;
    size_t maxRooms = 20000;
    size_t maxPeers = 50000;
    size_t maxCachedEvents = 2000;  // objects plus buffered calls, per room
    size_t maxPropertyKeys = 64;    // per property table
    uint32_t maxPlayerTtlMs = 300000;
    double messagesPerSecond = 200;  // sustained rate per peer before it counts as flooding
    double messageBurst = 400;
    double handshakeTimeout = 5;        // seconds a connected peer may take to say hello
    std::function<double()> clock;      // seconds; empty: the steady system clock (tests pass their own)
    RelayObserver* observer = nullptr;  // logs and metrics of the relay process
    RoomListing* listing = nullptr;     // rooms of every process of the region; empty: this one only
    std::string address;                // where clients reach this host, named in join answers
    Limits limits;
};

class RelayCore {
  public:
    RelayCore(RelayConfig config, RelaySink& sink);
    ~RelayCore();
    RelayCore(const RelayCore&) = delete;
    RelayCore& operator=(const RelayCore&) = delete;

    void OnConnect(PeerId peer);
    void OnReceive(PeerId peer, uint8_t channel, const uint8_t* data, size_t size);
    // The peer is gone (its request or a timeout); a player in a room leaves as inactive if allowed.
    void OnDisconnect(PeerId peer);
    // Expires inactive players and stalled handshakes; call a few times a second.
    void Tick();
    // Ends every peer with the given cause (shutdown).
    void DisconnectAll(DisconnectCause cause);

    double ServerTime() const;
    int PlayersInRooms(const std::string& region);
    int RoomCount() const;
    size_t PeerCount() const { return peers_.size(); }
    // Where clients reach this host, once its port is known (named in join answers).
    void SetAddress(std::string address) { config_.address = std::move(address); }
    const RelayConfig& config() const { return config_; }

  private:
    struct Peer;
    void Kick(Peer& p, DisconnectCause cause);
    void Leave(Peer& p, bool becomeInactive);
    void RemoveMember(RelayRoom& room, int32_t actor);
    void DeleteRoomIfEmpty(RelayRoom& room);
    void List(const RelayRoom& room);  // into the shared listing, when there is one
    int RoomsInRegion(const std::string& region);
    void Join(Peer& p, RelayRoom& room);
    bool CanJoin(const Peer& p, const RelayRoom& room) const;
    void SendTo(Peer& p, const ServerMessage& m);
    void Fail(Peer& p, OpKind op, OpError code, std::string message);
    void Destroy(RelayRoom& room, int32_t viewId);
    std::string NewRoomName(const std::string& region);
    std::vector<std::unique_ptr<RelayRoom>>& RoomsOf(const Peer& p);

    void Handle(Peer& p, const c2s::Hello& m);
    void Handle(Peer& p, const c2s::JoinLobby& m);
    void Handle(Peer& p, const c2s::JoinRandom& m);
    void Handle(Peer& p, const c2s::CreateRoom& m);
    void Handle(Peer& p, const c2s::JoinRoom& m);
    void Handle(Peer& p, const c2s::LeaveRoom& m);
    void Handle(Peer& p, const c2s::SetPlayerProps& m);
    void Handle(Peer& p, const c2s::SetRoomProps& m);
    void Handle(Peer& p, const c2s::SetRoomFlags& m);
    void Handle(Peer& p, const c2s::SetMaster& m);
    void Handle(Peer& p, const c2s::Instantiate& m);
    void Handle(Peer& p, const c2s::Destroy& m);
    void Handle(Peer& p, const c2s::DestroyPlayerObjects& m);
    void Handle(Peer& p, const c2s::Rpc& m);
    void Handle(Peer& p, const c2s::RemoveBufferedRpcs& m);
    void Handle(Peer& p, const c2s::State& m);
    void Handle(Peer& p, const c2s::Ping& m);
    void Handle(Peer& p, const c2s::GetStats& m);

    RelayConfig config_;
    RelaySink& sink_;
    double start_ = 0;
    std::unordered_map<PeerId, std::unique_ptr<Peer>> peers_;
    // Per region, oldest first: random joins fill old rooms first.
    std::map<std::string, std::vector<std::unique_ptr<RelayRoom>>> rooms_;
    std::mt19937_64 random_;
    double nextRenew_ = 0;
};

}  // namespace net
