/*
 * Builds and runs the panel that ends a team match. Create lays out one row per team and leaves
 * the panel inactive; SetData then fills in the texts, orders the rows and hides the continue
 * button, which a routine brings back after a delay. The wait starts in SetData if the panel is
 * active by then, otherwise in Open, so the two may be called in either order. Tapping continue
 * closes the panel and disconnects through the UIGame.
 */
#include "hud/game_end_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/ui_factory.h"
#include "hud/ui_game.h"
#include "match/game_manager.h"
#include "menus/ui_style.h"
#include "persistence/constants.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

GameEndPanel* GameEndPanel::Create(Transform& parent, const std::string& name, const std::string& title,
                                   int teams, UIGame* ui) {
    GameObject* root = style::PanelRoot(parent, "GameEndPanel", false, 0.5f);
    auto* panel = root->AddComponent<GameEndPanel>();
    panel->SetPanelName(name);
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    panel->uiGame = ui;
    Image* frame = style::Frame(root->transform(), "Container", {900, 900}, {0.1f, 0.12f, 0.18f, 0.95f});
    Transform& f = frame->transform();
    style::Text(f, "Title", title, 84, {800, 110}, {0, 370}, {1, 0.85f, 0.3f, 1});
    panel->killTxt = style::Text(f, "Kills", "0", 52, {300, 70}, {-170, 270}, {1, 1, 1, 1});
    panel->deathTxt = style::Text(f, "Deaths", "0", 52, {300, 70}, {170, 270}, {1, 1, 1, 1});
    GameObject* table = CreateUiObject(f, "Scores", {760, 70.f * teams});
    RectOf(*table).Place({0.5f, 1}, {760, 70.f * teams}, {0, -200});
    auto* column = table->AddComponent<LayoutGroup>();
    column->spacing = 6;
    for (int i = 0; i < teams; ++i) {
        Image* row =
            CreatePanel(table->transform(), "Team" + std::to_string(i), {760, 62}, {1, 1, 1, 0.08f}, 14);
        row->raycastTarget = false;
        Label* teamName = CreateLabel(row->transform(), "Name", "Team " + std::to_string(i + 1), 36,
                                      {500, 60}, {1, 1, 1, 1});
        teamName->align = TextAlign::MiddleLeft;
        RectOf(teamName->gameObject()).Place({0, 0.5f}, {500, 60}, {280, 0});
        Label* score = CreateLabel(row->transform(), "Score", "0", 40, {200, 60}, {1, 1, 1, 1});
        score->align = TextAlign::MiddleRight;
        RectOf(score->gameObject()).Place({1, 0.5f}, {200, 60}, {-120, 0});
        // Both vectors grow together, so index i stands for team i in each; SetData and rowOrder
        // rely on that even after the rows have moved on screen.
        panel->teamScores.push_back(&row->gameObject());
        panel->teamScoreTexts.push_back(score);
    }
    Image* coin = CreateImage(f, "Coin", "coin2", {60, 60});
    RectOf(coin->gameObject()).Place({0.5f, 0.5f}, {60, 60}, {-60, -290});
    panel->rewardAmountTxt = style::Text(f, "Reward", "0", 52, {200, 70}, {40, -290}, {1, 1, 1, 1});
    Button* cont = style::Action(f, "end.continue", "CONTINUE", {360, 100}, {0, -380});
    cont->onClick.Add([panel] { panel->OnTapToContinueButtonClick(); });
    panel->continueBtn = &cont->gameObject();
    root->SetActive(false);
    return panel;
}

void GameEndPanel::SetData(const std::string& kill, const std::string& death,
                           const std::vector<int32_t>& scores, const std::vector<int>& scoresSorted) {
    if (killTxt) killTxt->SetText(kill);
    if (deathTxt) deathTxt->SetText(death);
    // A tax constant of 0.1 would give 200 - 10 = 190. Rounding to a whole number first keeps
    // to_string from printing decimals.
    if (rewardAmountTxt)
        rewardAmountTxt->SetText(std::to_string(std::lround(200 - 100.0 * Constants::PERCENT_TAX_PER_GAME)));
    GameManager* gm = GameManager::GetInstance();
    // Each listed row moves to the end in turn, so the rows finish in the order of the list: {1,
    // 0} on rows 0, 1, 2 gives 0, 2, 1 and then 2, 1, 0. Indices without a row are skipped.
    for (int team : scoresSorted)
        if (team >= 0 && team < static_cast<int>(teamScores.size()))
            teamScores[static_cast<std::size_t>(team)]->transform().SetAsLastSibling();
    for (std::size_t i = 0; i < teamScoreTexts.size(); ++i) {
        teamScores[i]->SetActive(i < scores.size());
        teamScoreTexts[i]->SetText(i < scores.size() ? std::to_string(scores[i]) : "");
        if (gm && i < gm->teams.size())
            if (auto* name = teamScores[i]->transform().Find("Name"))
                if (auto* l = name->gameObject().GetComponent<Label>()) {
                    l->SetText(gm->teams[i].name);
                    l->color = gm->teams[i].teamColor;
                }
    }
    // Hidden before the wait starts, because Open takes a hidden button with no wait running as
    // the sign that a wait is still owed.
    if (continueBtn) continueBtn->SetActive(false);
    HoldContinue();
}

void GameEndPanel::Open() {
    if (_isOpen) return;
    BasePanel::Open();
    if (continueBtn && !continueBtn->activeSelf() && continue_.done()) HoldContinue();
}

void GameEndPanel::HoldContinue() {
    // A second SetData during a wait would otherwise leave the first routine to show the button
    // early, for example 1 s after a refill made at 2 s.
    StopRoutine(continue_);
    continue_ = {};
    // Routines run on an active panel only: a panel filled before it opens starts the wait on opening.
    if (gameObject().activeInHierarchy()) continue_ = StartRoutine(ShowContinueLater());
}

Routine GameEndPanel::ShowContinueLater() {
    co_await WaitSecondsRealtime(CONTINUE_DELAY);
    if (continueBtn) continueBtn->SetActive(true);
}

void GameEndPanel::OnTapToContinueButtonClick() {
    if (continueBtn && !continueBtn->activeSelf()) return;
    AudioManager::PlayClick();
    // Closed first, so the disconnect that follows takes the player to the main menu.
    Close();
    if (uiGame) uiGame->Disconnect(false);
}

// Reads the order back from the hierarchy: the table's children are walked from first to last and
// matched to their team by address, leaving out hidden rows. With three rows, two scores and the
// sorted list {1, 0}, row 2 is inactive and the result is {1, 0}.
std::vector<int> GameEndPanel::rowOrder() const {
    std::vector<int> order;
    if (teamScores.empty()) return order;
    Transform* table = teamScores.front()->transform().parent();
    for (Transform* child : table->children())
        for (std::size_t i = 0; i < teamScores.size(); ++i)
            if (&teamScores[i]->transform() == child && teamScores[i]->activeSelf())
                order.push_back(static_cast<int>(i));
    return order;
}

// Swaps the pointers copied from the source panel for their counterparts in the clone; a new
// pointer field needs a line here too. The loops bind by reference so that the vectors' own
// elements change.
void GameEndPanel::RemapReferences(const CloneMap& map) {
    BasePanel::RemapReferences(map);
    map.Remap(killTxt);
    map.Remap(deathTxt);
    for (auto*& r : teamScores) map.Remap(r);
    for (auto*& t : teamScoreTexts) map.Remap(t);
    map.Remap(rewardAmountTxt);
    map.Remap(continueBtn);
    map.Remap(uiGame);
}

}  // namespace game
