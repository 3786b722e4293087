/*
 * Turns colours and rectangles into what the draw list takes. The Tint methods blend or multiply
 * colours, and UiDrawContext::Quad places a rectangle through the world matrix and hands it on.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_material.h"

namespace engine {

Color UiMaterial::Tint() const {
    if (blendKey.empty()) return {1, 1, 1, 1};
    // Clamped, the blend stays between colorA at 0 and colorB at 1.
    float t = std::clamp(GetFloat(blendKey), 0.0f, 1.0f);
    return {colorA.r + (colorB.r - colorA.r) * t, colorA.g + (colorB.g - colorA.g) * t,
            colorA.b + (colorB.b - colorA.b) * t, colorA.a + (colorB.a - colorA.a) * t};
}

Color32 UiDrawContext::Tint(const Color& c) const {
    // Clamping comes before the cast, as results outside 0 to 255 would wrap; 0.5 gives 127.5 and
    // rounds to 128.
    auto b = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {b(c.r * stateTint.r), b(c.g * stateTint.g), b(c.b * stateTint.b), b(c.a * alpha * stateTint.a)};
}

void UiDrawContext::Quad(const Rect& r, const glm::vec4& uv, Color32 color, UiFill fill,
                         const glm::vec4& shape, const Color32* topColor) const {
    if (color.a == 0 || r.width <= 0 || r.height <= 0) return;
    const glm::vec2 c[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    glm::vec3 corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = glm::vec3(world * glm::vec4(c[i], 0, 1));
    glm::vec2 centre = r.center();
    // Taken before the world transform, so the corner radius in shape stays in the rectangle's own
    // units.
    const glm::vec2 local[4] = {c[0] - centre, c[1] - centre, c[2] - centre, c[3] - centre};
    list->Quad(corners, uv, color, fill, shape, fill == UiFill::RoundedRect ? &local : nullptr, topColor);
}

}  // namespace engine
