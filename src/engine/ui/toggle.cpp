/*
 * Holds an on/off state and keeps the check graphic in step with it. Taps go through SetIsOn,
 * which applies the group rule and raises events; SetIsOnWithoutNotify does neither.
 */
#include "engine/ui/toggle.h"

#include "engine/core/app.h"
#include "engine/core/component_registry.h"

namespace engine {

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    if (checkmark) checkmark->SetActive(on);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    if (!on && group && !group->allowSwitchOff) return;  // one of a group stays on
    SetIsOnWithoutNotify(on);
    if (on && group) {
        // Switch off the other toggles of the group.
        for (GameObject* o : app().AllObjects()) {
            for (Toggle* t : o->GetComponents<Toggle>()) {
                // This toggle is already on when the others report off, and its own event comes
                // last.
                if (t != this && t->group == group && t->isOn_) {
                    t->SetIsOnWithoutNotify(false);
                    t->onValueChanged.Raise(false);
                }
            }
        }
    }
    onValueChanged.Raise(on);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (!interactable) return;
    if (isOn_ && group && !group->allowSwitchOff) return;
    SetIsOn(!isOn_);
}

void Toggle::LateUpdate() {
    // Picks up a checkmark that was assigned, or switched by other code, after the state was set.
    if (checkmark && checkmark->activeSelf() != isOn_) checkmark->SetActive(isOn_);
}

}  // namespace engine
