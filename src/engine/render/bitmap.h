#pragma once
// An RGBA8 picture read back from the renderer, row 0 at the top; saved as PNG.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/color.h"

namespace engine {

struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    Color32 At(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Writes a PNG file; returns false (and leaves no partial file) when it cannot.
    bool SavePng(const std::string& path) const;
};

}  // namespace engine
