#pragma once
// The App's physics: owns the world, keeps its bodies in step with the colliders and transforms,
// simulates at the fixed step and hands trigger events to the components of both objects.
#include <vector>

#include "engine/core/system.h"
#include "engine/physics/physics_world.h"

namespace engine {

class App;
class Collider;
class Rigidbody;

class PhysicsSystem : public System {
  public:
    PhysicsSystem();
    // The system installed in `app`, or nullptr.
    static PhysicsSystem* Of(App& app);

    PhysicsWorld& world() { return world_; }
    const PhysicsWorld& world() const { return world_; }
    // Enabled colliders on active objects.
    const std::vector<Collider*>& colliders() const { return colliders_; }
    // The collider of a body, or nullptr when it is gone or disabled.
    Collider* ColliderOf(BodyId id) const;

    // Pushes colliders, layers, rigidbody settings and moved transforms to the world.
    void SyncToWorld();
    // One simulation step: sync, step, write simulated poses back to the transforms.
    void Simulate(float dt);
    // Trigger enter/stay/exit of the last step, to the components of both objects.
    void DispatchTriggers();

    void OnPhase(Phase phase) override;

  private:
    friend class Collider;
    friend class Rigidbody;
    void Register(Collider& c);
    void Unregister(Collider& c);
    void Forget(Collider& c);
    BodyDesc Evaluate(Collider& c) const;
    void Sync(Collider& c);
    void WriteBack(Collider& c);

    PhysicsWorld world_;
    std::vector<Collider*> colliders_;
};

}  // namespace engine
