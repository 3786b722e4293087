#pragma once
// A UI image: a sprite (simple, nine-sliced or filled) or, without a sprite, a rounded panel
// with optional outline, drop shadow and vertical gradient. A material may tint it.
#include <optional>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/ui_material.h"

namespace engine {

struct Sprite;

class Image final : public Behaviour<Image, Graphic> {
  public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical };

    const Sprite* sprite = nullptr;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // 0 fills from left/bottom, 1 from right/top
    float fillAmount = 1;
    bool preserveAspect = false;
    // Panels drawn without a sprite.
    float cornerRadius = 0;
    float outlineWidth = 0;
    Color outlineColor{0, 0, 0, 0.25f};
    float shadowSize = 0;  // soft drop shadow below the panel
    Color shadowColor{0, 0, 0, 0.28f};
    std::optional<Color> topColor;  // vertical gradient: colour at the top edge
    UiMaterialPtr material;

    // Looks the sprite up in the default sprite set; false (sprite cleared) when unknown.
    bool SetSprite(std::string_view name);
    void SetNativeSize();
    void Populate(UiDrawContext& ctx) override;
    glm::vec2 PreferredSize(float) override;
};

}  // namespace engine
