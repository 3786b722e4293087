#pragma once
// Makes the colliders of its object move: by the game (kinematic) or by the solver (dynamic),
// switchable at run time. The object's first collider carries the simulated body.
#include <optional>

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Collider;

class Rigidbody : public Behaviour<Rigidbody> {
  public:
    Rigidbody() = default;
    Rigidbody(const Rigidbody& o)
        : Behaviour(o),
          isKinematic(o.isKinematic),
          useGravity(o.useGravity),
          mass(o.mass),
          freezeRotation(o.freezeRotation) {}

    bool isKinematic = false;
    bool useGravity = true;
    float mass = 1.0f;
    bool freezeRotation = false;

    // Moves there during the next physics step (a kinematic body sweeps, meeting triggers).
    void MovePosition(glm::vec3 position);
    void MoveRotation(glm::quat rotation);
    // The pose the body will have after the pending moves (the transform's when none).
    glm::vec3 position() const;
    glm::quat rotation() const;

    glm::vec3 velocity() const;
    void SetVelocity(glm::vec3 v);
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(glm::vec3 w);

  private:
    friend class PhysicsSystem;
    Collider* Driver() const;
    std::optional<glm::vec3> pendingPosition_;
    std::optional<glm::quat> pendingRotation_;
    glm::vec3 velocity_{0.0f}, angularVelocity_{0.0f};  // kept while no body exists
};

}  // namespace engine
