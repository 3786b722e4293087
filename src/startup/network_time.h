#pragma once
// Reading the network time from an HTTP "date" header (RFC 7231: "Sun, 06 Nov 1994 08:49:37 GMT").

#include <chrono>
#include <optional>
#include <string_view>

namespace game {

// The time of a "date" header; text after the first "GMT" is ignored. nullopt when it does not
// parse.
std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view header);

}  // namespace game
