#pragma once
// The camera rig that follows the local tank from above and behind, at a set height and a set
// distance along its view, nearer when a wall stands between; hides the respawn mask's layers
// while the tank is down.

#include <cstdint>

#include "engine/core/app.h"

namespace engine {
class Camera;
}

namespace game {

class FollowTarget : public engine::Behaviour<FollowTarget> {
  public:
    engine::Ref<engine::GameObject> target;  // the tank's camera point, or none
    uint32_t respawnMask = 0;                // layers hidden while the tank is down or the match is over
    float distance = 10;
    float height = 5;
    engine::Camera* cam = nullptr;
    engine::Transform* camTransform = nullptr;

    // Hides (true) or shows (false) the respawn mask's layers in the camera's culling mask.
    void HideMask(bool shouldHide);
    // The camera settings' slider values (0..1) as height 3..17 and distance 7..13.
    void ApplySettings(float heightSetting, float distanceSetting);

    void Awake() override;
    void LateUpdate() override;
    void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace game
