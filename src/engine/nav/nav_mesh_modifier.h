#pragma once
// Marks the colliders of its object and its children for the bake: with `walkable` false they
// only block (walls, crates, lava triggers), and nothing on top of them can be walked on.
#include "engine/core/component.h"

namespace engine {

class NavMeshModifier : public Behaviour<NavMeshModifier> {
  public:
    bool walkable = false;
};

}  // namespace engine
