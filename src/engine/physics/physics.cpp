/*
 * Static front door to the physics queries. A call finds the physics system of the current App,
 * runs the query in its world and translates body handles into the colliders that game code knows.
 * Without an App or an installed system, queries come back empty and the layer setting does
 * nothing.
 */
#include "engine/physics/physics.h"

#include "engine/core/app.h"
#include "engine/physics/physics_system.h"

namespace engine {
namespace {

// Looked up again on each call, so the result follows whichever App is current.
PhysicsSystem* Current() {
    App* app = App::Current();
    return app ? PhysicsSystem::Of(*app) : nullptr;
}

// A hit whose body has no enabled collider becomes no hit at all.
std::optional<PhysicsHit> ToHit(const PhysicsSystem& ps, const std::optional<RaycastHit>& h) {
    if (!h) return std::nullopt;
    Collider* c = ps.ColliderOf(h->body);
    if (!c) return std::nullopt;
    return PhysicsHit{c, h->point, h->normal, h->distance};
}

// An infinite distance would give the ray an endpoint that is not finite, so it is cut to
// kUnlimited; 10 stays 10.
float Limit(float d) {
    return d > PhysicsWorld::kUnlimited ? PhysicsWorld::kUnlimited : d;
}

}  // namespace

std::optional<PhysicsHit> Physics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                           LayerMask mask, QueryTriggers triggers) {
    PhysicsSystem* ps = Current();
    if (!ps) return std::nullopt;
    return ToHit(*ps, ps->world().Raycast(origin, direction, Limit(maxDistance), mask, triggers));
}

std::optional<PhysicsHit> Physics::Linecast(glm::vec3 from, glm::vec3 to, LayerMask mask,
                                            QueryTriggers triggers) {
    PhysicsSystem* ps = Current();
    if (!ps) return std::nullopt;
    return ToHit(*ps, ps->world().Linecast(from, to, mask, triggers));
}

std::optional<PhysicsHit> Physics::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                              float maxDistance, LayerMask mask, QueryTriggers triggers) {
    PhysicsSystem* ps = Current();
    if (!ps) return std::nullopt;
    return ToHit(*ps, ps->world().SphereCast(origin, radius, direction, Limit(maxDistance), mask, triggers));
}

std::vector<Collider*> Physics::OverlapSphere(glm::vec3 center, float radius, LayerMask mask,
                                              QueryTriggers triggers) {
    std::vector<Collider*> out;
    PhysicsSystem* ps = Current();
    if (!ps) return out;
    // Bodies belong to single colliders, so an object with two colliders in the sphere appears
    // twice.
    for (BodyId id : ps->world().OverlapSphere(center, radius, mask, triggers))
        if (Collider* c = ps->ColliderOf(id)) out.push_back(c);
    return out;
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (PhysicsSystem* ps = Current()) ps->world().SetLayerCollision(a, b, !ignore);
}

}  // namespace engine
