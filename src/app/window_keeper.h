#pragma once
// Keeps the desktop window as the player left it: F11 switches full screen, and the windowed
// size and the full-screen choice are stored in the preferences for the next run.

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/render/presentation.h"

namespace engine {
class App;
class Window;
}  // namespace engine

namespace app {

class WindowKeeper : public engine::Behaviour<WindowKeeper> {
  public:
    static constexpr const char* KEY_WIDTH = "window_width";
    static constexpr const char* KEY_HEIGHT = "window_height";
    static constexpr const char* KEY_FULLSCREEN = "window_fullscreen";

    // The stored size and choice, within what a window can be.
    static void LoadInto(engine::App& app, engine::PresentationOptions& options);
    // Starts keeping the App's window, if it shows one.
    static void Install(engine::App& app);

    void Start() override;
    void Update() override;

  private:
    void Store();
    engine::Window* window_ = nullptr;
    glm::ivec2 size_{0, 0};
    glm::ivec2 windowed_{0, 0};  // the size to come back to from full screen
    bool fullscreen_ = false;
};

}  // namespace app
