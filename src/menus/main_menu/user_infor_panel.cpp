/*
 * Lays out the profile once and refills it from GameData at each opening, so the figures are those
 * of that moment. Saving a nickname runs the typed text through one check, then stores the cleaned
 * name, announces it as an event and refreshes the views that can show it. A refused name changes
 * nothing and leads to a message through the main menu.
 */
#include "menus/main_menu/user_infor_panel.h"

#include <fmt/format.h>

#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_field.h"
#include "engine/ui/ui_factory.h"
#include "menus/dialog_popup.h"
#include "menus/main_menu/profile_widgets.h"
#include "menus/main_menu/ui_main_menu.h"
#include "menus/share_ui_manager.h"
#include "menus/ui_style.h"
#include "persistence/constants.h"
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
    panel->nickNameField = CreateTextField(f, "profile.nickname", "NICKNAME", {480, 76});
    RectOf(panel->nickNameField->gameObject()).Place({0.5f, 0.5f}, {480, 76}, {-110, -340});
    // The field takes 24 characters, 8 more than a name may have, so blanks at the ends have room
    // before they are trimmed and a name that is slightly too long is refused with a message
    // instead of being cut.
    panel->nickNameField->characterLimit = static_cast<int>(MAX_NICKNAME) + 8;
    NameElement(panel->nickNameField->gameObject(), "profile.nickname");
    Button* save =
        style::Action(f, "profile.save_nickname", "SAVE NAME", {240, 76}, {270, -340}, style::kGreen);
    save->onClick.Add([panel] { panel->OnSaveNickNameTap(); });
    root->SetActive(false);
    return panel;
}

// The zero check keeps the division defined: 7 kills and no deaths give "7". Otherwise up to seven
// significant digits are kept without trailing zeros, so 10 and 4 give "2.5", 6 and 3 give "2",
// and 2 and 3 give "0.6666667".
std::string UserInforPanel::KdRatio(int kills, int deaths) {
    if (deaths == 0) return std::to_string(kills);
    float ratio = static_cast<float>(kills) / static_cast<float>(deaths);
    return fmt::format("{:.7g}", ratio);
}

// Trims first, then walks the bytes one UTF-8 sequence at a time, so the length limits apply to
// characters of the trimmed name.
std::optional<std::string> UserInforPanel::CheckNickName(std::string_view typed) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!typed.empty() && blank(typed.front())) typed.remove_prefix(1);
    while (!typed.empty() && blank(typed.back())) typed.remove_suffix(1);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < typed.size();) {
        const auto c = static_cast<unsigned char>(typed[i]);
        // The high bits of the first byte give the sequence length: 0xC3 shifted right by 5 is 6,
        // so two bytes. A continuation byte such as 0x80 fits no pattern and gets 0, which is
        // refused below.
        const std::size_t length = c < 0x80           ? 1
                                   : (c >> 5) == 0x6  ? 2
                                   : (c >> 4) == 0xE  ? 3
                                   : (c >> 3) == 0x1E ? 4
                                                      : 0;
        // The length test must come before the inner loop, which would otherwise read past the end
        // of a cut-off sequence. A tab inside the name is refused here, as trimming removes tabs
        // at the ends only.
        if (length == 0 || i + length > typed.size() || (length == 1 && (c < 0x20 || c == 0x7F)))
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(typed[i + k]) & 0xC0) != 0x80) return std::nullopt;
        i += length;
        ++characters;
    }
    // Characters are compared, not bytes, so a 16-character name can take up to 64 bytes. Text
    // made of blanks alone has been trimmed to nothing and fails the minimum.
    if (characters < MIN_NICKNAME || characters > MAX_NICKNAME) return std::nullopt;
    return std::string(typed);
}

void UserInforPanel::OnSaveNickNameTap() {
    AudioManager::PlayClick();
    std::optional<std::string> name = CheckNickName(nickNameField ? nickNameField->text() : "");
    UIMainMenu* menu = UIMainMenu::Instance();
    // A missing field counts as empty text and ends here too. Without a live menu the name is
    // refused without a message.
    if (!name) {
        if (menu) menu->ShowInformationPanel(Constants::ERROR_TITTLE, BAD_NICKNAME_MESSAGE, {});
        return;
    }
    GameData::Of(app()).SetNickName(*name);
    app().events().Emit("nickname_changed", {{"name", *name}});
    // Puts the trimmed name back into the field, so the player sees what was kept.
    if (nickNameField) nickNameField->SetText(*name);
    if (_expBarUI) _expBarUI->InitData();
    if (menu) {
        if (menu->userInformationBar) menu->userInformationBar->Refresh();
        if (menu->expBarUI) menu->expBarUI->InitData();
    }
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ShowToast("Nickname saved", 1.5f);
}

void UserInforPanel::Open() {
    BasePanel::Open();
    if (GameObject* p = popup.get()) PopIn(p->transform(), restScale_);
    GameData& data = GameData::Of(app());
    if (userIDText) userIDText->SetText("#" + data.PlayerID());
    if (nickNameField) nickNameField->SetText(data.NickName());
    if (_expBarUI) _expBarUI->InitData();
    // The six statistics are used without null checks, so the panel has to come from Create.
    mostKillsStat->SetValue(std::to_string(data.TotalKill()));
    mvpsStat->SetValue(std::to_string(data.TotalMVP()));
    mostWinsStat->SetValue(std::to_string(data.TotalWin()));
    totalPlaysStat->SetValue(std::to_string(data.TotalPlay()));
    pentakillStat->SetValue(std::to_string(data.TotalPentakill()));
    kdRatioStat->SetValue(KdRatio(data.TotalKill(), data.TotalDeath()));
}

}  // namespace game
