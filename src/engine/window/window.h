#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, resizable, windowed or full screen.
// Its event pump feeds pointer, touch, key and text events into an Input.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

struct SDL_Window;

namespace engine {

class Input;

struct WindowOptions {
    std::string title = "Rivetfall";
    int width = 1280;
    int height = 720;
    bool hidden = false;  // for screenshots and tests
    bool fullscreen = false;
    bool vsync = true;
};

class Window {
  public:
    // Opens the window and makes its context current; throws std::runtime_error with SDL's
    // reason when there is no video device or no OpenGL 3.3 core context.
    static std::unique_ptr<Window> Create(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Moves pending window events into `input`; returns false once the user closed the window.
    bool Pump(Input& input);
    void Present();
    glm::ivec2 drawableSize() const;
    // The window's size in screen points (the desktop's while full screen).
    glm::ivec2 size() const;
    void SetSize(glm::ivec2 size);
    void SetFullscreen(bool fullscreen);
    bool fullscreen() const { return fullscreen_; }
    // Minimises the window (true) or restores it (false); the change is reported by Pump.
    void Minimize(bool minimize);
    // Whether the window system reported the window minimised.
    bool minimized() const { return minimized_; }
    bool quitRequested() const { return quit_; }
    SDL_Window* sdl() const { return window_; }

  private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
    bool minimized_ = false;
    bool quit_ = false;
    std::map<int64_t, int> fingers_;
};

}  // namespace engine
