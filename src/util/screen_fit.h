#pragma once
// Shared arithmetic of the screen-fitting components: the damped scale factor and the sizes
// they measure (screen, root canvas, parent rectangle).

#include <optional>

#include <glm/vec2.hpp>

namespace engine {
class Component;
class Canvas;
}  // namespace engine

namespace game::screenfit {

// measured / base; above 1 only the share `ratio` of the growth is kept (shrinking is full).
float Damped(float measured, float base, float ratio);
// The screen in pixels.
glm::vec2 ScreenPixels(const engine::Component& c);
// The root canvas of the element in pixels (a screen canvas covers the screen).
glm::vec2 CanvasPixels(const engine::Component& c, const engine::Canvas* canvas = nullptr);
// The size of the parent's rectangle, when the parent is a rectangle.
std::optional<glm::vec2> ParentSize(const engine::Component& c);
// Sets a uniform local scale.
void SetScale(const engine::Component& c, float s);

}  // namespace game::screenfit
