#pragma once
// A box-shaped collider: `size` along the object's local axes, around `center`.
#include <cmath>

#include "engine/physics/collider.h"

namespace engine {

class BoxCollider : public Behaviour<BoxCollider, Collider> {
  public:
    glm::vec3 size{1.0f};

    ShapeDesc WorldShape(glm::vec3 s) const override { return ShapeDesc::Box(glm::abs(size * s) * 0.5f); }
};

}  // namespace engine
