#pragma once
// Codes of private rooms, which friends share to play together: a letter for the region (E, A,
// U) and five characters that are hard to mix up. The code is the room's name on the relay,
// where such rooms are invisible to random joins.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/random.h"

namespace game {

inline constexpr std::size_t PRIVATE_ROOM_CODE_LENGTH = 6;

// A fresh code for a room in `region` ("eu", "asia" or "us").
std::string NewPrivateRoomCode(std::string_view region, engine::Random& random);
// The code as typed, upper-cased and without blanks; nullopt when it is not a code.
std::optional<std::string> ParsePrivateRoomCode(std::string_view typed);
// The region a code belongs to; "" for text that is not a code.
std::string RegionOfPrivateRoomCode(std::string_view code);

}  // namespace game
