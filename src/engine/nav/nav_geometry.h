#pragma once
// Triangle input of a navigation-mesh bake: solid geometry whose up-facing triangles are
// walkable unless their source is marked as an obstacle.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

struct NavGeometry {
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;            // three per triangle
    std::vector<std::uint8_t> walkable;  // one per triangle: 0 = obstacle only

    // Adds a solid box; with `walkable` false none of its faces can be walked on.
    void AddBox(glm::vec3 center, glm::quat rotation, glm::vec3 halfExtents, bool walkable);
    void AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, bool walkable);
    std::size_t triangleCount() const { return walkable.size(); }
};

}  // namespace engine
