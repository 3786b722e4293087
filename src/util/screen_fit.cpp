/*
 * Stateless helpers for fitting elements to the screen: a size measured here can be turned into a
 * factor by Damped and applied with SetScale.
 */
#include "util/screen_fit.h"

#include "engine/core/app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"

namespace game::screenfit {

// With base 1000 and ratio 0.4, a measured 1500 gives 1.2 and 800 gives 0.8. A base of 0 or less
// gives 1, which avoids the division.
float Damped(float measured, float base, float ratio) {
    float f = base > 0 ? measured / base : 1;
    return f > 1 ? 1 + (f - 1) * ratio : f;
}

glm::vec2 ScreenPixels(const engine::Component& c) {
    return engine::Screen::Size(c.app());
}

glm::vec2 CanvasPixels(const engine::Component& c, const engine::Canvas* canvas) {
    if (!canvas) canvas = c.gameObject().GetComponentInParent<engine::Canvas>();
    if (canvas && canvas->renderMode == engine::Canvas::RenderMode::Screen) {
        glm::vec4 r = canvas->pixelRect();
        // An empty canvas rectangle is passed over in favour of the screen size, so it does not
        // lead to a zero scale.
        if (r.z > 0 && r.w > 0) return {r.z, r.w};
    }
    return ScreenPixels(c);
}

std::optional<glm::vec2> ParentSize(const engine::Component& c) {
    engine::Transform* parent = c.transform().parent();
    auto* rt = parent ? parent->gameObject().GetComponent<engine::RectTransform>() : nullptr;
    if (!rt) return std::nullopt;
    return glm::vec2(rt->rect().width, rt->rect().height);
}

void SetScale(const engine::Component& c, float s) {
    c.transform().localScale = glm::vec3(s);
}

}  // namespace game::screenfit
