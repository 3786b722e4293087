/*
 * Turns pointer events on a touch area into a stick value and raises it to subscribers. A press
 * moves the base under the finger, a drag moves the thumb and stores the value, and Update sends
 * that value each frame until the pointer is lifted. Awake has to run before Reset, which relies
 * on the thumb and resting position it takes.
 */
#include "hud/ui_joystick.h"

#include <algorithm>

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"

namespace game {
using namespace engine;

// The thumb, the value and the drag flag keep their defaults in a copy; Awake sets the thumb again
// from target.
UIJoystick::UIJoystick(const UIJoystick& o)
    : Behaviour(o),
      PointerHandler(),
      joystickUI(o.joystickUI),
      backgroundImage(o.backgroundImage),
      thumbImage(o.thumbImage),
      target(o.target),
      radius(o.radius),
      _defaultPos(o._defaultPos) {}

UIJoystick* UIJoystick::Create(Transform& parent, const std::string& name, glm::vec2 areaSize, float baseSize,
                               float radius) {
    GameObject* area = CreateUiObject(parent, name, areaSize);
    // The touch area takes the press; it is not drawn.
    Image* hit = area->AddComponent<Image>();
    hit->color = {1, 1, 1, 0};
    Image* base = CreateImage(area->transform(), "Base", "ring", {baseSize, baseSize});
    // Base and thumb let the press through, so the touch area around them receives it.
    base->raycastTarget = false;
    Image* thumb = CreateImage(base->transform(), "Thumb", "circle", {baseSize * 0.45f, baseSize * 0.45f});
    thumb->raycastTarget = false;
    RectOf(base->gameObject()).anchoredPosition = {0, 0};

    auto* j = area->AddComponent<UIJoystick>();
    j->joystickUI = &RectOf(base->gameObject());
    j->backgroundImage = base;
    j->thumbImage = thumb;
    j->target = &RectOf(thumb->gameObject());
    j->radius = radius;
    j->Awake();  // takes the thumb and the resting position now that the parts are set
    j->Reset();
    return j;
}

void UIJoystick::Awake() {
    thumb = target;
    if (joystickUI) _defaultPos = glm::vec3(joystickUI->anchoredPosition, 0);
}

void UIJoystick::RemapReferences(const CloneMap& map) {
    map.Remap(joystickUI);
    map.Remap(backgroundImage);
    map.Remap(thumbImage);
    map.Remap(target);
    // Cleared so that a clone cannot move the original's thumb; Awake takes it from the remapped
    // target.
    thumb = nullptr;
}

void UIJoystick::SetImagesAlpha(float alpha) {
    for (Image* i : {backgroundImage, thumbImage})
        if (i) i->color = {1, 1, 1, alpha};
}

void UIJoystick::Reset() {
    position = {0, 0};
    if (thumb) thumb->anchoredPosition = {0, 0};
    if (joystickUI) joystickUI->anchoredPosition = glm::vec2(_defaultPos);
    SetImagesAlpha(0.6f);
}

void UIJoystick::Show() {
    Reset();
    gameObject().SetActive(true);
}

void UIJoystick::Hide() {
    gameObject().SetActive(false);
}

void UIJoystick::OnPointerDown(const PointerEventData& e) {
    auto* area = GetComponent<RectTransform>();
    glm::vec2 local;
    if (area && joystickUI &&
        UiSystem::Of(app()).ScreenPointToLocalPointInRectangle(*area, e.position, local))
        joystickUI->SetLocalPosition(local);
}

void UIJoystick::OnBeginDrag(const PointerEventData&) {
    isDragging = true;
    SetImagesAlpha(1.0f);
    onDragBegin.Raise();
}

void UIJoystick::OnDrag(const PointerEventData& e) {
    if (!joystickUI || !thumb) return;
    glm::vec2 local;
    if (!UiSystem::Of(app()).ScreenPointToLocalPointInRectangle(*joystickUI, e.position, local)) return;
    // The length test also keeps a zero vector away from normalize.
    if (glm::length(local) > radius) local = glm::normalize(local) * radius;
    thumb->SetLocalPosition(local);
    // The inverse interpolation of 1 between radius and 2, clamped: 1 for every radius above 2.
    float factor = std::clamp((1 - radius) / (2 - radius), 0.0f, 1.0f);
    // With radius 100 the factor is -99 / -98, clamped to 1. A finger at (30, 40) gives (0.3,
    // 0.4); one at (150, 0) is first pulled back to (100, 0) and gives (1, 0).
    position = local / radius * factor;
}

void UIJoystick::Update() {
    // Raised from here and not from OnDrag, so a finger held still keeps the tank moving.
    if (isDragging && onDrag.size() > 0) onDrag.Raise(position);
}

void UIJoystick::OnPointerUp(const PointerEventData&) {
    app().log().Info("End Drag");
    // Reset zeroes the value first, so onDragEnd reports (0, 0). A tap without a drag sends one
    // zero onDrag before it.
    Reset();
    if (!isDragging) onDrag.Raise({0, 0});
    onDragEnd.Raise(position);
    isDragging = false;
}

// OnPointerUp already ends the drag.
void UIJoystick::OnEndDrag(const PointerEventData&) {}

}  // namespace game
