/*
 * Restores the window's size and full-screen state from the preferences and writes them back
 * whenever they change. LoadInto fills the presentation options from the stored values, and
 * Install attaches the component to an object that outlives scene loads. From then on Start takes
 * a baseline, and Update compares the window with it each frame, storing and announcing
 * differences.
 */
#include "app/window_keeper.h"

#include <algorithm>
#include <optional>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/input/input_system.h"
#include "engine/window/window.h"

namespace app {
namespace {
// Limits in pixels for either side, shared by StoredSize and Store so that what is written can be
// read back.
constexpr int kMinSide = 320, kMaxSide = 16384;

// The stored windowed size; one outside what a window can be (a hand-edited file) is none.
std::optional<glm::ivec2> StoredSize(engine::App& app) {
    // A missing key reads as 0, which is below kMinSide, so a first run has no stored size. One
    // bad side rejects both: 200 x 720 yields none.
    const int w = app.prefs().GetInt(WindowKeeper::KEY_WIDTH, 0),
              h = app.prefs().GetInt(WindowKeeper::KEY_HEIGHT, 0);
    if (w < kMinSide || w > kMaxSide || h < kMinSide || h > kMaxSide) return std::nullopt;
    return glm::ivec2(w, h);
}

}  // namespace

// Without a usable stored size the width and height already in options stay as they are.
void WindowKeeper::LoadInto(engine::App& app, engine::PresentationOptions& options) {
    if (auto size = StoredSize(app)) {
        options.width = size->x;
        options.height = size->y;
    }
    options.fullscreen = app.prefs().GetInt(KEY_FULLSCREEN, 0) == 1;
}

void WindowKeeper::Install(engine::App& app) {
    engine::Window* window = engine::WindowOf(app);
    if (!window) return;
    engine::AppScope scope(app);
    engine::GameObject* go = app.CreateObject("WindowKeeper");
    app.DontDestroyOnLoad(go);
    // window_ is set only after AddComponent returns; Start and Update dereference it without a
    // check.
    go->AddComponent<WindowKeeper>()->window_ = window;
}

void WindowKeeper::Start() {
    fullscreen_ = window_->fullscreen();
    size_ = window_->size();
    // When starting in full screen the current size says nothing about the windowed one, so the
    // stored size, or else 1280 x 720, is kept for the way back.
    windowed_ = fullscreen_ ? StoredSize(app()).value_or(glm::ivec2(1280, 720)) : size_;
    app().events().Emit("window", {{"width", size_.x}, {"height", size_.y}, {"fullscreen", fullscreen_}});
}

void WindowKeeper::Update() {
    if (engine::InputSystem::InputOf(app()).GetKeyDown(engine::Key::F11)) {
        const bool toFullscreen = !window_->fullscreen();
        window_->SetFullscreen(toFullscreen);
        // Back from full screen, the window takes the size it had before.
        if (!toFullscreen) window_->SetSize(windowed_);
    }
    const glm::ivec2 size = window_->size();
    // Size changes in full screen are ignored; a change of mode, or of size while windowed, goes
    // on to be stored.
    if (window_->fullscreen() == fullscreen_ && (fullscreen_ || size == size_)) return;
    fullscreen_ = window_->fullscreen();
    size_ = size;
    // Updated only while windowed, so the full-screen size never replaces the one to return to.
    if (!fullscreen_) windowed_ = size_;
    Store();
    app().events().Emit("window", {{"width", size_.x}, {"height", size_.y}, {"fullscreen", fullscreen_}});
}

void WindowKeeper::Store() {
    auto& prefs = app().prefs();
    prefs.SetInt(KEY_FULLSCREEN, fullscreen_ ? 1 : 0);
    // The full-screen size is the desktop's; the windowed size is what comes back after it.
    prefs.SetInt(KEY_WIDTH, std::clamp(windowed_.x, kMinSide, kMaxSide));
    // A side of 200 is stored as 320; unclamped, StoredSize would reject the whole size next time.
    prefs.SetInt(KEY_HEIGHT, std::clamp(windowed_.y, kMinSide, kMaxSide));
    prefs.Save();
}

}  // namespace app
