/*
 * Reads and changes single entries of the current room's property table. A read looks the key up
 * afresh in the client's room, so no copy is kept between calls. A change edits a copy of the
 * value and hands the complete entry to Send, which does nothing without a client.
 */
#include "session/room_extensions.h"

#include "session/net_access.h"

namespace game {
namespace {

// A missing key and a value of another type both end as nullopt, so callers need one check only.
std::optional<std::vector<int32_t>> ReadArray(const char* key) {
    net::Client* c = CurrentClient();
    const net::NetRoom* room = c ? c->CurrentRoom() : nullptr;
    if (!room) return std::nullopt;
    auto it = room->properties.find(key);
    if (it == room->properties.end()) return std::nullopt;
    if (auto* a = it->second.Get<std::vector<int32_t>>()) return *a;
    return std::nullopt;
}

void Send(net::Table changes) {
    if (net::Client* c = CurrentClient()) c->SetRoomProperties(changes);
}

std::optional<std::vector<int32_t>> AddTo(const char* key, int teamIndex, int32_t value) {
    auto a = ReadArray(key);
    // With two elements, index 0 and 1 pass, while 2 and -1 end here before anything is sent.
    if (!a || teamIndex < 0 || teamIndex >= static_cast<int>(a->size())) return std::nullopt;
    (*a)[static_cast<std::size_t>(teamIndex)] += value;
    Send({{key, net::Value(*a)}});
    return a;
}

}  // namespace

std::optional<std::vector<int32_t>> RoomExtensions::GetSize() {
    return ReadArray(size);
}
std::optional<std::vector<int32_t>> RoomExtensions::GetScore() {
    return ReadArray(score);
}

std::optional<std::vector<int32_t>> RoomExtensions::AddSize(int teamIndex, int32_t value) {
    return AddTo(size, teamIndex, value);
}

std::optional<std::vector<int32_t>> RoomExtensions::AddScore(int teamIndex, int32_t value) {
    return AddTo(score, teamIndex, value);
}

void RoomExtensions::ResetScore(int teamIndex) {
    auto a = ReadArray(score);
    if (!a || teamIndex < 0 || teamIndex >= static_cast<int>(a->size())) return;
    (*a)[static_cast<std::size_t>(teamIndex)] = 0;
    Send({{score, net::Value(*a)}});
}

int32_t RoomExtensions::GetSpawnId() {
    net::Client* c = CurrentClient();
    const net::NetRoom* room = c ? c->CurrentRoom() : nullptr;
    return room ? net::ToInt(room->properties, spawnId, 0) : 0;
}

int32_t RoomExtensions::IncreaseSpawnID() {
    int32_t next = GetSpawnId() + 1;
    // Slot 2 gives 3; slot 3 gives 4, which wraps to 0. Outside a room GetSpawnId yields 0, so the
    // result is 1.
    if (next >= kSpawnSlots) next = 0;
    Send({{spawnId, net::Value(next)}});
    return next;
}

}  // namespace game
