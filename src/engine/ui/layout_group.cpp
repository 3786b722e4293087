/*
 * Places children one after another along the main axis by rewriting their anchors and anchored
 * positions. Arrange reads the group's own resolved rectangle, so the group has to be resolved
 * before it and the children after it.
 */
#include "engine/ui/layout_group.h"

#include <vector>

#include "engine/core/game_object.h"

namespace engine {

void LayoutGroup::Arrange(RectTransform& self) {
    std::vector<RectTransform*> kids;
    for (Transform* t : self.transform().children()) {
        if (!t->gameObject().activeSelf()) continue;
        if (auto* rt = t->gameObject().GetComponent<RectTransform>()) kids.push_back(rt);
    }
    const bool vertical = axis == Axis::Vertical;
    const int main = vertical ? 1 : 0, cross = vertical ? 0 : 1;
    float total = 0;
    for (size_t i = 0; i < kids.size(); ++i) total += kids[i]->sizeDelta[main] + (i ? spacing : 0);
    const float padStart = vertical ? padding.z : padding.x, padEnd = vertical ? padding.w : padding.y;
    const float crossStart = vertical ? padding.x : padding.z, crossEnd = vertical ? padding.y : padding.w;

    // Coinciding anchors make sizeDelta the whole length. The rectangle still holds the earlier
    // length, which is why length below is read from sizeDelta.
    if (fitContent) {
        // The group's length follows its content; the layout pass resolves it again after this.
        self.anchorMax[main] = self.anchorMin[main];
        self.sizeDelta[main] = total + padStart + padEnd;
    }
    Rect r = self.rect();
    float length = fitContent ? self.sizeDelta[main] : r.size()[main];
    float available = length - padStart - padEnd;
    float crossAvailable = r.size()[cross] - crossStart - crossEnd;
    // Children that overflow begin at the start edge whatever mainAlignment says, and run past the
    // end.
    float cursor = padStart + std::max(0.0f, available - total) * mainAlignment;
    for (RectTransform* k : kids) {
        // Column: from the top edge downwards; row: from the left edge to the right.
        glm::vec2 anchor = vertical ? glm::vec2(0, 1) : glm::vec2(0, 0);
        k->anchorMin = k->anchorMax = anchor;
        if (controlChildCrossSize) k->sizeDelta[cross] = crossAvailable;
        glm::vec2 size = k->sizeDelta;
        glm::vec2 corner;  // lower-left corner relative to the anchor
        // A row measures from the bottom edge, so the alignment is flipped to keep 0 at the top.
        float crossPos = vertical ? crossStart + (crossAvailable - size.x) * crossAlignment
                                  : padding.w + (crossAvailable - size.y) * (1 - crossAlignment);
        if (vertical)
            corner = {crossPos, -cursor - size.y};
        else
            corner = {cursor, crossPos};
        // The pivot is what anchoredPosition places, hence the shift from the corner. In a column
        // with top padding 10 and spacing 5, children 30 and 20 high get corners at -40 and -65.
        k->anchoredPosition = corner + size * k->pivot;
        cursor += size[main] + spacing;
    }
}

}  // namespace engine
