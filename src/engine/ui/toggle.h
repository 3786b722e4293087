#pragma once
// An on/off switch: a tap flips it and shows or hides its check graphic. Toggles of one
// ToggleGroup are exclusive.
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/pointer_handler.h"

namespace engine {

class GameObject;
class ToggleGroup;

class Toggle final : public Behaviour<Toggle>, public PointerHandler {
  public:
    bool interactable = true;
    GameObject* checkmark = nullptr;  // shown while on
    ToggleGroup* group = nullptr;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    unsigned pointerEvents() const override { return kPointerClick; }
    void OnPointerClick(const PointerEventData&) override;
    void LateUpdate() override;
    void RemapReferences(const CloneMap& map) override {
        map.Remap(checkmark);
        map.Remap(group);
    }

  private:
    bool isOn_ = false;
};

class ToggleGroup final : public Behaviour<ToggleGroup> {
  public:
    bool allowSwitchOff = false;
};

}  // namespace engine
