#pragma once
// A sphere-shaped collider of `radius` around `center`, scaled by the object's largest axis.
#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"

namespace engine {

class SphereCollider : public Behaviour<SphereCollider, Collider> {
  public:
    float radius = 0.5f;

    ShapeDesc WorldShape(glm::vec3 s) const override {
        glm::vec3 a = glm::abs(s);
        return ShapeDesc::Sphere(std::abs(radius) * std::max({a.x, a.y, a.z}));
    }
};

}  // namespace engine
