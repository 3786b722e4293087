#pragma once
// An on-screen read-out of the smoothed frame time and frame rate.

#include "engine/core/app.h"

namespace engine {
class Label;
}

namespace game {

class FpsDisplay : public engine::Behaviour<FpsDisplay> {
  public:
    float deltaTime = 0;  // smoothed frame time, seconds
    engine::Ref<engine::Label> FpsTxt;
    float msec = 0, fps = 0;

    // A persistent read-out in the bottom right corner of the screen, above every other screen.
    static FpsDisplay& Create(engine::App& app);

    void Update() override;
};

}  // namespace game
