/*
 * Creates a label on a canvas of its own that outlives scene loads, and rewrites its text on every
 * update from a smoothed frame time. The component sits on that same canvas, so it persists with
 * the label.
 */
#include "util/fps_display.h"

#include <fmt/format.h>

#include "engine/ui/canvas.h"
#include "engine/ui/element_name.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"

namespace game {

FpsDisplay& FpsDisplay::Create(engine::App& app) {
    engine::AppScope scope(app);
    engine::GameObject* canvas = engine::CreateCanvas(app, "FpsCanvas");
    app.DontDestroyOnLoad(canvas);
    if (auto* c = canvas->GetComponent<engine::Canvas>()) c->sortingOrder = 900;
    engine::Label* label =
        engine::CreateLabel(canvas->transform(), "FpsText", "", 28, {360, 44}, {1, 1, 0.6f, 1});
    engine::RectOf(label->gameObject()).Place({1, 0}, {360, 44}, {-190, 90});
    engine::NameElement(label->gameObject(), "dev.fps");
    auto* display = canvas->AddComponent<FpsDisplay>();
    display->FpsTxt = label;
    return *display;
}

void FpsDisplay::Update() {
    // Each update closes a tenth of the gap to the latest frame time. From 0, steady 16 ms frames
    // give 1.6 ms, then 3.04 ms, so the read-out needs some frames to settle. Unscaled time keeps
    // it independent of the game's time scale.
    deltaTime += 0.1f * (app().time().unscaledDeltaTime - deltaTime);
    msec = deltaTime * 1000;
    fps = deltaTime > 0 ? 1 / deltaTime : 0;
    if (engine::Label* l = FpsTxt.get()) l->SetText(fmt::format("{:.1f} ms ({:.0f} fps)", msec, fps));
}

}  // namespace game
