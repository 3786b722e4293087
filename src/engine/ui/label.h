#pragma once
// A text label with rich text: colour tags, inline sprites and line breaks.
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine {

class Label final : public Behaviour<Label, Graphic> {
  public:
    Label() { raycastTarget = false; }
    const std::string& text() const { return text_; }
    void SetText(std::string text);
    float fontSize = 36;
    TextAlign align = TextAlign::MiddleCenter;
    bool wrap = true;
    float lineSpacing = 1.0f;
    bool richText = true;

    const std::vector<RichSpan>& spans();
    // The text without markup (what a reader sees; sprites as U+FFFC).
    std::string plainText();
    // The last layout in element space (origin at the rect's lower-left corner).
    const TextLayoutResult& layout() const { return layout_; }

    void Populate(UiDrawContext& ctx) override;
    glm::vec2 PreferredSize(float widthLimit) override;

  private:
    void Relayout(const Font& font, glm::vec2 box);
    std::string text_;
    bool parsed_ = false;
    std::vector<RichSpan> spans_;
    TextLayoutResult layout_;
    // Inputs of the cached layout.
    glm::vec2 box_{-1, -1};
    float laidSize_ = -1;
    TextAlign laidAlign_ = TextAlign::MiddleCenter;
    bool laidWrap_ = true;
    Color laidColor_;
    bool dirty_ = true;
};

}  // namespace engine
