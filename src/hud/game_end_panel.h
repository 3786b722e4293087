#pragma once
// The end-of-match panel of the team modes: kills and deaths, the teams' scores highest first,
// the match reward, and continue (shown after 3 s of real time), which leaves the match.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "menus/base_panel.h"

namespace engine {
class Label;
}

namespace game {

class UIGame;

class GameEndPanel : public engine::Behaviour<GameEndPanel, BasePanel> {
  public:
    static constexpr float CONTINUE_DELAY = 3.0f;

    engine::Label* killTxt = nullptr;
    engine::Label* deathTxt = nullptr;
    std::vector<engine::GameObject*> teamScores;  // rows by team index
    std::vector<engine::Label*> teamScoreTexts;   // each row's score, by team index
    engine::Label* rewardAmountTxt = nullptr;     // may be absent
    engine::GameObject* continueBtn = nullptr;
    UIGame* uiGame = nullptr;

    // Builds the panel (closed) with one row per team under the HUD's canvas.
    static GameEndPanel* Create(engine::Transform& parent, const std::string& name, const std::string& title,
                                int teams, UIGame* ui);

    void SetData(const std::string& kill, const std::string& death, const std::vector<int32_t>& scores,
                 const std::vector<int>& scoresSorted);
    void Open() override;
    void OnTapToContinueButtonClick();
    // Team indices from top to bottom as the rows stand now.
    std::vector<int> rowOrder() const;

    void RemapReferences(const engine::CloneMap& map) override;

  private:
    void HoldContinue();
    engine::Routine ShowContinueLater();
    engine::RoutineHandle continue_;
};

}  // namespace game
