#pragma once
// A physics world over Bullet: bodies with one box or sphere shape each, layers with a
// collision matrix, triggers with enter/stay/exit pairs, and ray, line, sphere and overlap
// queries. Callers see only handles; Bullet stays inside the implementation.
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/collision_matrix.h"
#include "engine/physics/physics_types.h"

namespace engine {

class PhysicsWorld {
  public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void SetGravity(glm::vec3 g);
    glm::vec3 gravity() const;
    const CollisionMatrix& matrix() const;
    void SetLayerCollision(int a, int b, bool collide);

    BodyId Add(const BodyDesc& desc);
    void Remove(BodyId id);
    bool Contains(BodyId id) const;
    std::size_t bodyCount() const;

    // A disabled body leaves the simulation and every query until enabled again.
    void SetEnabled(BodyId id, bool enabled);
    bool IsEnabled(BodyId id) const;
    void SetType(BodyId id, BodyType type);
    BodyType Type(BodyId id) const;
    void SetTrigger(BodyId id, bool isTrigger);
    bool IsTrigger(BodyId id) const;
    void SetLayer(BodyId id, int layer);
    int Layer(BodyId id) const;
    void SetShape(BodyId id, const ShapeDesc& shape);
    void SetMass(BodyId id, float mass);
    void SetUseGravity(BodyId id, bool useGravity);
    void SetFreezeRotation(BodyId id, bool freeze);
    void* User(BodyId id) const;

    // Places the body at once (queries see it immediately); velocities are kept.
    void Teleport(BodyId id, glm::vec3 position, glm::quat rotation);
    // Moves the body to the pose during the next step: a kinematic body sweeps there with the
    // matching velocity, so it pushes dynamic bodies and meets triggers on the way; a dynamic
    // body is driven there for one step and stops short at whatever it collides with.
    void MoveTo(BodyId id, glm::vec3 position, glm::quat rotation);
    glm::vec3 Position(BodyId id) const;
    glm::quat Rotation(BodyId id) const;
    void SetLinearVelocity(BodyId id, glm::vec3 v);
    glm::vec3 LinearVelocity(BodyId id) const;
    void SetAngularVelocity(BodyId id, glm::vec3 w);
    glm::vec3 AngularVelocity(BodyId id) const;
    Bounds GetBounds(BodyId id) const;

    // Advances the simulation by one fixed step and finds this step's trigger events.
    void Step(float dt);
    const std::vector<TriggerEvent>& triggerEvents() const;

    std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                      LayerMask mask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide) const;
    std::optional<RaycastHit> Linecast(glm::vec3 from, glm::vec3 to, LayerMask mask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide) const;
    // Sweeps a sphere; `point` is where it touches, `distance` how far its centre travelled.
    std::optional<RaycastHit> SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                         float maxDistance, LayerMask mask = kDefaultRaycastLayers,
                                         QueryTriggers triggers = QueryTriggers::Collide) const;
    // The bodies that overlap the sphere, each once, in the order Bullet reports them.
    std::vector<BodyId> OverlapSphere(glm::vec3 center, float radius, LayerMask mask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide) const;

    // Queries without a distance limit stop at this distance.
    static constexpr float kUnlimited = 10000.0f;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// World-space bounds of a shape placed at a pose (exact for spheres and rotated boxes).
Bounds ShapeBounds(const ShapeDesc& shape, glm::vec3 position, glm::quat rotation);

}  // namespace engine
