#pragma once
// Scales a UI element with the height of its parent rectangle, or of the root canvas, against
// a base height; growth is damped by Ratio. Once, when created.

#include "engine/core/component.h"

namespace engine {
class Canvas;
}

namespace game {

class UIScaleKeepHeight : public engine::Behaviour<UIScaleKeepHeight> {
  public:
    float BaseHeight = 1080;
    float Ratio = 1;
    bool UseRootCanvasSize = false;
    engine::Canvas* rootCanvas = nullptr;  // the element's root canvas when unset

    void Start() override;
};

}  // namespace game
