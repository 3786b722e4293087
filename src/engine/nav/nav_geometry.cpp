#include "engine/nav/nav_geometry.h"

namespace engine {

void NavGeometry::AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, bool isWalkable) {
    int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c});
    indices.insert(indices.end(), {base, base + 1, base + 2});
    walkable.push_back(isWalkable ? 1 : 0);
}

void NavGeometry::AddBox(glm::vec3 center, glm::quat rotation, glm::vec3 h, bool isWalkable) {
    glm::mat3 r = glm::mat3_cast(rotation);
    auto corner = [&](float sx, float sy, float sz) {
        return center + r * glm::vec3(sx * h.x, sy * h.y, sz * h.z);
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 n(0.0f);
            n[axis] = side;
            int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            glm::vec3 q[4];
            const float us[4] = {-1, 1, 1, -1}, vs[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                glm::vec3 s(0.0f);
                s[axis] = side;
                s[ua] = us[k];
                s[va] = vs[k];
                q[k] = corner(s.x, s.y, s.z);
            }
            // Wind each triangle so that its normal points out of the box, as the bake expects.
            glm::vec3 outward = r * n;
            bool flip = glm::dot(glm::cross(q[1] - q[0], q[2] - q[0]), outward) < 0.0f;
            if (flip) {
                AddTriangle(q[0], q[2], q[1], isWalkable);
                AddTriangle(q[0], q[3], q[2], isWalkable);
            } else {
                AddTriangle(q[0], q[1], q[2], isWalkable);
                AddTriangle(q[0], q[2], q[3], isWalkable);
            }
        }
    }
}

}  // namespace engine
