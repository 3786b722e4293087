/*
 * Scrolls by changing the content's anchored position, from dragging, the wheel or a fling after
 * release. Drags also build up a velocity, which LateUpdate plays out once the drag has ended.
 * Movement is held within the range by Clamp, which uses rectangles from the last layout.
 */
#include "engine/ui/scroll_list.h"

#include <algorithm>
#include <cmath>

#include "engine/core/app.h"

namespace engine {

glm::vec2 ScrollList::Range() const {
    auto* self = gameObject().GetComponent<RectTransform>();
    if (!self || !content) return {0, 0};
    glm::vec2 view = self->rect().size(), size = content->rect().size();
    // Content smaller than the viewport gives zero, which pins it at the start.
    return glm::max(size - view, glm::vec2(0));
}

void ScrollList::Clamp() {
    if (!content) return;
    glm::vec2 range = Range();
    // Content hangs from the top-left: y grows as it scrolls up, x shrinks as it scrolls left.
    content->anchoredPosition.y = vertical ? std::clamp(content->anchoredPosition.y, 0.0f, range.y) : 0.0f;
    content->anchoredPosition.x = horizontal ? std::clamp(content->anchoredPosition.x, -range.x, 0.0f) : 0.0f;
}

float ScrollList::normalizedPosition() const {
    if (!content) return 1;
    glm::vec2 range = Range();
    // With a range of 400, an offset of 100 reads as 0.75. The vertical axis decides when both are
    // enabled.
    if (vertical) return range.y > 0 ? 1 - content->anchoredPosition.y / range.y : 1;
    return range.x > 0 ? 1 + content->anchoredPosition.x / range.x : 1;
}

void ScrollList::SetNormalizedPosition(float t) {
    if (!content) return;
    t = std::clamp(t, 0.0f, 1.0f);
    glm::vec2 range = Range();
    if (vertical)
        content->anchoredPosition.y = (1 - t) * range.y;
    else
        content->anchoredPosition.x = -(1 - t) * range.x;
}

void ScrollList::OnDrag(const PointerEventData& e) {
    if (!content) return;
    dragging_ = true;
    // Screen pixels to the content's units: the length of one unit in the parent's world matrix.
    auto* self = gameObject().GetComponent<RectTransform>();
    float scale = self ? glm::length(glm::vec3(self->worldMatrix()[0])) : 1.0f;
    // At scale 2 a drag of 10 pixels moves the content 5 units.
    glm::vec2 d = e.delta / std::max(scale, 1e-4f);
    if (vertical) content->anchoredPosition.y += d.y;
    if (horizontal) content->anchoredPosition.x += d.x;
    float dt = std::max(app().time().unscaledDeltaTime, 1e-3f);
    // Averaging with the previous velocity smooths out uneven pointer steps; the floor on dt
    // avoids a division by zero.
    velocity_ = glm::mix(velocity_, d / dt, 0.5f);
    Clamp();
}

void ScrollList::OnScroll(const PointerEventData& e) {
    if (!content) return;
    if (vertical) content->anchoredPosition.y -= e.scroll.y * wheelStep;
    if (horizontal) content->anchoredPosition.x += e.scroll.x * wheelStep;
    Clamp();
}

void ScrollList::LateUpdate() {
    if (!content) return;
    float dt = app().time().unscaledDeltaTime;
    if (!dragging_ && glm::length(velocity_) > 1) {
        content->anchoredPosition += glm::vec2(horizontal ? velocity_.x : 0, vertical ? velocity_.y : 0) * dt;
        // Raising to the power dt makes the slowdown independent of frame rate: two steps of half
        // a second leave the same share as one full second.
        velocity_ *= std::pow(deceleration, dt);
    } else if (!dragging_) {
        velocity_ = {0, 0};
    }
    // Runs each frame, so the position is also corrected when the content shrinks without any
    // input.
    Clamp();
}

}  // namespace engine
