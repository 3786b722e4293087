/*
 * Holds a value between two bounds and mirrors it into the anchors of a fill and a handle. A press
 * or drag becomes a fraction of the slider's own rectangle and goes through SetValue, which limits
 * it, stores it, moves the visuals and raises the event, in that order. The anchors are worked out
 * afresh on each LateUpdate too, so edits to the public bounds or direction show up without a
 * setter.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/ui_system.h"

namespace engine {

float Slider::Clean(float v) const {
    // std::clamp needs its low bound first, so bounds given in descending order are sorted here.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
    v = Clean(v);
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    onValueChanged.Raise(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clean(v);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int axis = horizontal ? 0 : 1;
    if (fillRect) {
        // Reversed at t = 0.25, the fill spans 0.75 to 1, growing from the far end.
        fillRect->anchorMin[axis] = reverse ? 1 - t : 0;
        fillRect->anchorMax[axis] = reverse ? 1 : t;
    }
    if (handleRect) {
        float at = reverse ? 1 - t : t;
        handleRect->anchorMin[axis] = handleRect->anchorMax[axis] = at;
    }
}

void Slider::FromPointer(const PointerEventData& e) {
    if (!interactable) return;
    auto* rt = gameObject().GetComponent<RectTransform>();
    if (!rt) return;
    glm::vec2 local;
    if (!UiSystem::Of(app()).ScreenPointToLocalPointInRectangle(*rt, e.position, local)) return;
    const Rect& r = rt->rect();
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    float t =
        horizontal ? (local.x - r.x) / std::max(r.width, 1e-3f) : (local.y - r.y) / std::max(r.height, 1e-3f);
    t = std::clamp(t, 0.0f, 1.0f);
    SetNormalizedValue(reverse ? 1 - t : t);
}

}  // namespace engine
