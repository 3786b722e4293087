/*
 * Derives one scale from the canvas, then divides the width by it so that the scaled element still
 * spans the screen.
 */
#include "util/ui_scale_keep_width_expand_rect.h"

#include "engine/core/app.h"
#include "engine/ui/rect_transform.h"
#include "util/screen_fit.h"

namespace game {

void UIScaleKeepWidthExpandRect::Trigger() {
    glm::vec2 canvas = screenfit::CanvasPixels(*this, RootCanvas);
    if (BaseWidth <= 0 || canvas.y <= 0) return;
    float c = 1 + Ratio * (canvas.x / BaseWidth - 1);
    float h = c * BaseRectHeight / canvas.y;
    // Scale 2 on 200 units and a canvas 800 high gives h = 0.5; a limit of 0.25 halves the scale
    // to 1.
    if (h > MaxScreenHRatio && h > 0) c = c * MaxScreenHRatio / h;
    if (c <= 0) return;
    screenfit::SetScale(*this, c);
    if (auto* rt = GetComponent<engine::RectTransform>())
        rt->sizeDelta.x = BaseRectWidth * screenfit::ScreenPixels(*this).x / (c * BaseWidth);
}

}  // namespace game
