#include "hud/ui_billboard.h"

#include "engine/core/camera.h"

namespace game {

void UIBillboard::LateUpdate() {
    if (!camTrans)
        if (engine::Camera* cam = engine::Camera::Main(app())) camTrans = &cam->transform();
    if (!camTrans) return;
    engine::Transform& trans = transform();
    // Looking along the camera's forward with the camera's up is the camera's own rotation.
    trans.SetRotation(camTrans->rotation());
    if (scaleWithDistance) {
        size = glm::length(camTrans->position() - trans.position());
        trans.localScale = glm::vec3(1) * size * scaleMultiplier / 100.0f;
    }
}

}  // namespace game
