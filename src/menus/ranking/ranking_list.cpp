/*
 * Builds one ranking row from fixed offsets and later fills it with a rank, a name and a score.
 * The rank number and the three medals share one spot, and each fill decides which of them is
 * visible. A row can serve as a template for clones, which is why its child pointers are remapped.
 */
#include "menus/ranking/ranking_list.h"

#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"
#include "menus/ui_style.h"
#include "util/utility.h"

namespace game {
using namespace engine;

RankingList* RankingList::Create(Transform& parent, const std::string& name, float width, bool highlight) {
    Image* back =
        CreatePanel(parent, name, {width, 72}, highlight ? Color{1, 0.93f, 0.75f, 1} : Color{1, 1, 1, 1}, 16);
    back->raycastTarget = false;  // drags reach the scrolling list
    auto* row = back->gameObject().AddComponent<RankingList>();
    Transform& t = back->transform();
    // Offsets count from the row's centre. For a width of 1180, left is -590, the name is 620 wide
    // around -40 and ends at 270, and the score starts at 290. The name gets what is left after
    // 560, so a row must be wider than that.
    const float left = -width / 2;
    for (int i = 0; i < 3; ++i) {
        row->medal[i] =
            CreateImage(t, "Medal" + std::to_string(i + 1), "medal_" + std::to_string(i + 1), {58, 58});
        RectOf(row->medal[i]->gameObject()).Place({0.5f, 0.5f}, {58, 58}, {left + 60, 0});
        row->medal[i]->raycastTarget = false;
    }
    row->textRank = style::Text(t, "Rank", "-", 36, {100, 60}, {left + 60, 0});
    row->imageFlag = CreateImage(t, "Flag", "icon_flag", {40, 40}, style::kGrey);
    RectOf(row->imageFlag->gameObject()).Place({0.5f, 0.5f}, {40, 40}, {left + 140, 0});
    row->imageIcon = CreateImage(t, "Icon", "icon_tank", {48, 48}, {0.45f, 0.5f, 0.6f, 1});
    RectOf(row->imageIcon->gameObject()).Place({0.5f, 0.5f}, {48, 48}, {left + 200, 0});
    row->textName = style::Text(t, "Name", "", 34, {width - 560, 60}, {left + 240 + (width - 560) / 2, 0});
    row->textName->align = TextAlign::MiddleLeft;
    row->textScore = style::Text(t, "Score", "-", 36, {260, 60}, {width / 2 - 170, 0});
    row->textScore->align = TextAlign::MiddleRight;
    row->textTurn = style::Text(t, "Turn", "", 28, {10, 60}, {width / 2 - 20, 0}, style::kGrey);
    for (Label* l : {row->textRank, row->textName, row->textScore, row->textTurn}) l->raycastTarget = false;
    return row;
}

// Medals are cleared first because rows are reused and may still show an earlier place. Rank 2
// with a positive score shows the second medal, rank 2 with score 0 shows "-", and rank 5 with
// score 1200 shows "5".
void RankingList::SetList(std::int64_t rank, const std::string&, const std::string& name, std::int64_t score,
                          std::int64_t) {
    for (Image* m : medal)
        if (m) m->gameObject().SetActive(false);
    if (score > 0 && rank >= 1 && rank <= 3) {
        if (textRank) textRank->gameObject().SetActive(false);
        if (Image* m = medal[rank - 1]) m->gameObject().SetActive(true);
    } else if (textRank) {
        textRank->gameObject().SetActive(true);
        textRank->SetText(rank != 0 && score != 0 ? std::to_string(rank) : "-");
    }
    if (textName) textName->SetText(name);
    if (textScore) textScore->SetText(score != 0 ? Utility::ChangeThousandsSeparator(score) : "-");
    gameObject().SetActive(true);
}

// A clone must point at its own children; with the template's pointers, SetList on the clone would
// write into the template.
void RankingList::RemapReferences(const CloneMap& map) {
    for (Image*& m : medal) map.Remap(m);
    map.Remap(textRank);
    map.Remap(imageFlag);
    map.Remap(imageIcon);
    map.Remap(textName);
    map.Remap(textScore);
    map.Remap(textTurn);
}

}  // namespace game
