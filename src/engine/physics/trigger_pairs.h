#pragma once
// Turns the set of trigger overlaps found in each step into enter, stay and exit events.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/physics/physics_types.h"

namespace engine {

class TriggerPairs {
  public:
    // `overlaps` are this step's overlapping pairs (either order, duplicates allowed).
    // Pairs new this step enter, pairs seen before stay, pairs gone since exit.
    std::vector<TriggerEvent> Update(const std::vector<std::pair<BodyId, BodyId>>& overlaps);
    // Forgets every pair of a body that left the world or was disabled; no exit is reported.
    void Forget(BodyId body);
    std::size_t size() const { return pairs_.size(); }

  private:
    struct Pair {
        BodyId a, b;
        std::uint64_t step = 0;
    };
    static std::uint64_t Key(BodyId a, BodyId b);
    std::unordered_map<std::uint64_t, Pair> pairs_;
    std::uint64_t step_ = 0;
};

}  // namespace engine
