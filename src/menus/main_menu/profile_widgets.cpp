/*
 * Builds the main menu's profile widgets in code and fills them from the player's data. The static
 * Create functions lay out the elements and store pointers to them in the component. The user bar
 * and the level bar copy the data when Refresh or InitData runs, while the token counter compares
 * itself with the balance on every Update and glides towards it. Most element pointers are checked
 * before use, so a widget with only some of its parts still works.
 */
#include "menus/main_menu/profile_widgets.h"

#include <cmath>

#include <fmt/format.h>

#include "account/login_service.h"
#include "engine/core/app.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_factory.h"
#include "menus/main_menu/ui_main_menu.h"
#include "menus/share_ui_manager.h"
#include "menus/ui_style.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "persistence/user_data.h"
#include "util/utility.h"

namespace game {
using namespace engine;

namespace {
const Color kWhite{1, 1, 1, 1};
}

// ---- user bar ----

UserInformationBar* UserInformationBar::Create(Transform& parent) {
    Image* back = CreatePanel(parent, "UserInformationBar", {620, 140}, {0.17f, 0.22f, 0.34f, 0.95f}, 28);
    RectOf(back->gameObject()).Place({0, 1}, {620, 140}, {30, -30});
    auto* bar = back->gameObject().AddComponent<UserInformationBar>();
    bar->premiumBar = CreateImage(back->transform(), "PremiumBar", "", {620, 10}, {1, 0.8f, 0.2f, 1});
    RectOf(bar->premiumBar->gameObject()).Place({0.5f, 0}, {620, 10}, {0, 5});
    bar->iconAvartar = CreatePanel(back->transform(), "Avatar", {110, 110}, {0.25f, 0.7f, 0.75f, 1}, 55);
    RectOf(bar->iconAvartar->gameObject()).Place({0, 0.5f}, {110, 110}, {16, 0});
    Image* normal = CreatePanel(back->transform(), "NormalIcon", {34, 34}, style::kGrey, 17);
    RectOf(normal->gameObject()).Place({0, 0.5f}, {34, 34}, {146, 36});
    bar->normalIcon = &normal->gameObject();
    Image* supporter = CreatePanel(back->transform(), "SupporterIcon", {34, 34}, {1, 0.8f, 0.2f, 1}, 17);
    // Sits on the same spot as the normal icon; Refresh shows exactly one of the two.
    RectOf(supporter->gameObject()).Place({0, 0.5f}, {34, 34}, {146, 36});
    bar->carrowenSupporterIcon = &supporter->gameObject();
    Label* noAds = CreateLabel(back->transform(), "NoAds", "NO ADS", 24, {120, 36}, {1, 0.8f, 0.2f, 1});
    RectOf(noAds->gameObject()).Place({1, 0.5f}, {120, 36}, {-16, 40});
    bar->noAds = &noAds->gameObject();
    Label* title =
        CreateLabel(back->transform(), "SupporterTitle", "SUPPORTER", 24, {160, 36}, {1, 0.8f, 0.2f, 1});
    RectOf(title->gameObject()).Place({0, 0.5f}, {160, 36}, {190, 36});
    bar->carrowenTitle = &title->gameObject();
    bar->userNameTxt = CreateLabel(back->transform(), "UserName", "", 40, {380, 60}, kWhite);
    RectOf(bar->userNameTxt->gameObject()).Place({0, 0.5f}, {440, 60}, {146, -16});
    bar->userNameTxt->align = TextAlign::MiddleLeft;
    NameElement(bar->userNameTxt->gameObject(), "menu.user_name");
    // The button is on the bar's own panel, so the whole bar acts as the profile button. The menu
    // is looked up at tap time, and without one the tap does nothing.
    Button* profile = back->gameObject().AddComponent<Button>();
    NameElement(back->gameObject(), "menu.profile");
    profile->onClick.Add([] {
        if (UIMainMenu* m = UIMainMenu::Instance()) m->OnUserInforTap();
    });
    // Created under the parent rather than inside the bar, so hiding it for signed-in players
    // leaves the bar alone. Its handler keeps a raw pointer to the bar, which must therefore
    // outlive the button.
    Button* signIn = style::Action(parent, "menu.sign_in", "Sign in", {220, 80}, {0, 0}, style::kBlue);
    RectOf(signIn->gameObject()).Place({0, 1}, {220, 80}, {680, -60});
    signIn->onClick.Add([bar] { bar->OnSignInBtn(); });
    bar->signinBtn = &signIn->gameObject();
    return bar;
}

void UserInformationBar::Start() {
    Refresh();
}

// Nothing here watches for changes, so this has to be called again after the name, the sign-in
// state or the supporter level changes.
void UserInformationBar::Refresh() {
    GameData& data = GameData::Of(app());
    if (userNameTxt) userNameTxt->SetText(data.NickName());
    const bool guest = LoginService::IsGuestUser();
    if (signinBtn) signinBtn->SetActive(guest);
    // Level 3 is the first that counts as supporter. A guest never does, and for guests the saved
    // user is not even read.
    const bool supporter = !guest && SaveGameManager::Of(app()).User().SupporterLevel() > 2;
    if (normalIcon) normalIcon->SetActive(!supporter);
    if (carrowenSupporterIcon) carrowenSupporterIcon->SetActive(supporter);
    if (premiumBar) premiumBar->SetEnabled(supporter);
    if (noAds) noAds->SetActive(supporter);
    if (carrowenTitle) carrowenTitle->SetActive(supporter);
}

void UserInformationBar::OnSignInBtn() {
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->OpenLoginPopup();
}

// ---- token counter ----

float TokenBar::SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The usual closed-form approximation of a critically damped spring.
    smoothTime = std::max(0.0001f, smoothTime);
    // A frame without elapsed time leaves both the value and the velocity untouched.
    if (dt <= 0) return current;
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) without calling it. Going from 0 to 100 at rest with smoothTime 0.35
    // and dt 0.02, x is about 0.114 and decay about 0.892; the output is then about 0.59 and the
    // velocity about 58, a gentle start that speeds up over the next frames.
    const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // One test covers both directions: rising, an output above the target is cut back; falling, an
    // output at or below it is. From 10 towards 5, an output of 4.9 becomes 5.
    if ((target - current > 0) == (output > target)) {  // never past the target
        output = target;
        velocity = 0;
    }
    return output;
}

// Starts at the current balance, so the counter does not run up from 0 when the menu appears.
void TokenBar::Start() {
    int tokens = GameData::Of(app()).Token();
    _fToken = static_cast<float>(tokens);
    if (tokenTxt) tokenTxt->SetText(Utility::ChangeThousandsSeparator(tokens));
}

void TokenBar::Update() {
    const float target = static_cast<float>(GameData::Of(app()).Token());
    // While IsDelayShowCoin is set the counter holds its old value; once cleared, it animates from
    // there to whatever the balance has become.
    if (IsDelayShowCoin || _fToken == target) return;
    _fToken = SmoothDamp(_fToken, target, _velocity, SMOOTH_TIME, app().time().deltaTime);
    // With a balance of 120, a smoothed 119.6 rounds to 120, so the counter jumps to exactly 120
    // and the next Update returns early.
    float rounded = std::round(_fToken);
    // Single precision stalls a hair short of the balance: once it rounds to it, it is the balance.
    if (rounded == target) _fToken = target;
    // Frames whose smoothed value is exactly whole keep their text; the last one shows the count.
    if (tokenTxt && (_fToken != rounded || _fToken == target))
        tokenTxt->SetText(Utility::ChangeThousandsSeparator(static_cast<long long>(rounded)));
}

// Sets the counter at once and drops its speed. If the amount differs from the stored balance, the
// following Updates glide from it to that balance unless IsDelayShowCoin holds them.
void TokenBar::UpdateTokenText(int amount, bool isPlayAnim) {
    if (tokenTxt) tokenTxt->SetText(Utility::ChangeThousandsSeparator(amount));
    _fToken = static_cast<float>(amount);
    _velocity = 0;
    (void)isPlayAnim;
}

// ---- level bar ----

ExpBarUI* ExpBarUI::Create(Transform& parent, const std::string& element, glm::vec2 at) {
    GameObject* root = CreateUiObject(parent, "ExpBar", {620, 90});
    RectOf(*root).Place({0.5f, 0.5f}, {620, 90}, at);
    // The labels and slider are assigned only after the component exists, and nameTxt is not
    // assigned here at all, so InitData has to tolerate null pointers.
    auto* bar = root->AddComponent<ExpBarUI>();
    NameElement(*root, element);
    bar->levelTxt = CreateLabel(root->transform(), "Level", "1", 40, {90, 70}, {1, 1, 1, 1});
    RectOf(bar->levelTxt->gameObject()).Place({0, 0.5f}, {90, 70}, {0, 0});
    bar->barSlider = CreateSlider(root->transform(), "Slider", {440, 28}, {0.3f, 0.8f, 0.4f, 1}, false);
    RectOf(bar->barSlider->gameObject()).Place({0, 0.5f}, {440, 28}, {110, 12});
    bar->expTxt = CreateLabel(root->transform(), "Exp", "0/0", 28, {440, 40}, {0.85f, 0.9f, 1, 1});
    RectOf(bar->expTxt->gameObject()).Place({0, 0.5f}, {440, 40}, {110, -26});
    NameElement(bar->expTxt->gameObject(), element + "_exp");
    return bar;
}

// Runs on every OnEnable, so showing the bar again rereads level and experience; changes made
// while it stays enabled need another call.
void ExpBarUI::InitData() {
    GameData& data = GameData::Of(app());
    if (nameTxt) nameTxt->SetText(data.NickName());
    if (levelTxt) levelTxt->SetText(std::to_string(data.PlayerLevel()));
    const int exp = data.PlayerExp(), max = data.PlayerMaxExp();
    if (expTxt) expTxt->SetText(std::to_string(exp) + "/" + std::to_string(max));
    // The slider takes a fraction: 30 of 120 gives 0.25. A maximum of 0 gives an empty bar instead
    // of a division by zero.
    SetSlider(max == 0 ? 0.f : static_cast<float>(exp) / static_cast<float>(max));
}

void ExpBarUI::SetSlider(float value) {
    // Set without notification, since this is a display update and not player input.
    if (barSlider) barSlider->SetValueWithoutNotify(value);
}

// ---- one statistic ----

PlayerStatUI* PlayerStatUI::Create(Transform& parent, const std::string& title, const std::string& element,
                                   glm::vec2 at) {
    Image* back = CreatePanel(parent, "Stat", {320, 150}, {0.93f, 0.95f, 0.98f, 1}, 20);
    RectOf(back->gameObject()).Place({0.5f, 0.5f}, {320, 150}, at);
    auto* stat = back->gameObject().AddComponent<PlayerStatUI>();
    stat->titleTxt = style::Text(back->transform(), "Title", title, 28, {300, 50}, {0, 40});
    stat->valueTxt = style::Text(back->transform(), "Value", "0", 52, {300, 70}, {0, -20});
    // The element name goes on the value label, not the panel, so looking it up yields the number
    // itself. That label shows "0" until SetValue is called.
    NameElement(stat->valueTxt->gameObject(), element);
    return stat;
}

void PlayerStatUI::SetValue(const std::string& value) {
    if (valueTxt) valueTxt->SetText(value);
}

}  // namespace game
