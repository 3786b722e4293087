#include "menus/main_menu/user_infor_panel.h"

#include <fmt/format.h>

#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "menus/dialog_popup.h"
#include "menus/main_menu/profile_widgets.h"
#include "menus/ui_style.h"
#include "persistence/game_data.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

UserInforPanel* UserInforPanel::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "UserInforPanel", false);
    auto* panel = root->AddComponent<UserInforPanel>();
    panel->SetPanelName("profile");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", {1200, 820});
    panel->popup = &frame->gameObject();
    Transform& f = frame->transform();
    style::Text(f, "Title", "PROFILE", 60, {800, 90}, {0, 330});
    Button* close = style::Action(f, "profile.close", "X", {90, 90}, {540, 330}, style::kRed);
    close->onClick.Add([panel] {
        AudioManager::PlayClick();
        panel->Close();
    });
    panel->userIDText = style::Text(f, "UserID", "#", 34, {600, 60}, {0, 250}, style::kGrey);
    NameElement(panel->userIDText->gameObject(), "profile.user_id");
    Image* barBack = CreatePanel(f, "LevelBack", {700, 110}, {0.1f, 0.12f, 0.18f, 1}, 24);
    RectOf(barBack->gameObject()).Place({0.5f, 0.5f}, {700, 110}, {0, 150});
    panel->_expBarUI = ExpBarUI::Create(barBack->transform(), "profile.level", {0, 0});
    panel->mostKillsStat = PlayerStatUI::Create(f, "KILLS", "profile.kills", {-360, 0});
    panel->mvpsStat = PlayerStatUI::Create(f, "MVP", "profile.mvps", {0, 0});
    panel->mostWinsStat = PlayerStatUI::Create(f, "WINS", "profile.wins", {360, 0});
    panel->totalPlaysStat = PlayerStatUI::Create(f, "MATCHES", "profile.plays", {-360, -190});
    panel->pentakillStat = PlayerStatUI::Create(f, "PENTAKILLS", "profile.pentakills", {0, -190});
    panel->kdRatioStat = PlayerStatUI::Create(f, "K/D", "profile.kd", {360, -190});
    root->SetActive(false);
    return panel;
}

std::string UserInforPanel::KdRatio(int kills, int deaths) {
    if (deaths == 0) return std::to_string(kills);
    float ratio = static_cast<float>(kills) / static_cast<float>(deaths);
    return fmt::format("{:.7g}", ratio);
}

void UserInforPanel::Open() {
    BasePanel::Open();
    if (GameObject* p = popup.get()) PopIn(p->transform(), restScale_);
    GameData& data = GameData::Of(app());
    if (userIDText) userIDText->SetText("#" + data.PlayerID());
    if (_expBarUI) _expBarUI->InitData();
    mostKillsStat->SetValue(std::to_string(data.TotalKill()));
    mvpsStat->SetValue(std::to_string(data.TotalMVP()));
    mostWinsStat->SetValue(std::to_string(data.TotalWin()));
    totalPlaysStat->SetValue(std::to_string(data.TotalPlay()));
    pentakillStat->SetValue(std::to_string(data.TotalPentakill()));
    kdRatioStat->SetValue(KdRatio(data.TotalKill(), data.TotalDeath()));
}

}  // namespace game
