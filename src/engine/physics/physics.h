#pragma once
// Physics queries of the App that is stepping now: rays, lines, sphere casts and overlaps over
// the colliders as of the last physics step.
#include <limits>
#include <optional>
#include <vector>

#include "engine/physics/physics_types.h"

namespace engine {

class App;
class Collider;

struct PhysicsHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

class Physics {
  public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static std::optional<PhysicsHit> Raycast(glm::vec3 origin, glm::vec3 direction,
                                             float maxDistance = kInfinity,
                                             LayerMask mask = kDefaultRaycastLayers,
                                             QueryTriggers triggers = QueryTriggers::Collide);
    static std::optional<PhysicsHit> Linecast(glm::vec3 from, glm::vec3 to,
                                              LayerMask mask = kDefaultRaycastLayers,
                                              QueryTriggers triggers = QueryTriggers::Collide);
    static std::optional<PhysicsHit> SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                                float maxDistance = kInfinity,
                                                LayerMask mask = kDefaultRaycastLayers,
                                                QueryTriggers triggers = QueryTriggers::Collide);
    static std::vector<Collider*> OverlapSphere(glm::vec3 center, float radius, LayerMask mask = kAllLayers,
                                                QueryTriggers triggers = QueryTriggers::Collide);
    // Turns the collision of two layers on or off (both ways).
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
};

}  // namespace engine
