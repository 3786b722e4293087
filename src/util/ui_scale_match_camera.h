#pragma once
// Scales a UI element with the main camera's orthographic size against a base size, damped by
// Ratio; it follows every change of the size and leaves the scale alone otherwise.

#include "engine/core/component.h"

namespace engine {
class Camera;
}

namespace game {

class UIScaleMatchCamera : public engine::Behaviour<UIScaleMatchCamera> {
  public:
    float BaseCameraScale = 5;
    float Ratio = 1;

    void Start() override;
    void Update() override;

  private:
    float lastCameraSize = 0;
    engine::Camera* target = nullptr;
    float baseScale = 1;
};

}  // namespace game
