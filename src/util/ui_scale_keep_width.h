#pragma once
// Scales a UI element with the screen width, or its parent rectangle's width, against a base
// width; growth is damped by Ratio. When created and on Refresh().

#include "engine/core/component.h"

namespace game {

class UIScaleKeepWidth : public engine::Behaviour<UIScaleKeepWidth> {
  public:
    float BaseWidth = 1920;
    float Ratio = 1;
    bool UseRootCanvas = false;  // the screen's width instead of the parent's

    void Start() override { Refresh(); }
    void Refresh();
};

}  // namespace game
