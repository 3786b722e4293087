#pragma once
// Sets up what a client needs to be seen, heard and touched: input, the UI model, tweens and
// sound in every mode, and unless headless the window, the renderer and the desktop device
// services. The client calls this once after making its App.
#include <string>

namespace engine {

class App;
class RenderSystem;
class Window;

struct PresentationOptions {
    bool headless = false;  // no window, no drawing, silent sound
    std::string title = "Rivetfall";
    int width = 1280, height = 720;
    bool fullscreen = false;     // a shown window only
    bool sound = true;           // false: the silent device even when a real one exists
    bool hiddenWindow = false;   // draw into a window that is never shown (screenshots of a scripted run)
    std::string screenshotPath;  // non-empty: write frame `screenshotFrame` as PNG, hidden window
    long screenshotFrame = 1;
    bool quitAfterScreenshot = true;
};

// Returns "" on success, else why the window or renderer could not start (the App then has
// the headless set-up, so it still runs).
std::string InstallPresentation(App& app, const PresentationOptions& options);
// The App's render system, or nullptr when headless.
RenderSystem* RenderSystemOf(App& app);
// The App's window, or nullptr when headless.
Window* WindowOf(App& app);

}  // namespace engine
