/*
 * Keeps the state of one room and answers questions about it, leaving the decisions to its caller.
 * Members stay sorted by actor number, and events stay in the order they were cached. Both lists
 * are plain vectors scanned from the front, so adding or removing entries invalidates pointers and
 * references into them. Who owns an object is worked out from its view id, which links the cache
 * to actor numbers. Outgoing messages arrive already encoded and pass to the sink for active
 * members only.
 */
#include "net/relay_room.h"

#include <algorithm>

#include <fmt/format.h>

namespace net {

// The live properties and flags start as copies of the creation options. They read the member
// `options`, not the moved-from parameter, which relies on `options` being declared before them.
RelayRoom::RelayRoom(std::string name_, std::string appVersion_, RoomOptions options_, int maxPlayers_)
    : name(std::move(name_)),
      appVersion(std::move(appVersion_)),
      options(std::move(options_)),
      maxPlayers(maxPlayers_),
      properties(options.properties),
      open(options.open),
      visible(options.visible) {}

int RelayRoom::ActiveCount() const {
    return static_cast<int>(
        std::count_if(members.begin(), members.end(), [](auto& m) { return !m.inactive; }));
}

int32_t RelayRoom::FreeActor() const {
    for (int32_t a = 1; a <= kMaxActor; ++a) {
        bool held = std::any_of(members.begin(), members.end(), [a](auto& m) { return m.actor == a; }) ||
                    std::any_of(cache.begin(), cache.end(), [a](auto& e) {
                        // A number stays taken while objects of a departed member remain, or a
                        // newcomer would become their owner. With members 1 and 3 and a cached
                        // object owned by 2, the result is 4.
                        return e.kind == CachedEvent::Kind::Object && OwnerOfView(e.viewId) == a;
                    });
        if (!held) return a;
    }
    return 0;
}

// Inserts at the sorted position without checking for a duplicate, so the caller must pass a free
// number. The returned reference lasts only until the member list next changes.
RoomMember& RelayRoom::Add(int32_t actor, PeerId peer, std::string nickname, uint64_t serial) {
    auto at = std::lower_bound(members.begin(), members.end(), actor,
                               [](const RoomMember& m, int32_t a) { return m.actor < a; });
    RoomMember m;
    m.actor = actor;
    m.peer = peer;
    m.nickname = std::move(nickname);
    m.serial = serial;
    return *members.insert(at, std::move(m));
}

RoomMember* RelayRoom::Find(int32_t actor) {
    auto it = std::find_if(members.begin(), members.end(), [actor](auto& m) { return m.actor == actor; });
    return it == members.end() ? nullptr : &*it;
}

void RelayRoom::Remove(int32_t actor) {
    std::erase_if(members, [actor](auto& m) { return m.actor == actor; });
}

// The ascending order makes the first match the lowest; 0 means nobody else is active.
int32_t RelayRoom::LowestActiveExcept(int32_t actor) const {
    for (auto& m : members)
        if (!m.inactive && m.actor != actor) return m.actor;
    return 0;
}

bool RelayRoom::IsLobbyKey(const std::string& key) const {
    return std::find(options.lobbyKeys.begin(), options.lobbyKeys.end(), key) != options.lobbyKeys.end();
}

void RelayRoom::SendTo(RelaySink& sink, int32_t actor, uint8_t channel, const Bytes& message) {
    if (auto* m = Find(actor); m && !m->inactive) sink.Send(m->peer, channel, message);
}

// Actor numbers start at 1, so an `except` of 0 leaves nobody out.
void RelayRoom::Broadcast(RelaySink& sink, const Bytes& message, int32_t except, uint8_t channel) {
    std::vector<PeerId> peers;
    peers.reserve(members.size());
    for (auto& m : members)
        if (!m.inactive && m.actor != except) peers.push_back(m.peer);
    if (!peers.empty()) sink.SendMany(peers, channel, message);
}

// Counts by join serial because actor numbers are reused: a newcomer is not charged for what an
// earlier holder of its number cached.
CacheUse RelayRoom::CacheUseOf(uint64_t serial) const {
    CacheUse use;
    for (auto& e : cache)
        if (serial == 0 || e.serial == serial) {
            ++use.events;
            use.bytes += e.message.size();
        }
    return use;
}

bool RelayRoom::HasObject(int32_t viewId) const {
    return std::any_of(cache.begin(), cache.end(), [viewId](auto& e) {
        return e.kind == CachedEvent::Kind::Object && e.viewId == viewId;
    });
}

std::vector<int32_t> RelayRoom::ObjectsOf(int32_t ownerActor) const {
    std::vector<int32_t> out;
    for (auto& e : cache)
        if (e.kind == CachedEvent::Kind::Object && OwnerOfView(e.viewId) == ownerActor)
            out.push_back(e.viewId);
    return out;
}

void RelayRoom::RemoveObject(int32_t viewId) {
    std::erase_if(cache, [viewId](auto& e) { return e.viewId == viewId; });
}

void RelayRoom::RemoveCalls(int32_t viewId) {
    std::erase_if(cache,
                  [viewId](auto& e) { return e.kind == CachedEvent::Kind::Call && e.viewId == viewId; });
}

std::vector<int32_t> RelayRoom::RemoveBySender(int32_t actor) {
    // Collected before erasing, since the ids also select calls that other members buffered on
    // these objects.
    std::vector<int32_t> objects = ObjectsOf(actor);
    std::erase_if(cache, [&](auto& e) {
        return e.sender == actor || std::find(objects.begin(), objects.end(), e.viewId) != objects.end();
    });
    return objects;
}

s2c::JoinedRoom RelayRoom::Snapshot(int32_t forActor) const {
    s2c::JoinedRoom j;
    j.name = name;
    j.localActor = forActor;
    j.master = master;
    j.open = open;
    j.visible = visible;
    j.maxPlayers = static_cast<uint8_t>(maxPlayers);
    j.echoProperties = options.echoProperties;
    j.cleanupOnLeave = options.cleanupOnLeave;
    j.playerTtlMs = options.playerTtlMs;
    j.lobbyKeys = options.lobbyKeys;
    j.properties = properties;
    // Inactive members are listed too, marked as such.
    for (auto& m : members) j.players.push_back(PlayerInfo{m.actor, m.nickname, m.properties, m.inactive});
    return j;
}

size_t EncodedSize(const Table& t) {
    Writer w;
    w.Tab(t);
    return w.bytes().size();
}

bool ApplyProperties(Table& target, const Table& changes, size_t maxKeys, size_t maxBytes, std::string* why) {
    // Changes go into a copy, so a refusal leaves the target untouched and limits apply to the end
    // result. With maxKeys 3 and keys a, b, c, removing a while adding d passes.
    Table next = target;
    for (auto& [k, v] : changes) {
        if (v.IsNull())
            next.erase(k);
        else
            next[k] = v;
    }
    std::string problem;
    if (next.size() > maxKeys)
        problem = fmt::format("properties over {} keys", maxKeys);
    else if (size_t bytes = EncodedSize(next); bytes > maxBytes)
        problem = fmt::format("properties over {} bytes ({})", maxBytes, bytes);
    if (!problem.empty()) {
        if (why) *why = std::move(problem);
        return false;
    }
    target = std::move(next);
    return true;
}

bool LobbyValueMatches(const Value& expected, const Value& actual) {
    // A 5 stored in one byte matches a 5 stored in four; if either side is no integer, plain
    // equality decides.
    auto a = expected.AsInteger(), b = actual.AsInteger();
    if (a && b) return *a == *b;
    return expected == actual;
}

}  // namespace net
