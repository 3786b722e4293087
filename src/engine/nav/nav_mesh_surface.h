#pragma once
// Bakes the App's navigation mesh from the static colliders of the loaded scene once the scene
// is built (or at its first frame when added later), and on request. Solid colliders are floor
// or obstacles; triggers count only under a non-walkable NavMeshModifier. The mesh is taken
// away again when the surface is disabled or destroyed (its arena unloaded).
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics_types.h"

namespace engine {

class NavMeshSurface : public Behaviour<NavMeshSurface> {
  public:
    NavMeshSurface() = default;
    NavMeshSurface(const NavMeshSurface& o) : Behaviour(o), settings(o.settings), layerMask(o.layerMask) {}

    NavBakeSettings settings;
    LayerMask layerMask = kAllLayers;  // layers whose colliders take part

    // Builds the mesh and hands it to the navigation system; false (logged) on failure.
    bool Bake();
    // The geometry the bake reads: enabled static colliders on `layerMask`.
    NavGeometry CollectGeometry() const;
    bool baked() const { return baked_; }

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

  private:
    EventId loadedId_ = 0;
    bool baked_ = false;
    const NavMesh* mine_ = nullptr;  // the mesh this surface gave the navigation system
};

}  // namespace engine
