#pragma once
// A choice among text options: shows the chosen one, opens a list of all of them on a tap,
// and closes it when one is picked.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/pointer_handler.h"

namespace engine {

class GameObject;
class Label;

class Dropdown final : public Behaviour<Dropdown>, public PointerHandler {
  public:
    std::vector<std::string> options;
    bool interactable = true;
    Label* captionLabel = nullptr;
    float itemHeight = 64;
    static constexpr int kListSortingOrder = 30000;  // above dialogs and every other layer
    Event<int> onValueChanged;

    int value() const { return value_; }
    void SetValue(int v);  // clamped into the options; raises onValueChanged on change
    void SetValueWithoutNotify(int v);
    bool isExpanded() const { return list_ != nullptr; }
    void Show();
    void Hide();
    // The option rows of the open list (for tests and key navigation).
    GameObject* list() const { return list_; }

    unsigned pointerEvents() const override { return kPointerClick; }
    void OnPointerClick(const PointerEventData&) override;
    void LateUpdate() override;
    void OnDisable() override { Hide(); }
    void RemapReferences(const CloneMap& map) override { map.Remap(captionLabel); }

  private:
    int value_ = 0;
    GameObject* list_ = nullptr;
};

}  // namespace engine
