#include "hud/hud_kinds.h"

#include "engine/core/content.h"
#include "hud/ui_game.h"

namespace game {

void RegisterHudKinds() {
    // The HUD builds its own elements; the block only places it in an arena.
    engine::ComponentKinds::Register(
        "UIGame", [](engine::GameObject& go, engine::ContentReader&) -> engine::Component* {
            return go.AddComponent<UIGame>();
        });
}

}  // namespace game
