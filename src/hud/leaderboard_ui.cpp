/*
 * Keeps the same rows in two lists: _rankingTabs is fixed by slot, while _showedRankingTab holds
 * the active rows in display order. Activating a user or changing a score re-sorts the second
 * list, which then decides the medals, the rank numbers and the order of the rows in the column.
 */
#include "hud/leaderboard_ui.h"

#include <algorithm>

#include "engine/ui/layout_group.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/ui_factory.h"
#include "hud/ranking_tab.h"

namespace game {
using namespace engine;

LeaderboardUI* LeaderboardUI::Create(Transform& parent, int rows) {
    GameObject* column = CreateUiObject(parent, "Leaderboard", {400, 60.f * rows});
    auto* layout = column->AddComponent<LayoutGroup>();
    layout->spacing = 4;
    // Inactive while the rows are made, so that Awake runs with _rankingTabs filled and can hide
    // each of them.
    column->SetActive(false);
    auto* board = column->AddComponent<LeaderboardUI>();
    for (int i = 0; i < rows; ++i) board->_rankingTabs.push_back(RankingTab::Create(column->transform(), i));
    auto atlas = SpriteAtlas::Default();
    for (int m = 0; m < 3; ++m) board->medarSprites[m] = atlas->Find("medal_" + std::to_string(m + 1));
    column->SetActive(true);
    return board;
}

void LeaderboardUI::Awake() {
    _showedRankingTab.clear();
    _showedRankingTab.reserve(_rankingTabs.size());
    for (RankingTab* tab : _rankingTabs) tab->Deactive();
}

void LeaderboardUI::ActiveUser(int id, const std::string& userName, Color playerColor) {
    if (id < 0 || id >= static_cast<int>(_rankingTabs.size())) return;
    RankingTab* tab = _rankingTabs[static_cast<std::size_t>(id)];
    tab->ActiveUser(id, userName, playerColor);
    app().events().Emit("leaderboard_row", {{"id", id}, {"name", userName}});
    // A slot can be activated again, say with another name, and must not enter the list twice.
    if (std::find(_showedRankingTab.begin(), _showedRankingTab.end(), tab) == _showedRankingTab.end())
        _showedRankingTab.push_back(tab);
    ReSortList();
}

bool LeaderboardUI::IsUserActived(int id) const {
    return id >= 0 && id < static_cast<int>(_rankingTabs.size()) &&
           _rankingTabs[static_cast<std::size_t>(id)]->IsActive;
}

void LeaderboardUI::DeactiveUser(int id) {
    auto it = std::find_if(_showedRankingTab.begin(), _showedRankingTab.end(),
                           [id](RankingTab* t) { return t->PlayerID == id; });
    if (it == _showedRankingTab.end()) return;
    (*it)->Deactive();
    _showedRankingTab.erase(it);
}

void LeaderboardUI::UpdateScore(int playerID, int newScore) {
    for (RankingTab* t : _showedRankingTab)
        if (t->PlayerID == playerID) t->SetScore(newScore);
    ReSortList();
}

void LeaderboardUI::ReSortList() {
    // The sort is stable, so players with equal scores keep their order instead of trading places
    // on an update.
    std::stable_sort(_showedRankingTab.begin(), _showedRankingTab.end(),
                     [](const RankingTab* a, const RankingTab* b) { return a->CurScore > b->CurScore; });
    for (std::size_t p = 0; p < _showedRankingTab.size(); ++p) {
        RankingTab* t = _showedRankingTab[p];
        if (t->CurScore <= 0) continue;  // keeps the rank it showed ("-" at first)
        // With scores 5, 3, 2, 1 and 0, the first three rows get medals, the fourth (p = 3) gets
        // the number 4, and the last was skipped above.
        if (p < 3)
            t->SetRank(medarSprites[p]);
        else
            t->SetRank(static_cast<int>(p + 1));
    }
    // Moving each row to the end in turn leaves the siblings in list order, with the hidden rows
    // ahead of them.
    for (RankingTab* t : _showedRankingTab) t->transform().SetAsLastSibling();
}

void LeaderboardUI::RemapReferences(const CloneMap& map) {
    for (auto*& t : _rankingTabs) map.Remap(t);
    for (auto*& t : _showedRankingTab) map.Remap(t);
}

}  // namespace game
