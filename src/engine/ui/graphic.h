#pragma once
// Base of what a UI element draws (images, labels): a colour, whether it takes pointer
// input, and how it turns its rectangle into draw-list quads.
#include <glm/mat4x4.hpp>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class SpriteAtlas;
class Font;

struct UiDrawContext {
    UiDrawList* list = nullptr;
    glm::mat4 world{1};
    Rect rect;
    float alpha = 1;              // group alpha of the element
    Color stateTint{1, 1, 1, 1};  // set from the graphic's stateTint before it populates
    const SpriteAtlas* sprites = nullptr;
    const Font* font = nullptr;

    Color32 Tint(const Color& c) const;
    // A quad over `r` (element space). RoundedRect fills get their local coordinates from r.
    void Quad(const Rect& r, const glm::vec4& uv, Color32 color, UiFill fill, const glm::vec4& shape = {},
              const Color32* topColor = nullptr) const;
};

class Graphic : public Component {
  public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    // Multiplied with the colour while drawing; buttons use it for pressed and disabled looks.
    Color stateTint{1, 1, 1, 1};

    virtual void Populate(UiDrawContext& ctx) = 0;
    // Size the content would like (labels: the text's extent), or the rect's own size.
    virtual glm::vec2 PreferredSize(float widthLimit) { return {0, 0}; }
};

}  // namespace engine
