#pragma once
// A tappable element: raises onClick on a tap that is released over it, and tints its
// graphic while pressed or when not interactable.
#include "engine/core/event.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_handler.h"

namespace engine {

class Button final : public Behaviour<Button>, public PointerHandler {
  public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr;  // defaults to the graphic on the same object
    Color pressedTint{0.82f, 0.82f, 0.86f, 1};
    Color disabledTint{0.7f, 0.7f, 0.7f, 0.5f};
    Event<> onClick;

    bool pressed() const { return pressed_; }
    unsigned pointerEvents() const override { return kPointerDown | kPointerUp | kPointerClick; }
    void OnPointerDown(const PointerEventData&) override { pressed_ = true; }
    void OnPointerUp(const PointerEventData&) override { pressed_ = false; }
    void OnPointerClick(const PointerEventData&) override;
    void LateUpdate() override;
    void OnDisable() override;
    void RemapReferences(const CloneMap& map) override { map.Remap(targetGraphic); }

  private:
    bool pressed_ = false;
};

}  // namespace engine
