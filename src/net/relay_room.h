// One room of the relay: its members in ascending actor order, properties, master client and the
// event cache (network objects and buffered calls) replayed to players who join later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "net/relay_sink.h"

namespace net {

struct RoomMember {
    int32_t actor = 0;
    uint64_t serial = 0;    // unique per join: what this member cached is charged to it
    PeerId peer = kNoPeer;  // kNoPeer while inactive
    std::string nickname;
    Table properties;
    bool inactive = false;
    double removeAt = 0;  // server time at which an inactive member goes
};

struct CachedEvent {
    enum class Kind { Object, Call } kind;
    int32_t sender = 0;
    int32_t viewId = 0;
    uint64_t serial = 0;  // the sending member's join serial
    Bytes message;        // the encoded server message, replayed as it stands
};

// Events and bytes held in a room's event cache.
struct CacheUse {
    size_t events = 0, bytes = 0;
};

class RelayRoom {
  public:
    RelayRoom(std::string name, std::string appVersion, RoomOptions options, int maxPlayers);

    const std::string name;
    const std::string appVersion;
    const RoomOptions options;
    const int maxPlayers;
    Table properties;
    bool open, visible;
    int32_t master = 0;
    std::string region;
    uint64_t order = 0;               // creation order in a shared listing
    std::vector<RoomMember> members;  // ascending actor number
    std::vector<CachedEvent> cache;   // in the order it was sent

    bool IsFull() const { return static_cast<int>(members.size()) >= maxPlayers; }
    int ActiveCount() const;
    // Lowest actor number held by no member and owning no network object; 0 when none is free.
    int32_t FreeActor() const;
    RoomMember& Add(int32_t actor, PeerId peer, std::string nickname, uint64_t serial);
    RoomMember* Find(int32_t actor);
    void Remove(int32_t actor);
    int32_t LowestActiveExcept(int32_t actor) const;
    bool IsLobbyKey(const std::string& key) const;

    void SendTo(RelaySink& sink, int32_t actor, uint8_t channel, const Bytes& message);
    void Broadcast(RelaySink& sink, const Bytes& message, int32_t except = 0,
                   uint8_t channel = kReliableChannel);

    // What one member (by join serial) holds in the cache, or everyone when serial is 0.
    CacheUse CacheUseOf(uint64_t serial = 0) const;
    bool HasObject(int32_t viewId) const;
    std::vector<int32_t> ObjectsOf(int32_t ownerActor) const;
    void RemoveObject(int32_t viewId);  // and the calls buffered for it
    void RemoveCalls(int32_t viewId);
    // Removes what `actor` sent (objects and buffered calls); returns the ids of the removed objects.
    std::vector<int32_t> RemoveBySender(int32_t actor);

    s2c::JoinedRoom Snapshot(int32_t forActor) const;
};

inline int32_t OwnerOfView(int32_t viewId) {
    return viewId / kViewsPerActor;
}

// Applies a property update (null values remove keys). Refused, leaving `target` as it was, when
// the table would pass maxKeys entries or maxBytes encoded; `why` then says which.
bool ApplyProperties(Table& target, const Table& changes, size_t maxKeys, size_t maxBytes,
                     std::string* why = nullptr);
size_t EncodedSize(const Table& t);
// Expected lobby values match when equal, integers compared by value whatever their width.
bool LobbyValueMatches(const Value& expected, const Value& actual);

}  // namespace net
