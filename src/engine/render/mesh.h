#pragma once
// Triangle meshes kept on the CPU; the renderer uploads each one once, on first use.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec4 color;  // per-vertex tint, multiplied with the material colour
};

struct Mesh {
    std::string name;
    std::vector<MeshVertex> vertices;  // flat-shaded: three vertices per triangle
    glm::vec3 boundsMin{0}, boundsMax{0};
    void ComputeBounds();
};

using MeshPtr = std::shared_ptr<const Mesh>;

}  // namespace engine
