/*
 * Restarts a frame's scale tween from zero, first killing tweens still running on that frame so
 * two never drive its scale.
 */
#include "menus/dialog_popup.h"

#include "engine/core/app.h"
#include "engine/tween/tweens.h"
#include "menus/base_panel.h"

namespace game {

void PopIn(engine::Transform& frame, glm::vec3 restScale) {
    engine::Tweens::Of(frame.gameObject().app()).Kill(&frame);
    frame.localScale = glm::vec3(0);
    engine::DoScale(frame, restScale, BasePanel::TIME_FADDING_POPUP)
        .SetEase(engine::Ease::OutBack)
        .SetUpdate(true);
}

}  // namespace game
