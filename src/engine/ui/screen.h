#pragma once
// Screen size and safe area. SDL cannot query a phone's safe area, so it is a setting:
// "ui.safe_area" = "x,y,width,height" in pixels (origin bottom-left); without it the whole
// screen is safe. Phone notches are simulated by setting it.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

class App;

struct Screen {
    static glm::vec2 Size(App& app);
    // x, y, width, height in pixels, clamped into the screen.
    static glm::vec4 SafeArea(App& app);
};

}  // namespace engine
