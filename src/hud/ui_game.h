#pragma once
// The in-match screen: the two sticks, kill and death counters, the live scoreboard, team bars
// and scores of the team modes, the kill-streak banner, the killed-by line with the respawn
// countdown, the power-up buttons, the ammunition box, the kill feed, the Tab scoreboard, and
// the panels a match opens (death, end, pause, dialogs). It owns the one way out of a match.
// It keeps no match state beyond the two counter labels.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "match/match_types.h"
#include "net/room_callbacks.h"

namespace engine {
class Animator;
class Label;
class Slider;
struct Sprite;
}  // namespace engine

namespace net {
class Client;
}

namespace game {

class BasePanel;
class FullScoreboard;
class GameEndPanel;
class GameOverPanel;
class InformationPanel;
class ItemPanel;
class KillFeed;
class KillStreakText;
class LeaderboardUI;
class PausePanel;
class Player;
class SkillButtonUI;
class StatsUI;
class SystemMessageController;
class UIJoystick;
class YesNoPanel;

class UIGame : public engine::Behaviour<UIGame>, public net::RoomCallbacks {
  public:
    static constexpr int MASTER_HANDOVER_MAX_PING = 500;
    static constexpr int kMainMenuScene = 1;  // where Restart waits to start again

    engine::Ref<engine::GameObject> debugUI;  // network-information overlay
    std::vector<UIJoystick*> controls;        // [0] move stick, [1] aim and fire stick
    std::vector<engine::Slider*> teamSize;    // team strength bars (team modes)
    std::vector<engine::Label*> teamScore;    // team scores (team modes), each with an "Animation" state
    std::vector<engine::Label*> killCounter;  // [0] kills, [1] deaths; each with an "Animation" state
    engine::Label* targetTxt = nullptr;
    LeaderboardUI* leaderboardUI = nullptr;
    KillStreakText* killStreakText = nullptr;
    engine::Ref<engine::GameObject> aimIndicator;  // template put on the local tank's muzzle
    engine::Label* deathText = nullptr;
    engine::Slider* spawnDelaySlider = nullptr;
    GameEndPanel* gameWinPanel = nullptr;
    GameEndPanel* gameLosePanel = nullptr;
    GameOverPanel* dontHaveEnoughTokenPanel = nullptr;
    GameOverPanel* deathPanel = nullptr;
    YesNoPanel* yesNoPanel = nullptr;
    InformationPanel* informationPanel = nullptr;
    ItemPanel* itemPanel = nullptr;
    PausePanel* pausePanel = nullptr;
    // Panels other screens provide: settings and the in-match shop with its page setter.
    BasePanel* settingPanel = nullptr;
    BasePanel* miniShopPopup = nullptr;
    std::function<void(int page, bool)> miniShopSetPopup;
    SkillButtonUI* shieldButtonUI = nullptr;
    SkillButtonUI* powerBulletdButtonUI = nullptr;
    SkillButtonUI* bounceBulletButtonUI = nullptr;
    engine::GameObject* bulletBoxUI = nullptr;
    std::vector<const engine::Sprite*> itemIcons;  // reward icons, index = reward type - 1
    KillFeed* killFeed = nullptr;
    FullScoreboard* fullScoreboard = nullptr;
    SystemMessageController* systemMessages = nullptr;
    StatsUI* statsUI = nullptr;
    engine::Label* pingTxt = nullptr;  // inside debugUI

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

    // Called by the match manager.
    void UpdateTargetText(int target);
    void SetAim(engine::Transform* shotTransform);
    void SetDeathText(const std::string& playerName, engine::Color teamColor);
    void SetSpawnDelay(float time);
    void DisableDeath();
    void ShowGameOver(const Team& teamWin, const std::vector<int32_t>& scores, bool isLocalPlayerWin);
    void ShowPopupDontEnoughToken();
    void ShowDeathPanel();
    // Leaves the match: the room is left (kept as inactive), and the disconnect that follows
    // returns to the menu; showInformationPanel makes the menu explain an idle kick.
    void Disconnect(bool showInformationPanel);
    bool IsGameEndPanelOpen() const;

    // Called by the local tank.
    void ShowJoystick();
    void HideJoysticks();
    void ResetJoysticks();
    // A tank died on this client: one kill-feed line (killer nullptr for a fall).
    void ReportKill(Player* killer, Player& victim);

    // Bound to buttons and other panels.
    void OnHomeButtonTap();
    void OnPauseGameTap();
    void OnSettingButtonTap();
    void OpenHeartMinishop();
    void OpenPowerupMinishop();
    void OnCheckBuyHeartSuccessfull();
    void ShowInformationPanel(const std::string& tittle, const std::string& message,
                              std::function<void()> okAction = {});
    void ShowItemPanel(const std::string& title, const std::string& message, int amount, int type,
                       std::function<void()> okAction = {});
    void ShowMessage(const std::string& message);
    void ActiveDebugUI(bool isActive);
    void SetKillStreak(int streak);
    void Restart();

    void InitSkillButtons();
    void ResetUI();
    void OnTeamSizeChanged(const std::vector<int32_t>& size);
    void OnTeamScoreChanged(const std::vector<int32_t>& score);
    // Adds one to a counter label's number and plays its animation.
    static void BumpCounter(engine::Label* counter);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    ~UIGame() override;

    void OnRoomPropertiesUpdate(const net::Table& changed) override;
    void OnPlayerPropertiesUpdate(const net::NetPlayer& player, const net::Table& changed) override;
    void OnLeftRoom() override;

  private:
    void RefreshRoom();
    std::string FirstNicknameOfTeam(int team) const;
    // Rows waiting for their player's (or offline, their bot's) name are shown once it is known;
    // rows still named "unknown" get it.
    void NameUnknownRows();
    engine::Color TeamColor(int team) const;
    engine::Routine RestartWhenDisconnected();
    bool built_ = false;
    net::Client* callbacksOn_ = nullptr;
};

// Team indices by score, highest first; among equal scores the higher index comes first.
std::vector<int> SortTeamsByScore(const std::vector<int32_t>& scores);

}  // namespace game
