#pragma once
// The death panel: the match's kills and deaths, back home (held back for 3 s of real time) and
// play again (only while the player has a heart, or plays as a guest). The HUD holds two
// copies: one for a player with hearts left and one for a player without.

#include <string>

#include "engine/core/app.h"
#include "menus/base_panel.h"

namespace engine {
class Label;
}

namespace game {

class UIGame;

class GameOverPanel : public engine::Behaviour<GameOverPanel, BasePanel> {
  public:
    static constexpr const char* TITTLE_RAN_OUT_THE_HEART_TEXT = "You Died!";
    static constexpr const char* TITTLE_DONT_HAVE_ENOUGH_TOKEN_TEXT = "You Died!";
    static constexpr float BACK_HOME_DELAY = 3.0f;

    engine::GameObject* container = nullptr;
    engine::Label* titleTxt = nullptr;
    engine::Label* killTxt = nullptr;
    engine::Label* deathTxt = nullptr;
    engine::GameObject* backHomeBtn = nullptr;
    engine::GameObject* playAgainBtn = nullptr;
    engine::GameObject* showBtn = nullptr;  // brings the hidden content back; shown only while it is hidden
    UIGame* uiGame = nullptr;

    // Builds the panel (closed) under the HUD's canvas; `name` is reported in its events.
    static GameOverPanel* Create(engine::Transform& parent, const std::string& name, UIGame* ui);

    void SetData(const std::string& kill, const std::string& death);
    // The match's kills and deaths as the HUD counts them.
    void ShowCounts(const std::string& kill, const std::string& death);
    void Open() override;
    void OnCheckPlayAgain();
    void OnTapToBackHomeButtonClick();
    void OnPlayAgainTap();
    void OnShowTap();
    void OnHideTap();
    void OnBuyBoosterTap();
    void OnBuyHeartTap();

    void RemapReferences(const engine::CloneMap& map) override;

  private:
    // Holds back home for 3 s of real time from now (once the panel is up).
    void HoldBackHome();
    engine::Routine ShowBackHomeLater();
    engine::RoutineHandle backHome_;
};

}  // namespace game
