#pragma once
// A scrollable list: its content rectangle moves under the viewport when dragged or scrolled
// with the wheel, kept within the content's extent. The viewport clips what lies outside.
#include "engine/ui/pointer_handler.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class ScrollList final : public Behaviour<ScrollList>, public PointerHandler {
  public:
    RectTransform* content = nullptr;
    bool vertical = true;
    bool horizontal = false;
    float wheelStep = 60;         // reference units per wheel notch
    float deceleration = 0.135f;  // share of the fling speed left after one second

    // 1 at the start (top / left), 0 at the end.
    float normalizedPosition() const;
    void SetNormalizedPosition(float t);

    unsigned pointerEvents() const override { return kBeginDrag | kDrag | kEndDrag | kScroll; }
    void OnBeginDrag(const PointerEventData&) override { velocity_ = {0, 0}; }
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData&) override { dragging_ = false; }
    void OnScroll(const PointerEventData& e) override;
    void LateUpdate() override;
    void RemapReferences(const CloneMap& map) override { map.Remap(content); }

  private:
    glm::vec2 Range() const;  // how far content may move on each axis
    void Clamp();
    glm::vec2 velocity_{0, 0};
    bool dragging_ = false;
};

}  // namespace engine
