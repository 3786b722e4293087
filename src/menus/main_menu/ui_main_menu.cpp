/*
 * Assembles the main menu and acts as the meeting point for its panels, dialogs and services.
 * Awake registers the menu, builds the whole canvas, subscribes to matchmaking and reward events
 * and may request the invitation reward; Start then shows at most one notice left over from the
 * last match or the review prompt. Buttons open panels through small tap handlers, while the wheel
 * and the invitation pop-up get callbacks that lead back to the shared dialogs here. OnDestroy
 * takes back the event subscriptions, because their callbacks hold a raw pointer to this menu.
 */
#include "menus/main_menu/ui_main_menu.h"

#include <fmt/format.h>

#include "account/lives_system.h"
#include "account/login_service.h"
#include "backend/api_manager.h"
#include "engine/core/app.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/ui_factory.h"
#include "hud/stats_ui.h"
#include "menus/information_panel.h"
#include "menus/item_panel.h"
#include "menus/main_menu/game_modes_panel.h"
#include "menus/main_menu/invitation_popup.h"
#include "menus/main_menu/profile_widgets.h"
#include "menus/main_menu/rating_panel.h"
#include "menus/main_menu/room_code_badge.h"
#include "menus/main_menu/setting_panel.h"
#include "menus/main_menu/ui_main.h"
#include "menus/main_menu/user_infor_panel.h"
#include "menus/ranking/ranking_panel.h"
#include "menus/review_controller.h"
#include "menus/share_ui_manager.h"
#include "menus/shop/mini_shop_popup.h"
#include "menus/shop/shop_panel.h"
#include "menus/ui_style.h"
#include "persistence/constants.h"
#include "services/ads_manager.h"
#include "services/tracking_manager.h"
#include "session/matchmaking_state.h"
#include "util/audio_manager.h"
#include "wheel/fortune_wheel.h"
#include "wheel/spin_panel.h"

namespace game {
using namespace engine;

namespace {

// A type of its own so that the App's service lookup, which goes by type, can find this one flag.
struct InvitationFlag {
    bool requested = false;
};

// The style helper places the button at a zero offset first; Place then anchors it to the wanted
// corner or centre. With anchor {1, 0} and offset {-40, 40}, a button sits in from the right edge
// and up from the bottom.
Button* MenuButton(Transform& parent, const std::string& element, const std::string& text, glm::vec2 anchor,
                   glm::vec2 size, glm::vec2 at, Color color) {
    Button* b = style::Action(parent, element, text, size, {0, 0}, color);
    RectOf(b->gameObject()).Place(anchor, size, at);
    return b;
}

}  // namespace

// Can be nullptr both when no App is running and when no menu is registered, so callers have to
// check.
UIMainMenu* UIMainMenu::Instance() {
    App* app = App::Current();
    return app ? app->instances().Get<UIMainMenu>() : nullptr;
}

// Returns a reference into the App's service, so the same call reads the flag and sets it. The
// flag is created as false on first use, and it outlasts a single menu because the App holds it. A
// current App is required.
bool& UIMainMenu::IsRequestedRewardInvitation() {
    App& app = *App::Current();
    auto* f = app.Service<InvitationFlag>();
    if (!f) f = app.SetService(std::make_unique<InvitationFlag>());
    return f->requested;
}

// Button callbacks look up the panel members when tapped, not when wired, so buttons can be set up
// before the panels they open exist. Code that uses a panel at once, such as the Init calls in
// Awake, has to run after this.
void UIMainMenu::Build() {
    GameObject* canvas = CreateCanvas(app(), "Main Menu Canvas");
    canvas->transform().SetParent(&transform(), false);
    Transform& root = canvas->transform();
    Image* back = CreateImage(root, "Background", "", {1920, 1080}, {0.09f, 0.12f, 0.2f, 1});
    RectOf(back->gameObject()).Stretch();
    Label* title = CreateLabel(root, "Title", "RIVETFALL", 130, {1400, 180}, {1, 1, 1, 1});
    RectOf(title->gameObject()).Place({0.5f, 0.5f}, {1400, 180}, {0, 150});

    userInformationBar = UserInformationBar::Create(root);
    expBarUI = ExpBarUI::Create(root, "menu.level", {0, 0});
    RectOf(expBarUI->gameObject()).Place({0, 1}, {620, 90}, {46, -180});
    statsUI = StatsUI::Create(root);
    RectOf(statsUI->gameObject()).Place({1, 1}, {560, 80}, {-30, -40});
    // The bar's token count runs up to a new balance.
    tokenBar = statsUI->tokenTxt->gameObject().AddComponent<TokenBar>();
    tokenBar->tokenTxt = statsUI->tokenTxt;
    // TokenBar now writes this same label, so StatsUI must stop writing it or the two would
    // overwrite each other during the count.
    statsUI->writesTokenText = false;

    Button* play = MenuButton(root, "menu.play", "PLAY", {0.5f, 0.5f}, {520, 160}, {0, -120}, style::kGreen);
    play->onClick.Add([this] { OnFindMatchButtonTap(); });
    Button* settings =
        MenuButton(root, "menu.settings", "Settings", {1, 0}, {280, 100}, {-40, 40}, style::kBlue);
    settings->onClick.Add([this] { OnSettingButtonTap(); });
    Button* setup =
        MenuButton(root, "menu.match_setup", "Match setup", {0, 0}, {300, 100}, {40, 40}, style::kBlue);
    setup->onClick.Add([this] { OnMatchSetupTap(); });

    // The shop and the ranking.
    Button* shop = MenuButton(root, "menu.shop", "Shop", {0, 0}, {300, 100}, {40, 280}, style::kGreen);
    shop->onClick.Add([this] { OnShopButtonTap(); });
    Button* ranking =
        MenuButton(root, "menu.ranking", "Ranking", {0, 0}, {300, 100}, {40, 160}, style::kBlue);
    ranking->onClick.Add([this] { OnRankingButtonTap(); });

    BuildWheelAndInvitations(root);
    gameModesPanel = GameModesPanel::Create(root);
    shopPanel = ShopPanel::Create(root);
    miniShopPopup = MiniShopPopup::Create(root, false);
    rankingPanel = RankingPanel::Create(root);
    // Runs when the hearts bar asks for the shop, by which time miniShopPopup is set. The pop-up
    // is configured before it opens.
    statsUI->openHeartShop = [this] {
        miniShopPopup->SetPopup(1, false);
        miniShopPopup->Open();
    };
    settingPanel = SettingPanel::Create(root, false);
    userInforPanel = UserInforPanel::Create(root);
    uiMain = UIMain::Create(root);
    itemPanel = ItemPanel::Create(root);
    informationPanel = InformationPanel::Create(root);
    auto atlas = SpriteAtlas::Default();
    // The order is a contract with GetRewardSprite: reward type 1 is the first entry and type 4
    // the last, so reordering the list would show the wrong icons.
    itemIcons = {atlas->Find("heart"), atlas->Find("ammo_green"), atlas->Find("ammo_red"),
                 atlas->Find("shield")};
}

// The fortune wheel, the review prompt and the invitation pop-up with their two menu buttons.
void UIMainMenu::BuildWheelAndInvitations(Transform& root) {
    Button* spin = MenuButton(root, "menu.spin", "SPIN", {1, 0}, {280, 100}, {-40, 280}, style::kBlue);
    spin->onClick.Add([this] { OnSpinButtonTap(); });
    Button* invite = MenuButton(root, "menu.invite", "Invite", {1, 0}, {280, 100}, {-40, 160}, style::kGreen);
    invite->onClick.Add([this] { OnOpenInvitationPopupTap(); });
    spinPanel = SpinPanel::Create(root);
    // The wheel is handed functions rather than the menu itself. They capture this menu, so the
    // wheel must not call them after the menu is gone.
    FortuneWheel& wheel = *spinPanel->fortuneWheel;
    wheel.showItemPanel = [this](const std::string& title, const std::string& message, int amount, int type,
                                 std::function<void()> ok) {
        ShowItemPanel(title, message, amount, type, std::move(ok));
    };
    wheel.showInformationPanel = [this](const std::string& title, const std::string& message,
                                        std::function<void()> ok) {
        ShowInformationPanel(title, message, std::move(ok));
    };
    // Passes the enum's number on unchanged, so RewardType values have to agree with the order of
    // itemIcons; those outside 1 to 4 yield no icon.
    wheel.rewardSprite = [this](RewardType type) { return GetRewardSprite(static_cast<int>(type)); };
    ratingPanel = RatingPanel::Create(root);
    invitationPopup = InvitationPopup::Create(root);
    invitationPopup->showNotice = [this](const std::string& title, const std::string& message) {
        ShowInformationPanel(title, message, {});
    };
}

void UIMainMenu::Awake() {
    // Registered before Build, so Instance() already answers for anything created there.
    app().instances().Set(this);
    Build();
    RoomCodeBadge::Ensure(app());
    MatchmakingState& mm = MatchmakingState::Current();
    connectionFailed_ = mm.connectionFailedEvent.Add([this] { OnConnectionError(); });
    if (APIManager* api = APIManager::Instance()) {
        // Both outcomes are subscribed to before the request goes out, so an answer that comes at
        // once still finds its handler and the loading panel is hidden again.
        rewardOk_ = api->OnRequestRewardByInvitationSuccess.Add(
            [this](int heart) { OnRequestRewardByInvitationSuccess(heart); });
        rewardFailed_ = api->OnRequestRewardByInvitationFailed.Add(
            [this](std::string error) { OnRequestRewardByInvitationFailed(error); });
        // A guest neither asks nor sets the flag, so signing in later in the same run still leads
        // to a request when the next menu wakes. For a signed-in player the flag is set before the
        // answer is known, so a failed request isn't repeated by later menus in that run.
        if (!IsRequestedRewardInvitation() && !LoginService::IsGuestUser()) {
            IsRequestedRewardInvitation() = true;
            if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(true, "");
            api->RequestRewardByInvitation();
        }
    }
    gameModesPanel->Init();
    shopPanel->Init();
    if (LoginService::IsGuestUser())
        if (AdsManager* ads = AdsManager::Instance()) ads->ShowBanner();
}

void UIMainMenu::Start() {
    if (AudioManager* a = AudioManager::GetInstance()) a->PlayMusic(0);
    MatchmakingState& mm = MatchmakingState::Current();
    // The branches are exclusive and ordered by urgency: the idle kick, then a lost connection,
    // then the review prompt. One dialog at most opens per start.
    if (mm.IsKickFromRoom) {
        // Cleared as it is consumed, or the next visit to the menu would show the message again.
        mm.IsKickFromRoom = false;
        ShowInformationPanel(AFK_TITLE, AFK_MESSAGE, [] {});
    } else if (!mm.LostConnection.empty()) {
        ShowInformationPanel(LOST_CONNECTION_TITLE, mm.LostConnection, {});
        // Cleared only after the call above, which takes the text by reference and would otherwise
        // show an empty message.
        mm.LostConnection.clear();
    } else if (ReviewController::Instance().CanShowReview()) {
        ratingPanel->Open();
    }
}

// The ids saved in Awake identify the callbacks to remove. Left in place, they would run on a
// destroyed menu, since the matchmaking state and APIManager aren't owned by it. APIManager is
// looked up again because it may be gone by now.
void UIMainMenu::OnDestroy() {
    MatchmakingState::Current().connectionFailedEvent.Remove(connectionFailed_);
    if (APIManager* api = APIManager::Instance()) {
        api->OnRequestRewardByInvitationSuccess.Remove(rewardOk_);
        api->OnRequestRewardByInvitationFailed.Remove(rewardFailed_);
    }
    app().instances().ClearIf(this);
}

// Play acts as a toggle: a second tap closes the mode panel instead of starting anything.
void UIMainMenu::OnFindMatchButtonTap() {
    AudioManager::PlayClick();
    if (gameModesPanel->IsOpen())
        gameModesPanel->Close();
    else
        gameModesPanel->Open();
}

void UIMainMenu::OnSettingButtonTap() {
    AudioManager::PlayClick();
    settingPanel->Open();
}

void UIMainMenu::OnMatchSetupTap() {
    AudioManager::PlayClick();
    uiMain->Open();
}

void UIMainMenu::OnUserInforTap() {
    AudioManager::PlayClick();
    userInforPanel->Open();
}

void UIMainMenu::OnShopButtonTap() {
    AudioManager::PlayClick();
    shopPanel->Open();
}

void UIMainMenu::OnRankingButtonTap() {
    AudioManager::PlayClick();
    rankingPanel->Open();
}

void UIMainMenu::OnSpinButtonTap() {
    AudioManager::PlayClick();
    spinPanel->Open();
}

void UIMainMenu::OnOpenInvitationPopupTap() {
    AudioManager::PlayClick();
    invitationPopup->Open();
}

// All callers share one panel, so the text and action are replaced before it opens. An empty
// okAction is passed when OK has nothing further to do.
void UIMainMenu::ShowInformationPanel(const std::string& tittle, const std::string& message,
                                      std::function<void()> okAction) {
    informationPanel->SetMessage(tittle, message, std::move(okAction));
    informationPanel->Open();
}

void UIMainMenu::ShowItemPanel(const std::string& title, const std::string& message, int amount, int type,
                               std::function<void()> okAction) {
    const Sprite* icon = nullptr;
    // For guests, reward type 1 shows the shared UI's sprite in place of the heart. Without a
    // ShareUIManager the icon stays nullptr and the panel opens all the same.
    if (type == 1 && LoginService::IsGuestUser()) {
        if (ShareUIManager* ui = ShareUIManager::Instance()) icon = ui->GetCointSprite(true);
    } else {
        icon = GetRewardSprite(type);
    }
    itemPanel->SetMessage(title, message, amount, icon, std::move(okAction));
    itemPanel->Open();
}

void UIMainMenu::HideInformationPanel() {
    informationPanel->Close();
}

// Maps the one-based type to a zero-based slot: type 3 gives itemIcons[2], the red ammo. Types
// such as 0 or 5 give nullptr, so callers must cope with having no icon.
const Sprite* UIMainMenu::GetRewardSprite(int type) const {
    return type >= 1 && type <= 4 ? itemIcons[static_cast<std::size_t>(type - 1)] : nullptr;
}

void UIMainMenu::OnConnectionError() {
    if (IsDestroyed()) return;
    // Stops this menu's running routines before the message appears, so none of them carries on
    // behind it.
    StopAllRoutines();
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(false, "");
    ShowInformationPanel(Constants::ERROR_TITTLE, Constants::CONNECTION_FAILED_MESSAGE, {});
}

void UIMainMenu::OnRequestRewardByInvitationSuccess(int heart) {
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(false, "");
    // Zero or less means there is nothing to hand out. The loading panel has to be hidden before
    // this return, or it would stay up.
    if (heart <= 0) return;
    // With heart at 3, three lives are added, the message names 3 hearts and the tracking event
    // carries 3.
    LivesSystem::Instance().AddLife(heart);
    ShowInformationPanel("CONGRATULATION", fmt::format("You got {} Hearts from invite friend", heart), {});
    TrackingManager::Instance().TrackEvent(TrackingEventID::INVITATION_GIFT, {heart});
}

// The player sees only the loading panel disappear; the error text goes to the log.
void UIMainMenu::OnRequestRewardByInvitationFailed(const std::string& error) {
    app().log().Error("Invitation reward: " + error);
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(false, "");
}

}  // namespace game
