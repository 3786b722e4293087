/*
 * Reads a TrueType file and bakes a fixed set of characters into one distance-field atlas. Load
 * does all the work up front: metrics first, then each glyph's bitmap, atlas coordinates and quad.
 * Afterwards Find reads the glyph map, while Kerning still asks the font data held in Impl.
 * Metrics and quads are in pixels at the bake size.
 */
#include "engine/ui/font.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace engine {

struct Font::Impl {
    // info points into these bytes, so they must stay alive and unchanged as long as it is used.
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    float scale = 1;
};

namespace {
constexpr char kDefaultFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<uint32_t> BakedCodepoints() {
    std::vector<uint32_t> cps;
    for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (uint32_t c = 160; c < 256; ++c) cps.push_back(c);
    // 0xFFFD, the last of these, is the glyph Find falls back on.
    for (uint32_t c :
         {0x2014u, 0x2013u, 0x2022u, 0x2026u, 0x20ACu, 0x2190u, 0x2192u, 0x2605u, 0x2713u, 0xFFFDu})
        cps.push_back(c);
    return cps;
}
}  // namespace

Font::~Font() = default;

std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> font = Load(kDefaultFont);
    return font;
}

std::shared_ptr<Font> Font::Load(const std::string& path, float bakeSize) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("font: cannot read " + path);
    // The constructor is private, so make_shared cannot be used here.
    std::shared_ptr<Font> font(new Font());
    font->impl_ = std::make_unique<Impl>();
    auto& impl = *font->impl_;
    impl.ttf.assign(std::istreambuf_iterator<char>(in), {});
    if (!stbtt_InitFont(&impl.info, impl.ttf.data(), stbtt_GetFontOffsetForIndex(impl.ttf.data(), 0)))
        throw std::runtime_error("font: not a TrueType font: " + path);
    impl.scale = stbtt_ScaleForPixelHeight(&impl.info, bakeSize);
    font->bakeSize_ = bakeSize;
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&impl.info, &asc, &desc, &gap);
    font->ascent_ = asc * impl.scale;
    font->descent_ = desc * impl.scale;
    font->lineGap_ = gap * impl.scale;

    // Shelf-pack every glyph's distance field into one atlas.
    const int pad = static_cast<int>(kSdfPadding);
    // The field changes by 128 / 5 = 25.6 per pixel from 128 at the outline, so it reaches 0 at
    // five pixels outside, the edge of the padding.
    const float distScale = 128.0f / kSdfPadding;
    font->atlasW_ = 1024;
    font->atlasH_ = 1024;
    font->atlas_.assign(static_cast<size_t>(font->atlasW_) * font->atlasH_, 0);
    int penX = 1, penY = 1, rowH = 0;
    for (uint32_t cp : BakedCodepoints()) {
        int index = stbtt_FindGlyphIndex(&impl.info, static_cast<int>(cp));
        // Index 0 means the font lacks the character; skipping it lets Find fall back, and 0xFFFD
        // stays in even then so that there is something to fall back on.
        if (index == 0 && cp != 0xFFFD) continue;
        int adv, lsb;
        stbtt_GetGlyphHMetrics(&impl.info, index, &adv, &lsb);
        Glyph g{};
        g.advance = adv * impl.scale;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* sdf =
            stbtt_GetGlyphSDF(&impl.info, impl.scale, index, pad, 128, distScale, &w, &h, &xoff, &yoff);
        // Characters without an outline, such as the space, give null but are still stored for
        // their advance.
        if (sdf) {
            // Glyphs keep a one-pixel gap: at penX 1000 a width of 23 still fits the 1024 row,
            // while 24 starts a new one.
            if (penX + w + 1 > font->atlasW_) {
                penX = 1;
                penY += rowH + 1;
                rowH = 0;
            }
            if (penY + h + 1 > font->atlasH_) {
                stbtt_FreeSDF(sdf, nullptr);
                break;
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    font->atlas_[static_cast<size_t>(penY + y) * font->atlasW_ + penX + x] = sdf[y * w + x];
            stbtt_FreeSDF(sdf, nullptr);
            g.u0 = static_cast<float>(penX) / font->atlasW_;
            g.v0 = static_cast<float>(penY) / font->atlasH_;
            g.u1 = static_cast<float>(penX + w) / font->atlasW_;
            g.v1 = static_cast<float>(penY + h) / font->atlasH_;
            g.x0 = static_cast<float>(xoff);
            g.y0 = static_cast<float>(yoff);
            g.x1 = static_cast<float>(xoff + w);
            g.y1 = static_cast<float>(yoff + h);
            penX += w + 1;
            rowH = std::max(rowH, h);
        }
        font->glyphs_[cp] = g;
    }
    return font;
}

const Glyph* Font::Find(uint32_t codepoint) const {
    auto it = glyphs_.find(codepoint);
    if (it != glyphs_.end()) return &it->second;
    it = glyphs_.find(0xFFFD);
    return it != glyphs_.end() ? &it->second : nullptr;
}

float Font::Kerning(uint32_t a, uint32_t b) const {
    return stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b)) *
           impl_->scale;
}

}  // namespace engine
