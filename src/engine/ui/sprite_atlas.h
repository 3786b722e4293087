#pragma once
// Named sprites packed into one RGBA atlas. The engine paints its own set (panel, circle, ring,
// glow, smoke and plain icons) and the game paints its sprites into the same atlas at start-up
// (engine/ui/sprite_shapes.h), so no art files are needed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

struct Sprite {
    std::string name;
    glm::vec4 uv{0, 0, 1, 1};      // u0, v0, u1, v1 in the atlas (v0 at the top row)
    glm::vec2 size{0, 0};          // pixels
    glm::vec4 border{0, 0, 0, 0};  // nine-slice borders in pixels: left, bottom, right, top
};

class SpriteAtlas {
  public:
    SpriteAtlas(int width, int height);
    // The engine's generated sprite set, built once per process.
    static std::shared_ptr<SpriteAtlas> Default();

    // Paints a sprite of w x h pixels: paint(x, y) returns premultiplied-free RGBA 0..1 for
    // the pixel centre (x + 0.5, y + 0.5), y down. Returns nullptr when the atlas is full.
    const Sprite* Add(std::string name, int w, int h, const std::function<glm::vec4(float, float)>& paint,
                      glm::vec4 border = {});
    const Sprite* Find(std::string_view name) const;
    // Rich-text lookup: the sheet "name" at index i is "name" for 0, else "name_i".
    const Sprite* FindIndexed(std::string_view name, int index) const;
    std::vector<std::string> Names() const;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }  // RGBA8, row 0 at the top
    uint64_t version() const { return version_; }

  private:
    int width_, height_;
    int penX_ = 1, penY_ = 1, rowH_ = 0;
    uint64_t version_ = 0;
    std::vector<uint8_t> pixels_;
    std::unordered_map<std::string, std::unique_ptr<Sprite>> sprites_;
};

// Paints the default sprite set into an atlas (used by SpriteAtlas::Default).
void PaintDefaultSprites(SpriteAtlas& atlas);

}  // namespace engine
