/*
 * Picks one height at start, the canvas's or the parent's, and turns it into a scale; without a
 * parent size the scale stays as it was.
 */
#include "util/ui_scale_keep_height.h"

#include "util/screen_fit.h"

namespace game {

void UIScaleKeepHeight::Start() {
    float height;
    if (UseRootCanvasSize) {
        height = screenfit::CanvasPixels(*this, rootCanvas).y;
    } else {
        auto parent = screenfit::ParentSize(*this);
        if (!parent) return;
        height = parent->y;
    }
    screenfit::SetScale(*this, screenfit::Damped(height, BaseHeight, Ratio));
}

}  // namespace game
