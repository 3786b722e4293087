/*
 * Collects triangles and blocked volumes as input for a navmesh bake. Solid boxes become twelve
 * triangles facing outwards, while no-go boxes are reduced to a flat outline in x and z with a
 * height range.
 */
#include "engine/nav/nav_geometry.h"

#include <algorithm>

namespace engine {

// Vertices are not shared: the second triangle gets indices 3, 4 and 5. One walkable entry per
// triangle keeps that list a third as long as indices.
void NavGeometry::AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, bool isWalkable) {
    int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c});
    indices.insert(indices.end(), {base, base + 1, base + 2});
    walkable.push_back(isWalkable ? 1 : 0);
}

// h holds half-sizes along the box's own axes, before rotation.
void NavGeometry::AddBox(glm::vec3 center, glm::quat rotation, glm::vec3 h, bool isWalkable) {
    glm::mat3 r = glm::mat3_cast(rotation);
    auto corner = [&](float sx, float sy, float sz) {
        return center + r * glm::vec3(sx * h.x, sy * h.y, sz * h.z);
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 n(0.0f);
            n[axis] = side;
            // The two axes that span the face, in cyclic order: for axis 1 they are 2 and 0.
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
            // With positive half-sizes the corners already wind outwards on the +1 side, so the -1
            // side is the one flipped.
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

void NavGeometry::AddNoGoBox(glm::vec3 center, glm::quat rotation, glm::vec3 h) {
    glm::mat3 r = glm::mat3_cast(rotation);
    std::vector<glm::vec2> pts;
    Volume v;
    // The centre lies within the box's height range, so it is a valid start for both limits.
    v.minY = v.maxY = center.y;
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                glm::vec3 p = center + r * glm::vec3(sx * h.x, sy * h.y, sz * h.z);
                // World z is stored as the y of the 2D point, which the sort and the hull below
                // rely on.
                pts.emplace_back(p.x, p.z);
                v.minY = std::min(v.minY, p.y);
                v.maxY = std::max(v.maxY, p.y);
            }
    // Convex hull of the projected corners (monotone chain), counter-clockwise.
    std::sort(pts.begin(), pts.end(),
              [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<glm::vec2> hull(2 * pts.size());
    std::size_t k = 0;
    // First chain, left to right. Popping on zero also drops duplicates, such as the top and
    // bottom corners of an upright box, which project to the same point.
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // Second chain, back from right to left; t stops it from popping points of the first.
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    // The walk ends on its starting point, so the last entry is dropped: an upright box reaches k
    // = 5 and keeps 4 corners.
    hull.resize(k - 1);
    v.footprint = std::move(hull);
    noGo.push_back(std::move(v));
}

}  // namespace engine
