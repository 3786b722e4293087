#pragma once
// The room property table: team sizes, team scores and the rotating spawn slot, changed on the
// local copy and sent whole.

#include <cstdint>
#include <optional>
#include <vector>

namespace game {

class RoomExtensions {
  public:
    static constexpr const char* mode = "mode";
    static constexpr const char* map = "map";
    static constexpr const char* guest = "guest";
    static constexpr const char* size = "size";
    static constexpr const char* score = "score";
    static constexpr const char* spawnId = "spawnId";
    static constexpr int kSpawnSlots = 4;

    // The arrays of the client's copy of the room table; nullopt when absent (or not in a room).
    static std::optional<std::vector<int32_t>> GetSize();
    static std::optional<std::vector<int32_t>> GetScore();
    // Adds to one element, sends the whole array and returns it (nullopt, nothing sent, when the
    // array is absent or too short).
    static std::optional<std::vector<int32_t>> AddSize(int teamIndex, int32_t value);
    static std::optional<std::vector<int32_t>> AddScore(int teamIndex, int32_t value);
    static void ResetScore(int teamIndex);
    static int32_t GetSpawnId();
    // Next slot (0, 1, 2, 3, 0, ...), sent as "spawnId" and returned.
    static int32_t IncreaseSpawnID();
};

}  // namespace game
