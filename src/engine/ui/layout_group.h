#pragma once
// Stacks the active children of an element in a column or a row, in sibling order, so moving
// a child first or last moves it on screen. Optionally sizes children across the group and
// fits the group's own length to its content (scroll list contents).
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class LayoutGroup final : public Behaviour<LayoutGroup> {
  public:
    enum class Axis { Vertical, Horizontal };
    Axis axis = Axis::Vertical;
    glm::vec4 padding{0, 0, 0, 0};  // left, right, top, bottom
    float spacing = 0;
    // Where the stack sits across the group: 0 start (left/top), 0.5 centre, 1 end.
    float crossAlignment = 0.5f;
    // Where the stack sits along the group when it is shorter: 0 start, 0.5 centre, 1 end.
    float mainAlignment = 0.0f;
    bool controlChildCrossSize = false;  // children take the group's width (column) or height (row)
    bool fitContent = false;             // the group's length follows its content

    // Places the children; called by the layout pass before they are resolved.
    void Arrange(RectTransform& self);
};

}  // namespace engine
