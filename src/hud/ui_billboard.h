#pragma once
// Turns an arena label to face the screen after everything has moved, optionally keeping its
// on-screen size by scaling with the camera distance.

#include "engine/core/app.h"

namespace game {

class UIBillboard : public engine::Behaviour<UIBillboard> {
  public:
    bool scaleWithDistance = false;
    float scaleMultiplier = 1;
    engine::Transform* camTrans = nullptr;  // the main camera's transform (found when unset)
    float size = 0;                         // last camera distance

    void LateUpdate() override;
};

}  // namespace game
