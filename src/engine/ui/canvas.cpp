/*
 * Keeps enabled canvases in the app's component registry and turns a screen size into a scale
 * factor.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/component_registry.h"

namespace engine {

float Canvas::ScaleFactorFor(glm::vec2 screen) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // Blending in logarithms lets opposite ratios cancel: twice the width and half the height at
    // match 0.5 gives 1.
    float w = std::log2(screen.x / referenceResolution.x), h = std::log2(screen.y / referenceResolution.y);
    return std::exp2(w + (h - w) * matchWidthOrHeight);
}

void Canvas::OnEnable() {
    ComponentRegistry<Canvas>::Of(app()).Add(this);
}
void Canvas::OnDisable() {
    ComponentRegistry<Canvas>::Of(app()).Remove(this);
}
void Canvas::OnDestroy() {
    ComponentRegistry<Canvas>::Of(app()).Remove(this);
}

}  // namespace engine
