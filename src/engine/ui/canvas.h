#pragma once
// The root of a UI tree. A screen canvas covers the window: its rectangle is the window in
// reference units (reference resolution scaled to the screen, matching width or height); a
// world canvas is a rectangle placed in the arena (bars and labels over tanks).
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace engine {

class Canvas final : public Behaviour<Canvas> {
  public:
    enum class RenderMode { Screen, World };
    RenderMode renderMode = RenderMode::Screen;
    glm::vec2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;  // 0 follows the width, 1 the height
    int sortingOrder = 0;
    // A canvas inside another one that is drawn and hit above every canvas that does not
    // override (open lists, dialogs); overriding canvases stack among themselves by sortingOrder.
    // Its rectangle still follows its parent; its parent's clipping does not apply to it.
    bool overrideSorting = false;
    // A screen canvas laid out over the whole screen, the strip kept by
    // `UiSystem::reservedBottom` included (the surface that keeps the strip draws there).
    bool coversReservedStrip = false;

    // Screen pixels per reference unit for the given screen size.
    float ScaleFactorFor(glm::vec2 screen) const;
    float scaleFactor() const { return scaleFactor_; }
    // The canvas's rectangle in screen pixels (x, y, width, height) from the last layout.
    glm::vec4 pixelRect() const { return pixelRect_; }
    void SetLayoutResult(float scale, glm::vec4 pixelRect) {
        scaleFactor_ = scale;
        pixelRect_ = pixelRect;
    }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    float scaleFactor_ = 1;
    glm::vec4 pixelRect_{0};
};

}  // namespace engine
