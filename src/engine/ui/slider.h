#pragma once
// A value between a minimum and a maximum, shown by a fill and a handle, set by pressing or
// dragging along it. Health and shield bars are non-interactable sliders.
#include "engine/core/event.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Slider final : public Behaviour<Slider>, public PointerHandler {
  public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    Direction direction = Direction::LeftToRight;
    RectTransform* fillRect = nullptr;
    RectTransform* handleRect = nullptr;
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v);  // clamped (and rounded for whole numbers); raises onValueChanged on change
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

    unsigned pointerEvents() const override {
        return interactable ? (kPointerDown | kBeginDrag | kDrag) : 0u;
    }
    void OnPointerDown(const PointerEventData& e) override { FromPointer(e); }
    void OnDrag(const PointerEventData& e) override { FromPointer(e); }
    void LateUpdate() override { UpdateVisuals(); }
    void UpdateVisuals();
    void RemapReferences(const CloneMap& map) override {
        map.Remap(fillRect);
        map.Remap(handleRect);
    }

  private:
    float Clean(float v) const;
    void FromPointer(const PointerEventData& e);
    float value_ = 0;
};

}  // namespace engine
