// Rich-text markup and its layout.
#include <gtest/gtest.h>

#include "engine/ui/font.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/text_layout.h"

namespace engine {
namespace {

using Kind = RichSpan::Kind;

// Follows rich text from markup to placed quads. ParseRichText cuts the markup into spans of text,
// sprites and line breaks, PlainText flattens these into a string, and LayoutText places them in a
// box using a font, a sprite atlas and a style. NextCodepoint is tested by itself, as the step
// that reads UTF-8. Markup that is not understood is kept as text, not dropped or reported.
TEST(RichText, ColourAndSpriteTags) {
    auto spans = ParseRichText("+ 100<sprite=\"coin2\" index=0>\n<color=#FF8000>HOT</color> <b>x</b>");
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[0].text, "+ 100");
    EXPECT_EQ(spans[1].kind, Kind::Sprite);
    EXPECT_EQ(spans[1].text, "coin2");
    EXPECT_EQ(spans[1].spriteIndex, 0);
    EXPECT_EQ(spans[2].kind, Kind::LineBreak);
    EXPECT_EQ(spans[3].text, "HOT");
    // Six hex digits give an opaque colour with alpha 255; with eight digits, the last two are the
    // alpha.
    EXPECT_EQ(spans[3].color, (Color32{255, 128, 0, 255}));
    // After the closing tag the span holds no colour at all, which is different from holding a
    // default one.
    EXPECT_FALSE(spans[4].color.has_value());
    EXPECT_EQ(spans[4].text, " <b>x</b>");  // unknown tags stay as written
}

TEST(RichText, TableOfTags) {
    struct Case {
        const char* markup;
        const char* plain;
    };
    // A sprite flattens to one placeholder character. A closing colour tag vanishes even when its
    // opening tag was kept as text or never came, so the "red" case loses just its end.
    const Case cases[] = {
        {"<sprite=\"guest_coin\" index=0>  300", "\xEF\xBF\xBC  300"},
        {"<sprite=coin2>", "\xEF\xBF\xBC"},
        {"a<br>b", "a\nb"},
        {"<color=#11223344>x</color>y", "xy"},
        {"<color=red>x</color>", "<color=red>x"},  // a colour that does not parse stays text
        {"<sprite=\"coin2\" index=-1>", "<sprite=\"coin2\" index=-1>"},
        {"5 < 6 and <unclosed", "5 < 6 and <unclosed"},
        {"</color></color>nested", "nested"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlainText(ParseRichText(c.markup)), c.plain) << c.markup;
    EXPECT_EQ(ParseRichText("<color=#11223344>x")[0].color, (Color32{0x11, 0x22, 0x33, 0x44}));
}

TEST(TextLayout, WrapsAlignsAndPlacesSprites) {
    auto font = Font::Default();
    auto sprites = SpriteAtlas::Default();
    TextStyle style;
    style.fontSize = 40;
    style.align = TextAlign::UpperLeft;
    auto one = LayoutText(ParseRichText("GODLIKE KILL"), *font, sprites.get(), style, {10000, 100});
    EXPECT_EQ(one.lines, 1);
    auto wrapped =
        LayoutText(ParseRichText("GODLIKE KILL"), *font, sprites.get(), style, {one.size.x * 0.7f, 100});
    EXPECT_EQ(wrapped.lines, 2);
    // Right alignment ends the line at the box's right edge.
    style.align = TextAlign::MiddleRight;
    auto right = LayoutText(ParseRichText("x5"), *font, sprites.get(), style, {500, 100});
    float maxX = 0;
    for (const auto& q : right.quads) maxX = std::max(maxX, q.rect.z);
    EXPECT_NEAR(maxX, 500, 6);
    // An inline sprite is a quad of the sprite atlas, a missing sprite adds nothing.
    auto withSprite = LayoutText(ParseRichText("+ 1<sprite=\"circle\" index=0><sprite=\"nope\">"), *font,
                                 sprites.get(), style, {500, 100});
    int spriteQuads = 0;
    // The sprite flag adds 1 for a quad from the atlas and 0 for a glyph, so "circle" counts once.
    for (const auto& q : withSprite.quads) spriteQuads += q.sprite;
    EXPECT_EQ(spriteQuads, 1);
}

TEST(TextLayout, MalformedUtf8ReadsAsReplacement) {
    std::string bad = "a\xC3";  // a cut-off two-byte sequence
    size_t i = 0;
    EXPECT_EQ(NextCodepoint(bad, i), 'a');
    // The lead byte promises a second one that the string does not have. The index must still move
    // past it, from 1 to 2, or a loop over the text would never end.
    EXPECT_EQ(NextCodepoint(bad, i), 0xFFFDu);
    EXPECT_EQ(i, bad.size());
}

}  // namespace
}  // namespace engine
