/*
 * Builds one scoreboard row and updates what it shows. Create lays out the widgets once;
 * ActiveUser then claims the row for a player and Deactive gives it back, so one object can serve
 * several players in turn. Between the two, SetScore and either SetRank overload change the
 * display. The updating methods skip a widget whose pointer is null.
 */
#include "hud/ranking_tab.h"

#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"

namespace game {
using namespace engine;

RankingTab* RankingTab::Create(Transform& parent, int index) {
    Image* bg = CreatePanel(parent, "Row" + std::to_string(index), {400, 56}, {0.08f, 0.1f, 0.15f, 0.6f}, 16);
    bg->raycastTarget = false;
    auto* tab = bg->gameObject().AddComponent<RankingTab>();
    Transform& t = bg->transform();
    tab->medarImage = CreateImage(t, "Medal", "medal_1", {46, 46});
    RectOf(tab->medarImage->gameObject()).Place({0, 0.5f}, {46, 46}, {32, 0});
    tab->rankingTxt = CreateLabel(t, "Rank", "-", 32, {50, 50}, {1, 1, 1, 1});
    // Same spot as the medal, so ActiveUser and the SetRank overloads show one of the two and hide
    // the other.
    RectOf(tab->rankingTxt->gameObject()).Place({0, 0.5f}, {50, 50}, {32, 0});
    tab->tankIcon = CreateImage(t, "Tank", "icon_tank", {40, 40});
    RectOf(tab->tankIcon->gameObject()).Place({0, 0.5f}, {40, 40}, {84, 0});
    tab->userNameTxt = CreateLabel(t, "Name", "", 30, {170, 50}, {1, 1, 1, 1});
    tab->userNameTxt->align = TextAlign::MiddleLeft;
    tab->userNameTxt->wrap = false;
    RectOf(tab->userNameTxt->gameObject()).Place({0, 0.5f}, {170, 50}, {136, 0});
    tab->scoreTxt = CreateLabel(t, "Score", "0", 32, {80, 50}, {1, 1, 1, 1});
    tab->scoreTxt->align = TextAlign::MiddleRight;
    RectOf(tab->scoreTxt->gameObject()).Place({1, 0.5f}, {80, 50}, {-20, 0});
    return tab;
}

void RankingTab::ActiveUser(int playerID, const std::string& userName, Color playerColor) {
    PlayerID = playerID;
    if (userNameTxt) {
        userNameTxt->SetText(userName);
        userNameTxt->color = playerColor;
    }
    if (scoreTxt) scoreTxt->color = playerColor;
    if (tankIcon) tankIcon->color = playerColor;
    if (medarImage) medarImage->gameObject().SetActive(false);
    // No rank is known yet: a dash stands in until a SetRank call, and a medal left from the row's
    // previous player is already hidden.
    if (rankingTxt) {
        rankingTxt->SetText("-");
        rankingTxt->gameObject().SetActive(true);
    }
    SetScore(0);
    // The newly claimed row moves behind its siblings and so joins at the end of the column.
    transform().SetAsLastSibling();
    gameObject().SetActive(true);
    IsActive = true;
}

void RankingTab::SetScore(int score) {
    CurScore = score;
    if (scoreTxt) scoreTxt->SetText(std::to_string(score));
}

// PlayerID keeps its old value here, so check IsActive before relying on it.
void RankingTab::Deactive() {
    gameObject().SetActive(false);
    IsActive = false;
    CurScore = -1;
}

void RankingTab::SetRank(int rank) {
    if (rankingTxt) {
        rankingTxt->SetText(std::to_string(rank));
        rankingTxt->gameObject().SetActive(true);
    }
    if (medarImage) medarImage->gameObject().SetActive(false);
}

void RankingTab::SetRank(const Sprite* medar) {
    if (medarImage) {
        medarImage->sprite = medar;
        medarImage->gameObject().SetActive(true);
    }
    if (rankingTxt) rankingTxt->gameObject().SetActive(false);
}

// A cloned row must drive its own widgets; unmapped pointers would still write to the row it was
// copied from.
void RankingTab::RemapReferences(const CloneMap& map) {
    map.Remap(medarImage);
    map.Remap(tankIcon);
    map.Remap(rankingTxt);
    map.Remap(scoreTxt);
    map.Remap(userNameTxt);
}

}  // namespace game
