/*
 * Start records the camera and the element's original x scale; Update always scales from that
 * record, so successive changes don't compound.
 */
#include "util/ui_scale_match_camera.h"

#include "engine/core/app.h"
#include "engine/core/camera.h"

namespace game {

void UIScaleMatchCamera::Start() {
    target = engine::Camera::Main(app());
    baseScale = transform().localScale.x;
}

void UIScaleMatchCamera::Update() {
    if (!target || BaseCameraScale <= 0) return;
    float size = target->orthographicSize;
    if (size == lastCameraSize) return;
    lastCameraSize = size;
    // Size 6 against base 5 with Ratio 0.5 gives 1.1 * baseScale.
    transform().localScale = glm::vec3(baseScale * (1 + Ratio * (size / BaseCameraScale - 1)));
}

}  // namespace game
