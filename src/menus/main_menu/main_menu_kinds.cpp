/*
 * Registers the UIMainMenu kind, which reads no fields from content; the Find check lets the
 * function be called again without registering twice.
 */
#include "menus/main_menu/main_menu_kinds.h"

#include "engine/core/content.h"
#include "engine/core/game_object.h"
#include "menus/main_menu/ui_main_menu.h"

namespace game {

void RegisterMainMenuKinds() {
    if (engine::ComponentKinds::Find("UIMainMenu")) return;
    engine::ComponentKinds::Register(
        "UIMainMenu", [](engine::GameObject& go, engine::ContentReader&) -> engine::Component* {
            return go.AddComponent<UIMainMenu>();
        });
}

}  // namespace game
