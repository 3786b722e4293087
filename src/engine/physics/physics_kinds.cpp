/*
 * Teaches the content loader to build box colliders, sphere colliders and rigidbodies from their
 * fields, with defaults for those left out, and adds the physics system to an App. The builders
 * add the component first and then fill it in, failing with the field's name on a bad value.
 */
#include "engine/physics/physics_kinds.h"

#include "engine/core/app.h"
#include "engine/core/content.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace engine {
namespace {

// Reads the fields both collider kinds share; the caller adds the shape's own.
template <class T>
T* AddCollider(GameObject& go, ContentReader& r) {
    auto* c = go.AddComponent<T>();
    c->isTrigger = r.Bool("isTrigger", false);
    c->center = r.Vec3("center", glm::vec3(0.0f));
    c->SetEnabled(r.Bool("enabled", true));
    return c;
}

}  // namespace

void RegisterPhysicsKinds() {
    ComponentKinds::Register("BoxCollider", [](GameObject& go, ContentReader& r) -> Component* {
        auto* c = AddCollider<BoxCollider>(go, r);
        c->size = r.Vec3("size", glm::vec3(1.0f));
        return c;
    });
    ComponentKinds::Register("SphereCollider", [](GameObject& go, ContentReader& r) -> Component* {
        auto* c = AddCollider<SphereCollider>(go, r);
        c->radius = r.Float("radius", 0.5f);
        // Zero is accepted; only negative radii are refused.
        if (c->radius < 0.0f) r.Fail("radius", "must not be negative");
        return c;
    });
    ComponentKinds::Register("Rigidbody", [](GameObject& go, ContentReader& r) -> Component* {
        auto* b = go.AddComponent<Rigidbody>();
        b->isKinematic = r.Bool("isKinematic", false);
        b->useGravity = r.Bool("useGravity", true);
        b->mass = r.Float("mass", 1.0f);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // masses.
        if (!(b->mass > 0.0f)) r.Fail("mass", "must be above 0");
        b->freezeRotation = r.Bool("freezeRotation", false);
        return b;
    });
}

PhysicsSystem& InstallPhysics(App& app) {
    // A repeated call returns the system already installed instead of adding a second.
    if (PhysicsSystem* ps = PhysicsSystem::Of(app)) return *ps;
    return *static_cast<PhysicsSystem*>(app.AddSystem(std::make_unique<PhysicsSystem>()));
}

}  // namespace engine
