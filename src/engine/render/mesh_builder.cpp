/*
 * Makes the stock meshes in code: simple solids are added to a builder triangle by triangle, and
 * Build hands the result over as a shared constant mesh. Tri works out the flat normals, so meshes
 * that are turned or reshaped send their moved corners through it again. Prism works along Y and
 * Tube along Z; shapes wanted on another axis are built first, copied and then turned. ByName
 * creates a listed mesh on the first request and returns the same one afterwards.
 */
#include "engine/render/mesh_builder.h"

#include <cmath>
#include <map>
#include <string>

#include <glm/geometric.hpp>

namespace engine {
namespace {
constexpr float kPi = 3.14159265f;
}

// The normal follows the corner order: counter-clockwise as seen from outside points it outward.
// Triangles without area are dropped, since dividing by a length of 0 would give NaN normals.
// Cones made by Tube and the top of Sphere rely on this.
void MeshBuilder::Tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color) {
    glm::vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    if (len < 1e-9f) return;
    n /= len;
    mesh_.vertices.push_back({a, n, color});
    mesh_.vertices.push_back({b, n, color});
    mesh_.vertices.push_back({c, n, color});
}

// Split along the line from a to c, so the corners have to run round the edge in order.
void MeshBuilder::Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color) {
    Tri(a, b, c, color);
    Tri(a, c, d, color);
}

void MeshBuilder::Box(glm::vec3 c, glm::vec3 s, glm::vec4 color) {
    glm::vec3 h = s * 0.5f;
    glm::vec3 p[8];
    // Bit 0 of the index picks the side in x, bit 1 in y and bit 2 in z: p[5] is binary 101, so
    // +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        p[i] = c + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    Quad(p[0], p[4], p[6], p[2], color);  // -x
    Quad(p[1], p[3], p[7], p[5], color);  // +x
    Quad(p[0], p[1], p[5], p[4], color);  // -y
    Quad(p[2], p[6], p[7], p[3], color);  // +y
    Quad(p[0], p[2], p[3], p[1], color);  // -z
    Quad(p[4], p[5], p[7], p[6], color);  // +z
}

// The outline holds x and z pairs. The taper moves each top point toward their average: 0 gives
// straight walls, 1 a tip. At 0.12 the hull's corner at x 0.62 comes in to 0.62 * 0.88 = 0.546.
void MeshBuilder::Prism(const std::vector<glm::vec2>& outline, float y0, float y1, glm::vec4 color,
                        float taper, glm::vec3 offset) {
    glm::vec2 centre(0);
    for (auto p : outline) centre += p;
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
    // Both caps are fans round the centre, so an outline may have a notch only where its whole
    // edge can still be seen from there.
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        Tri(topC, top(j), top(i), color);
        Tri(botC, bottom(i), bottom(j), color);
    }
}

// Radius r0 belongs to z0 and r1 to z1. With r1 = 0 the tube is a cone: the end cap is left out,
// and the half of each quad that shrinks to a line is dropped by Tri.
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

// Takes the vertex with its normal as given and skips Tri's check, so callers have to add three
// for each triangle.
void MeshBuilder::Vertex(const MeshVertex& v) {
    mesh_.vertices.push_back(v);
}

// Moves the mesh out, so a builder serves for one Build.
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
const glm::vec4 kDark{0.22f, 0.24f, 0.28f, 1};
const glm::vec4 kShade{0.82f, 0.82f, 0.86f, 1};
}  // namespace

MeshPtr TankBody() {
    MeshBuilder b("TankBody");
    // Hull: a chamfered outline, slightly tapered to the top; painted by the team material.
    b.Prism({{-0.55f, -0.85f},
             {0.55f, -0.85f},
             {0.62f, -0.6f},
             {0.62f, 0.65f},
             {0.45f, 0.9f},
             {-0.45f, 0.9f},
             {-0.62f, 0.65f},
             {-0.62f, -0.6f}},
            0.22f, 0.58f, kWhite, 0.12f);
    // Tracks with wheels.
    for (float side : {-1.0f, 1.0f}) {
        // The outline starts at x 0, so the offset is the track's lower x edge, not its centre:
        // the tracks cover 0.58 to 0.8 and -0.8 to -0.58.
        b.Prism({{0.0f, -0.95f}, {0.22f, -0.95f}, {0.22f, 0.95f}, {0.0f, 0.95f}}, 0.02f, 0.36f, kDark, 0.05f,
                {side > 0 ? 0.58f : -0.8f, 0, 0});
        for (int w = 0; w < 4; ++w) {
            float z = -0.7f + w * 0.47f;
            b.Box({side * 0.92f, 0.17f, z}, {0.04f, 0.2f, 0.2f}, kShade);
        }
    }
    b.Box({0, 0.6f, -0.72f}, {0.7f, 0.06f, 0.14f}, kShade);  // rear plate
    return b.Build();
}

MeshPtr TankTurret() {
    MeshBuilder b("TankTurret");
    // A phase of pi / 8, or 22.5 degrees, turns flat sides instead of corners to the front, back,
    // left and right.
    b.Prism(RegularPolygon(8, 0.42f, kPi / 8), 0.0f, 0.26f, kWhite, 0.18f);
    b.Prism(RegularPolygon(6, 0.12f), 0.26f, 0.32f, kShade, 0.1f, {-0.12f, 0, -0.1f});  // hatch
    return b.Build();
}

MeshPtr TankBarrel() {
    MeshBuilder b("TankBarrel");
    b.Tube({0, 0}, 0.0f, 0.75f, 0.075f, 0.065f, 8, kShade);
    // Starts at 0.68, before the tube ends at 0.75, so the two parts overlap without a gap.
    b.Tube({0, 0}, 0.68f, 0.85f, 0.1f, 0.1f, 8, kDark);  // muzzle brake
    return b.Build();
}

MeshPtr Rocket() {
    MeshBuilder b("Rocket");
    b.Tube({0, 0}, -0.3f, 0.2f, 0.09f, 0.09f, 8, kWhite);
    b.Tube({0, 0}, 0.2f, 0.42f, 0.09f, 0.0f, 8, {1.0f, 0.35f, 0.25f, 1});
    for (int i = 0; i < 4; ++i) {
        float a = i * kPi / 2;
        glm::vec3 d(std::cos(a), std::sin(a), 0);
        // Each fin is one flat triangle given twice in opposite corner order, so it has a face and
        // a normal on both sides.
        b.Tri(d * 0.08f + glm::vec3(0, 0, -0.3f), d * 0.08f + glm::vec3(0, 0, -0.1f),
              d * 0.2f + glm::vec3(0, 0, -0.32f), kDark);
        b.Tri(d * 0.08f + glm::vec3(0, 0, -0.1f), d * 0.08f + glm::vec3(0, 0, -0.3f),
              d * 0.2f + glm::vec3(0, 0, -0.32f), kDark);
    }
    return b.Build();
}

MeshPtr Sphere() {
    MeshBuilder b("Sphere");
    const int rings = 5, segs = 8;
    // th runs from the +Y pole to the -Y pole and ph round the Y axis, at a radius of 0.5. At r =
    // 0 all points fall together, so half of each quad there has no area.
    auto p = [&](int r, int s) {
        float th = kPi * r / rings, ph = 2 * kPi * s / segs;
        return 0.5f * glm::vec3(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segs; ++s) b.Quad(p(r, s), p(r, s + 1), p(r + 1, s + 1), p(r + 1, s), kWhite);
    return b.Build();
}

MeshPtr Bullet() {
    MeshBuilder b("Bullet");
    b.Tube({0, 0}, -0.15f, 0.08f, 0.09f, 0.09f, 6, kWhite);
    b.Tube({0, 0}, 0.08f, 0.22f, 0.09f, 0.0f, 6, kWhite);
    return b.Build();
}

MeshPtr Wall() {
    MeshBuilder b("Wall");
    // The box ends at -0.04 + 0.46 = 0.42, where the cap begins; together they fill -0.5 to 0.5.
    b.Box({0, -0.04f, 0}, {1, 0.92f, 1}, kWhite);
    b.Prism({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, 0.42f, 0.5f, kShade, 0.06f);
    return b.Build();
}

MeshPtr FloorTile() {
    MeshBuilder b("FloorTile");
    // The top lies at 0, so objects can stand at height 0. The taper draws its edge in from 0.5 to
    // 0.485, which leaves a seam of 0.03 between neighbours.
    b.Prism({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, -0.2f, 0.0f, kWhite, 0.03f);
    return b.Build();
}

MeshPtr LavaTile() {
    MeshBuilder b("LavaTile");
    const int n = 6;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            float x0 = -0.5f + float(i) / n, x1 = x0 + 1.0f / n, z0 = -0.5f + float(j) / n,
                  z1 = z0 + 1.0f / n;
            // Only faces that look up are made, 36 quads in the plane y = 0, without sides or
            // underside.
            b.Quad({x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, kWhite);
        }
    return b.Build();
}

MeshPtr Flag() {
    MeshBuilder b("Flag");
    b.Tube({0, 0}, 0, 1, 0.03f, 0.03f, 6, kShade);  // pole along +Z, turned upright below
    Mesh m = *b.Build();
    MeshBuilder out("Flag");
    // Written as i + 2 < size because size - 2 would wrap round for an empty list.
    for (size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
        // Turns Z up and stretches it, so the pole of length 1 stands 1.6 high.
        auto up = [](glm::vec3 v) { return glm::vec3(v.x, v.z * 1.6f, -v.y); };
        out.Tri(up(m.vertices[i].position), up(m.vertices[i + 1].position), up(m.vertices[i + 2].position),
                m.vertices[i].color);
    }
    out.Prism({{0.02f, -0.02f}, {0.6f, -0.02f}, {0.02f, 0.02f}}, 1.05f, 1.55f, kWhite);
    out.Tube({0, 0}, 0, 0.1f, 0.22f, 0.18f, 8, kDark);
    return out.Build();
}

MeshPtr PickupHeart() {
    MeshBuilder b("PickupHeart");
    std::vector<glm::vec2> outline;
    for (int i = 0; i < 24; ++i) {
        float t = 2 * kPi * i / 24;
        float x = 16 * std::pow(std::sin(t), 3.0f);
        // The notch at t = 0 is 13 - 5 - 2 - 1 = 5, or 0.14 after the scaling by 36, and the tip
        // at t = pi is -17, or -0.47. The average of the points lies near 0, below the notch, so
        // the cap fans in Prism stay inside.
        float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        outline.push_back({x / 36.0f, y / 36.0f});
    }
    // The outline lies in x/z; the icon stands upright in x/y.
    MeshBuilder flat("");
    flat.Prism(outline, -0.1f, 0.1f, kWhite, 0.0f);
    Mesh m = *flat.Build();
    for (size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
        auto up = [](glm::vec3 v) { return glm::vec3(v.x, v.z, -v.y); };
        b.Tri(up(m.vertices[i].position), up(m.vertices[i + 1].position), up(m.vertices[i + 2].position),
              kWhite);
    }
    return b.Build();
}

MeshPtr PickupShield() {
    MeshBuilder flat("");
    flat.Prism({{0, -0.45f}, {0.38f, -0.2f}, {0.36f, 0.2f}, {0, 0.45f}, {-0.36f, 0.2f}, {-0.38f, -0.2f}},
               -0.08f, 0.08f, kWhite, 0.0f);
    Mesh m = *flat.Build();
    MeshBuilder b("PickupShield");
    for (size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
        // Here z is negated, unlike in the heart, so the outline's end at z -0.45 becomes the top.
        auto up = [](glm::vec3 v) { return glm::vec3(v.x, -v.z, v.y); };
        b.Tri(up(m.vertices[i].position), up(m.vertices[i + 1].position), up(m.vertices[i + 2].position),
              kWhite);
    }
    return b.Build();
}

MeshPtr PickupAmmo() {
    MeshBuilder b("PickupAmmo");
    for (float x : {-0.18f, 0.0f, 0.18f}) {
        MeshBuilder shell("");
        shell.Tube({0, 0}, -0.3f, 0.15f, 0.07f, 0.07f, 8, kWhite);
        shell.Tube({0, 0}, 0.15f, 0.32f, 0.07f, 0.0f, 8, kWhite);
        Mesh m = *shell.Build();
        for (size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
            // Stands the shell upright and moves it to its place. At 0.18 apart and a radius of
            // 0.07 the shells leave 0.04 between them.
            auto up = [x](glm::vec3 v) { return glm::vec3(v.x + x, v.z, -v.y); };
            b.Tri(up(m.vertices[i].position), up(m.vertices[i + 1].position), up(m.vertices[i + 2].position),
                  m.vertices[i].color);
        }
    }
    return b.Build();
}

MeshPtr Crate() {
    MeshBuilder b("Crate");
    b.Box({0, 0, 0}, {0.9f, 0.9f, 0.9f}, kWhite);
    for (float s : {-1.0f, 1.0f}) {
        // The strips reach from 0.44 to 0.48, so they stand out by 0.03 and their faces do not
        // share a plane with the box's face at 0.45, which would flicker.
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
    // Both turns are rotations, not mirror images, so the corner order still gives the same
    // facing. The end at y 0.5 goes to x 0.5 for axis 0 and to z 0.5 for axis 2; other values
    // leave the mesh along Y.
    auto turn = [axis](glm::vec3 v) {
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
    // Narrows from radius 0.5 to 0.5 * 0.25 = 0.125 over the last quarter, which makes the whole
    // capsule one unit long.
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

MeshPtr ByName(std::string_view name) {
    // Box, Cylinder and Capsule are not listed and have to be called directly. The std::less<>
    // comparator allows a lookup by string_view without building a string.
    static const std::map<std::string, MeshPtr (*)(), std::less<>> table = {
        {"TankBody", TankBody},
        {"TankTurret", TankTurret},
        {"TankBarrel", TankBarrel},
        {"Rocket", Rocket},
        {"Bullet", Bullet},
        {"Wall", Wall},
        {"FloorTile", FloorTile},
        {"LavaTile", LavaTile},
        {"Flag", Flag},
        {"PickupHeart", PickupHeart},
        {"PickupShield", PickupShield},
        {"PickupAmmo", PickupAmmo},
        {"Crate", Crate},
        {"Sphere", Sphere},
    };
    // Keeps each mesh until the program ends, so renderers that ask for the same name share one
    // mesh.
    static std::map<std::string, MeshPtr, std::less<>> cache;
    auto hit = cache.find(name);
    if (hit != cache.end()) return hit->second;
    auto it = table.find(name);
    // An unknown name gives null and leaves no entry in the cache.
    if (it == table.end()) return nullptr;
    auto mesh = it->second();
    cache.emplace(std::string(name), mesh);
    return mesh;
}

}  // namespace meshes
}  // namespace engine
