#pragma once
// An on-screen stick of the match HUD: centred under the finger on press, the thumb follows the
// drag within its radius, and the value (-1..1 per axis) is reported every frame while dragging.
// On the desktop the mouse is pointer 0 and drives it the same way.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.h"
#include "engine/core/event.h"
#include "engine/ui/pointer_handler.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

namespace game {

class UIJoystick : public engine::Behaviour<UIJoystick>, public engine::PointerHandler {
  public:
    UIJoystick() = default;
    // A copy keeps the settings and element references, not the subscribers.
    UIJoystick(const UIJoystick& o);

    engine::Event<> onDragBegin;
    engine::Event<glm::vec2> onDrag;
    engine::Event<glm::vec2> onDragEnd;
    engine::RectTransform* joystickUI = nullptr;  // the stick's base
    engine::Image* backgroundImage = nullptr;
    engine::Image* thumbImage = nullptr;
    engine::RectTransform* target = nullptr;  // the thumb
    float radius = 100;
    glm::vec2 position{0};
    bool isDragging = false;
    engine::RectTransform* thumb = nullptr;
    glm::vec3 _defaultPos{0};

    // Builds a stick (touch area, base, thumb) under a HUD element.
    static UIJoystick* Create(engine::Transform& parent, const std::string& name, glm::vec2 areaSize,
                              float baseSize, float radius);

    void Show();
    void Hide();
    void Reset();

    unsigned pointerEvents() const override {
        return engine::kPointerDown | engine::kPointerUp | engine::kBeginDrag | engine::kDrag |
               engine::kEndDrag;
    }
    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnBeginDrag(const engine::PointerEventData& e) override;
    void OnDrag(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;
    void OnEndDrag(const engine::PointerEventData& e) override;

    void Awake() override;
    void Update() override;
    void RemapReferences(const engine::CloneMap& map) override;

  private:
    void SetImagesAlpha(float alpha);
};

}  // namespace game
