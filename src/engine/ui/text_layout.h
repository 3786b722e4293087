#pragma once
// Lays out rich text inside a box: line breaks, word wrap, alignment and inline sprites.
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/color.h"
#include "engine/ui/rich_text.h"

namespace engine {

class Font;
class SpriteAtlas;

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct TextStyle {
    float fontSize = 32;
    TextAlign align = TextAlign::MiddleCenter;
    bool wrap = true;
    float lineSpacing = 1.0f;
    Color32 color{255, 255, 255, 255};
};

struct TextQuad {
    glm::vec4 rect;  // x0, y0, x1, y1 in box coordinates (origin bottom-left, y up)
    glm::vec4 uv;    // u0, v0, u1, v1 (v0 at the top of the glyph)
    Color32 color;
    bool sprite = false;
};

struct TextLayoutResult {
    std::vector<TextQuad> quads;
    glm::vec2 size{0, 0};  // extent of the laid-out lines (preferred size)
    int lines = 0;
};

TextLayoutResult LayoutText(const std::vector<RichSpan>& spans, const Font& font, const SpriteAtlas* sprites,
                            const TextStyle& style, glm::vec2 box);
// Decodes one UTF-8 code point at s[i], advancing i; malformed bytes read as U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i);

}  // namespace engine
