#pragma once
// The profile panel: the user bar, the player's id, the level bar and six career statistics.

#include <optional>
#include <string>
#include <string_view>

#include "menus/base_panel.h"

namespace engine {
class GameObject;
class Label;
class TextField;
class Transform;
}  // namespace engine

namespace game {

class ExpBarUI;
class PlayerStatUI;
class UserInformationBar;

class UserInforPanel : public engine::Behaviour<UserInforPanel, BasePanel> {
  public:
    engine::Label* userIDText = nullptr;
    ExpBarUI* _expBarUI = nullptr;
    PlayerStatUI *mostKillsStat = nullptr, *mvpsStat = nullptr, *mostWinsStat = nullptr,
                 *totalPlaysStat = nullptr, *pentakillStat = nullptr, *kdRatioStat = nullptr;
    engine::Ref<engine::GameObject> popup;
    engine::TextField* nickNameField = nullptr;  // the name the player chooses

    static constexpr std::size_t MIN_NICKNAME = 2, MAX_NICKNAME = 16;
    static constexpr const char* BAD_NICKNAME_MESSAGE =
        "A nickname has 2 to 16 letters, digits, blanks or signs";

    static UserInforPanel* Create(engine::Transform& parent);
    // Kills per death in the general format of a single-precision number; the kills alone
    // when there are no deaths.
    static std::string KdRatio(int kills, int deaths);
    // The nickname as it will be kept (blanks at the ends dropped); nullopt when it is too short,
    // too long or holds a control character or broken UTF-8.
    static std::optional<std::string> CheckNickName(std::string_view typed);

    void Open() override;
    // Keeps the typed nickname for this player and shows it; explains a refused one.
    void OnSaveNickNameTap();

  private:
    glm::vec3 restScale_{1};
};

}  // namespace game
