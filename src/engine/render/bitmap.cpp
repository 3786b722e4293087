/*
 * Writes the PNG under a temporary name and renames it once complete, so a failed write leaves a
 * file already at the path untouched.
 */
#include "engine/render/bitmap.h"

#include <cstdio>
#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace engine {

bool Bitmap::SavePng(const std::string& path) const {
    if (width <= 0 || height <= 0) return false;
    std::string tmp = path + ".part";
    // Rows are tightly packed, four bytes per pixel.
    if (!stbi_write_png(tmp.c_str(), width, height, 4, rgba.data(), width * 4)) {
        std::remove(tmp.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) std::remove(tmp.c_str());
    return !ec;
}

}  // namespace engine
