#pragma once
// The rectangle of a UI element: anchors in its parent's rectangle, a pivot, a size delta and
// an anchored position. The UI layout pass turns these into the element's rectangle and the
// local position of its transform, so rotation and scale tweens of the transform apply to UI too.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: lower-left corner
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width / 2, y + height / 2}; }
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

class RectTransform final : public Behaviour<RectTransform> {
  public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 sizeDelta{100, 100};
    glm::vec2 anchoredPosition{0, 0};

    // Fills the parent (anchors 0..1, no offsets).
    void Stretch();
    // Anchors and pivot at one point of the parent (0..1 each), with a size and an offset.
    void Place(glm::vec2 anchor, glm::vec2 size, glm::vec2 position = {0, 0});
    glm::vec2 offsetMin() const;
    glm::vec2 offsetMax() const;
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);
    // Moves the pivot to a local position in the parent's space (as layout will compute it).
    void SetLocalPosition(glm::vec2 p);

    // Results of the last layout pass.
    const Rect& rect() const { return rect_; }               // own space, relative to the pivot
    const glm::mat4& worldMatrix() const { return world_; }  // own space -> canvas/world space
    // Corners in canvas/world space: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(glm::vec3 (&out)[4]) const;
    // Screen-space bounding box of the last layout (x0, y0, x1, y1); world canvases excluded.
    glm::vec4 screenBounds() const { return screenBounds_; }

    // The layout pass: computes rect and local position from the parent's rect.
    void Resolve(const Rect& parentRect);
    void SetResolvedRect(const Rect& r) { rect_ = r; }
    void SetWorldMatrix(const glm::mat4& m) { world_ = m; }
    void SetScreenBounds(const glm::vec4& b) { screenBounds_ = b; }

  private:
    Rect rect_;
    glm::mat4 world_{1};
    glm::vec4 screenBounds_{0};
};

}  // namespace engine
