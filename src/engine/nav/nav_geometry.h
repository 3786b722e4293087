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
    // Volumes nobody may walk through though they block nothing (lava): a convex footprint
    // (x, z) between two heights.
    struct Volume {
        std::vector<glm::vec2> footprint;
        float minY = 0.0f, maxY = 0.0f;
    };
    std::vector<Volume> noGo;

    // Adds a solid box; with `walkable` false none of its faces can be walked on.
    void AddBox(glm::vec3 center, glm::quat rotation, glm::vec3 halfExtents, bool walkable);
    void AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, bool walkable);
    // Marks the space of a box as not walkable, whatever lies in it.
    void AddNoGoBox(glm::vec3 center, glm::quat rotation, glm::vec3 halfExtents);
    std::size_t triangleCount() const { return walkable.size(); }
};

}  // namespace engine
