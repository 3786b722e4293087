/*
 * Builds a column of buttons that call the match UI or the share manager with fixed sample data,
 * and toggles that column with F9. Create makes the column and the component together, leaving the
 * column hidden until the first key press.
 */
#include "hud/dev_cheat_panel.h"

#include "engine/input/input_system.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/ui_factory.h"
#include "hud/ui_game.h"
#include "menus/share_ui_manager.h"

namespace game {
using namespace engine;

DevCheatPanel* DevCheatPanel::Create(Transform& parent, UIGame* ui) {
    if (!parent.gameObject().app().settings().GetBool("dev.cheats", false)) return nullptr;
    GameObject* column = CreateUiObject(parent, "DevCheats", {300, 380});
    RectOf(*column).Place({0, 0.5f}, {300, 380}, {28, 0});
    auto* layout = column->AddComponent<LayoutGroup>();
    layout->spacing = 8;
    // Added to the parent rather than the column, so the component is not on the object that gets
    // switched off.
    auto* panel = parent.gameObject().AddComponent<DevCheatPanel>();
    panel->ui = ui;
    panel->column_ = column;
    auto add = [&](const std::string& element, const std::string& text, std::function<void()> fn) {
        Button* b = CreateButton(column->transform(), element, text, {300, 64}, {0.45f, 0.3f, 0.6f, 1});
        NameElement(b->gameObject(), element);
        // The column hides before the action runs, so it does not cover what the action shows. The
        // callback owns its copy of fn, since add's parameter ends with the call.
        b->onClick.Add([column, fn = std::move(fn)] {
            column->SetActive(false);
            fn();
        });
    };
    add("cheat.toast", "TOAST", [] {
        if (ShareUIManager* share = ShareUIManager::Instance())
            share->ShowToast("Can't connect to the server!", 5);
    });
    add("cheat.item", "REWARD", [ui] { ui->ShowItemPanel("CONGRATULATION", "You got 5 hearts", 5, 1); });
    add("cheat.messages", "MESSAGES", [ui] {
        for (const char* m : {"Ruby joined the room", "Cobalt joined the room", "Jade has left the room"})
            ui->ShowMessage(m);
    });
    add("cheat.streak", "STREAK", [ui] { ui->SetKillStreak(3); });
    add("cheat.info", "NOTICE", [ui] { ui->ShowInformationPanel("NOTICE", "The room is full."); });
    column->SetActive(false);
    return panel;
}

void DevCheatPanel::Update() {
    if (column_ && InputSystem::InputOf(app()).GetKeyDown(Key::F9))
        column_->SetActive(!column_->activeSelf());
}

void DevCheatPanel::RemapReferences(const CloneMap& map) {
    // Both raw pointers go through the clone map so that a copied panel can refer to the copied
    // objects.
    map.Remap(ui);
    map.Remap(column_);
}

}  // namespace game
