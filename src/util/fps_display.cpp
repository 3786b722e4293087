#include "util/fps_display.h"

#include <fmt/format.h>

#include "engine/ui/label.h"

namespace game {

void FpsDisplay::Update() {
    deltaTime += 0.1f * (app().time().unscaledDeltaTime - deltaTime);
    msec = deltaTime * 1000;
    fps = deltaTime > 0 ? 1 / deltaTime : 0;
    if (engine::Label* l = FpsTxt.get()) l->SetText(fmt::format("{:.1f} ms ({:.0f} fps)", msec, fps));
}

}  // namespace game
