/*
 * Turns the screen's or the parent's width into a scale on each Refresh(); without a parent size
 * the current scale stays.
 */
#include "util/ui_scale_keep_width.h"

#include "util/screen_fit.h"

namespace game {

void UIScaleKeepWidth::Refresh() {
    float width;
    if (UseRootCanvas) {
        width = screenfit::ScreenPixels(*this).x;
    } else {
        auto parent = screenfit::ParentSize(*this);
        if (!parent) return;
        width = parent->x;
    }
    screenfit::SetScale(*this, screenfit::Damped(width, BaseWidth, Ratio));
}

}  // namespace game
