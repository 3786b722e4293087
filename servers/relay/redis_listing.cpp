/*
 * Shares room entries between relay processes through Redis while keeping this host's own rooms in
 * memory. Publish and Remove change the memory first and Redis second, so an outage costs only the
 * shared view, and Renew later writes the rooms again. Rooms answers from a short-lived copy that
 * Read refills by merging other hosts' live rooms with our own. Operations that talk to Redis
 * first pass through Connected, which reconnects when needed. Nothing here locks, so one instance
 * must not be used by two threads at once.
 */
#include "redis_listing.h"

#include <hiredis.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "net/codec.h"

namespace relay {

namespace {

// Three kinds of key follow it: lease:ID, a string that expires; rooms:REGION, a hash from room
// name to encoded room; and order:REGION, a counter.
constexpr const char* kPrefix = "rivetfall:relay:";
constexpr double kCopyAge = 0.1;  // seconds a read of the listing is reused

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Owns one hiredis reply, which may be null after a connection error. Used as an unnamed
// temporary, it frees a reply nobody reads at the end of the statement; copying is barred because
// it would free twice.
struct Reply {
    redisReply* r;
    explicit Reply(void* p) : r(static_cast<redisReply*>(p)) {}
    ~Reply() {
        if (r) freeReplyObject(r);
    }
    Reply(const Reply&) = delete;
};

// The field order and widths must match Decode, and hosts sharing a listing must agree on them.
// The room's name is left out because it is the hash field.
std::string Encode(const std::string& owner, const net::ListedRoom& room) {
    net::Writer w;
    w.Str(owner);
    w.Str(room.address);
    w.Str(room.appVersion);
    w.U64(room.order);
    w.U16(static_cast<uint16_t>(room.players));
    w.U16(static_cast<uint16_t>(room.maxPlayers));
    w.U8(room.open), w.U8(room.visible);
    w.Tab(room.lobby);
    const net::Bytes& b = w.bytes();
    return std::string(b.begin(), b.end());
}

// Returns false for a malformed value and for one with bytes left over; owner and room may then be
// partly filled and must not be used.
bool Decode(const char* data, size_t size, const std::string& name, std::string& owner,
            net::ListedRoom& room) {
    try {
        net::Limits limits;
        net::Reader r(reinterpret_cast<const uint8_t*>(data), size, limits);
        owner = r.Str();
        room.name = name;
        room.address = r.Str();
        room.appVersion = r.Str();
        room.order = r.U64();
        room.players = r.U16();
        room.maxPlayers = r.U16();
        room.open = r.Bool();
        room.visible = r.Bool();
        room.lobby = r.Tab();
        return r.AtEnd();
    } catch (const net::DecodeError&) {
        return false;
    }
}

}  // namespace

RedisListing::RedisListing(const std::string& url, double leaseSeconds) : lease_(leaseSeconds) {
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0)
        throw std::runtime_error("listing must read redis://HOST:PORT[/DB]: " + url);
    std::string rest = url.substr(scheme.size());
    if (auto slash = rest.find('/'); slash != std::string::npos) {
        db_ = std::atoi(rest.c_str() + slash + 1);
        rest = rest.substr(0, slash);
    }
    auto colon = rest.rfind(':');
    host_ = colon == std::string::npos ? rest : rest.substr(0, colon);
    if (colon != std::string::npos) port_ = std::atoi(rest.c_str() + colon + 1);
    if (host_.empty() || port_ <= 0 || port_ > 65535) throw std::runtime_error("bad listing address: " + url);
    uint64_t random = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&random), sizeof random);
    id_ = fmt::format("{:016x}", random);
    if (!Connected()) throw std::runtime_error("cannot reach the listing at " + url);
    // No rooms exist yet, so this writes only the lease; it must be there before the first
    // Publish, or other hosts would drop our rooms as stale.
    Renew();
}

RedisListing::~RedisListing() {
    // Dropping the lease now lets the next host that reads the listing remove our rooms without
    // waiting for expiry.
    if (Connected()) Reply(redisCommand(redis_, "DEL %slease:%s", kPrefix, id_.c_str()));
    if (redis_) redisFree(redis_);
}

// Reconnects after an error; a listing that cannot be reached leaves random joins to this host.
bool RedisListing::Connected() {
    // hiredis keeps err set after a failure and the context cannot be used again, so it is
    // replaced. A failed attempt leaves either null or a context with err set, and the next call
    // tries once more.
    if (redis_ && redis_->err == 0) return true;
    if (redis_) redisFree(redis_);
    // Half a second, for connecting and then for each read or write on the socket; a caller can be
    // held up that long when Redis stalls.
    timeval timeout{0, 500000};
    redis_ = redisConnectWithTimeout(host_.c_str(), port_, timeout);
    if (!redis_ || redis_->err) {
        spdlog::warn("listing {}:{} unreachable: {}", host_, port_, redis_ ? redis_->errstr : "no memory");
        return false;
    }
    redisSetTimeout(redis_, timeout);
    // The chosen database belongs to the connection, so it is selected again after each reconnect.
    if (db_ != 0) Reply(redisCommand(redis_, "SELECT %d", db_));
    return true;
}

void RedisListing::Renew() {
    if (!Connected()) return;
    // PX takes milliseconds: a lease of 2.5 s is sent as 2500. Setting the key again restarts its
    // expiry.
    Reply(redisCommand(redis_, "SET %slease:%s 1 PX %lld", kPrefix, id_.c_str(),
                       static_cast<long long>(lease_ * 1000)));
    // Our rooms again: another host may have dropped them while this one was too slow to renew.
    for (auto& [region, rooms] : own_) {
        // Remove can leave an empty map behind, and HSET without a field is an error.
        if (rooms.empty()) continue;
        std::string key = fmt::format("{}rooms:{}", kPrefix, region);
        std::vector<const char*> argv = {"HSET", key.c_str()};
        std::vector<size_t> lengths = {4, key.size()};
        std::vector<std::string> values;
        values.reserve(rooms.size());
        // All values are built before pointers to them are taken, so no later growth can move
        // them. The loop below walks the same map in the same order, which keeps values[i] with
        // its name.
        for (auto& [name, room] : rooms) values.push_back(Encode(id_, room));
        size_t i = 0;
        for (auto& [name, room] : rooms) {
            argv.push_back(name.data()), lengths.push_back(name.size());
            argv.push_back(values[i].data()), lengths.push_back(values[i].size());
            ++i;
        }
        Reply(redisCommandArgv(redis_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    }
}

// INCR is atomic, so hosts creating rooms at the same moment get different numbers. A new counter
// starts at 1; 0 means Redis gave no answer.
uint64_t RedisListing::NextOrder(const std::string& region) {
    if (!Connected()) return 0;
    Reply r(redisCommand(redis_, "INCR %sorder:%s", kPrefix, region.c_str()));
    return r.r && r.r->type == REDIS_REPLY_INTEGER ? static_cast<uint64_t>(r.r->integer) : 0;
}

void RedisListing::Publish(const std::string& region, const net::ListedRoom& room) {
    // Stored before the connection check, so a room published during an outage is still found by
    // Own and written by a later Renew.
    own_[region][room.name] = room;
    // The copy this host reads from sees its own change at once.
    if (auto c = copies_.find(region); c != copies_.end()) {
        auto& rooms = c->second.rooms;
        auto it = std::find_if(rooms.begin(), rooms.end(), [&](auto& r) { return r.name == room.name; });
        if (it != rooms.end())
            *it = room;
        else
            rooms.insert(std::upper_bound(rooms.begin(), rooms.end(), room,
                                          [](auto& a, auto& b) { return a.order < b.order; }),
                         room);
    }
    if (!Connected()) return;
    std::string value = Encode(id_, room);
    // Each %b takes a pointer and a size_t length, so names and encoded values may contain zero
    // bytes.
    Reply(redisCommand(redis_, "HSET %srooms:%s %b %b", kPrefix, region.c_str(), room.name.data(),
                       room.name.size(), value.data(), value.size()));
}

void RedisListing::Remove(const std::string& region, const std::string& name) {
    // Must go from memory too, or the next Renew would write the room back.
    own_[region].erase(name);
    if (auto c = copies_.find(region); c != copies_.end())
        std::erase_if(c->second.rooms, [&](auto& r) { return r.name == name; });
    if (!Connected()) return;
    Reply(redisCommand(redis_, "HDEL %srooms:%s %b", kPrefix, region.c_str(), name.data(), name.size()));
}

std::vector<net::ListedRoom> RedisListing::Rooms(const std::string& region) {
    Copy& copy = copies_[region];
    double now = Now();
    // A copy read at 10.00 s still serves a call at 10.05 s, while one at 10.12 s reads again.
    // During an outage this also limits reconnect attempts from here to one per region and
    // interval.
    if (copy.readAt < 0 || now - copy.readAt >= kCopyAge) {
        copy.rooms = Read(region);
        copy.readAt = now;
    }
    return copy.rooms;
}

std::vector<net::ListedRoom> RedisListing::Own(const std::string& region) const {
    std::vector<net::ListedRoom> out;
    if (auto it = own_.find(region); it != own_.end())
        for (auto& [name, room] : it->second) out.push_back(room);
    // The map is sorted by name, while callers get the rooms by order, lowest first.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.order < b.order; });
    return out;
}

std::vector<net::ListedRoom> RedisListing::Read(const std::string& region) {
    std::vector<net::ListedRoom> out;
    if (!Connected()) return Own(region);
    Reply all(redisCommand(redis_, "HGETALL %srooms:%s", kPrefix, region.c_str()));
    if (!all.r || all.r->type != REDIS_REPLY_ARRAY) return Own(region);
    std::vector<std::pair<std::string, net::ListedRoom>> found;
    // HGETALL answers with a flat array of name, value, name, value, so each step takes a pair.
    for (size_t i = 0; i + 1 < all.r->elements; i += 2) {
        redisReply* key = all.r->element[i];
        redisReply* value = all.r->element[i + 1];
        std::string owner;
        net::ListedRoom room;
        // This host's own rooms are taken from its memory below, whatever Redis holds of them.
        if (Decode(value->str, value->len, std::string(key->str, key->len), owner, room) && owner != id_)
            found.emplace_back(owner, std::move(room));
    }
    // Whose lease still holds; rooms of the others are gone with their host. A check that gets no
    // answer counts as alive: only a lease known to have run out removes rooms.
    std::map<std::string, bool> alive;
    // One entry per owner: ten rooms of two hosts cost two EXISTS calls, not ten.
    for (auto& [owner, room] : found) alive.emplace(owner, true);
    for (auto& [owner, live] : alive) {
        Reply r(redisCommand(redis_, "EXISTS %slease:%s", kPrefix, owner.c_str()));
        live = !r.r || r.r->type != REDIS_REPLY_INTEGER || r.r->integer == 1;
    }
    for (auto& [owner, room] : found) {
        if (alive[owner]) {
            out.push_back(std::move(room));
        } else {
            Reply(redisCommand(redis_, "HDEL %srooms:%s %b", kPrefix, region.c_str(), room.name.data(),
                               room.name.size()));
            spdlog::info("listing: room {} of a host whose lease ran out removed", room.name);
        }
    }
    for (auto& room : Own(region)) out.push_back(room);
    // Our own rooms were appended at the end and Redis returns hash fields in no set order;
    // Publish relies on this sorting for its upper_bound.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.order < b.order; });
    return out;
}

}  // namespace relay
