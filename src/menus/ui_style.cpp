/*
 * Builds the shared pieces of panels and dialogs from the UI factory calls. Frame, Text and Action
 * place their element relative to the parent's centre, while PanelRoot stretches over the whole
 * parent.
 */
#include "menus/ui_style.h"

#include "engine/core/app.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"

namespace game::style {
using namespace engine;

GameObject* PanelRoot(Transform& parent, const std::string& name, bool overlay, float dim) {
    GameObject* root = CreateUiObject(parent, name);
    RectOf(*root).Stretch();
    auto* back = root->AddComponent<Image>();
    back->color = {0.02f, 0.03f, 0.06f, dim};
    // Panels look this group up on the root after the call, as YesNoPanel::Create does, so it is
    // added with or without the overlay.
    root->AddComponent<CanvasGroup>();
    // An overlay gets a canvas of its own, whose sorting order of 100 replaces the order it would
    // inherit from its parent.
    if (overlay) {
        auto* layer = root->AddComponent<Canvas>();
        layer->overrideSorting = true;
        layer->sortingOrder = kDialogSortingOrder;
    }
    return root;
}

Image* Frame(Transform& parent, const std::string& name, glm::vec2 size, Color color) {
    Image* frame = CreatePanel(parent, name, size, color, 36);
    frame->shadowSize = 18;
    RectOf(frame->gameObject()).Place({0.5f, 0.5f}, size, {0, 0});
    return frame;
}

Label* Text(Transform& parent, const std::string& name, const std::string& text, float size, glm::vec2 box,
            glm::vec2 at, Color color) {
    Label* l = CreateLabel(parent, name, text, size, box, color);
    RectOf(l->gameObject()).Place({0.5f, 0.5f}, box, at);
    return l;
}

Button* Action(Transform& parent, const std::string& element, const std::string& text, glm::vec2 size,
               glm::vec2 at, Color color) {
    Button* b = CreateButton(parent, element, text, size, color);
    RectOf(b->gameObject()).Place({0.5f, 0.5f}, size, at);
    // The element name starts equal to the object name, and a panel may rename it later, as
    // YesNoPanel::SetNames does.
    NameElement(b->gameObject(), element);
    return b;
}

}  // namespace game::style
