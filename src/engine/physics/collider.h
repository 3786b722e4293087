#pragma once
// Base of the shapes an object collides with (box, sphere). While enabled on an active object a
// collider is a body of the App's physics world; its Rigidbody (if any) decides how it moves.
#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace engine {

class PhysicsSystem;
class Rigidbody;

class Collider : public Component {
  public:
    Collider() = default;
    // A copy is a new collider: it gets its own body when enabled.
    Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger), center(o.center) {}

    bool isTrigger = false;
    glm::vec3 center{0.0f};  // in the object's local space

    // The shape in world units for an object of this scale.
    virtual ShapeDesc WorldShape(glm::vec3 lossyScale) const = 0;
    // World-space bounds (from the transform; the physics world need not have stepped).
    Bounds bounds() const;
    // The Rigidbody on this object or the nearest parent, or nullptr.
    Rigidbody* attachedRigidbody() const;
    BodyId body() const { return body_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class PhysicsSystem;
    friend class Rigidbody;
    // Kept by the physics system: the body and what was last given to it.
    PhysicsSystem* system_ = nullptr;
    BodyId body_;
    long slot_ = -1;
    BodyDesc last_;
    bool driver_ = false;  // moved by its own object's Rigidbody
};

}  // namespace engine
