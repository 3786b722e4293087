/*
 * Reads the safe area once at the start, turns its pixel insets into canvas units and writes them
 * to the panel's offsets. An edge without a positive inset keeps the offset it had.
 */
#include "util/safe_area_canvas.h"

#include "engine/core/app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"

namespace game {

void SafeAreaCanvas::Start() {
    auto* rt = GetComponent<engine::RectTransform>();
    if (!rt) return;
    glm::vec2 screen = engine::Screen::Size(app());
    glm::vec4 safe = engine::Screen::SafeArea(app());
    // Insets in pixels, each for its own edge; offsets are in canvas units.
    float left = safe.x, bottom = safe.y - BringUp;
    // The safe area is x, y, width, height from the bottom left: on a 2400 px high screen, y = 60
    // and height 2240 leave 100 px at the top.
    float right = screen.x - (safe.x + safe.z), top = screen.y - (safe.y + safe.w);
    auto* canvas = gameObject().GetComponentInParent<engine::Canvas>();
    float scale = canvas ? canvas->ScaleFactorFor(screen) : 1;
    if (scale <= 0) return;
    glm::vec2 lo = rt->offsetMin(), hi = rt->offsetMax();
    if (left > 0) lo.x = left / scale;
    if (bottom > 0) lo.y = bottom / scale;
    // The upper offsets point inwards when negative: 100 px at scale 2 gives -50.
    if (right > 0) hi.x = -right / scale;
    if (top > 0) hi.y = -top / scale;
    rt->SetOffsetMin(lo);
    rt->SetOffsetMax(hi);
}

}  // namespace game
