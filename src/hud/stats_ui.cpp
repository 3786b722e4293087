/*
 * Builds and drives the bar that shows the heart and token balances. Create assembles it while
 * inactive, Awake registers it and picks the guest or signed-in look, and Start writes the first
 * values and subscribes to GameData and LivesSystem, whose events refresh the labels from then on.
 * OnDestroy removes the subscriptions and registrations. A tap on the plus goes to the
 * openHeartShop callback, so the bar does not depend on how the shop is opened.
 */
#include "hud/stats_ui.h"

#include <string>

#include "account/lives_system.h"
#include "account/login_service.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"
#include "menus/share_ui_manager.h"
#include "persistence/game_data.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

StatsUI* StatsUI::Instance() {
    App* app = App::Current();
    return app ? app->instances().Get<StatsUI>() : nullptr;
}

StatsUI* StatsUI::Create(Transform& parent) {
    GameObject* bar = CreateUiObject(parent, "StatsUI", {560, 80});
    RectOf(*bar).Place({0.5f, 1}, {560, 80}, {0, -50});
    // Stays inactive until its elements are assigned, because Awake reads heartBar, tokenImage and
    // tokenBarImage. Were it to run with these still null, its checks would skip them and a guest
    // would see the signed-in look.
    bar->SetActive(false);
    auto* ui = bar->AddComponent<StatsUI>();

    Image* hearts = CreatePanel(bar->transform(), "Hearts", {220, 72}, {0.1f, 0.12f, 0.18f, 0.85f}, 36);
    RectOf(hearts->gameObject()).Place({0, 0.5f}, {220, 72}, {0, 0});
    Image* heart = CreateImage(hearts->transform(), "Icon", "heart", {52, 52});
    RectOf(heart->gameObject()).Place({0, 0.5f}, {52, 52}, {16, 0});
    ui->heartTxt = CreateLabel(hearts->transform(), "Count", "0", 38, {80, 64}, {1, 1, 1, 1});
    RectOf(ui->heartTxt->gameObject()).Place({0, 0.5f}, {80, 64}, {72, 0});
    Button* add = CreateButton(hearts->transform(), "AddHeart", "", {52, 52}, {0.18f, 0.72f, 0.4f, 1});
    RectOf(add->gameObject()).Place({1, 0.5f}, {52, 52}, {-12, 0});
    Image* plus = CreateImage(add->transform(), "Plus", "icon_plus", {30, 30});
    // The icon lies on top of the button and would otherwise catch the pointer in its place.
    plus->raycastTarget = false;
    add->onClick.Add([ui] { ui->OnAddHeartTap(); });
    NameElement(add->gameObject(), "stats.add_heart");
    ui->addHeartBtn = &add->gameObject();
    ui->heartBar = &hearts->gameObject();
    auto* anim = ui->heartTxt->gameObject().AddComponent<Animator>();
    AnimatorState idle, pulse;
    pulse.length = 0.4f;
    pulse.next = "Idle";
    // Scales the count to 1.4 times its size at 0.2 s and back to 1 at 0.4 s, which is the state's
    // length, so Idle takes over at normal size.
    pulse.tracks.push_back(
        {AnimatorTrack::Property::Scale, Curve::Smooth({{0, 1}, {0.2f, 1.4f}, {0.4f, 1}})});
    anim->AddState("Idle", idle);
    anim->AddState("Animation", pulse);
    anim->defaultState = "Idle";
    ui->heartAnimator = anim;

    ui->tokenBarImage = CreatePanel(bar->transform(), "Tokens", {320, 72}, ui->tokenBarColors[0], 36);
    RectOf(ui->tokenBarImage->gameObject()).Place({1, 0.5f}, {320, 72}, {0, 0});
    ui->tokenImage = CreateImage(ui->tokenBarImage->transform(), "Icon", "coin2", {52, 52});
    RectOf(ui->tokenImage->gameObject()).Place({0, 0.5f}, {52, 52}, {42, 0});
    ui->tokenTxt = CreateLabel(ui->tokenBarImage->transform(), "Amount", "0", 38, {220, 64}, {1, 1, 1, 1});
    ui->tokenTxt->align = TextAlign::MiddleLeft;
    RectOf(ui->tokenTxt->gameObject()).Place({0, 0.5f}, {200, 64}, {108, 0});
    NameElement(ui->heartTxt->gameObject(), "stats.hearts");
    NameElement(ui->tokenTxt->gameObject(), "stats.tokens");
    NameElement(*bar, "stats.bar");
    bar->SetActive(true);
    return ui;
}

void StatsUI::Awake() {
    app().instances().Set<StatsUI>(this);
    // Registered under StatsBar as well, so that code knowing only that type can find the bar;
    // OnDestroy has to clear both entries.
    app().instances().Set<StatsBar>(this);
    const bool guest = LoginService::IsGuestUser();
    if (heartBar) heartBar->SetActive(!guest);
    // If the share manager or its sprite is missing, the coin set in Create stays.
    if (tokenImage)
        if (ShareUIManager* share = ShareUIManager::Instance())
            if (const Sprite* coin = share->GetCointSprite(guest)) tokenImage->sprite = coin;
    if (tokenBarImage) tokenBarImage->color = tokenBarColors[guest ? 1 : 0];
}

void StatsUI::Start() {
    GameData& data = GameData::Of(app());
    // Both labels are written directly and not through ShowBalance, so the token label gets its
    // first value even when writesTokenText is off.
    UpdateHeartText(data.Heart());
    UpdateTokenText(data.Token());
    balanceEvent_ = data.onBalanceChanged.Add([this] { ShowBalance(); });
    livesEvent_ = LivesSystem::Instance().onCountdownFinished.Add(
        [this](int32_t lives) { OnLivesCountdownFinished(lives); });
}

void StatsUI::ShowBalance() {
    GameData& data = GameData::Of(app());
    UpdateHeartText(data.Heart());
    // With writesTokenText off, a balance change leaves the token label alone, and its text
    // changes only through direct calls of UpdateTokenText.
    if (writesTokenText) UpdateTokenText(data.Token());
}

void StatsUI::OnDestroy() {
    // Skips a subscription that was never made, as when the bar is destroyed before Start. The
    // service is looked up and checked for null because it may be gone by then.
    if (balanceEvent_)
        if (auto* data = app().Service<GameData>()) data->onBalanceChanged.Remove(balanceEvent_);
    if (livesEvent_)
        if (auto* lives = app().Service<LivesSystem>()) lives->onCountdownFinished.Remove(livesEvent_);
    app().instances().ClearIf<StatsBar>(this);
    app().instances().ClearIf(this);
}

bool StatsUI::IsVisible() const {
    return gameObject().activeSelf();
}

void StatsUI::SetVisible(bool visible) {
    gameObject().SetActive(visible);
}

// Drops the sign before grouping and puts it back at the end, so that it is not counted as a
// digit: -1500 becomes -1,500. The value is widened to 64 bits before it is negated, since the
// lowest int32_t has no positive counterpart in 32 bits.
void StatsUI::UpdateTokenText(int32_t amount) {
    if (!tokenTxt) return;
    // Thousands separated by commas, as "{0:n0}" shows them.
    std::string digits = std::to_string(amount < 0 ? -static_cast<int64_t>(amount) : amount), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // with 6 left and one with 3 left, giving 1,234,567. The test for i > 0 keeps 123456 from
        // starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    tokenTxt->SetText(amount < 0 ? "-" + out : out);
}

void StatsUI::UpdateHeartText(int32_t amount) {
    if (heartTxt) heartTxt->SetText(std::to_string(amount));
}

void StatsUI::ActiveAddHeartBtn(bool isActive) {
    if (addHeartBtn) addHeartBtn->SetActive(isActive);
}

void StatsUI::OnAddHeartTap() {
    AudioManager::PlayClick();
    // With no callback set, the tap only plays its click.
    if (openHeartShop) openHeartShop();
}

void StatsUI::OnLivesCountdownUpdated(double, int32_t lives) {
    UpdateHeartText(lives);
}

void StatsUI::OnLivesCountdownFinished(int32_t lives) {
    UpdateHeartText(lives);
    // The pulse marks a finished countdown only; a changed balance updates the number without it.
    if (heartAnimator) heartAnimator->Play("Animation");
}

void StatsUI::RemapReferences(const CloneMap& map) {
    map.Remap(heartTxt);
    map.Remap(txtCooldown);
    map.Remap(tokenTxt);
    map.Remap(heartBar);
    map.Remap(heartAnimator);
    map.Remap(addHeartBtn);
    map.Remap(tokenImage);
    map.Remap(tokenBarImage);
}

}  // namespace game
