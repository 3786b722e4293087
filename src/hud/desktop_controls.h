#pragma once
// Keyboard and mouse for the match HUD on a desktop: WASD or the arrows drive like the move
// stick, the mouse aims the turret and the left button or Space fires like the aim stick (the
// match manager handles the power-up keys 1/2/3). It raises the sticks' own events, so the tank
// hears the same inputs whichever is used; the sticks still work with a mouse drag.

#include <glm/vec2.hpp>

#include "engine/core/app.h"

namespace game {

class UIGame;
class UIJoystick;

class DesktopControls : public engine::Behaviour<DesktopControls> {
  public:
    UIGame* ui = nullptr;

    void Update() override;
    void RemapReferences(const engine::CloneMap& map) override;

  private:
    void Drive(UIJoystick& move);
    void Aim(UIJoystick& aim);
    void Fire(UIJoystick& aim);
    void Click(UIJoystick& move, UIJoystick& aim);

    bool driving_ = false;     // the keys moved the tank last frame
    bool mouseMoved_ = false;  // the mouse has moved since the match began: it aims from now on
    bool clickArmed_ = false;  // the left button is down on a place where its release fires
};

}  // namespace game
