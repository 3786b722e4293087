/*
 * Builds the match's meshes in code from prisms, tubes, boxes and single triangles, with the
 * colours stored in the vertices. Prisms rise along Y from an outline in x/z, and tubes run along
 * Z. Shapes that must stand upright are first built lying down in a scratch builder and then
 * copied triangle by triangle through a small turn. Those turns are rotations, not mirrorings, so
 * each triangle keeps the side it faces.
 */
#include "match/match_meshes.h"

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/render/mesh_builder.h"

namespace game {
namespace {

using engine::Mesh;
using engine::MeshBuilder;
using engine::MeshPtr;
using engine::RegularPolygon;

constexpr float kPi = 3.14159265f;
const glm::vec4 kWhite{1, 1, 1, 1};
const glm::vec4 kDark{0.22f, 0.24f, 0.28f, 1};
const glm::vec4 kShade{0.82f, 0.82f, 0.86f, 1};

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
        // The outline starts at x = 0 and is 0.22 wide, so the two offsets put the tracks at 0.58
        // to 0.80 and -0.80 to -0.58. Each reaches 0.04 under the hull's widest part at 0.62,
        // which leaves no gap.
        b.Prism({{0.0f, -0.95f}, {0.22f, -0.95f}, {0.22f, 0.95f}, {0.0f, 0.95f}}, 0.02f, 0.36f, kDark, 0.05f,
                {side > 0 ? 0.58f : -0.8f, 0, 0});
        for (int w = 0; w < 4; ++w) {
            // The wheels sit at z = -0.70, -0.23, 0.24 and 0.71, within the track's -0.95 to 0.95.
            float z = -0.7f + w * 0.47f;
            b.Box({side * 0.92f, 0.17f, z}, {0.04f, 0.2f, 0.2f}, kShade);
        }
    }
    b.Box({0, 0.6f, -0.72f}, {0.7f, 0.06f, 0.14f}, kShade);  // rear plate
    return b.Build();
}

MeshPtr TankTurret() {
    MeshBuilder b("TankTurret");
    // kPi / 8 is half of the octagon's 45 degree step, so the outline is turned by half a side.
    // Heights count from the turret's own base, not from the ground.
    b.Prism(RegularPolygon(8, 0.42f, kPi / 8), 0.0f, 0.26f, kWhite, 0.18f);
    b.Prism(RegularPolygon(6, 0.12f), 0.26f, 0.32f, kShade, 0.1f, {-0.12f, 0, -0.1f});  // hatch
    return b.Build();
}

MeshPtr TankBarrel() {
    MeshBuilder b("TankBarrel");
    b.Tube({0, 0}, 0.0f, 0.75f, 0.075f, 0.065f, 8, kShade);
    // Starts at 0.68, before the barrel ends at 0.75, so the two tubes overlap without a gap.
    b.Tube({0, 0}, 0.68f, 0.85f, 0.1f, 0.1f, 8, kDark);  // muzzle brake
    return b.Build();
}

MeshPtr Rocket() {
    MeshBuilder b("Rocket");
    b.Tube({0, 0}, -0.3f, 0.2f, 0.09f, 0.09f, 8, kWhite);
    // The nose takes over at the body's end with the same radius and closes to a point, so there
    // is no step at z = 0.2.
    b.Tube({0, 0}, 0.2f, 0.42f, 0.09f, 0.0f, 8, {1.0f, 0.35f, 0.25f, 1});
    for (int i = 0; i < 4; ++i) {
        // Four fins, a quarter turn apart. Their roots lie at 0.08 from the axis, just inside the
        // body's radius of 0.09, so they look attached.
        float a = i * kPi / 2;
        glm::vec3 d(std::cos(a), std::sin(a), 0);
        b.Tri(d * 0.08f + glm::vec3(0, 0, -0.3f), d * 0.08f + glm::vec3(0, 0, -0.1f),
              d * 0.2f + glm::vec3(0, 0, -0.32f), kDark);
        // The same fin with its root corners swapped faces the other way; with one triangle alone
        // it would vanish from one side when back faces are culled.
        b.Tri(d * 0.08f + glm::vec3(0, 0, -0.1f), d * 0.08f + glm::vec3(0, 0, -0.3f),
              d * 0.2f + glm::vec3(0, 0, -0.32f), kDark);
    }
    return b.Build();
}

MeshPtr Bullet() {
    MeshBuilder b("Bullet");
    b.Tube({0, 0}, -0.15f, 0.08f, 0.09f, 0.09f, 6, kWhite);
    b.Tube({0, 0}, 0.08f, 0.22f, 0.09f, 0.0f, 6, kWhite);
    return b.Build();
}

MeshPtr LavaTile() {
    MeshBuilder b("LavaTile");
    const int n = 6;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Cells are 1/6 wide and together cover the unit square around the origin: i = 0 spans
            // x from -0.5 to about -0.33, i = 5 ends at 0.5.
            float x0 = -0.5f + float(i) / n, x1 = x0 + 1.0f / n, z0 = -0.5f + float(j) / n,
                  z1 = z0 + 1.0f / n;
            b.Quad({x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, kWhite);
        }
    return b.Build();
}

MeshPtr Flag() {
    MeshBuilder b("Flag");
    b.Tube({0, 0}, 0, 1, 0.03f, 0.03f, 6, kShade);  // pole along +Z, turned upright below
    Mesh m = *b.Build();
    MeshBuilder out("Flag");
    // Takes three vertices in a row as one triangle. Written as i + 2 < size, the test also holds
    // for an empty mesh, where size - 2 would wrap around.
    for (size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
        // Length along Z becomes height and is stretched by 1.6, so the pole of length 1 stands
        // 1.6 high while its radius stays 0.03.
        auto up = [](glm::vec3 v) { return glm::vec3(v.x, v.z * 1.6f, -v.y); };
        out.Tri(up(m.vertices[i].position), up(m.vertices[i + 1].position), up(m.vertices[i + 2].position),
                m.vertices[i].color);
    }
    // The cloth is a thin wedge, 0.04 thick at the pole and closing to an edge at x = 0.6, just
    // below the pole's top.
    out.Prism({{0.02f, -0.02f}, {0.6f, -0.02f}, {0.02f, 0.02f}}, 1.05f, 1.55f, kWhite);
    out.Tube({0, 0}, 0, 0.1f, 0.22f, 0.18f, 8, kDark);
    return out.Build();
}

MeshPtr PickupHeart() {
    MeshBuilder b("PickupHeart");
    std::vector<glm::vec2> outline;
    for (int i = 0; i < 24; ++i) {
        float t = 2 * kPi * i / 24;
        // The cube keeps the sign of the sine, so the second half of the loop mirrors the first at
        // negative x.
        float x = 16 * std::pow(std::sin(t), 3.0f);
        float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // Dividing by 36 brings the curve to icon size: x reaches 16 / 36 = 0.44 to each side, and
        // the lower tip at t = pi is -17 / 36 = -0.47.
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
        // Turned the opposite way from the heart: z becomes negative height, so the wider corners,
        // 0.38 out at z = -0.2, end up at height 0.2 as the shoulders.
        auto up = [](glm::vec3 v) { return glm::vec3(v.x, -v.z, v.y); };
        b.Tri(up(m.vertices[i].position), up(m.vertices[i + 1].position), up(m.vertices[i + 2].position),
              kWhite);
    }
    return b.Build();
}

MeshPtr PickupAmmo() {
    MeshBuilder b("PickupAmmo");
    for (float x : {-0.18f, 0.0f, 0.18f}) {
        // Each shell gets its own scratch builder because its sideways shift is applied during the
        // copy. At 0.18 apart and 0.07 in radius, neighbours keep a gap of 0.04.
        MeshBuilder shell("");
        shell.Tube({0, 0}, -0.3f, 0.15f, 0.07f, 0.07f, 8, kWhite);
        shell.Tube({0, 0}, 0.15f, 0.32f, 0.07f, 0.0f, 8, kWhite);
        Mesh m = *shell.Build();
        for (size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
            auto up = [x](glm::vec3 v) { return glm::vec3(v.x + x, v.z, -v.y); };
            b.Tri(up(m.vertices[i].position), up(m.vertices[i + 1].position), up(m.vertices[i + 2].position),
                  m.vertices[i].color);
        }
    }
    return b.Build();
}

}  // namespace

// Hands over the builder functions, not finished meshes. The names are the keys that templates
// use, so a name changed here must change in the content as well.
void RegisterMatchMeshes() {
    engine::meshes::Register("TankBody", TankBody);
    engine::meshes::Register("TankTurret", TankTurret);
    engine::meshes::Register("TankBarrel", TankBarrel);
    engine::meshes::Register("Rocket", Rocket);
    engine::meshes::Register("Bullet", Bullet);
    engine::meshes::Register("LavaTile", LavaTile);
    engine::meshes::Register("Flag", Flag);
    engine::meshes::Register("PickupHeart", PickupHeart);
    engine::meshes::Register("PickupShield", PickupShield);
    engine::meshes::Register("PickupAmmo", PickupAmmo);
}

}  // namespace game
