#pragma once
// The main menu: the user bar, token counter and level bar, the play, profile and settings
// buttons, the game-mode, settings and profile panels and the shared message and reward dialogs.
// It collects the invitation reward once per run, explains an idle kick, and answers every
// connection failure of matchmaking with one message.

#include <array>
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
struct Sprite;
class Transform;
}  // namespace engine

namespace game {

class ExpBarUI;
class GameModesPanel;
class InformationPanel;
class InvitationPopup;
class ItemPanel;
class MiniShopPopup;
class RankingPanel;
class RatingPanel;
class SettingPanel;
class ShopPanel;
class SpinPanel;
class StatsUI;
class TokenBar;
class UIMain;
class UserInforPanel;
class UserInformationBar;

class UIMainMenu : public engine::Behaviour<UIMainMenu> {
  public:
    static constexpr const char* AFK_TITLE = "Disconnected";
    static constexpr const char* AFK_MESSAGE = "You are AFK!\n\n Moved to the Main Menu";

    StatsUI* statsUI = nullptr;
    GameModesPanel* gameModesPanel = nullptr;
    InformationPanel* informationPanel = nullptr;
    SettingPanel* settingPanel = nullptr;
    UserInforPanel* userInforPanel = nullptr;
    UIMain* uiMain = nullptr;  // the match setup
    ItemPanel* itemPanel = nullptr;
    ShopPanel* shopPanel = nullptr;
    MiniShopPopup* miniShopPopup = nullptr;  // opened by the hearts bar's "+"
    RankingPanel* rankingPanel = nullptr;
    ExpBarUI* expBarUI = nullptr;
    UserInformationBar* userInformationBar = nullptr;
    TokenBar* tokenBar = nullptr;
    SpinPanel* spinPanel = nullptr;
    RatingPanel* ratingPanel = nullptr;
    InvitationPopup* invitationPopup = nullptr;
    std::array<const engine::Sprite*, 4> itemIcons{};

    // The live menu of the App running now, or nullptr.
    static UIMainMenu* Instance();
    // Whether this run of the app already asked for the invitation reward (kept per App).
    static bool& IsRequestedRewardInvitation();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnFindMatchButtonTap();
    void OnSettingButtonTap();
    void OnUserInforTap();
    void OnSpinButtonTap();
    void OnOpenInvitationPopupTap();
    void OnMatchSetupTap();
    void OnShopButtonTap();
    void OnRankingButtonTap();
    void ShowInformationPanel(const std::string& tittle, const std::string& message,
                              std::function<void()> okAction);
    void ShowItemPanel(const std::string& title, const std::string& message, int amount, int type,
                       std::function<void()> okAction);
    void HideInformationPanel();
    const engine::Sprite* GetRewardSprite(int type) const;
    void OnConnectionError();
    void OnRequestRewardByInvitationSuccess(int heart);
    void OnRequestRewardByInvitationFailed(const std::string& error);

  private:
    void Build();
    void BuildWheelAndInvitations(engine::Transform& root);
    engine::EventId connectionFailed_ = 0, rewardOk_ = 0, rewardFailed_ = 0;
};

}  // namespace game
