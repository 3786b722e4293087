#include "menus/main_menu/main_menu_kinds.h"

#include "engine/core/content.h"
#include "engine/core/game_object.h"
#include "hud/pause_panel.h"
#include "menus/main_menu/setting_panel.h"
#include "menus/main_menu/ui_main_menu.h"

namespace game {

void RegisterMainMenuKinds() {
    if (engine::ComponentKinds::Find("UIMainMenu")) return;
    // A match's pause menu opens the same settings panel, drawn above the HUD.
    PausePanel::SettingPanelFactory() = [](engine::Transform& hud) -> BasePanel* {
        return SettingPanel::Create(hud, true);
    };
    engine::ComponentKinds::Register(
        "UIMainMenu", [](engine::GameObject& go, engine::ContentReader&) -> engine::Component* {
            return go.AddComponent<UIMainMenu>();
        });
}

}  // namespace game
