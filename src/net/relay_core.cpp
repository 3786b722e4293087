/*
 * Runs the relay's rooms: checks what peers send, changes room state and passes the result to the
 * room's members through the sink. A connection enters by OnConnect and must say hello first;
 * OnReceive then charges its budget, decodes each message and hands it to a Handle overload. Join
 * and Leave keep a peer's room pointer and the room's member list in step, and List mirrors rooms
 * into the optional shared listing. Kick only marks a peer as closing and Forget destroys it, so a
 * handler's reference outlives a kick. Timeouts depend on Tick being called regularly.
 */
#include "net/relay_core.h"

#include <algorithm>

#include <fmt/format.h>

namespace net {

// One connection. `room` and `actor` are set together by Join and cleared together by Leave.
// `room` points into rooms_, which owns it; a room is erased only once it has no active members,
// so a peer inside one never holds a dead pointer.
struct RelayCore::Peer {
    PeerId id = kNoPeer;
    bool welcomed = false;
    bool closing = false;
    std::string region, appVersion, nickname;
    RelayRoom* room = nullptr;
    int32_t actor = 0;
    double tokens = 0, refilledAt = 0, connectedAt = 0;
    std::string address;  // empty: no address limits
    // Refused writes over the whole connection; nothing resets it.
    int refusals = 0;
};

namespace {
// Cuts a nickname to at most kMaxNickname bytes without splitting a UTF-8 sequence.
std::string CutNickname(std::string s) {
    if (s.size() <= kMaxNickname) return s;
    // s[n] is the first byte cut off. While it is a continuation byte the cut would split a
    // character, so n moves back to the lead byte: a three-byte character at bytes 62 to 64 gives
    // n = 62 and is dropped whole.
    size_t n = kMaxNickname;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    return s;
}

bool IsServiceKey(const std::string& key) {
    return key.starts_with(kServiceKeyPrefix);
}
}  // namespace

RelayCore::RelayCore(RelayConfig config, RelaySink& sink)
    : config_(std::move(config)), sink_(sink), random_(std::random_device{}()) {
    // Actor numbers above kMaxActor would not fit the view id scheme or the five sender bits of a
    // state update, so no room may be larger.
    config_.maxPlayersPerRoom = std::clamp(config_.maxPlayersPerRoom, 1, kMaxActor);
    if (!config_.clock)
        config_.clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    // Has to follow the default above, because it already calls the clock.
    start_ = config_.clock();
}

RelayCore::~RelayCore() = default;

// Seconds since this object was built. Every deadline and token refill here is measured on this
// scale.
double RelayCore::ServerTime() const {
    return config_.clock() - start_;
}

int RelayCore::PlayersInRooms(const std::string& region) {
    int n = 0;
    if (config_.listing) {
        for (auto& r : config_.listing->Rooms(region)) n += r.players;
        return n;
    }
    // Looks up with find, since indexing would add an empty entry for a region that has no rooms
    // yet.
    if (auto it = rooms_.find(region); it != rooms_.end())
        for (auto& r : it->second) n += r->ActiveCount();
    return n;
}

int RelayCore::RoomCount() const {
    size_t n = 0;
    for (auto& [region, rooms] : rooms_) n += rooms.size();
    return static_cast<int>(n);
}

int RelayCore::RoomsInRegion(const std::string& region) {
    if (config_.listing) return static_cast<int>(config_.listing->Rooms(region).size());
    auto it = rooms_.find(region);
    return it == rooms_.end() ? 0 : static_cast<int>(it->second.size());
}

// Publishes the room's current state, replacing nothing in the room itself; without a listing it
// does nothing. Call it after a change to members, flags or lobby properties, or random joins on
// other processes choose by old data.
void RelayCore::List(const RelayRoom& room) {
    if (!config_.listing) return;
    ListedRoom l;
    l.name = room.name;
    l.address = config_.address;
    l.appVersion = room.appVersion;
    l.order = room.order;
    // Counts inactive members too, as they stay in the list until RemoveMember runs.
    l.players = static_cast<int>(room.members.size());
    l.maxPlayers = room.maxPlayers;
    l.open = room.open;
    l.visible = room.visible;
    for (auto& [key, value] : room.properties)
        if (room.IsLobbyKey(key)) l.lobby.emplace(key, value);
    config_.listing->Publish(room.region, l);
}

// Creates the region's list on first use. The hello has already checked the region against the
// configured ones, so peers can't add others to the map.
std::vector<std::unique_ptr<RelayRoom>>& RelayCore::RoomsOf(const Peer& p) {
    return rooms_[p.region];
}

// Token bucket, refilled by elapsed time and capped at `burst`. With rate 10 and 0.4 tokens left,
// 0.1 s later there are 1.4: the call succeeds and leaves 0.4. A refused call still moves
// `refilledAt`, but the fraction gained is kept in `tokens`, so nothing is lost by asking early.
bool RelayCore::TakeToken(double& tokens, double& refilledAt, double rate, double burst, double now) {
    tokens = std::min(burst, tokens + (now - refilledAt) * rate);
    refilledAt = now;
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
}

bool RelayCore::Limited(const std::string& address) const {
    return !address.empty() && std::find(config_.exemptAddresses.begin(), config_.exemptAddresses.end(),
                                         address) == config_.exemptAddresses.end();
}

// With `take` false this only looks: it neither creates a record nor spends a token, and it does
// not test the connection cap. With `take` true it does all three, and a refusal for the cap comes
// before the token is spent.
DisconnectCause RelayCore::AdmitConnection(const std::string& address, bool take) {
    if (!Limited(address)) return DisconnectCause::None;
    double now = ServerTime();
    if (!take) {
        auto known = addresses_.find(address);
        if (known == addresses_.end()) return DisconnectCause::None;
        const Address& a = known->second;
        return a.connectTokens + (now - a.connectRefilledAt) * config_.connectsPerSecond >= 1
                   ? DisconnectCause::None
                   : DisconnectCause::Flooding;
    }
    auto [it, fresh] = addresses_.try_emplace(address);
    Address& a = it->second;
    // A new address starts with full buckets. Its message bucket is shared by all its connections
    // and is `addressShare` times the size of a single peer's.
    if (fresh) {
        a.tokens = config_.messageBurst * config_.addressShare;
        a.connectTokens = config_.connectBurst;
        a.refilledAt = a.connectRefilledAt = a.quietSince = now;
    }
    // An address at its cap is refused before it spends a token, so leaving lets it back at once.
    if (a.connections >= config_.maxConnectionsPerAddress) return DisconnectCause::AddressFull;
    // Reconnecting does not refill an address's budget: only time does. An address that keeps
    // trying is remembered from its last attempt.
    if (TakeToken(a.connectTokens, a.connectRefilledAt, config_.connectsPerSecond, config_.connectBurst, now))
        return DisconnectCause::None;
    if (a.connections == 0) a.quietSince = now;
    return DisconnectCause::Flooding;
}

// With `admitted` set the address check is skipped, so a caller that has already run
// AdmitConnection doesn't pay a second token. The check comes before eviction, so a refused
// address can't push out a waiting peer.
void RelayCore::OnConnect(PeerId id, const std::string& address, bool admitted) {
    double now = ServerTime();
    bool limited = Limited(address);
    if (limited && !admitted)
        if (DisconnectCause refused = AdmitConnection(address); refused != DisconnectCause::None)
            return RefuseConnection(id, refused);
    // A full table makes room by dropping the oldest peer that never said hello.
    if (peers_.size() >= config_.maxPeers && EvictUnwelcomed(1) == 0)
        return RefuseConnection(id, DisconnectCause::ServerFull);
    auto p = std::make_unique<Peer>();
    p->id = id;
    p->connectedAt = p->refilledAt = now;
    p->tokens = config_.messageBurst;
    // The address is stored only when it is limited, and Forget lowers the count only for a stored
    // address. The two have to stay paired or the cap drifts.
    if (limited) {
        p->address = address;
        ++addresses_[address].connections;
    }
    peers_[id] = std::move(p);
}

// For connections that never got a Peer, so there is nothing to leave or forget.
void RelayCore::RefuseConnection(PeerId id, DisconnectCause cause) {
    if (config_.observer) config_.observer->OnPeerEnded(id, cause);
    sink_.Disconnect(id, cause);
}

// Drops up to `count` peers still waiting to say hello, oldest first with ties broken by id, and
// returns how many went. Kicking and forgetting are separate passes because `waiting` points at
// the peers that Forget destroys.
size_t RelayCore::EvictUnwelcomed(size_t count) {
    std::vector<Peer*> waiting;
    for (auto& [id, p] : peers_)
        if (!p->welcomed && !p->closing) waiting.push_back(p.get());
    std::sort(waiting.begin(), waiting.end(), [](Peer* a, Peer* b) {
        return a->connectedAt != b->connectedAt ? a->connectedAt < b->connectedAt : a->id < b->id;
    });
    size_t n = std::min(count, waiting.size());
    std::vector<PeerId> gone;
    for (size_t i = 0; i < n; ++i) {
        Kick(*waiting[i], DisconnectCause::HandshakeTimeout);
        gone.push_back(waiting[i]->id);
    }
    for (PeerId id : gone) Forget(id);
    return n;
}

// Destroys the peer, so any reference to it is dead afterwards. It does not touch the room:
// callers go through Kick or Leave first. When an address loses its last connection, the quiet
// time that Tick measures starts here.
void RelayCore::Forget(PeerId id) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    if (!it->second->address.empty())
        if (auto a = addresses_.find(it->second->address);
            a != addresses_.end() && --a->second.connections == 0)
            a->second.quietSince = ServerTime();
    peers_.erase(it);
}

// A lost connection leaves as inactive, so the player is kept for the room's playerTtlMs if that
// is above zero. The observer isn't told, since OnPeerEnded reports the ends decided on this side.
void RelayCore::OnDisconnect(PeerId id) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    if (it->second->room) Leave(*it->second, true);
    Forget(id);
}

// Leaves the room and closes the connection, but keeps the Peer in peers_ because callers may
// still hold a reference or be iterating. `closing` makes a second kick do nothing, so the
// observer hears of each peer once.
void RelayCore::Kick(Peer& p, DisconnectCause cause) {
    if (p.closing) return;
    if (p.room) Leave(p, true);
    p.closing = true;
    if (config_.observer) config_.observer->OnPeerEnded(p.id, cause);
    sink_.Disconnect(p.id, cause);
}

// Answers a refused write and counts it. With maxRefusals at 10, ten writes get an answer and the
// eleventh ends the connection. The peer may therefore be out of its room on return, and the room
// itself may be gone, so callers return at once.
void RelayCore::Refuse(Peer& p, OpKind op, OpError code, std::string message) {
    if (++p.refusals > config_.maxRefusals) return Kick(p, DisconnectCause::LimitExceeded);
    Fail(p, op, code, std::move(message));
}

void RelayCore::DisconnectAll(DisconnectCause cause) {
    // Kick erases nothing from peers_, which keeps this loop valid; the map is cleared afterwards.
    for (auto& [id, p] : peers_) Kick(*p, cause);
    peers_.clear();
    addresses_.clear();
}

// The checks run from cheap to costly: budget, channel, size, version, decoding, then whether the
// message fits the peer's state. A failed check kicks and then forgets, in that order, because
// Kick still needs the peer.
void RelayCore::OnReceive(PeerId id, uint8_t channel, const uint8_t* data, size_t size) {
    auto it = peers_.find(id);
    if (it == peers_.end() || it->second->closing) return;
    Peer& p = *it->second;

    double now = ServerTime();
    // Charged before the content is looked at, so malformed messages cost as much as good ones. A
    // peer with a limited address also pays from the address's shared bucket.
    if (!TakeToken(p.tokens, p.refilledAt, config_.messagesPerSecond, config_.messageBurst, now))
        return Kick(p, DisconnectCause::Flooding), Forget(id);
    if (!p.address.empty()) {
        Address& a = addresses_[p.address];
        if (!TakeToken(a.tokens, a.refilledAt, config_.messagesPerSecond * config_.addressShare,
                       config_.messageBurst * config_.addressShare, now))
            return Kick(p, DisconnectCause::Flooding), Forget(id);
    }

    if (channel >= kChannelCount) return Kick(p, DisconnectCause::ProtocolViolation), Forget(id);
    if (size > (channel == kStreamChannel ? kMaxStreamMessage : kMaxClientMessage))
        return Kick(p, DisconnectCause::MessageTooLarge), Forget(id);
    // The version leads the hello in every protocol version: another one is refused with its cause
    // even when the rest of its hello does not decode here.
    if (!p.welcomed && channel == kReliableChannel && size >= 3 && data[0] == 0 &&
        (data[1] | data[2] << 8) != kProtocolVersion)
        return Kick(p, DisconnectCause::ProtocolMismatch), Forget(id);
    ClientMessage msg;
    try {
        msg = DecodeClientMessage(channel, data, size, config_.limits);
    } catch (const DecodeError&) {
        return Kick(p, DisconnectCause::MalformedMessage), Forget(id);
    }
    bool isHello = std::holds_alternative<c2s::Hello>(msg);
    bool isState = std::holds_alternative<c2s::State>(msg);
    // The first comparison catches two cases at once: a second hello (true and true) and any other
    // message before the hello (false and false). The second keeps state packets on the stream
    // channel and everything else off it.
    if (isHello == p.welcomed || isState != (channel == kStreamChannel))
        return Kick(p, DisconnectCause::ProtocolViolation), Forget(id);
    std::visit([&](const auto& m) { Handle(p, m); }, msg);
    // The handler may have kicked the peer. It is destroyed only now, when no handler still uses
    // it.
    if (p.closing) Forget(id);
}

void RelayCore::Tick() {
    double now = ServerTime();
    if (config_.listing && now >= nextRenew_) {
        config_.listing->Renew();
        nextRenew_ = now + 1;
    }
    // Ids are collected first, since erasing inside the loop would invalidate its iterator. Peers
    // already marked as closing are swept up here as well.
    std::vector<PeerId> gone;
    for (auto& [id, p] : peers_) {
        if (!p->welcomed && now - p->connectedAt > config_.handshakeTimeout)
            Kick(*p, DisconnectCause::HandshakeTimeout);
        if (p->closing) gone.push_back(id);
    }
    for (PeerId id : gone) Forget(id);
    // Dropping a record gives the address full buckets again, so it is kept for addressMemory
    // seconds after its last connection or refused attempt.
    std::erase_if(addresses_, [&](auto& kv) {
        return kv.second.connections == 0 && now - kv.second.quietSince > config_.addressMemory;
    });

    // Room pointers are copied out because DeleteRoomIfEmpty erases from these lists. The rooms
    // are held by unique_ptr, so erasing one leaves the other pointers valid.
    std::vector<RelayRoom*> rooms;
    for (auto& [region, list] : rooms_)
        for (auto& r : list) rooms.push_back(r.get());
    for (RelayRoom* room : rooms) {
        // Collected before removal, as RemoveMember changes the list being walked.
        std::vector<int32_t> expired;
        for (auto& m : room->members)
            if (m.inactive && m.removeAt <= now) expired.push_back(m.actor);
        for (int32_t actor : expired) RemoveMember(*room, actor);
        // Only after a removal: for a room that lives on, this call also publishes it again, which
        // would otherwise happen on every tick.
        if (!expired.empty()) DeleteRoomIfEmpty(*room);
    }
}

void RelayCore::SendTo(Peer& p, const ServerMessage& m) {
    sink_.Send(p.id, kReliableChannel, Encode(m));
}

// Failed attempts to enter a room are answered here directly and don't count toward maxRefusals;
// refused writes inside a room go through Refuse.
void RelayCore::Fail(Peer& p, OpKind op, OpError code, std::string message) {
    SendTo(p, s2c::OperationFailed{op, code, std::move(message)});
}

// The number is padded to 16 hex digits, so 255 in "eu" gives "eu-00000000000000ff". CreateRoom
// still checks the result for duplicates.
std::string RelayCore::NewRoomName(const std::string& region) {
    return fmt::format("{}-{:016x}", region, random_());
}

// Any failed check ends the connection instead of sending an error. An empty configured appId
// accepts every app, and an empty region means the first configured one; with no regions
// configured every hello is refused.
void RelayCore::Handle(Peer& p, const c2s::Hello& m) {
    if (m.protocol != kProtocolVersion) return Kick(p, DisconnectCause::ProtocolMismatch);
    if (!config_.appId.empty() && m.appId != config_.appId) return Kick(p, DisconnectCause::InvalidAppId);
    std::string region = m.region.empty() && !config_.regions.empty() ? config_.regions.front() : m.region;
    if (std::find(config_.regions.begin(), config_.regions.end(), region) == config_.regions.end())
        return Kick(p, DisconnectCause::InvalidRegion);
    p.welcomed = true;
    p.region = region;
    p.appVersion = m.appVersion;
    p.nickname = CutNickname(m.nickname);
    SendTo(p,
           s2c::Welcome{region, ServerTime(), m.clientTime, PlayersInRooms(region), RoomsInRegion(region)});
}

// Only an acknowledgement: no lobby membership is recorded, and joining or creating rooms doesn't
// require it.
void RelayCore::Handle(Peer& p, const c2s::JoinLobby&) {
    SendTo(p, s2c::LobbyJoined{});
}

// Visibility is left out on purpose of the callers: a random join tests it separately, while a
// join by name may enter a hidden room. Join relies on FreeActor being nonzero, as actor 0 stands
// for nobody.
bool RelayCore::CanJoin(const Peer& p, const RelayRoom& room) const {
    return room.appVersion == p.appVersion && room.open && !room.IsFull() && room.FreeActor() != 0;
}

void RelayCore::Handle(Peer& p, const c2s::JoinRandom& m) {
    if (p.room) return Fail(p, OpKind::JoinRandom, OpError::AlreadyInRoom, "already in a room");
    if (config_.listing) {
        // The region's rooms on every process, oldest first; another process's room is named to
        // the client, which connects there and joins it by name.
        for (auto& listed : config_.listing->Rooms(p.region)) {
            if (listed.appVersion != p.appVersion || !listed.open || !listed.visible ||
                listed.players >= listed.maxPlayers)
                continue;
            if (m.expectedMaxPlayers != 0 && listed.maxPlayers != m.expectedMaxPlayers) continue;
            // Every expected key must be among the published lobby values and match. An empty
            // filter matches every room.
            bool match = std::all_of(m.expected.begin(), m.expected.end(), [&](auto& kv) {
                auto it = listed.lobby.find(kv.first);
                return it != listed.lobby.end() && LobbyValueMatches(kv.second, it->second);
            });
            if (!match) continue;
            if (listed.address != config_.address)
                return SendTo(p, s2c::RoomElsewhere{listed.address, listed.name});
            // The listing holds a published copy, so the room itself is found and tested again. If
            // it has closed or filled meanwhile, the search goes on with the next entry.
            auto& rooms = RoomsOf(p);
            auto it =
                std::find_if(rooms.begin(), rooms.end(), [&](auto& r) { return r->name == listed.name; });
            if (it != rooms.end() && CanJoin(p, **it)) return Join(p, **it, OpKind::JoinRandom);
        }
        return Fail(p, OpKind::JoinRandom, OpError::NoMatchFound, "no open room matches");
    }
    // Rooms are appended as they are created, so older rooms fill first. A property that is not a
    // lobby key never matches, even if the room has that value.
    for (auto& room : RoomsOf(p)) {
        if (!room->visible || !CanJoin(p, *room)) continue;
        if (m.expectedMaxPlayers != 0 && room->maxPlayers != m.expectedMaxPlayers) continue;
        bool match = std::all_of(m.expected.begin(), m.expected.end(), [&](auto& kv) {
            auto it = room->properties.find(kv.first);
            return room->IsLobbyKey(kv.first) && it != room->properties.end() &&
                   LobbyValueMatches(kv.second, it->second);
        });
        if (match) return Join(p, *room, OpKind::JoinRandom);
    }
    Fail(p, OpKind::JoinRandom, OpError::NoMatchFound, "no open room matches");
}

void RelayCore::Handle(Peer& p, const c2s::CreateRoom& m) {
    const RoomOptions& o = m.options;
    if (p.room) return Fail(p, OpKind::CreateRoom, OpError::AlreadyInRoom, "already in a room");
    auto& rooms = RoomsOf(p);
    // The limit covers the rooms of all regions on this relay together.
    if (static_cast<size_t>(RoomCount()) >= config_.maxRooms)
        return Fail(p, OpKind::CreateRoom, OpError::TooManyRooms, "relay full");
    bool longKey = std::any_of(o.lobbyKeys.begin(), o.lobbyKeys.end(),
                               [](auto& k) { return k.size() > kMaxLobbyKeyLength; });
    // All bounds are tested before the room exists, so a refusal leaves nothing to undo.
    if (m.name.size() > kMaxRoomName || o.maxPlayers > config_.maxPlayersPerRoom ||
        o.lobbyKeys.size() > kMaxLobbyKeys || longKey || o.properties.size() > config_.maxPropertyKeys ||
        EncodedSize(o.properties) > kMaxRoomPropertyBytes || o.playerTtlMs > config_.maxPlayerTtlMs)
        return Fail(p, OpKind::CreateRoom, OpError::InvalidOptions, "room options out of bounds");
    std::string name = m.name.empty() ? NewRoomName(p.region) : m.name;
    if (std::any_of(rooms.begin(), rooms.end(), [&](auto& r) { return r->name == name; }))
        return Fail(p, OpKind::CreateRoom, OpError::RoomExists, "a room of that name exists");
    int maxPlayers = o.maxPlayers == 0 ? config_.maxPlayersPerRoom : o.maxPlayers;
    // Growing the vector moves the unique_ptrs but not the rooms, so the pointers held by peers
    // stay valid.
    rooms.push_back(std::make_unique<RelayRoom>(name, p.appVersion, o, maxPlayers));
    rooms.back()->region = p.region;
    if (config_.listing) rooms.back()->order = config_.listing->NextOrder(p.region);
    if (config_.observer) config_.observer->OnRoomCreated(p.region, name);
    SendTo(p, s2c::RoomCreated{});
    Join(p, *rooms.back(), OpKind::CreateRoom);
}

void RelayCore::Handle(Peer& p, const c2s::JoinRoom& m) {
    if (p.room) return Fail(p, OpKind::JoinRoom, OpError::AlreadyInRoom, "already in a room");
    auto& rooms = RoomsOf(p);
    auto it = std::find_if(rooms.begin(), rooms.end(), [&](auto& r) { return r->name == m.name; });
    if (it == rooms.end() && config_.listing)
        // A room of another process or worker of the region: the client goes there and joins it.
        for (auto& listed : config_.listing->Rooms(p.region))
            if (listed.name == m.name && listed.address != config_.address &&
                listed.appVersion == p.appVersion)
                return SendTo(p, s2c::RoomElsewhere{listed.address, listed.name});
    // A room of another app version is reported as not found.
    if (it == rooms.end() || (*it)->appVersion != p.appVersion)
        return Fail(p, OpKind::JoinRoom, OpError::RoomNotFound, "no such room");
    if (!(*it)->open) return Fail(p, OpKind::JoinRoom, OpError::RoomClosed, "room closed");
    // Version and open flag have been ruled out above, so what remains of CanJoin is a lack of
    // space.
    if (!CanJoin(p, **it)) return Fail(p, OpKind::JoinRoom, OpError::RoomFull, "room full");
    Join(p, **it, OpKind::JoinRoom);
}

// Expects a peer outside any room and a room with a free actor number. The member is added first
// so that the snapshot includes it, while the peer's own fields wait until the snapshot is known
// to fit.
void RelayCore::Join(Peer& p, RelayRoom& room, OpKind op) {
    int32_t actor = room.FreeActor();
    // Cached events carry this serial, so the quota follows one stay in the room: a later holder
    // of the same actor number isn't charged for events left by an earlier one.
    room.Add(actor, p.id, p.nickname, nextSerial_++);
    bool first = room.master == 0;
    if (first) room.master = actor;
    // The room's bounds keep every snapshot within one message; should one not fit, the join fails.
    Bytes snapshot = Encode(room.Snapshot(actor));
    if (snapshot.size() > kMaxServerMessage) {
        room.Remove(actor);
        if (first) room.master = 0;
        // This may destroy the room, so only the peer is used after it.
        DeleteRoomIfEmpty(room);
        return Fail(p, op, OpError::LimitExceeded, "room state too large");
    }
    p.room = &room;
    p.actor = actor;
    sink_.Send(p.id, kReliableChannel, snapshot);
    // Replayed in the order they were cached and after the snapshot, so the joiner knows the room
    // first and gets an object before the buffered calls made on it.
    for (auto& e : room.cache) sink_.Send(p.id, kReliableChannel, e.message);
    room.Broadcast(sink_, Encode(s2c::PlayerEntered{PlayerInfo{actor, p.nickname, {}, false}}), actor);
    List(room);
}

void RelayCore::Handle(Peer& p, const c2s::LeaveRoom& m) {
    if (!p.room) return;
    Leave(p, m.becomeInactive);
    SendTo(p, s2c::LeftRoom{});
}

// The peer's fields are cleared first, and the rest works on the local copies. DeleteRoomIfEmpty
// must stay last because it may destroy the room.
void RelayCore::Leave(Peer& p, bool becomeInactive) {
    RelayRoom& room = *p.room;
    int32_t actor = p.actor;
    p.room = nullptr;
    p.actor = 0;
    // The new master hears of its role before the leave, so it can run the clean-up.
    if (room.master == actor) {
        room.master = room.LowestActiveExcept(actor);
        if (room.master != 0) room.Broadcast(sink_, Encode(s2c::MasterSwitched{room.master}), actor);
    }
    // The member keeps its actor number and properties but has no peer to send to. With
    // playerTtlMs at 30000, Tick removes it 30 seconds from now; its cached events stay until
    // then. With a zero time the player is removed at once.
    if (becomeInactive && room.options.playerTtlMs > 0) {
        RoomMember* m = room.Find(actor);
        m->inactive = true;
        m->peer = kNoPeer;
        m->removeAt = ServerTime() + room.options.playerTtlMs / 1000.0;
        room.Broadcast(sink_, Encode(s2c::PlayerLeft{actor, true}));
    } else {
        RemoveMember(room, actor);
    }
    DeleteRoomIfEmpty(room);
}

// Final removal, from Leave or from Tick. Others hear of each destroyed object before the leave
// itself. Without cleanupOnLeave the player's cached events stay and are still replayed to later
// joiners.
void RelayCore::RemoveMember(RelayRoom& room, int32_t actor) {
    room.Remove(actor);
    if (room.options.cleanupOnLeave)
        for (int32_t viewId : room.RemoveBySender(actor))
            room.Broadcast(sink_, Encode(s2c::Destroyed{viewId}));
    room.Broadcast(sink_, Encode(s2c::PlayerLeft{actor, false}));
}

// Inactive members don't keep a room alive. While someone is active the room is only published
// again; otherwise it is erased and the caller's reference is dead. The match is by address, since
// two regions may hold rooms of the same name.
void RelayCore::DeleteRoomIfEmpty(RelayRoom& room) {
    if (room.ActiveCount() > 0) return List(room);
    if (config_.listing) config_.listing->Remove(room.region, room.name);
    for (auto& entry : rooms_)
        std::erase_if(entry.second, [&](auto& r) {
            if (r.get() != &room) return false;
            if (config_.observer) config_.observer->OnRoomRemoved(entry.first, r->name);
            return true;
        });
}

void RelayCore::Handle(Peer& p, const c2s::SetPlayerProps& m) {
    if (!p.room) return;
    RelayRoom& room = *p.room;
    RoomMember* target = room.Find(m.actor);
    // A player's table is written by that player and the master client; other writes are dropped.
    if (!target || (m.actor != p.actor && room.master != p.actor)) return;
    std::string why;
    if (!ApplyProperties(target->properties, m.properties, config_.maxPropertyKeys, kMaxPlayerPropertyBytes,
                         &why))
        return Refuse(p, OpKind::SetPlayerProps, OpError::LimitExceeded, "player " + why);
    // Sends just the change, not the whole table. The last argument is the actor to leave out, and
    // 0 leaves out nobody.
    room.Broadcast(sink_, Encode(s2c::PlayerProps{m.actor, p.actor, m.properties}),
                   room.options.echoProperties ? 0 : p.actor);
}

void RelayCore::Handle(Peer& p, const c2s::SetRoomProps& m) {
    if (!p.room) return;
    RelayRoom& room = *p.room;
    // The service's own keys and the lobby's filter keys are the master's; the game's others anyone's.
    if (room.master != p.actor)
        for (auto& [key, value] : m.properties)
            if (IsServiceKey(key) || room.IsLobbyKey(key))
                return Refuse(p, OpKind::SetRoomProps, OpError::NotAllowed,
                              fmt::format("room key {} is the master client's", key));
    std::string why;
    if (!ApplyProperties(room.properties, m.properties, config_.maxPropertyKeys, kMaxRoomPropertyBytes, &why))
        return Refuse(p, OpKind::SetRoomProps, OpError::LimitExceeded, "room " + why);
    room.Broadcast(sink_, Encode(s2c::RoomProps{p.actor, m.properties}),
                   room.options.echoProperties ? 0 : p.actor);
    // Only lobby keys are published, so other changes need no new listing.
    if (std::any_of(m.properties.begin(), m.properties.end(),
                    [&](auto& kv) { return room.IsLobbyKey(kv.first); }))
        List(room);
}

void RelayCore::Handle(Peer& p, const c2s::SetRoomFlags& m) {
    if (!p.room || p.room->master != p.actor) return;
    p.room->open = m.open;
    p.room->visible = m.visible;
    p.room->Broadcast(sink_, Encode(s2c::RoomFlags{m.open, m.visible}));
    List(*p.room);
}

void RelayCore::Handle(Peer& p, const c2s::SetMaster& m) {
    if (!p.room || p.room->master != p.actor) return;
    RoomMember* target = p.room->Find(m.actor);
    // An inactive member has no connection and could not act as master.
    if (!target || target->inactive) return;
    p.room->master = m.actor;
    p.room->Broadcast(sink_, Encode(s2c::MasterSwitched{m.actor}));
}

void RelayCore::Handle(Peer& p, const c2s::Instantiate& m) {
    if (!p.room) return;
    RelayRoom& room = *p.room;
    // Objects carry their creator's actor number in the view id; a forged or reused id is refused.
    if (OwnerOfView(m.viewId) != p.actor || m.viewId % kViewsPerActor == 0 || m.viewId > kMaxViewId ||
        m.prefab.empty() || room.HasObject(m.viewId))
        return Kick(p, DisconnectCause::ProtocolViolation);
    // Encoded once: the same bytes go to present members, count against the cache bounds and are
    // kept for later joiners. For actor 3 the accepted ids are 3001 to 3999.
    Bytes msg = Encode(s2c::Instantiated{p.actor, m});
    if (!CacheAllows(p, room, msg.size(), OpKind::Instantiate)) return;
    room.Broadcast(sink_, msg, p.actor);
    room.cache.push_back(CachedEvent{CachedEvent::Kind::Object, p.actor, m.viewId, room.Find(p.actor)->serial,
                                     std::move(msg)});
}

// Decides whether one more event of `bytes` may be kept, and on false has already answered through
// Refuse. The master is bound only by the room's limits. Others have their own quota and share
// half the cache, not counting what the master holds: with a limit of 1000, 700 events from the
// master and 200 from others, a member's next event is number 201 of 500 and passes.
bool RelayCore::CacheAllows(Peer& p, RelayRoom& room, size_t bytes, OpKind op) {
    CacheUse all = room.CacheUseOf();
    size_t roomEvents = config_.maxCachedEvents, roomBytes = config_.maxCachedBytes;
    if (room.master != p.actor) {
        CacheUse own = room.CacheUseOf(room.Find(p.actor)->serial);
        if (own.events + 1 > config_.memberCachedEvents || own.bytes + bytes > config_.memberCachedBytes) {
            Refuse(p, op, OpError::LimitExceeded,
                   fmt::format("cached events over this player's quota ({} events, {} bytes)",
                               config_.memberCachedEvents, config_.memberCachedBytes));
            return false;
        }
        // Members besides the master share half of the cache; what the master holds is not theirs.
        if (RoomMember* master = room.Find(room.master)) {
            CacheUse held = room.CacheUseOf(master->serial);
            all.events -= held.events;
            all.bytes -= held.bytes;
        }
        roomEvents /= 2;
        roomBytes /= 2;
    }
    if (all.events + 1 > roomEvents || all.bytes + bytes > roomBytes) {
        Refuse(p, op, OpError::LimitExceeded, "room's event cache full");
        return false;
    }
    return true;
}

void RelayCore::Destroy(RelayRoom& room, int32_t viewId) {
    room.RemoveObject(viewId);
    room.Broadcast(sink_, Encode(s2c::Destroyed{viewId}));
}

void RelayCore::Handle(Peer& p, const c2s::Destroy& m) {
    if (!p.room) return;
    RelayRoom& room = *p.room;
    // When owner and master both destroy an object, the second request stops here and the others
    // hear of it once.
    if (!room.HasObject(m.viewId)) return;
    if (OwnerOfView(m.viewId) != p.actor && room.master != p.actor) return;
    room.RemoveObject(m.viewId);
    room.Broadcast(sink_, Encode(s2c::Destroyed{m.viewId}), p.actor);
}

void RelayCore::Handle(Peer& p, const c2s::DestroyPlayerObjects& m) {
    if (!p.room) return;
    RelayRoom& room = *p.room;
    // The actor is not looked up among the members, so the master can also clear objects left by a
    // player who has gone.
    if (m.actor != p.actor && room.master != p.actor) return;
    for (int32_t viewId : room.ObjectsOf(m.actor)) {
        room.RemoveObject(viewId);
        room.Broadcast(sink_, Encode(s2c::Destroyed{viewId}), p.actor);
    }
}

void RelayCore::Handle(Peer& p, const c2s::Rpc& m) {
    if (!p.room) return;
    RelayRoom& room = *p.room;
    if (m.viewId <= 0 || m.viewId > kMaxViewId || m.method.empty() || m.method.size() > 64)
        return Kick(p, DisconnectCause::ProtocolViolation);
    // The target is not part of the relayed message; receivers see only the sender, view, method
    // and arguments.
    Bytes msg = Encode(s2c::RpcCall{p.actor, m.viewId, m.method, m.args});
    // A buffered call that cannot be kept is not relayed either, so later joiners see what others saw.
    if (IsBuffered(m.target) && !CacheAllows(p, room, msg.size(), OpKind::Rpc)) return;
    // The sender has already run All, AllBuffered and calls to itself; via-server calls come back to it.
    switch (m.target) {
        case RpcTarget::All:
        case RpcTarget::Others:
        case RpcTarget::AllBuffered:
        case RpcTarget::OthersBuffered:
            room.Broadcast(sink_, msg, p.actor);
            break;
        case RpcTarget::AllViaServer:
        case RpcTarget::AllBufferedViaServer:
            room.Broadcast(sink_, msg);
            break;
        case RpcTarget::MasterClient:
            if (room.master != p.actor) room.SendTo(sink_, room.master, kReliableChannel, msg);
            break;
        case RpcTarget::Player:
            if (m.targetActor != p.actor) room.SendTo(sink_, m.targetActor, kReliableChannel, msg);
            break;
    }
    // Comes after the sends because the move empties `msg`.
    if (IsBuffered(m.target))
        room.cache.push_back(CachedEvent{CachedEvent::Kind::Call, p.actor, m.viewId,
                                         room.Find(p.actor)->serial, std::move(msg)});
}

// Nobody is notified: calls already delivered stand, and only the replay to later joiners changes.
// For scene views, which no actor owns, this is left to the master.
void RelayCore::Handle(Peer& p, const c2s::RemoveBufferedRpcs& m) {
    if (!p.room) return;
    if (OwnerOfView(m.viewId) != p.actor && p.room->master != p.actor) return;
    p.room->RemoveCalls(m.viewId);
}

void RelayCore::Handle(Peer& p, const c2s::State& m) {
    if (!p.room) return;
    RelayRoom& room = *p.room;
    // Scene views stream from the master client, other views from their owner; stale senders are ignored.
    if (m.viewId <= 0 || m.viewId > kMaxViewId) return;
    // This also upholds what AsViewAndSender can encode, since an owned view is packed without its
    // sender and must come from its owner.
    bool owner = m.viewId >= kViewsPerActor ? OwnerOfView(m.viewId) == p.actor : room.master == p.actor;
    if (!owner) return;
    room.Broadcast(sink_, Encode(s2c::StateUpdate{p.actor, m.viewId, m.sequence, ServerTime(), m.data}),
                   p.actor, kStreamChannel);
}

// Works outside a room too. The client's time returns unchanged beside the relay's.
void RelayCore::Handle(Peer& p, const c2s::Ping& m) {
    SendTo(p, s2c::Pong{m.clientTime, ServerTime()});
}

// Counts cover the peer's own region; with a listing they include the rooms other processes
// publish there.
void RelayCore::Handle(Peer& p, const c2s::GetStats&) {
    SendTo(p, s2c::Stats{PlayersInRooms(p.region), RoomsInRegion(p.region)});
}

}  // namespace net
