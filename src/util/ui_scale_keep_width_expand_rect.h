#pragma once
// Fills the screen's width with an element at a scale that follows the canvas width, reduced
// so that the element's height never takes more than MaxScreenHRatio of the canvas height.
// When created and on Trigger().

#include "engine/core/component.h"

namespace engine {
class Canvas;
}

namespace game {

class UIScaleKeepWidthExpandRect : public engine::Behaviour<UIScaleKeepWidthExpandRect> {
  public:
    float BaseRectWidth = 1920, BaseRectHeight = 200, BaseWidth = 1920, MaxScreenHRatio = 1;
    engine::Canvas* RootCanvas = nullptr;  // the element's root canvas when unset
    float Ratio = 1;

    void Start() override { Trigger(); }
    void Trigger();
};

}  // namespace game
