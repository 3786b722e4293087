#pragma once
// Draws an App's frame: the main camera's view of every mesh renderer on a layer it shows,
// particle effects, world canvases, then the screen UI; shows it in the window and writes a
// screenshot when one is asked for.
#include <memory>
#include <string>

#include "engine/core/system.h"
#include "engine/render/bitmap.h"
#include "engine/render/renderer.h"

namespace engine {

class App;
class Window;

class RenderSystem final : public System {
  public:
    // `window` may be null: frames are then drawn off-screen at the device's screen size.
    RenderSystem(App& app, Window* window, std::unique_ptr<Renderer> renderer);
    ~RenderSystem() override;

    SceneLighting lighting;
    bool shadows = true;  // the sun casts shadows from the opaque lit meshes
    // Writes the frame drawn when frameCount reaches `frame` to `path`; optionally quits after.
    void RequestScreenshot(std::string path, long frame, bool quitAfter);
    bool screenshotDone() const { return screenshotDone_; }
    const std::string& screenshotError() const { return screenshotError_; }
    // The last frame drawn, read back (for tests).
    Bitmap Capture() const { return renderer_->ReadPixels(); }
    Renderer& renderer() { return *renderer_; }
    // Draws one frame now (the Render phase does this every frame).
    void DrawFrame();

    void OnPhase(Phase phase) override;

  private:
    App& app_;
    Window* window_;
    std::unique_ptr<Renderer> renderer_;
    std::string screenshotPath_, screenshotError_;
    long screenshotFrame_ = -1;
    bool quitAfter_ = false, screenshotDone_ = false;
};

}  // namespace engine
