/*
 * Fits the axis-aligned box of a mesh, starting from its first vertex so that the origin is not
 * drawn in.
 */
#include "engine/render/mesh.h"

#include <glm/common.hpp>

namespace engine {

void Mesh::ComputeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = glm::vec3(0);
        return;
    }
    boundsMin = boundsMax = vertices[0].position;
    for (const auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

}  // namespace engine
