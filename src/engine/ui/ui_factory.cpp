/*
 * Assembles UI elements out of objects and components, the larger builders being made from the
 * smaller ones. CreateUiObject makes an object under a parent, with the parent's layer and a
 * rectangle; CreatePanel, CreateImage and CreateLabel add one graphic to it. The widget builders
 * then add a behaviour and hand it pointers to the child parts it drives. Many child sizes are
 * fractions of the given height, so they follow it.
 */
#include "engine/ui/ui_factory.h"

#include "engine/core/app.h"
#include "engine/core/layers.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_field.h"
#include "engine/ui/toggle.h"

namespace engine {
namespace {
constexpr int kUiLayer = 5;
const Color kInk{0.15f, 0.18f, 0.25f, 1};
}  // namespace

GameObject* CreateCanvas(App& app, const std::string& name, Canvas::RenderMode mode, glm::vec2 reference) {
    GameObject* go = app.CreateObject(name);
    // CreateUiObject copies the layer from the parent, so setting it here puts elements built
    // under the canvas on the same layer.
    go->SetLayer(kUiLayer);
    go->AddComponent<RectTransform>();
    auto* c = go->AddComponent<Canvas>();
    c->renderMode = mode;
    c->referenceResolution = reference;
    return go;
}

GameObject* CreateUiObject(Transform& parent, const std::string& name, glm::vec2 size) {
    GameObject* go = parent.gameObject().app().CreateObject(name, &parent);
    go->SetLayer(parent.gameObject().layer());
    go->AddComponent<RectTransform>()->sizeDelta = size;
    return go;
}

RectTransform& RectOf(GameObject& object) {
    auto* rt = object.GetComponent<RectTransform>();
    // Adds a rectangle only when there is none, so a repeated call returns the same one with its
    // values kept.
    return rt ? *rt : *object.AddComponent<RectTransform>();
}

Image* CreatePanel(Transform& parent, const std::string& name, glm::vec2 size, Color color, float radius) {
    auto* img = CreateUiObject(parent, name, size)->AddComponent<Image>();
    img->color = color;
    img->cornerRadius = radius;
    return img;
}

Image* CreateImage(Transform& parent, const std::string& name, const std::string& sprite, glm::vec2 size,
                   Color color) {
    auto* img = CreateUiObject(parent, name, size)->AddComponent<Image>();
    img->SetSprite(sprite);
    img->color = color;
    img->preserveAspect = true;
    return img;
}

Label* CreateLabel(Transform& parent, const std::string& name, const std::string& text, float fontSize,
                   glm::vec2 size, Color color) {
    auto* label = CreateUiObject(parent, name, size)->AddComponent<Label>();
    label->SetText(text);
    label->fontSize = fontSize;
    label->color = color;
    return label;
}

Button* CreateButton(Transform& parent, const std::string& name, const std::string& text, glm::vec2 size,
                     Color color) {
    // Radius and font follow the height: a button 100 high gets corners of 30 and text of 42.
    Image* bg = CreatePanel(parent, name, size, color, size.y * 0.3f);
    bg->shadowSize = 6;
    auto* button = bg->gameObject().AddComponent<Button>();
    button->targetGraphic = bg;
    if (!text.empty()) {
        Label* label = CreateLabel(bg->transform(), "Label", text, size.y * 0.42f, size, {1, 1, 1, 1});
        RectOf(label->gameObject()).Stretch();
    }
    return button;
}

Slider* CreateSlider(Transform& parent, const std::string& name, glm::vec2 size, Color fill, bool handle) {
    Image* back = CreatePanel(parent, name, size, {0.85f, 0.88f, 0.93f, 1}, size.y / 2);
    auto* slider = back->gameObject().AddComponent<Slider>();
    Image* f = CreatePanel(back->transform(), "Fill", {0, 0}, fill, size.y / 2);
    RectOf(f->gameObject()).Stretch();
    RectOf(f->gameObject()).pivot = {0, 0.5f};
    // Fill and handle take no input of their own; presses are found on the background, where the
    // Slider component sits.
    f->raycastTarget = false;
    slider->fillRect = &RectOf(f->gameObject());
    if (handle) {
        Image* h =
            CreatePanel(back->transform(), "Handle", {size.y * 1.8f, size.y * 1.8f}, {1, 1, 1, 1}, size.y);
        h->shadowSize = 5;
        h->outlineWidth = 3;
        h->outlineColor = fill;
        h->raycastTarget = false;
        slider->handleRect = &RectOf(h->gameObject());
    } else {
        // Without a handle the bar only shows a value: it is not interactable, and presses pass to
        // whatever lies beneath it.
        slider->interactable = false;
        back->raycastTarget = false;
    }
    // Runs once the fill and handle pointers are set, so that both parts are there to be updated.
    slider->UpdateVisuals();
    return slider;
}

Toggle* CreateToggle(Transform& parent, const std::string& name, const std::string& text, glm::vec2 size) {
    GameObject* go = CreateUiObject(parent, name, size);
    auto* hit = go->AddComponent<Image>();
    // Zero alpha in the colour does not stop input, because hit testing looks at raycastTarget and
    // the rectangle, not at the colour.
    hit->color = {1, 1, 1, 0};  // takes taps over the whole row
    auto* toggle = go->AddComponent<Toggle>();
    // For a row of 300 by 50 the box is 40 with corners of 10, the check is 32, and the label gets
    // 300 - 40 - 16 = 244, which leaves 16 between box and label.
    float box = size.y * 0.8f;
    Image* frame = CreatePanel(go->transform(), "Box", {box, box}, {1, 1, 1, 1}, box * 0.25f);
    frame->outlineWidth = 3;
    frame->outlineColor = {0.6f, 0.66f, 0.76f, 1};
    frame->raycastTarget = false;
    RectOf(frame->gameObject()).Place({0, 0.5f}, {box, box}, {0, 0});
    Image* check = CreateImage(frame->transform(), "Checkmark", "icon_check", {box * 0.8f, box * 0.8f},
                               {0.18f, 0.72f, 0.4f, 1});
    check->raycastTarget = false;
    toggle->checkmark = &check->gameObject();
    // Comes after checkmark is assigned, since this call is what hides the graphic. SetIsOn(false)
    // would return early, because the toggle already starts off.
    toggle->SetIsOnWithoutNotify(false);
    Label* label =
        CreateLabel(go->transform(), "Label", text, size.y * 0.5f, {size.x - box - 16, size.y}, kInk);
    label->align = TextAlign::MiddleLeft;
    RectOf(label->gameObject()).Place({1, 0.5f}, {size.x - box - 16, size.y});
    return toggle;
}

Dropdown* CreateDropdown(Transform& parent, const std::string& name, std::vector<std::string> options,
                         glm::vec2 size) {
    Image* bg = CreatePanel(parent, name, size, {1, 1, 1, 1}, 14);
    bg->outlineWidth = 3;
    bg->outlineColor = {0.6f, 0.66f, 0.76f, 1};
    auto* dd = bg->gameObject().AddComponent<Dropdown>();
    dd->options = std::move(options);
    dd->itemHeight = size.y;
    Label* caption = CreateLabel(bg->transform(), "Caption", "", size.y * 0.45f, size, kInk);
    caption->align = TextAlign::MiddleLeft;
    RectOf(caption->gameObject()).Stretch();
    // Insets the stretched caption by 20 at the left, so the text starts clear of the rounded
    // edge.
    RectOf(caption->gameObject()).SetOffsetMin({20, 0});
    dd->captionLabel = caption;
    Image* arrow =
        CreateImage(bg->transform(), "Arrow", "icon_arrow_right", {size.y * 0.4f, size.y * 0.4f}, kInk);
    arrow->raycastTarget = false;
    RectOf(arrow->gameObject()).Place({1, 0.5f}, {size.y * 0.4f, size.y * 0.4f}, {-20, 0});
    // A turn of -90 degrees about z takes (1, 0) to (0, -1), so an arrow drawn pointing right
    // points down.
    arrow->transform().localRotation = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 0, 1));
    return dd;
}

TextField* CreateTextField(Transform& parent, const std::string& name, const std::string& placeholder,
                           glm::vec2 size, bool password) {
    Image* bg = CreatePanel(parent, name, size, {1, 1, 1, 1}, 14);
    bg->outlineWidth = 3;
    bg->outlineColor = {0.6f, 0.66f, 0.76f, 1};
    auto* field = bg->gameObject().AddComponent<TextField>();
    field->contentType = password ? TextField::ContentType::Password : TextField::ContentType::Standard;
    Label* text = CreateLabel(bg->transform(), "Text", "", size.y * 0.45f, size, kInk);
    text->align = TextAlign::MiddleLeft;
    text->wrap = false;
    RectOf(text->gameObject()).Stretch();
    RectOf(text->gameObject()).SetOffsetMin({20, 0});
    Label* hint = CreateLabel(bg->transform(), "Placeholder", placeholder, size.y * 0.45f, size,
                              {0.55f, 0.6f, 0.68f, 1});
    hint->align = TextAlign::MiddleLeft;
    RectOf(hint->gameObject()).Stretch();
    RectOf(hint->gameObject()).SetOffsetMin({20, 0});
    field->textLabel = text;
    field->placeholder = hint;
    return field;
}

ScrollList* CreateScrollList(Transform& parent, const std::string& name, glm::vec2 size) {
    Image* view = CreatePanel(parent, name, size, {0.95f, 0.96f, 0.98f, 1}, 18);
    // The UI pass applies a mask after the object's own graphics, so the panel is drawn whole and
    // its children are clipped.
    view->gameObject().AddComponent<RectMask>();
    auto* list = view->gameObject().AddComponent<ScrollList>();
    GameObject* content = CreateUiObject(view->transform(), "Content", {0, 0});
    auto& rt = RectOf(*content);
    // Anchored along the viewport's top edge with the pivot at its top, the column gets longer
    // downwards and its first row stays in place.
    rt.anchorMin = {0, 1};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 1};
    auto* layout = content->AddComponent<LayoutGroup>();
    layout->padding = {12, 12, 12, 12};
    layout->spacing = 10;
    layout->controlChildCrossSize = true;
    // Makes the column's size follow its children; the UI pass then resolves and arranges it a
    // second time with the new size.
    layout->fitContent = true;
    list->content = &rt;
    return list;
}

}  // namespace engine
