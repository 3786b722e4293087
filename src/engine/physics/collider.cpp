/*
 * Ties a collider to the physics system as it is enabled, disabled and destroyed, and computes its
 * world bounds from the transform.
 */
#include "engine/physics/collider.h"

#include "engine/core/app.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

Bounds Collider::bounds() const {
    const Transform& t = transform();
    glm::quat r = t.rotation();
    // The center is scaled, then rotated, then moved: center x 1, scale 2, position x 5,
    // unrotated, gives 7.
    return ShapeBounds(WorldShape(t.lossyScale()), t.position() + r * (center * t.lossyScale()), r);
}

Rigidbody* Collider::attachedRigidbody() const {
    return gameObject().GetComponentInParent<Rigidbody>();
}

void Collider::OnEnable() {
    PhysicsSystem* ps = system_ ? system_ : PhysicsSystem::Of(app());
    if (ps) ps->Register(*this);
}

void Collider::OnDisable() {
    if (system_) system_->Unregister(*this);
}

void Collider::OnDestroy() {
    if (system_) system_->Forget(*this);
}

}  // namespace engine
