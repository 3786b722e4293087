#pragma once
// The in-match screen: the two sticks, kill and death counters, the score target, the killed-by
// line with the respawn countdown, the power-up buttons, the ammunition box and the panels a
// match opens. It keeps no match state beyond the two counter labels.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "match/match_types.h"

namespace engine {
class Animator;
class Label;
class Slider;
}  // namespace engine

namespace game {

class SkillButtonUI;
class UIJoystick;

class UIGame : public engine::Behaviour<UIGame> {
  public:
    engine::Ref<engine::GameObject> debugUI;
    std::vector<UIJoystick*> controls;        // [0] move stick, [1] aim and fire stick
    std::vector<engine::Label*> killCounter;  // [0] kills, [1] deaths; each with an "Animation" state
    engine::Label* targetTxt = nullptr;
    engine::Ref<engine::GameObject> aimIndicator;  // template put on the local tank's muzzle
    engine::Label* deathText = nullptr;
    engine::Slider* spawnDelaySlider = nullptr;
    engine::GameObject* gameWinPanel = nullptr;
    engine::GameObject* gameLosePanel = nullptr;
    engine::GameObject* dontHaveEnoughTokenPanel = nullptr;
    engine::GameObject* deathPanel = nullptr;
    SkillButtonUI* shieldButtonUI = nullptr;
    SkillButtonUI* powerBulletdButtonUI = nullptr;
    SkillButtonUI* bounceBulletButtonUI = nullptr;
    engine::GameObject* bulletBoxUI = nullptr;

    // Match settings the HUD reads (set by the match manager at start).
    int respawnTime = 5;
    std::function<void(PowerUpType)> onUsePowerup;

    // The last end-of-match display: winner, team order by score, the counter texts.
    struct GameOverData {
        bool shown = false;
        bool isLocalPlayerWin = false;
        std::vector<int32_t> scores;
        std::vector<int> order;
        std::string kill, death;
    };
    GameOverData lastGameOver;

    // Builds the HUD's elements on a screen canvas under this object (a scene's HUD object).
    void Build();

    void UpdateTargetText(int target);
    void SetAim(engine::Transform* shotTransform);
    void SetDeathText(const std::string& playerName, engine::Color teamColor);
    void SetSpawnDelay(float time);
    void DisableDeath();
    void ShowGameOver(const Team& teamWin, const std::vector<int32_t>& scores, bool isLocalPlayerWin);
    void ShowPopupDontEnoughToken();
    void ShowDeathPanel();
    bool IsGameEndPanelOpen() const;
    // Leaves the match: the room is left (kept as inactive), and the disconnect that follows
    // returns to the menu; showInformationPanel makes the menu explain an idle kick.
    void Disconnect(bool showInformationPanel);
    void ShowJoystick();
    void HideJoysticks();
    void ResetJoysticks();
    void InitSkillButtons();
    void ResetUI();
    // Adds one to a counter label's number and plays its animation.
    static void BumpCounter(engine::Label* counter);

    void Awake() override;

  private:
    bool built_ = false;
};

// Team indices by score, highest first; among equal scores the higher index comes first.
std::vector<int> SortTeamsByScore(const std::vector<int32_t>& scores);

}  // namespace game
