#pragma once
// Markup of rich-text labels: <color=#RRGGBB[AA]>...</color>, <sprite="name" index=0>,
// <br> and line breaks. Tags that are not understood stay in the text as written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"

namespace engine {

struct RichSpan {
    enum class Kind { Text, Sprite, LineBreak };
    Kind kind = Kind::Text;
    std::string text;              // Text: UTF-8 characters; Sprite: the sprite sheet name
    int spriteIndex = 0;           // Sprite: index within the named sheet
    std::optional<Color32> color;  // Text: colour from the innermost <color> tag
};

std::vector<RichSpan> ParseRichText(std::string_view markup);
// The text without markup, sprites as one U+FFFC each (for tests and text fields).
std::string PlainText(const std::vector<RichSpan>& spans);
// Parses "#RRGGBB" or "#RRGGBBAA" (the hash optional).
std::optional<Color32> ParseHexColor(std::string_view hex);

}  // namespace engine
