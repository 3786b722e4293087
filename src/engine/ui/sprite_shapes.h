#pragma once
// Shapes for painting sprites from signed distances with anti-aliased edges: the engine paints
// its own set with them (SpriteAtlas::Default) and the game paints its sprites into that atlas.
// A cell spans -1..1 on both axes, y down.
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

class SpriteAtlas;

namespace shapes {

using Sdf = std::function<float(glm::vec2)>;       // negative inside
using Fill = std::function<glm::vec4(glm::vec2)>;  // colour at a point

// One shape and its colour, drawn over the layers before it.
struct Layer {
    Sdf sdf;
    Fill fill;
};

Fill Solid(glm::vec4 c);
// Top-to-bottom gradient (y is -1 at the top of the cell, +1 at the bottom).
Fill Vertical(glm::vec4 top, glm::vec4 bottom);
glm::vec4 Rgb(int hex, float a = 1);

Sdf Circle(glm::vec2 c, float r);
Sdf Box(glm::vec2 c, glm::vec2 half, float round = 0);
Sdf Capsule(glm::vec2 a, glm::vec2 b, float r);
Sdf Polygon(std::vector<glm::vec2> v);
Sdf Union(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf b);
Sdf Ring(glm::vec2 c, float r, float thickness);
Sdf Star(glm::vec2 c, float outer, float inner, int points = 5);

// Draws layers back to front into a size x size sprite.
void AddShape(SpriteAtlas& atlas, const std::string& name, int size, std::vector<Layer> layers,
              glm::vec4 border = {});
// A white 96 x 96 icon of one shape, tinted by the image that shows it.
void AddIcon(SpriteAtlas& atlas, const std::string& name, Sdf shape);

}  // namespace shapes
}  // namespace engine
