/*
 * Packs painted sprites into one pixel buffer in rows, left to right and then downwards. A pen
 * position marks the next free spot; Add paints there pixel by pixel, files the sprite under its
 * name and moves the pen on. Space is not reclaimed, and lookups go by exact name and return null
 * when it is missing.
 */
#include "engine/ui/sprite_atlas.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

namespace engine {

SpriteAtlas::SpriteAtlas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 0) {}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Default() {
    static std::shared_ptr<SpriteAtlas> atlas = [] {
        auto a = std::make_shared<SpriteAtlas>(1024, 1024);
        PaintDefaultSprites(*a);
        return a;
    }();
    return atlas;
}

const Sprite* SpriteAtlas::Add(std::string name, int w, int h,
                               const std::function<glm::vec4(float, float)>& paint, glm::vec4 border) {
    // A full row starts a new one below its tallest sprite, with two pixels between. In a 1024
    // wide atlas, 96 pixel sprites sit at x = 1, 99, 197 and so on, ten to a row.
    if (penX_ + w + 2 > width_) {
        penX_ = 1;
        penY_ += rowH_ + 2;
        rowH_ = 0;
    }
    if (penY_ + h + 2 > height_ || w + 2 > width_) return nullptr;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            glm::vec4 c = glm::clamp(paint(x + 0.5f, y + 0.5f), glm::vec4(0), glm::vec4(1));
            uint8_t* p = &pixels_[(static_cast<size_t>(penY_ + y) * width_ + penX_ + x) * 4];
            for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(std::lround(c[k] * 255.0f));
        }
    }
    auto sprite = std::make_unique<Sprite>();
    sprite->name = name;
    // Half-texel inset keeps bilinear sampling inside the sprite.
    sprite->uv = {(penX_ + 0.5f) / width_, (penY_ + 0.5f) / height_, (penX_ + w - 0.5f) / width_,
                  (penY_ + h - 0.5f) / height_};
    sprite->size = {static_cast<float>(w), static_cast<float>(h)};
    sprite->border = border;
    penX_ += w + 2;
    rowH_ = std::max(rowH_, h);
    ++version_;
    auto* raw = sprite.get();
    // The map owns each Sprite through a unique_ptr, so returned pointers survive rehashing;
    // adding a used name again destroys the earlier one.
    sprites_[name] = std::move(sprite);
    return raw;
}

const Sprite* SpriteAtlas::Find(std::string_view name) const {
    auto it = sprites_.find(std::string(name));
    return it == sprites_.end() ? nullptr : it->second.get();
}

const Sprite* SpriteAtlas::FindIndexed(std::string_view name, int index) const {
    if (index == 0) return Find(name);
    return Find(std::string(name) + "_" + std::to_string(index));
}

std::vector<std::string> SpriteAtlas::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, _] : sprites_) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace engine
