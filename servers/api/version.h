// Ordering of game version texts such as "1.4.10": numeric parts compare as numbers.
#pragma once

#include <string_view>

namespace api {

// Negative, zero or positive as a is older than, equal to or newer than b.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace api
