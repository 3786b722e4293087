/*
 * Turns styled spans into positioned quads in two passes. The first decodes text and places each
 * glyph or sprite on the current line, moving the last word down when the line gets too wide. The
 * second, once line widths and the total height are known, aligns the lines in the box and
 * converts items to rectangles with y up. Item positions stay relative to their line until then.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>

#include "engine/ui/font.h"
#include "engine/ui/sprite_atlas.h"

namespace engine {

uint32_t NextCodepoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the string, or a byte that can't lead one, uses up one
    // byte, so callers' loops always advance. i must be below s.size().
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte: for C3 A9, C3 & 1F is 3, and 3 << 6 | 29 gives E9.
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp;
}

namespace {

struct Item {
    uint32_t cp = 0;  // 0 for a sprite
    const Glyph* glyph = nullptr;
    const Sprite* sprite = nullptr;
    Color32 color;
    float x = 0, advance = 0;  // position within its line
};

struct Line {
    std::vector<Item> items;
    float width = 0;
};

}  // namespace

TextLayoutResult LayoutText(const std::vector<RichSpan>& spans, const Font& font, const SpriteAtlas* sprites,
                            const TextStyle& style, glm::vec2 box) {
    const float scale = style.fontSize / font.bakeSize();
    const float lineH = font.lineHeight() * scale * style.lineSpacing;
    std::vector<Line> lines(1);

    auto place = [&](Item item) {
        Line& line = lines.back();
        uint32_t prev = line.items.empty() ? 0 : line.items.back().cp;
        float kern = (prev && item.cp) ? font.Kerning(prev, item.cp) * scale : 0.0f;
        item.x = line.width + kern;
        line.width = item.x + item.advance;
        line.items.push_back(item);
        // A lone item stays even if it is wider than the box; moving it would leave an empty line
        // behind.
        if (!style.wrap || box.x <= 0 || line.width <= box.x || line.items.size() == 1) return;
        // Overflow: move the last word (after the last space) to a new line.
        size_t cut = line.items.size() - 1;
        // With no space to break at, just the newest item moves. For "ab cd" overflowing at d, the
        // loop finds the space at 2 and cuts at 3, so "cd" moves.
        for (size_t k = line.items.size() - 1; k > 0; --k) {
            if (line.items[k - 1].cp == ' ') {
                cut = k;
                break;
            }
        }
        std::vector<Item> moved(line.items.begin() + cut, line.items.end());
        line.items.erase(line.items.begin() + cut, line.items.end());
        while (!line.items.empty() && line.items.back().cp == ' ') line.items.pop_back();
        line.width = line.items.empty() ? 0 : line.items.back().x + line.items.back().advance;
        // This may reallocate lines, so the reference line must not be used from here on.
        lines.emplace_back();
        float shift = moved.empty() ? 0 : moved.front().x;
        for (auto& m : moved) m.x -= shift;
        lines.back().items = std::move(moved);
        lines.back().width =
            lines.back().items.empty() ? 0 : lines.back().items.back().x + lines.back().items.back().advance;
    };

    for (const auto& span : spans) {
        if (span.kind == RichSpan::Kind::LineBreak) {
            lines.emplace_back();
        } else if (span.kind == RichSpan::Kind::Sprite) {
            const Sprite* sprite = sprites ? sprites->FindIndexed(span.text, span.spriteIndex) : nullptr;
            if (!sprite) continue;
            Item it;
            it.sprite = sprite;
            float h = style.fontSize * 1.05f;
            // At font size 32 a square sprite advances 33.6 + 1.92 = 35.52; the second part is a
            // gap, left out of the drawn width below.
            it.advance = h * sprite->size.x / std::max(sprite->size.y, 1.0f) + style.fontSize * 0.06f;
            it.color = Color32{255, 255, 255, style.color.a};
            place(it);
        } else {
            Color32 color = span.color ? *span.color : style.color;
            if (span.color) color.a = static_cast<uint8_t>(span.color->a * style.color.a / 255);
            size_t i = 0;
            while (i < span.text.size()) {
                Item it;
                it.cp = NextCodepoint(span.text, i);
                if (it.cp == '\t') it.cp = ' ';
                it.glyph = font.Find(it.cp);
                // Characters without a glyph are dropped, which is why the second pass can
                // dereference glyph for anything that isn't a sprite.
                if (!it.glyph) continue;
                it.advance = it.glyph->advance * scale;
                it.color = color;
                place(it);
            }
        }
    }

    TextLayoutResult out;
    out.lines = static_cast<int>(lines.size());
    float maxW = 0;
    for (const auto& l : lines) maxW = std::max(maxW, l.width);
    float totalH = lineH * lines.size();
    out.size = {maxW, totalH};

    // The enum runs in rows of three: MiddleRight is 5, so column 2, row 1.
    int col = static_cast<int>(style.align) % 3, row = static_cast<int>(style.align) / 3;
    // Top of the text block, with y up. Centred, a 40 high block in a 100 high box starts at 70,
    // leaving 30 above and below.
    float top = row == 0 ? box.y : row == 1 ? (box.y + totalH) / 2 : totalH;
    const float ascent = font.ascent() * scale;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        float x0 = col == 0 ? 0 : col == 1 ? (box.x - line.width) / 2 : box.x - line.width;
        float baseline = top - li * lineH - (lineH - (font.lineHeight() * scale)) / 2 - ascent;
        for (const auto& it : line.items) {
            TextQuad q;
            q.color = it.color;
            if (it.sprite) {
                float h = style.fontSize * 1.05f;
                float w = h * it.sprite->size.x / std::max(it.sprite->size.y, 1.0f);
                float y0 = baseline + font.descent() * scale * 0.6f;
                q.rect = {x0 + it.x, y0, x0 + it.x + w, y0 + h};
                q.uv = it.sprite->uv;
                q.sprite = true;
            } else {
                const Glyph& g = *it.glyph;
                // Glyphs with no width draw nothing, but their advance has already moved the items
                // after them.
                if (g.x1 <= g.x0) continue;
                q.rect = {x0 + it.x + g.x0 * scale, baseline - g.y1 * scale, x0 + it.x + g.x1 * scale,
                          baseline - g.y0 * scale};
                q.uv = {g.u0, g.v0, g.u1, g.v1};
            }
            out.quads.push_back(q);
        }
    }
    return out;
}

}  // namespace engine
