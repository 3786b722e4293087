#include "match/follow_target.h"

#include <algorithm>
#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/layers.h"
#include "engine/physics/physics.h"
#include "persistence/constants.h"

namespace game {
namespace {

// The room the camera keeps from a wall it comes in front of.
constexpr float kCameraRadius = 0.3f;

}  // namespace

void FollowTarget::Awake() {
    cam = GetComponent<engine::Camera>();
    camTransform = &transform();
}

void FollowTarget::RemapReferences(const engine::CloneMap& map) {
    // The cached pointers refer to the source object, so they are cleared here and LateUpdate does
    // nothing until Awake fills them for the clone.
    map.Remap(target);
    cam = nullptr;
    camTransform = nullptr;
}

void FollowTarget::LateUpdate() {
    engine::GameObject* t = target.get();
    if (!t || !camTransform) return;
    const glm::vec3 focus = t->transform().position();
    const float d = std::fabs(distance);
    // Only the position and the look direction are set, so the yaw stays as it is.
    const float yaw = glm::radians(camTransform->eulerAngles().y);
    const glm::vec3 flatForward{std::sin(yaw), 0, std::cos(yaw)};
    const glm::vec3 p = focus - flatForward * d;
    camTransform->SetPosition({p.x, focus.y + std::fabs(height), p.z});
    camTransform->LookAt(focus);
    // A wall between the target and the camera's place would hide the target: the camera comes
    // in to the near side of it.
    const glm::vec3 back = -camTransform->forward();
    float reach = d;
    if (auto hit = engine::Physics::SphereCast(focus, kCameraRadius, back, d, 1u << engine::Layers::Default,
                                               engine::QueryTriggers::Ignore))
        reach = std::max(hit->distance - kCameraRadius, 0.0f);
    camTransform->SetPosition(focus + back * reach);
}

void FollowTarget::HideMask(bool shouldHide) {
    // Fetched on demand, since this can be called before Awake has run.
    if (!cam) cam = GetComponent<engine::Camera>();
    if (!cam) return;
    // Only the respawn mask's bits change: 1111 with a mask of 0100 becomes 1011 and returns to
    // 1111 later.
    if (shouldHide)
        cam->cullingMask &= ~respawnMask;
    else
        cam->cullingMask |= respawnMask;
}

// Both settings scale linearly between their limits, so 0.5 gives the midpoints, height 10 and
// distance 10.
void FollowTarget::ApplySettings(float heightSetting, float distanceSetting) {
    height = Constants::MIN_CAMERA_HEIGHT +
             (Constants::MAX_CAMERA_HEIGHT - Constants::MIN_CAMERA_HEIGHT) * heightSetting;
    distance = Constants::MIN_CAMERA_DISTANCE +
               (Constants::MAX_CAMERA_DISTANCE - Constants::MIN_CAMERA_DISTANCE) * distanceSetting;
}

}  // namespace game
