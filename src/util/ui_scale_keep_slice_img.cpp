/*
 * Derives a scale for each axis from the element's laid-out size, then divides the size by it, so
 * the element covers the same area with rescaled borders.
 */
#include "util/ui_scale_keep_slice_img.h"

#include "engine/core/app.h"
#include "engine/ui/rect_transform.h"

namespace game {

void UIScaleKeepSliceImg::Start() {
    auto* rt = GetComponent<engine::RectTransform>();
    if (rt && LeftSlice > 0 && TopSlice > 0) {
        float w = rt->rect().width, h = rt->rect().height;
        float sx = TargetLeftPercent * w / LeftSlice;
        float sy = ExpandHeightToKeepPercent ? TargetTopPercent * h / TopSlice : sx;
        if (sx > 0 && sy > 0) {
            glm::vec2 mid = (rt->anchorMin + rt->anchorMax) * 0.5f;
            rt->anchorMin = rt->anchorMax = mid;
            rt->anchoredPosition = {0, 0};
            // With w = 200, LeftSlice = 10 and TargetLeftPercent = 0.1, sx is 2, so the width
            // becomes 100.
            rt->sizeDelta = {w / sx, h / sy};
            transform().localScale = {sx, sy, sx};
        }
    }
    app().Destroy(this);
}

}  // namespace game
