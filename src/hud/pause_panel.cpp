/*
 * Builds the pause menu and passes its buttons on: resume closes the panel, while settings and
 * give up go through the UIGame. The list of controls is laid out once, from the pairs that
 * Controls returns. The settings panel is not built along with this one but on the first tap that
 * needs it, and the UIGame keeps it afterwards.
 */
#include "hud/pause_panel.h"

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"
#include "hud/ui_game.h"
#include "match/game_manager.h"
#include "menus/ui_style.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

const std::vector<std::pair<std::string, std::string>>& PausePanel::Controls() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::pair<std::string, std::string>> controls = {
        {"W A S D or left stick", "drive"},  {"Mouse or right stick", "aim"},
        {"Click, Space or release", "fire"}, {"1  2  3", "shield, bounce, power bullets"},
        {"Hold Tab", "full scoreboard"},     {"Esc", "this menu"},
    };
    return controls;
}

PausePanel* PausePanel::Create(Transform& parent, UIGame* ui) {
    GameObject* root = style::PanelRoot(parent, "PausePanel", false, 0.5f);
    auto* panel = root->AddComponent<PausePanel>();
    panel->SetPanelName("pause");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    panel->uiGame = ui;
    Image* frame = style::Frame(root->transform(), "Container", {1000, 760});
    Transform& f = frame->transform();
    style::Text(f, "Title", "PAUSED", 72, {800, 100}, {0, 300});
    Button* resume = style::Action(f, "pause.resume", "RESUME", {300, 96}, {-320, 180});
    resume->onClick.Add([panel] { panel->OnResumeButtonTap(); });
    Button* settings = style::Action(f, "pause.settings", "SETTINGS", {300, 96}, {0, 180}, style::kBlue);
    settings->onClick.Add([panel] { panel->OnSettingButtonTap(); });
    Button* giveUp = style::Action(f, "pause.give_up", "GIVE UP", {300, 96}, {320, 180}, style::kRed);
    giveUp->onClick.Add([panel] { panel->OnGiveUpButtonTap(); });
    style::Text(f, "ControlsTitle", "CONTROLS", 40, {800, 60}, {0, 70}, style::kGrey);
    // Each row sits 60 below the one before, so the six entries run from y = 0 down to y = -300.
    // The frame's height is fixed and does not grow with the list.
    float y = 0;
    for (const auto& [control, action] : Controls()) {
        Label* key = style::Text(f, "Control", control, 34, {440, 56}, {-240, y});
        key->align = TextAlign::MiddleRight;
        // A wrapped text would run into the neighbouring row, as rows are only 60 apart and 56
        // high.
        key->wrap = false;
        Label* what = style::Text(f, "Action", action, 34, {460, 56}, {250, y}, {0.3f, 0.34f, 0.42f, 1});
        what->align = TextAlign::MiddleLeft;
        what->wrap = false;
        y -= 60;
    }
    root->SetActive(false);
    return panel;
}

void PausePanel::Awake() {
    // Keeps a UIGame that is already set and looks one up only for a panel that came without it.
    if (!uiGame) uiGame = UIGame::Of(app());
}

void PausePanel::OnSettingButtonTap() {
    if (!uiGame) return;
    // Makes the panel only while the UIGame has none, so later taps reuse the first one. It goes
    // under this panel's parent, as a sibling, because a child of the pause panel would disappear
    // when that is closed.
    if (!uiGame->settingPanel && uiGame->makeSettingPanel)
        if (Transform* hud = transform().parent()) uiGame->settingPanel = uiGame->makeSettingPanel(*hud);
    uiGame->OnSettingButtonTap();
}

void PausePanel::OnResumeButtonTap() {
    Close();
}

void PausePanel::OnGiveUpButtonTap() {
    AudioManager::PlayClick();
    if (uiGame) uiGame->Disconnect(false);
}

void PausePanel::RemapReferences(const CloneMap& map) {
    BasePanel::RemapReferences(map);
    map.Remap(uiGame);
}

}  // namespace game
