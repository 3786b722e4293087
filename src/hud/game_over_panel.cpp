/*
 * Fills the death panel and gates its two ways out, leaving the match and respawning. SetData
 * resets the view for a new death, hides the home button and starts its wait; Open starts that
 * wait if the panel was still inactive when it was filled. A button's active state doubles as
 * permission, since the home and play-again handlers return early while their button is hidden.
 * Watching and showing again only swap the container and showBtn, so the panel itself stays open
 * meanwhile.
 */
#include "hud/game_over_panel.h"

#include "account/lives_system.h"
#include "account/login_service.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"
#include "hud/ui_game.h"
#include "match/game_manager.h"
#include "menus/ui_style.h"
#include "persistence/game_data.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

GameOverPanel* GameOverPanel::Create(Transform& parent, const std::string& name, UIGame* ui) {
    GameObject* root = style::PanelRoot(parent, "GameOverPanel", false, 0.35f);
    auto* panel = root->AddComponent<GameOverPanel>();
    panel->SetPanelName(name);
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    panel->uiGame = ui;
    panel->isActiveStatsUI = true;
    Image* frame = style::Frame(root->transform(), "Container", {860, 640}, {0.1f, 0.12f, 0.18f, 1});
    panel->container = &frame->gameObject();
    Transform& f = frame->transform();
    panel->titleTxt =
        style::Text(f, "Title", TITTLE_RAN_OUT_THE_HEART_TEXT, 84, {780, 120}, {0, 220}, {1, 0.4f, 0.35f, 1});
    style::Text(f, "KillsCaption", "KILLS", 34, {300, 50}, {-170, 110}, {0.7f, 0.75f, 0.85f, 1});
    style::Text(f, "DeathsCaption", "DEATHS", 34, {300, 50}, {170, 110}, {0.7f, 0.75f, 0.85f, 1});
    panel->killTxt = style::Text(f, "Kills", "0", 72, {300, 90}, {-170, 40}, {1, 1, 1, 1});
    panel->deathTxt = style::Text(f, "Deaths", "0", 72, {300, 90}, {170, 40}, {1, 1, 1, 1});
    NameElement(panel->killTxt->gameObject(), "death.kills");
    NameElement(panel->deathTxt->gameObject(), "death.deaths");

    Button* again = style::Action(f, "death.play_again", "PLAY AGAIN", {340, 100}, {-185, -110});
    again->onClick.Add([panel] { panel->OnPlayAgainTap(); });
    panel->playAgainBtn = &again->gameObject();
    Button* home = style::Action(f, "death.home", "BACK HOME", {340, 100}, {185, -110}, style::kBlue);
    home->onClick.Add([panel] { panel->OnTapToBackHomeButtonClick(); });
    panel->backHomeBtn = &home->gameObject();
    Button* booster =
        style::Action(f, "death.buy_booster", "POWER-UPS", {250, 76}, {-270, -240}, style::kGrey);
    booster->onClick.Add([panel] { panel->OnBuyBoosterTap(); });
    Button* heart = style::Action(f, "death.buy_heart", "HEARTS", {250, 76}, {0, -240}, style::kRed);
    heart->onClick.Add([panel] { panel->OnBuyHeartTap(); });
    Button* hide = style::Action(f, "death.hide", "WATCH", {250, 76}, {270, -240}, style::kGrey);
    hide->onClick.Add([panel] { panel->OnHideTap(); });
    // While the content is hidden, one button brings it back.
    Button* show = style::Action(root->transform(), "death.show", "SHOW", {220, 80}, {0, -420}, style::kGrey);
    // Its parent is the root and not the frame: as a child of the container it would vanish
    // together with the content it has to bring back.
    show->onClick.Add([panel] { panel->OnShowTap(); });
    panel->showBtn = &show->gameObject();
    panel->showBtn->SetActive(false);
    root->SetActive(false);
    return panel;
}

void GameOverPanel::SetData(const std::string& kill, const std::string& death) {
    if (titleTxt) titleTxt->SetText(TITTLE_RAN_OUT_THE_HEART_TEXT);
    if (killTxt) killTxt->SetText(kill);
    if (deathTxt) deathTxt->SetText(death);
    if (container) container->SetActive(true);
    if (showBtn) showBtn->SetActive(false);
    // Hidden before HoldBackHome because Open reads a hidden button with no wait running as a sign
    // that the wait is still owed.
    if (backHomeBtn) backHomeBtn->SetActive(false);
    HoldBackHome();
    OnCheckPlayAgain();
}

// Touches only the labels whose text differs and leaves the title, buttons and running wait alone.
// It can therefore be called again and again while the panel is up, whereas SetData would restart
// the wait each time.
void GameOverPanel::ShowCounts(const std::string& kill, const std::string& death) {
    if (killTxt && killTxt->text() != kill) killTxt->SetText(kill);
    if (deathTxt && deathTxt->text() != death) deathTxt->SetText(death);
}

void GameOverPanel::Open() {
    if (_isOpen) return;
    BasePanel::Open();
    // Covers a SetData that came while the panel was inactive and so could not start its wait. If
    // the wait is already running, done() is false and it is not restarted; if the button is
    // already showing, it is not taken away again.
    if (backHomeBtn && !backHomeBtn->activeSelf() && backHome_.done()) HoldBackHome();
}

void GameOverPanel::HoldBackHome() {
    // An earlier wait has to go first, or a routine left from the previous death could reveal the
    // button before the new delay is over.
    StopRoutine(backHome_);
    backHome_ = {};
    // Routines run on an active panel only: a panel filled before it opens starts the wait on opening.
    if (gameObject().activeInHierarchy()) backHome_ = StartRoutine(ShowBackHomeLater());
}

Routine GameOverPanel::ShowBackHomeLater() {
    // Counts real time, so a changed time scale neither shortens nor stretches the delay.
    co_await WaitSecondsRealtime(BACK_HOME_DELAY);
    if (backHomeBtn) backHomeBtn->SetActive(true);
}

// Reads the heart count at the moment of the call: a signed-in player with 0 hearts loses the
// button, one with 1 gets it, and a guest gets it even with 0. A heart gained later shows the
// button only when this runs again.
void GameOverPanel::OnCheckPlayAgain() {
    // Guests pay no hearts for their lives, so they may always play on.
    const bool canPlay = LoginService::IsGuestUser() || GameData::Of(app()).Heart() > 0;
    if (playAgainBtn) playAgainBtn->SetActive(canPlay);
}

void GameOverPanel::OnTapToBackHomeButtonClick() {
    // The hidden button also stops direct calls of this handler, so the delay holds however it is
    // invoked.
    if (backHomeBtn && !backHomeBtn->activeSelf()) return;
    AudioManager::PlayClick();
    GameManager* gm = GameManager::GetInstance();
    if (gm && gm->CacheHeart == 1 && !LoginService::IsGuestUser()) LivesSystem::Instance().AddLife(1);
    if (uiGame) uiGame->Disconnect(false);
}

void GameOverPanel::OnPlayAgainTap() {
    if (playAgainBtn && !playAgainBtn->activeSelf()) return;
    Close();
    if (GameManager* gm = GameManager::GetInstance()) gm->Respawn();
}

void GameOverPanel::OnShowTap() {
    AudioManager::PlayClick();
    if (container) container->SetActive(true);
    if (showBtn) showBtn->SetActive(false);
}

void GameOverPanel::OnHideTap() {
    AudioManager::PlayClick();
    if (container) container->SetActive(false);
    if (showBtn) showBtn->SetActive(true);
}

void GameOverPanel::OnBuyBoosterTap() {
    if (uiGame) uiGame->OpenPowerupMinishop();
}

void GameOverPanel::OnBuyHeartTap() {
    if (uiGame) uiGame->OpenHeartMinishop();
}

// Points a cloned panel at its own objects instead of those of the panel it was copied from. A
// pointer member added to the class needs a line here too, or the clone would change the source
// panel's elements.
void GameOverPanel::RemapReferences(const CloneMap& map) {
    BasePanel::RemapReferences(map);
    map.Remap(container);
    map.Remap(titleTxt);
    map.Remap(killTxt);
    map.Remap(deathTxt);
    map.Remap(backHomeBtn);
    map.Remap(playAgainBtn);
    map.Remap(showBtn);
    map.Remap(uiGame);
}

}  // namespace game
