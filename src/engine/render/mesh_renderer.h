#pragma once
// Draws a mesh at its object's transform with a shared material; swapping the material (a
// team colour) repaints it.
#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshRenderer final : public Behaviour<MeshRenderer> {
  public:
    MeshPtr mesh;
    MaterialPtr material;
    glm::vec3 size{1, 1, 1};  // scales the mesh inside the object (unit primitives given a size)

    void SetMaterial(MaterialPtr m) { material = std::move(m); }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace engine
