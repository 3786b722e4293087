#include "engine/nav/nav_mesh_surface.h"

#include "engine/core/app.h"
#include "engine/nav/nav_mesh_modifier.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/sphere_collider.h"

namespace engine {

NavGeometry NavMeshSurface::CollectGeometry() const {
    NavGeometry g;
    PhysicsSystem* ps = PhysicsSystem::Of(app());
    if (!ps) return g;
    for (Collider* c : ps->colliders()) {
        const GameObject& go = c->gameObject();
        if (c->attachedRigidbody() || !(layerMask >> go.layer() & 1u)) continue;
        const NavMeshModifier* mod = go.GetComponentInParent<NavMeshModifier>();
        bool walkable = !mod || mod->walkable;
        // Triggers take part only when marked as not walkable: lava and other no-go volumes.
        if (c->isTrigger && walkable) continue;
        const Transform& t = c->transform();
        glm::quat r = t.rotation();
        glm::vec3 center = t.position() + r * (c->center * t.lossyScale());
        ShapeDesc s = c->WorldShape(t.lossyScale());
        // A sphere blocks like the box around it.
        glm::vec3 half = s.kind == ShapeDesc::Kind::Box ? s.halfExtents : glm::vec3(s.radius);
        if (c->isTrigger)
            g.AddNoGoBox(center, r, half);
        else
            g.AddBox(center, r, half, walkable);
    }
    return g;
}

bool NavMeshSurface::Bake() {
    NavSystem* ns = NavSystem::Of(app());
    if (!ns) {
        app().log().Error("NavMeshSurface: navigation is not installed");
        return false;
    }
    try {
        auto mesh = NavMesh::Bake(CollectGeometry(), settings);
        mine_ = mesh.get();
        ns->SetMesh(std::move(mesh));
        baked_ = true;
        return true;
    } catch (const std::exception& e) {
        app().log().Error(std::string("NavMeshSurface on ") + gameObject().name() + ": " + e.what());
        return false;
    }
}

void NavMeshSurface::OnEnable() {
    if (baked_) {
        Bake();  // back after being disabled
        return;
    }
    // Every object of the scene is enabled when the scene-loaded event comes.
    loadedId_ = app().scenes().sceneLoaded.Add([this](const Scene&) {
        if (!baked_) Bake();
    });
}

void NavMeshSurface::Start() {
    if (!baked_) Bake();
}

void NavMeshSurface::OnDisable() {
    app().scenes().sceneLoaded.Remove(loadedId_);
    // The mesh goes with its arena.
    NavSystem* ns = NavSystem::Of(app());
    if (ns && mine_ && ns->mesh() == mine_) ns->SetMesh(nullptr);
    mine_ = nullptr;
}

}  // namespace engine
