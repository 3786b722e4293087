#pragma once
// Builds flat-shaded low-poly meshes from boxes, prisms and cones, and keeps the named meshes
// content asks for: the engine's stock shapes (walls, floor tiles, crates, primitives) and those the
// game registers at start-up. Y is up and +Z is forward.
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/mesh.h"

namespace engine {

class MeshBuilder {
  public:
    explicit MeshBuilder(std::string name) { mesh_.name = std::move(name); }
    void Tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color);
    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color);  // counter-clockwise
    void Box(glm::vec3 center, glm::vec3 size, glm::vec4 color);
    // A vertical prism: the outline (x, z, counter-clockwise seen from above) from y0 to y1; the
    // top may be shrunk towards the centre by `taper` (0 = straight sides).
    void Prism(const std::vector<glm::vec2>& outline, float y0, float y1, glm::vec4 color, float taper = 0,
               glm::vec3 offset = {0, 0, 0});
    // A cylinder or cone along +Z from z0 to z1 around (x, y), with `sides` faces.
    void Tube(glm::vec2 xy, float z0, float z1, float r0, float r1, int sides, glm::vec4 color);
    void Vertex(const MeshVertex& v);  // appends one vertex of a triangle being copied
    MeshPtr Build();

  private:
    Mesh mesh_;
};

// Outline points of a regular polygon (x, z), counter-clockwise seen from above.
std::vector<glm::vec2> RegularPolygon(int sides, float radius, float phase = 0);

namespace meshes {
MeshPtr Wall();       // 1 x 1 x 1, scaled by its transform
MeshPtr FloorTile();  // 1 x 1 top at y = 0
MeshPtr Crate();
MeshPtr Sphere();  // low-poly, radius 0.5
// Unit primitives for content that gives sizes: a 1 x 1 x 1 box, and cylinders and capsules
// one unit long and one unit across along the named axis.
MeshPtr Box();
MeshPtr Cylinder(int axis);
MeshPtr Capsule(int axis);
// Adds a named mesh, built on first use; the game registers its own shapes before its content
// loads. Registering a name again replaces it.
void Register(std::string name, MeshPtr (*build)());
// A registered mesh by name ("Wall", "FloorTile", ...), built once and shared, or nullptr.
MeshPtr ByName(std::string_view name);
}  // namespace meshes

}  // namespace engine
