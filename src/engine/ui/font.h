#pragma once
// A TrueType font baked once into a signed-distance atlas, so text stays sharp at every size.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct Glyph {
    float u0, v0, u1, v1;  // atlas coordinates (0..1)
    float x0, y0, x1, y1;  // quad relative to the pen on the baseline, y down, at the bake size
    float advance;         // at the bake size
};

class Font {
  public:
    // Loads a .ttf file; throws std::runtime_error with the path when it cannot be read.
    static std::shared_ptr<Font> Load(const std::string& path, float bakeSize = 42.0f);
    // DejaVu Sans, loaded once per process.
    static std::shared_ptr<Font> Default();
    ~Font();

    const Glyph* Find(uint32_t codepoint) const;
    float Kerning(uint32_t a, uint32_t b) const;
    float bakeSize() const { return bakeSize_; }
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }

    int atlasWidth() const { return atlasW_; }
    int atlasHeight() const { return atlasH_; }
    const std::vector<uint8_t>& atlas() const { return atlas_; }
    // Distance-field scale: atlas value 0.5 is the outline, kSdfRange pixels of the bake size
    // span from 0 to 1.
    static constexpr float kSdfPadding = 5.0f;

  private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    float bakeSize_ = 0, ascent_ = 0, descent_ = 0, lineGap_ = 0;
    int atlasW_ = 0, atlasH_ = 0;
    std::vector<uint8_t> atlas_;
    std::unordered_map<uint32_t, Glyph> glyphs_;
};

}  // namespace engine
