/*
 * Fills navigation components from content and puts the navigation system into an App. Each
 * registered callback adds its component first and then passes the component's current field
 * values as fallbacks, so a key left out of the content keeps the default from the class. The bake
 * settings read here reach NavMesh::Bake through the surface.
 */
#include "engine/nav/nav_kinds.h"

#include "engine/core/app.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_modifier.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_system.h"

namespace engine {
namespace {

// The negated comparison also catches NaN, which `v <= 0` would let through. The fallback goes
// through the same check, so it has to be above 0 as well.
float Positive(ContentReader& r, std::string_view key, float fallback) {
    float v = r.Float(key, fallback);
    if (!(v > 0.0f)) r.Fail(key, "must be above 0");
    return v;
}

}  // namespace

void RegisterNavKinds() {
    ComponentKinds::Register("NavMeshSurface", [](GameObject& go, ContentReader& r) -> Component* {
        auto* s = go.AddComponent<NavMeshSurface>();
        NavBakeSettings& b = s->settings;
        b.cellSize = Positive(r, "cellSize", b.cellSize);
        b.cellHeight = Positive(r, "cellHeight", b.cellHeight);
        b.agentRadius = Positive(r, "agentRadius", b.agentRadius);
        b.agentHeight = Positive(r, "agentHeight", b.agentHeight);
        b.agentMaxClimb = r.Float("agentMaxClimb", b.agentMaxClimb);
        b.agentMaxSlope = r.Float("agentMaxSlope", b.agentMaxSlope);
        // Without the key the surface keeps its default mask. With it the mask is rebuilt from 0,
        // so only listed layers count: layers 0 and 3 give 1 | 8 = 9, and an empty list matches no
        // collider.
        if (r.Has("layers")) {
            s->layerMask = 0;
            for (const std::string& name : r.StringArray("layers")) {
                int layer = Layers::NameToLayer(name);
                if (layer < 0) r.Fail("layers", "no layer is named \"" + name + "\"");
                s->layerMask |= 1u << layer;
            }
        }
        return s;
    });
    ComponentKinds::Register("NavMeshModifier", [](GameObject& go, ContentReader& r) -> Component* {
        auto* m = go.AddComponent<NavMeshModifier>();
        m->walkable = r.Bool("walkable", false);
        return m;
    });
    ComponentKinds::Register("NavMeshAgent", [](GameObject& go, ContentReader& r) -> Component* {
        auto* a = go.AddComponent<NavMeshAgent>();
        a->speed = r.Float("speed", a->speed);
        a->acceleration = Positive(r, "acceleration", a->acceleration);
        a->angularSpeed = r.Float("angularSpeed", a->angularSpeed);
        a->stoppingDistance = r.Float("stoppingDistance", a->stoppingDistance);
        a->radius = Positive(r, "radius", a->radius);
        a->height = Positive(r, "height", a->height);
        a->updateRotation = r.Bool("updateRotation", a->updateRotation);
        a->SetEnabled(r.Bool("enabled", true));
        return a;
    });
}

NavSystem& InstallNavigation(App& app) {
    // A second call returns the system already there, so its mesh and agents are kept.
    if (NavSystem* ns = NavSystem::Of(app)) return *ns;
    return *static_cast<NavSystem*>(app.AddSystem(std::make_unique<NavSystem>()));
}

}  // namespace engine
