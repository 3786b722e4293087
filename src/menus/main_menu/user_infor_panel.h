#pragma once
// The profile panel: the user bar, the player's id, the level bar and six career statistics.

#include <string>

#include "menus/base_panel.h"

namespace engine {
class GameObject;
class Label;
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

    static UserInforPanel* Create(engine::Transform& parent);
    // Kills per death in the general format of a single-precision number; the kills alone
    // when there are no deaths.
    static std::string KdRatio(int kills, int deaths);

    void Open() override;

  private:
    glm::vec3 restScale_{1};
};

}  // namespace game
