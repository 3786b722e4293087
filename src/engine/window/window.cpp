/*
 * Opens an SDL2 window with an OpenGL 3.3 core context and turns SDL's event queue into calls on
 * an Input. Create acquires the video subsystem, the window and the context in that order; a step
 * that fails gives back what was already taken before it throws, and the destructor releases the
 * same things in reverse. Pump converts positions into drawable pixels counted from the
 * bottom-left, and it alone updates the minimized and quit flags, so their getters are as fresh as
 * the last Pump.
 */
#include "engine/window/window.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include <SDL.h>

#include "engine/input/input.h"

namespace engine {
namespace {

// Letters, 1 to 9 and F1 to F12 are mapped by offset, so Key must list each of these runs in SDL's
// order without gaps: SDL_SCANCODE_C lies 2 after A and becomes Key::A + 2. Scancodes name
// physical positions, so WASD keeps its shape on other keyboard layouts.
Key MapKey(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        // SDL places 0 after 9, outside the offset run above, so it needs a case of its own.
        case SDL_SCANCODE_0:
            return Key::Num0;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_RETURN:
            return Key::Return;
        case SDL_SCANCODE_KP_ENTER:
            return Key::Return;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_DELETE:
            return Key::Delete;
        case SDL_SCANCODE_HOME:
            return Key::Home;
        case SDL_SCANCODE_END:
            return Key::End;
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightCtrl;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::RightAlt;
        default:
            return Key::Unknown;
    }
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options) {
    // SDL counts subsystem inits, so this success must be matched by exactly one
    // SDL_QuitSubSystem, on a failure path below or in the destructor.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("window: no video device: ") + SDL_GetError());
    // Without a display SDL falls back to drawing off-screen: fine for a hidden window, but a
    // window meant to be seen would never show.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool invisible =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    // An off-screen driver is accepted for a visible window only if the environment asked for it
    // by name: SDL_VIDEODRIVER=dummy passes, while reaching "dummy" by fallback throws.
    if (!options.hidden && invisible && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error(
            "window: no display to show a window on (DISPLAY and WAYLAND_DISPLAY reach none)");
    }
    // The GL attributes must be set before SDL_CreateWindow, which picks the window's pixel format
    // from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    // Hidden wins over full screen.
    if (options.fullscreen && !options.hidden) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->window_) {
        // The reason is copied before the cleanup, as later SDL calls may overwrite the error
        // text.
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("window: cannot open a window: " + why);
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        std::string why = SDL_GetError();
        SDL_DestroyWindow(w->window_);
        // Cleared because the destructor of w still runs while the exception unwinds; a window
        // left here would be destroyed, and the subsystem quit, twice.
        w->window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("window: no OpenGL 3.3 core context: " + why);
    }
    w->fullscreen_ = (SDL_GetWindowFlags(w->window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // The swap interval belongs to the current context, hence after SDL_GL_MakeCurrent. A hidden
    // window does not wait for the display.
    SDL_GL_SetSwapInterval(options.vsync && !options.hidden ? 1 : 0);
    // SDL_TEXTINPUT events, which Pump hands to TypeText, arrive only while text input is started.
    SDL_StartTextInput();
    return w;
}

Window::~Window() {
    // The context goes before the window it was created for.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

void Window::SetSize(glm::ivec2 size) {
    SDL_SetWindowSize(window_, size.x, size.y);
}

glm::ivec2 Window::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

void Window::SetFullscreen(bool fullscreen) {
    // fullscreen_ follows only a switch that SDL accepted (0 means success), so a refusal leaves
    // the old state reported.
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        fullscreen_ = fullscreen;
}

void Window::Minimize(bool minimize) {
    if (minimize)
        SDL_MinimizeWindow(window_);
    else
        SDL_RestoreWindow(window_);
}

void Window::Present() {
    SDL_GL_SwapWindow(window_);
}

bool Window::Pump(Input& input) {
    int winW = 1, winH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    glm::ivec2 px = drawableSize();
    // Pixels per window point, at least 1 in the divisor for a zero-sized window. A 1280x720
    // window with a 2560x1440 drawable gives 2, so the point (100, 50) becomes the pixel (200,
    // 1340).
    float sx = static_cast<float>(px.x) / std::max(winW, 1),
          sy = static_cast<float>(px.y) / std::max(winH, 1);
    // SDL reports window points from the top-left; the engine uses pixels from the bottom-left.
    auto toPixels = [&](int x, int y) { return glm::vec2(x * sx, px.y - y * sy); };
    // SDL gives finger positions as fractions of the window, so they scale by the pixel size
    // directly: (0.25, 0.25) on 2560x1440 is (640, 1080).
    auto fingerToPixels = [&](float x, float y) { return glm::vec2(x * px.x, px.y - y * px.y); };
    // Touch fingers become pointers 1, 2, ...: the lowest number not held by another finger.
    auto finger = [&](SDL_FingerID id, bool release) {
        // A known finger keeps its number until it lifts. With fingers 1 and 2 down, lifting the
        // first frees 1 for the next new finger while the other stays 2.
        auto it = fingers_.find(static_cast<int64_t>(id));
        int pointer = 1;
        if (it != fingers_.end()) {
            pointer = it->second;
        } else {
            auto taken = [&](int p) {
                for (auto& [_, q] : fingers_)
                    if (q == p) return true;
                return false;
            };
            while (taken(pointer)) ++pointer;
            fingers_[static_cast<int64_t>(id)] = pointer;
        }
        // Erased only after the number was read, so the release is reported under the number the
        // press had.
        if (release) fingers_.erase(static_cast<int64_t>(id));
        return pointer;
    };

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                // Keys let go while another window has the focus send no release here, so without
                // this they would stay held.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.ReleaseAll();
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimized_ = true;
                if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                    minimized_ = false;
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat)
                    input.KeyRepeat(MapKey(e.key.keysym.scancode));
                else
                    input.KeyDown(MapKey(e.key.keysym.scancode));
                break;
            case SDL_KEYUP:
                input.KeyUp(MapKey(e.key.keysym.scancode));
                break;
            case SDL_TEXTINPUT:
                input.TypeText(e.text.text);
                break;
            case SDL_MOUSEBUTTONDOWN:
                // SDL also reports touches as mouse events marked SDL_TOUCH_MOUSEID; they are
                // skipped here and below, or one finger would act as two pointers.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    input.PointerDown(Input::kMousePointer, toPixels(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    input.PointerUp(Input::kMousePointer, toPixels(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    input.PointerMove(Input::kMousePointer, toPixels(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEWHEEL:
                input.Scroll({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
                break;
            case SDL_FINGERDOWN:
                input.PointerDown(finger(e.tfinger.fingerId, false),
                                  fingerToPixels(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                input.PointerMove(finger(e.tfinger.fingerId, false),
                                  fingerToPixels(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                input.PointerUp(finger(e.tfinger.fingerId, true), fingerToPixels(e.tfinger.x, e.tfinger.y));
                break;
            default:
                break;
        }
    }
    // quit_ is never reset, so every later call returns false too. Events queued behind the quit
    // are still delivered.
    return !quit_;
}

}  // namespace engine
