// Typing into a text field through the real window: SDL key and text events pushed into SDL's
// own queue, pumped by the window into the App's input, faster than the frames take them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "engine/core/app.h"
#include "engine/core/clock.h"
#include "engine/input/input_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_field.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"
#include "engine/window/window.h"

namespace engine {
namespace {

// One key a typist presses: a letter (its scancode and text) or Backspace.
struct Stroke {
    SDL_Scancode code;
    std::string text;  // "" for Backspace
};

Stroke Letter(char c) {
    return {static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c | 0x20) - 'a'), std::string(1, c)};
}
const Stroke kBackspace{SDL_SCANCODE_BACKSPACE, ""};

// The events a keyboard gives for one stroke: down, its text, up.
void Push(Uint32 window, const Stroke& s) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = s.code;
    SDL_PushEvent(&e);
    if (!s.text.empty()) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        t.text.windowID = window;
        std::strncpy(t.text.text, s.text.c_str(), sizeof(t.text.text) - 1);
        SDL_PushEvent(&t);
    }
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

// What the strokes leave in an empty field.
std::string Typed(const std::vector<Stroke>& strokes) {
    std::string out;
    for (const Stroke& s : strokes)
        if (s.text.empty()) {
            if (!out.empty()) out.pop_back();
        } else {
            out += s.text;
        }
    return out;
}

// 50 strokes: names typed, mistakes erased with Backspace between letters.
std::vector<Stroke> FiftyStrokes() {
    std::vector<Stroke> s;
    for (char c : std::string("Tester")) s.push_back(Letter(c));
    for (char c : std::string("Annx")) s.push_back(Letter(c));
    s.push_back(kBackspace);
    for (char c : std::string("eLongerNamq")) s.push_back(Letter(c));
    s.push_back(kBackspace);
    s.push_back(kBackspace);
    for (char c : std::string("meOfAPlayerWhoTypesFastyx")) s.push_back(Letter(c));
    s.push_back(kBackspace);
    return s;
}

// One window for the whole program, kept to its end: closing it unloads the GL driver, whose
// own allocations would then show as leaks of an unknown module.
Window* SharedWindow(std::string& error) {
    static Window* window = nullptr;
    static std::string why;
    if (!window && why.empty()) {
        WindowOptions wo;
        wo.hidden = true;
        wo.width = 800;
        wo.height = 600;
        try {
            window = Window::Create(wo).release();
        } catch (const std::exception& e) {
            why = e.what();
        }
    }
    error = why;
    return window;
}

class Typing : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a display the window is drawn off-screen; the events take the same path.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        window = SharedWindow(error);
        if (!window) GTEST_SKIP() << "no window here: " << error;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        AppOptions o;
        o.clock = clock;
        app = std::make_unique<App>(o);
        scope = std::make_unique<AppScope>(*app);
        InputSystem::Of(*app).SetSource([w = window](Input& in) { w->Pump(in); });
        app->device().SetScreenSize(800, 600);
        UiSystem::Of(*app);
        Tweens::Of(*app);
        GameObject* canvas = CreateCanvas(*app, "Canvas");
        field = CreateTextField(canvas->transform(), "Name", "name", {400, 60});
        UiSystem::Of(*app).SetFocus(&field->gameObject());
        Frame();
        ASSERT_TRUE(field->isFocused());
        id = SDL_GetWindowID(window->sdl());
    }
    void TearDown() override {
        field = nullptr;
        scope.reset();
        app.reset();
    }
    void Frame() { app->StepFrames(1, 1.0 / 60); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Window* window = nullptr;
    std::unique_ptr<App> app;
    std::unique_ptr<AppScope> scope;
    TextField* field = nullptr;
    Uint32 id = 0;
};

TEST_F(Typing, StrokesThatShareAFrameAllReachTheFieldInOrder) {
    // One to five strokes a frame, as fast typing over slow frames gives them.
    const std::vector<Stroke> strokes = FiftyStrokes();
    ASSERT_EQ(strokes.size(), 50u);
    std::size_t next = 0;
    for (int batch = 1; next < strokes.size(); batch = batch % 5 + 1) {
        for (int i = 0; i < batch && next < strokes.size(); ++i) Push(id, strokes[next++]);
        Frame();
    }
    EXPECT_EQ(field->text(), Typed(strokes));

    // Ten quick Backspaces in one frame remove ten characters.
    field->SetText("abcdefghijklm");
    for (int i = 0; i < 10; ++i) Push(id, kBackspace);
    Frame();
    EXPECT_EQ(field->text(), "abc");
}

TEST_F(Typing, FiftyKeysTenMillisecondsApartArriveWhole) {
    // A typist at 10 ms a key while the App runs its frames at 60 a second.
    const std::vector<Stroke> strokes = FiftyStrokes();
    std::atomic<bool> done{false};
    std::thread typist([&] {
        for (const Stroke& s : strokes) {
            Push(id, s);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < until) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    typist.join();
    Frame();
    EXPECT_EQ(field->text(), Typed(strokes));
}

}  // namespace
}  // namespace engine
