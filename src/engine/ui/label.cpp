/*
 * Draws text through two cached stages: the text is parsed into spans, and the spans are laid out
 * into quads relative to the element. SetText invalidates both stages, while a changed box or font
 * size only repeats the layout. Populate then offsets the cached quads to the element's place and
 * applies the current alpha.
 */
#include "engine/ui/label.h"

#include "engine/ui/font.h"
#include "engine/ui/sprite_atlas.h"

namespace engine {

void Label::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    parsed_ = false;
    dirty_ = true;
}

const std::vector<RichSpan>& Label::spans() {
    if (!parsed_) {
        if (richText) {
            spans_ = ParseRichText(text_);
        } else {
            spans_.clear();
            RichSpan s;
            s.text = text_;
            spans_.push_back(std::move(s));
        }
        parsed_ = true;
    }
    return spans_;
}

std::string Label::plainText() {
    return PlainText(spans());
}

void Label::Relayout(const Font& font, glm::vec2 box) {
    if (!dirty_ && box == box_ && laidSize_ == fontSize && laidAlign_ == align && laidWrap_ == wrap &&
        laidColor_ == color)
        return;
    TextStyle style;
    style.fontSize = fontSize;
    style.align = align;
    style.wrap = wrap;
    style.lineSpacing = lineSpacing;
    // Clamping comes first because a value outside 0..1 would not fit the byte; 0.5 becomes 127.5
    // and rounds to 128. Alpha stays at 255 here, since Populate multiplies it in on each draw.
    auto b = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    style.color = {b(color.r), b(color.g), b(color.b), 255};
    layout_ = LayoutText(spans(), font, SpriteAtlas::Default().get(), style, box);
    box_ = box;
    laidSize_ = fontSize;
    laidAlign_ = align;
    laidWrap_ = wrap;
    laidColor_ = color;
    dirty_ = false;
}

glm::vec2 Label::PreferredSize(float widthLimit) {
    TextStyle style;
    style.fontSize = fontSize;
    // Without a positive limit there is no width to wrap at, so the text is measured unwrapped.
    // The result is returned directly and the cached layout stays untouched.
    style.wrap = wrap && widthLimit > 0;
    style.lineSpacing = lineSpacing;
    return LayoutText(spans(), *Font::Default(), SpriteAtlas::Default().get(), style, {widthLimit, 0}).size;
}

void Label::Populate(UiDrawContext& ctx) {
    if (text_.empty()) return;
    Relayout(*ctx.font, ctx.rect.size());
    const float alpha = color.a * ctx.alpha * ctx.stateTint.a;
    for (const auto& q : layout_.quads) {
        Rect r{ctx.rect.x + q.rect.x, ctx.rect.y + q.rect.y, q.rect.z - q.rect.x, q.rect.w - q.rect.y};
        Color32 c = q.color;
        c.a = static_cast<uint8_t>(std::lround(c.a * alpha));
        ctx.Quad(r, q.uv, c, q.sprite ? UiFill::Sprite : UiFill::Text);
    }
}

}  // namespace engine
