#pragma once
// Scales a UI element by the root canvas's width and height against base sizes: the larger
// of the two damped factors with UseMax, else the smaller. Once, when created.

#include "engine/core/component.h"

namespace engine {
class Canvas;
}

namespace game {

class UIScaleKeepWidthHeight : public engine::Behaviour<UIScaleKeepWidthHeight> {
  public:
    float BaseWidth = 1920, BaseHeight = 1080;
    engine::Canvas* RootCanvas = nullptr;  // the element's root canvas when unset
    float Ratio = 1;
    bool UseMax = false;

    void Start() override;
};

}  // namespace game
