#pragma once
// The two kinds of collectible a spawner hands out.

#include <cstdint>

namespace game {

enum class CollectionType : int32_t {
    Use = 0,     // a power-up, consumed on contact
    Pickup = 1,  // a team flag, carried by a tank
};

}  // namespace game
