#pragma once
// An 8-bit-per-channel colour, the unit of vertex colours and rich-text colours.
#include <cstdint>

namespace engine {

struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color32&) const = default;
};

}  // namespace engine
