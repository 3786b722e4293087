/*
 * Measures the canvas once and applies one of two factors: the smaller lets the tighter axis
 * decide, the larger the roomier one.
 */
#include "util/ui_scale_keep_width_height.h"

#include <algorithm>

#include "util/screen_fit.h"

namespace game {

void UIScaleKeepWidthHeight::Start() {
    glm::vec2 canvas = screenfit::CanvasPixels(*this, RootCanvas);
    float fw = screenfit::Damped(canvas.x, BaseWidth, Ratio);
    float fh = screenfit::Damped(canvas.y, BaseHeight, Ratio);
    screenfit::SetScale(*this, UseMax ? std::max(fw, fh) : std::min(fw, fh));
}

}  // namespace game
