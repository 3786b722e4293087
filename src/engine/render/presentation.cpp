/*
 * Assembles the client side of an App in a fixed order: window, input and device, then the UI,
 * tween, binder and audio systems, and last the renderer. A window that cannot open does not stop
 * the set-up; its error text is returned once the windowless parts are in place. Input and the
 * render system hold plain pointers to the window, which the App owns through a service.
 */
#include "engine/render/presentation.h"

#include <cstdlib>

#include "engine/audio/audio_system.h"
#include "engine/core/app.h"
#include "engine/input/input_system.h"
#include "engine/render/block_binder.h"
#include "engine/render/render_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/font.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/ui_system.h"
#include "engine/window/sdl_device.h"
#include "engine/window/window.h"

namespace engine {
// Keeps the window alive as long as the App; services outlive systems, so the renderer
// (a system) is gone before the window's GL context.
struct WindowService {
    std::unique_ptr<Window> window;
};

RenderSystem* RenderSystemOf(App& app) {
    return app.GetSystem<RenderSystem>();
}

Window* WindowOf(App& app) {
    auto* s = app.Service<WindowService>();
    return s ? s->window.get() : nullptr;
}

std::string InstallPresentation(App& app, const PresentationOptions& options) {
    bool wantWindow = !options.headless;
    // Asking for a screenshot hides the window, which also overrides the fullscreen option below.
    bool hidden = options.hiddenWindow || !options.screenshotPath.empty();
    if (wantWindow && hidden && !std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        // No display: draw off-screen, which is all a screenshot needs.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    std::string error;
    std::unique_ptr<Window> window;
    if (wantWindow) {
        try {
            WindowOptions wo;
            wo.title = options.title;
            wo.hidden = hidden;
            wo.width = options.width;
            wo.height = options.height;
            wo.fullscreen = !hidden && options.fullscreen;
            window = Window::Create(wo);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    InputSystem& input = InputSystem::Of(app);
    if (window) {
        Window* w = window.get();
        App* a = &app;
        // The closure remembers the last minimised state and calls SetPaused only when it changes,
        // so a pause set elsewhere is not overwritten at each poll. The screen size is passed on
        // every time, so a resize reaches the device.
        input.SetSource([w, a, minimized = false](Input& in) mutable {
            if (!w->Pump(in)) a->Quit();
            glm::ivec2 size = w->drawableSize();
            a->device().SetScreenSize(size.x, size.y);
            // A minimised window pauses the App, as a phone's home button would.
            if (w->minimized() != minimized) {
                minimized = w->minimized();
                a->SetPaused(minimized);
            }
        });
        glm::ivec2 size = window->drawableSize();
        auto device = std::make_unique<SdlDevice>();
        // The offline flag is copied from the old device before SetDevice replaces it, or the
        // choice would be lost.
        device->SetForcedOffline(app.device().forcedOffline());
        device->SetScreenSize(size.x, size.y);
        app.SetDevice(std::move(device));
    }
    UiSystem::Of(app);
    Tweens::Of(app);
    BlockBinder::Of(app);
    // An audio system added earlier is kept, whatever the sound option says.
    if (!app.GetSystem<AudioSystem>())
        app.AddSystem(std::make_unique<AudioSystem>(app, options.sound && !options.headless));
    if (auto& audio = AudioSystem::Of(app); !audio.fallbackReason().empty())
        app.log().Warning("sound: " + audio.fallbackReason() + "; playing silently");
    if (!window) return error;
    // Moving the unique_ptr leaves the Window at the same address, so this pointer and the one in
    // the input closure stay valid.
    Window* w = window.get();
    app.SetService(std::make_unique<WindowService>(WindowService{std::move(window)}));

    // Created after the window because it needs that window's GL context.
    std::unique_ptr<Renderer> renderer;
    try {
        renderer = std::make_unique<Renderer>(SpriteAtlas::Default(), Font::Default());
    } catch (const std::exception& e) {
        return std::string("renderer: ") + e.what();
    }
    auto* render = static_cast<RenderSystem*>(
        app.AddSystem(std::make_unique<RenderSystem>(app, w, std::move(renderer))));
    if (!options.screenshotPath.empty())
        render->RequestScreenshot(options.screenshotPath, options.screenshotFrame,
                                  options.quitAfterScreenshot);
    return "";
}

}  // namespace engine
