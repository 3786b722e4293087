/*
 * Turns simple solids into flat-shaded triangle lists and hands out finished meshes by name. The
 * solids are broken down into Tri calls, where the order of the corners decides which way a face
 * looks. Build then computes the bounds and moves the triangles into a shared const mesh. ByName
 * runs a registered build function on the first request and keeps its result, under the lock that
 * Register also takes.
 */
#include "engine/render/mesh_builder.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include <glm/geometric.hpp>

namespace engine {
namespace {
constexpr float kPi = 3.14159265f;
}

void MeshBuilder::Tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color) {
    glm::vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    // The length is twice the triangle's area. Triangles with almost none are dropped, since
    // dividing by zero would store NaN normals; shapes rely on this where corners meet, as at a
    // cone's tip.
    if (len < 1e-9f) return;
    n /= len;
    mesh_.vertices.push_back({a, n, color});
    mesh_.vertices.push_back({b, n, color});
    mesh_.vertices.push_back({c, n, color});
}

void MeshBuilder::Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color) {
    Tri(a, b, c, color);
    Tri(a, c, d, color);
}

void MeshBuilder::Box(glm::vec3 c, glm::vec3 s, glm::vec4 color) {
    glm::vec3 h = s * 0.5f;
    glm::vec3 p[8];
    // The bits of i pick the side on x, y and z: p[5] (binary 101) is +x, -y, +z. The faces below
    // depend on this numbering to look outwards.
    for (int i = 0; i < 8; ++i)
        p[i] = c + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    Quad(p[0], p[4], p[6], p[2], color);  // -x
    Quad(p[1], p[3], p[7], p[5], color);  // +x
    Quad(p[0], p[1], p[5], p[4], color);  // -y
    Quad(p[2], p[6], p[7], p[3], color);  // +y
    Quad(p[0], p[2], p[3], p[1], color);  // -z
    Quad(p[4], p[5], p[7], p[6], color);  // +z
}

void MeshBuilder::Prism(const std::vector<glm::vec2>& outline, float y0, float y1, glm::vec4 color,
                        float taper, glm::vec3 offset) {
    glm::vec2 centre(0);
    for (auto p : outline) centre += p;
    // The average of the corners is both the point the taper pulls towards and the hub of the two
    // end fans, so the outline should be convex.
    centre /= static_cast<float>(outline.size());
    auto bottom = [&](size_t i) { return offset + glm::vec3(outline[i].x, y0, outline[i].y); };
    auto top = [&](size_t i) {
        glm::vec2 p = glm::mix(outline[i], centre, taper);
        return offset + glm::vec3(p.x, y1, p.y);
    };
    size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        Quad(bottom(j), bottom(i), top(i), top(j), color);
    }
    glm::vec3 topC = offset + glm::vec3(centre.x, y1, centre.y),
              botC = offset + glm::vec3(centre.x, y0, centre.y);
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        Tri(topC, top(j), top(i), color);
        Tri(botC, bottom(i), bottom(j), color);
    }
}

// Faces look outwards only when z1 is greater than z0. With r1 = 0 one triangle of each side quad
// is empty, and Tri drops it.
void MeshBuilder::Tube(glm::vec2 xy, float z0, float z1, float r0, float r1, int sides, glm::vec4 color) {
    for (int i = 0; i < sides; ++i) {
        float a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
        glm::vec3 b0(xy.x + std::cos(a0) * r0, xy.y + std::sin(a0) * r0, z0);
        glm::vec3 b1(xy.x + std::cos(a1) * r0, xy.y + std::sin(a1) * r0, z0);
        glm::vec3 t0(xy.x + std::cos(a0) * r1, xy.y + std::sin(a0) * r1, z1);
        glm::vec3 t1(xy.x + std::cos(a1) * r1, xy.y + std::sin(a1) * r1, z1);
        Quad(b0, b1, t1, t0, color);
        Tri(glm::vec3(xy, z0), b1, b0, color);
        if (r1 > 0) Tri(glm::vec3(xy, z1), t0, t1, color);
    }
}

void MeshBuilder::Vertex(const MeshVertex& v) {
    mesh_.vertices.push_back(v);
}

// The mesh is moved out, so call this once per builder; the bounds must be set before the result
// becomes const.
MeshPtr MeshBuilder::Build() {
    mesh_.ComputeBounds();
    return std::make_shared<const Mesh>(std::move(mesh_));
}

std::vector<glm::vec2> RegularPolygon(int sides, float radius, float phase) {
    std::vector<glm::vec2> v;
    for (int i = 0; i < sides; ++i) {
        float a = phase - 2 * kPi * i / sides;
        v.push_back({std::cos(a) * radius, std::sin(a) * radius});
    }
    return v;
}

namespace meshes {
namespace {
const glm::vec4 kWhite{1, 1, 1, 1};
const glm::vec4 kShade{0.82f, 0.82f, 0.86f, 1};
}  // namespace

MeshPtr Sphere() {
    MeshBuilder b("Sphere");
    const int rings = 5, segs = 8;
    auto p = [&](int r, int s) {
        float th = kPi * r / rings, ph = 2 * kPi * s / segs;
        return 0.5f * glm::vec3(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segs; ++s) b.Quad(p(r, s), p(r, s + 1), p(r + 1, s + 1), p(r + 1, s), kWhite);
    return b.Build();
}

MeshPtr Wall() {
    MeshBuilder b("Wall");
    // The body spans y = -0.5 to 0.42 and the cap goes on to 0.5, its corners drawn in from 0.5 to
    // 0.47 for a bevelled edge.
    b.Box({0, -0.04f, 0}, {1, 0.92f, 1}, kWhite);
    b.Prism({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, 0.42f, 0.5f, kShade, 0.06f);
    return b.Build();
}

MeshPtr FloorTile() {
    MeshBuilder b("FloorTile");
    // The top shrinks to 0.97 across, which leaves a groove of 0.03 between tiles placed one unit
    // apart.
    b.Prism({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, -0.2f, 0.0f, kWhite, 0.03f);
    return b.Build();
}

MeshPtr Crate() {
    MeshBuilder b("Crate");
    b.Box({0, 0, 0}, {0.9f, 0.9f, 0.9f}, kWhite);
    for (float s : {-1.0f, 1.0f}) {
        // The body ends at 0.45 and the strips run from 0.44 to 0.48, sunk in a little so that
        // their faces do not coincide with its surface.
        b.Box({s * 0.46f, 0, 0}, {0.04f, 0.96f, 0.2f}, kShade);
        b.Box({0, 0, s * 0.46f}, {0.2f, 0.96f, 0.04f}, kShade);
    }
    return b.Build();
}

MeshPtr Box() {
    MeshBuilder b("Box");
    b.Box({0, 0, 0}, {1, 1, 1}, kWhite);
    return b.Build();
}

namespace {
// Turns a mesh built along Y onto another axis (0 = X, 2 = Z).
MeshPtr AlongAxis(const Mesh& m, int axis, const char* name) {
    MeshBuilder out(name);
    auto turn = [axis](glm::vec3 v) {
        // (0, 1, 0) becomes (1, 0, 0) here and (0, 0, 1) for axis 2. Both are rotations, not
        // mirrors, so the corner order keeps its meaning when Tri computes the normals again.
        if (axis == 0) return glm::vec3(v.y, -v.x, v.z);
        if (axis == 2) return glm::vec3(v.x, -v.z, v.y);
        return v;
    };
    for (size_t i = 0; i + 2 < m.vertices.size(); i += 3)
        out.Tri(turn(m.vertices[i].position), turn(m.vertices[i + 1].position),
                turn(m.vertices[i + 2].position), m.vertices[i].color);
    return out.Build();
}
}  // namespace

MeshPtr Cylinder(int axis) {
    MeshBuilder b("Cylinder");
    b.Prism(RegularPolygon(12, 0.5f), -0.5f, 0.5f, kWhite);
    return AlongAxis(*b.Build(), axis, "Cylinder");
}

MeshPtr Capsule(int axis) {
    MeshBuilder b("Capsule");
    b.Prism(RegularPolygon(10, 0.5f), -0.25f, 0.25f, kWhite);
    MeshBuilder cap("");
    // The taper of 0.75 takes the radius from 0.5 to 0.125, and the caps bring the half-length
    // from 0.25 to 0.5.
    cap.Prism(RegularPolygon(10, 0.5f), 0.25f, 0.5f, kWhite, 0.75f);
    Mesh top = *cap.Build();
    for (const auto& v : top.vertices) b.Vertex(v);            // the top cap
    for (size_t i = 0; i + 2 < top.vertices.size(); i += 3) {  // and its mirror image below
        auto down = [](glm::vec3 p) { return glm::vec3(p.x, -p.y, p.z); };
        b.Tri(down(top.vertices[i].position), down(top.vertices[i + 1].position),
              down(top.vertices[i + 2].position), kWhite);
    }
    return AlongAxis(*b.Build(), axis, "Capsule");
}

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, MeshPtr (*)(), std::less<>> builders = {
        {"Wall", Wall}, {"FloorTile", FloorTile}, {"Crate", Crate}, {"Sphere", Sphere}};
    std::map<std::string, MeshPtr, std::less<>> built;
};
Registry& Meshes() {
    static Registry r;
    return r;
}
}  // namespace

void Register(std::string name, MeshPtr (*build)()) {
    Registry& r = Meshes();
    std::lock_guard lock(r.mutex);
    // Without this, ByName would go on returning the mesh cached from the old function. Those who
    // already hold that mesh keep it.
    r.built.erase(name);
    r.builders[std::move(name)] = build;
}

MeshPtr ByName(std::string_view name) {
    Registry& r = Meshes();
    std::lock_guard lock(r.mutex);
    auto hit = r.built.find(name);
    if (hit != r.built.end()) return hit->second;
    auto it = r.builders.find(name);
    if (it == r.builders.end()) return nullptr;
    // The mutex is still held and is not recursive, so a build function must not call ByName or
    // Register. A null result is cached too, while an unknown name is not and can be registered
    // later.
    auto mesh = it->second();
    r.built.emplace(std::string(name), mesh);
    return mesh;
}

}  // namespace meshes
}  // namespace engine
