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
    // The event cache (objects plus buffered calls) per room. Members other than the master client
    // share at most half of it and each holds at most its own quota; the rest stays the master's.
    size_t maxCachedEvents = 2000;
    size_t maxCachedBytes = 256 << 10;
    size_t memberCachedEvents = 100;
    size_t memberCachedBytes = 32 << 10;
    size_t maxPropertyKeys = kMaxPropertyKeys;  // per property table
    uint32_t maxPlayerTtlMs = 300000;
    double messagesPerSecond = 200;  // sustained rate per peer before it counts as flooding
    double messageBurst = 400;
    // Limits that follow the sender's address across reconnects: a message budget worth this
    // many connections, a connect rate, and how long an address is remembered once it is quiet.
    double addressShare = 4;
    double connectsPerSecond = 2;
    double connectBurst = 20;
    double addressMemory = 60;
    int maxConnectionsPerAddress = 32;         // connections one address may hold at once
    std::vector<std::string> exemptAddresses;  // served without address limits (load generators)
    int maxRefusals = 100;              // refused writes and calls before a peer is disconnected (cause 9)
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

    // Takes one of the address's connection tokens: None when admitted, Flooding when it connects
    // faster than its rate, AddressFull when it holds its cap of connections already.
    // A transport that can refuse before keeping any state asks this first (and then passes
    // `admitted` to OnConnect); the refusal is counted, not logged.
    // `take` false only asks whether its rate would admit it now, taking nothing.
    DisconnectCause AdmitConnection(const std::string& address, bool take = true);
    // `address` names where the peer comes from (its IP); empty: no address limits apply.
    void OnConnect(PeerId peer, const std::string& address = {}, bool admitted = false);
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
    size_t AddressCount() const { return addresses_.size(); }
    // Disconnects up to `count` peers that have not said hello, oldest first; returns how many.
    size_t EvictUnwelcomed(size_t count);
    const RelayConfig& config() const { return config_; }

  private:
    struct Peer;
    // What the relay remembers of one address: its message budget and connect rate.
    struct Address {
        double tokens = 0, refilledAt = 0;
        double connectTokens = 0, connectRefilledAt = 0;
        int connections = 0;
        double quietSince = 0;  // when its last connection ended
    };
    bool Limited(const std::string& address) const;  // not exempt from the address limits
    void Kick(Peer& p, DisconnectCause cause);
    // Drops the record of a peer that is gone or being disconnected.
    void Forget(PeerId id);
    // Tells the sender its request was refused; a peer that keeps at it is disconnected.
    void Refuse(Peer& p, OpKind op, OpError code, std::string message);
    // Ends a connection the relay took no record of (over its address's connect rate, or no room).
    void RefuseConnection(PeerId id, DisconnectCause cause);
    // False (and the sender told) when caching `bytes` more would pass the sender's quota.
    bool CacheAllows(Peer& p, RelayRoom& room, size_t bytes, OpKind op);
    bool TakeToken(double& tokens, double& refilledAt, double rate, double burst, double now);
    void Leave(Peer& p, bool becomeInactive);
    void RemoveMember(RelayRoom& room, int32_t actor);
    void DeleteRoomIfEmpty(RelayRoom& room);
    void List(const RelayRoom& room);  // into the shared listing, when there is one
    int RoomsInRegion(const std::string& region);
    void Join(Peer& p, RelayRoom& room, OpKind op);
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
    std::unordered_map<std::string, Address> addresses_;
    uint64_t nextSerial_ = 1;
    // Per region, oldest first: random joins fill old rooms first.
    std::map<std::string, std::vector<std::unique_ptr<RelayRoom>>> rooms_;
    std::mt19937_64 random_;
    double nextRenew_ = 0;
};

}  // namespace net
