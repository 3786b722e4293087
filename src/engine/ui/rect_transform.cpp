/*
 * Converts between anchor-based placement and actual rectangles. Resolve is the forward step, from
 * the parent's rectangle to this one's rectangle and local position; SetLocalPosition runs it
 * backwards, and the offset setters edit one corner at a time.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/game_object.h"

namespace engine {

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

void RectTransform::Place(glm::vec2 anchor, glm::vec2 size, glm::vec2 position) {
    anchorMin = anchorMax = pivot = anchor;
    sizeDelta = size;
    anchoredPosition = position;
}

glm::vec2 RectTransform::offsetMin() const {
    return anchoredPosition - sizeDelta * pivot;
}
glm::vec2 RectTransform::offsetMax() const {
    return anchoredPosition + sizeDelta * (glm::vec2(1) - pivot);
}

void RectTransform::SetOffsetMin(glm::vec2 v) {
    glm::vec2 offset = v - offsetMin();
    // Size and position change together so that the opposite corner stays put. With pivot 0.5,
    // size 100 and position 0, moving the minimum from -50 to -30 gives size 80 and position 10,
    // and the maximum remains 50.
    sizeDelta -= offset;
    anchoredPosition += offset * (glm::vec2(1) - pivot);
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
    glm::vec2 offset = v - offsetMax();
    sizeDelta += offset;
    anchoredPosition += offset * pivot;
}

void RectTransform::SetLocalPosition(glm::vec2 p) {
    // Inverse of Resolve: the anchor reference point comes from the parent's last rect.
    Rect parent;
    if (auto* t = transform().parent())
        if (auto* pr = t->gameObject().GetComponent<RectTransform>()) parent = pr->rect();
    glm::vec2 aMin = parent.min() + anchorMin * parent.size();
    glm::vec2 aMax = parent.min() + anchorMax * parent.size();
    // Without a parent RectTransform the parent rectangle is empty, so anchoredPosition is simply
    // p.
    anchoredPosition = p - (aMin + (aMax - aMin) * pivot);
    transform().localPosition.x = p.x;
    transform().localPosition.y = p.y;
}

void RectTransform::Resolve(const Rect& parent) {
    glm::vec2 aMin = parent.min() + anchorMin * parent.size();
    glm::vec2 aMax = parent.min() + anchorMax * parent.size();
    glm::vec2 size = (aMax - aMin) + sizeDelta;
    glm::vec2 pos = aMin + (aMax - aMin) * pivot + anchoredPosition;
    // The rectangle is stored relative to the pivot: stretched over a parent 200 wide with
    // sizeDelta -20 and pivot 0.5, it is 180 wide and starts at -90.
    rect_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    transform().localPosition.x = pos.x;
    transform().localPosition.y = pos.y;
}

void RectTransform::GetWorldCorners(glm::vec3 (&out)[4]) const {
    const glm::vec2 c[4] = {{rect_.x, rect_.y},
                            {rect_.x, rect_.y + rect_.height},
                            {rect_.x + rect_.width, rect_.y + rect_.height},
                            {rect_.x + rect_.width, rect_.y}};
    // Uses the matrix last given to SetWorldMatrix; Resolve alone does not refresh it.
    for (int i = 0; i < 4; ++i) out[i] = glm::vec3(world_ * glm::vec4(c[i], 0, 1));
}

}  // namespace engine
