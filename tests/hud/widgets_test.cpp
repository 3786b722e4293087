// The scoreboard rows, the kill-streak banner, the kill feed and the ammunition box, as data.

#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite_atlas.h"
#include "hud/box_bullet_ui.h"
#include "hud/kill_feed.h"
#include "hud/kill_streak_text.h"
#include "hud/leaderboard_ui.h"
#include "hud/ranking_tab.h"
#include "match/match_types.h"
#include "screen_fixture.h"

using namespace engine;
using namespace game;

namespace {

// Each test builds one element under the fixture's canvas, calls its methods directly and reads
// back labels, sprites and scale. Where timing matters, frames are run through Frames or Seconds
// before the next check.
class Widgets : public gametest::ScreenTest {};

// What a shown row displays: its name, score and rank ("medal_n" or the number).
std::vector<std::string> Board(const LeaderboardUI& board) {
    std::vector<std::string> out;
    Transform& column = board.transform();
    // Rows are read in child order, so comparing the result also checks that sorting moved the
    // rows themselves in the hierarchy.
    for (Transform* child : column.children()) {
        auto* tab = child->gameObject().GetComponent<RankingTab>();
        // Children without a RankingTab and inactive rows are skipped, so a board created with 6
        // slots yields just the users in play.
        if (!tab || !tab->IsActive) continue;
        // The active flag of the medal's object decides which of the two is read, not whether a
        // sprite is set.
        std::string rank = tab->medarImage->gameObject().activeSelf() ? tab->medarImage->sprite->name
                                                                      : tab->rankingTxt->text();
        out.push_back(tab->userNameTxt->text() + " " + tab->scoreTxt->text() + " " + rank);
    }
    return out;
}

TEST_F(Widgets, ScoreboardRowsSortByScoreWithMedalsOnlyForScoresAboveZero) {
    LeaderboardUI* board = LeaderboardUI::Create(Canvas()->transform(), 6);
    Frames(1);
    const Color red{1, 0, 0, 1};
    board->ActiveUser(0, "Ann", red);
    board->ActiveUser(1, "Bob", red);
    // A score of 0 earns neither a medal nor a number, so both rows show a dash.
    EXPECT_EQ(Board(*board), (std::vector<std::string>{"Ann 0 -", "Bob 0 -"}));
    board->UpdateScore(0, 3);
    EXPECT_EQ(Board(*board), (std::vector<std::string>{"Ann 3 medal_1", "Bob 0 -"}));
    EXPECT_EQ(board->shown()[0]->userNameTxt->color, red);

    board->ActiveUser(2, "Cid", red);
    board->ActiveUser(3, "Dee", red);
    // Slots 0 and 1 end tied at 4. Rows 0 and 1 are therefore checked for their medals but not
    // their names, so either order of the tie passes. Cid with 2 takes the last medal, and Dee
    // with 1 gets the plain number 4.
    for (auto [id, s] : {std::pair{0, 4}, {1, 4}, {2, 2}, {3, 1}}) board->UpdateScore(id, s);
    auto rows = Board(*board);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2], "Cid 2 medal_3");
    EXPECT_EQ(rows[3], "Dee 1 4");
    EXPECT_NE(rows[0].find("medal_1"), std::string::npos);
    EXPECT_NE(rows[1].find("medal_2"), std::string::npos);

    board->DeactiveUser(0);
    board->DeactiveUser(3);
    EXPECT_FALSE(board->IsUserActived(0));
    // Bob drops from 4 to 3 while Cid rises from 2 to 7, so the order has to follow scores in both
    // directions. Eve then enters between them with 5.
    for (auto [id, s] : {std::pair{1, 3}, {2, 7}}) board->UpdateScore(id, s);
    board->ActiveUser(4, "Eve", red);
    board->UpdateScore(4, 5);
    EXPECT_EQ(Board(*board), (std::vector<std::string>{"Cid 7 medal_1", "Eve 5 medal_2", "Bob 3 medal_3"}));
    board->UpdateScore(5, 9);  // a slot that is not shown changes nothing
    EXPECT_EQ(Board(*board).size(), 3u);
}

TEST_F(Widgets, TheStreakBannerPopsHoldsAndShrinksInRealTime) {
    GameObject* go = CreateUiObject(Canvas()->transform(), "Streak", {700, 120});
    auto* banner = go->AddComponent<KillStreakText>();
    Label* text = CreateLabel(go->transform(), "Text", "", 64, {700, 120});
    banner->text = &text->gameObject();
    // There are four backgrounds but three medal sprites, so the last slot reuses medal_1.
    for (int i = 0; i < 4; ++i)
        banner->backgroundSprites[i] = SpriteAtlas::Default()->Find("medal_" + std::to_string(i % 3 + 1));
    // Scaled time stands still from here on, so the banner can advance only on unscaled time.
    app->time().timeScale = 0;
    struct Case {
        int streak;
        const char* text;
        int background;
    };
    // In these cases the background is the streak minus 2, capped at 3: a streak of 2 gives 0, 5
    // gives 3, and 7 still gives 3.
    for (Case c : {Case{2, "DOUBLE KILL", 0}, Case{3, "TRIPPLE KILL", 1}, Case{4, "QUADRA KILL", 2},
                   Case{5, "PENTAKILL KILL", 3}, Case{7, "GODLIKE KILL", 3}}) {
        EXPECT_EQ(KillStreakText::TextFor(c.streak), std::string(c.text));
        EXPECT_EQ(KillStreakText::BackgroundFor(c.streak), c.background) << c.streak;
    }
    banner->Active(7);
    EXPECT_EQ(text->text(), "GODLIKE KILL");
    EXPECT_EQ(go->transform().localScale.x, 0);
    // The checks fall at 0.55, 1.95, 2.3 and 2.6 s after Active. The pop-in ends at 0.5 s and the
    // hold at 2.0 s, so the third check lands inside the shrink and the last one after it.
    Seconds(0.55);
    EXPECT_FLOAT_EQ(go->transform().localScale.x, 1) << "popped in after 0.5 s";
    Seconds(1.4);
    EXPECT_FLOAT_EQ(go->transform().localScale.x, 1) << "held 1.5 s";
    Seconds(0.35);
    EXPECT_LT(go->transform().localScale.x, 1) << "shrinking";
    Seconds(0.3);
    EXPECT_FALSE(text->gameObject().activeSelf());
    EXPECT_EQ(banner->shownText(), "");
    // A new streak during the hold starts again from the pop-in.
    banner->Active(2);
    Seconds(1);
    banner->Active(3);
    EXPECT_EQ(go->transform().localScale.x, 0);
    // The first banner would have ended by now, 3.1 s after its own start, so its countdown must
    // not carry over into the second. At 2.1 s the second is already shrinking, but it keeps its
    // text until the shrink is done.
    Seconds(2.1);
    EXPECT_EQ(banner->shownText(), "TRIPPLE KILL");
}

TEST_F(Widgets, TheKillFeedKeepsFourLinesForFourSecondsEach) {
    KillFeed* feed = KillFeed::Create(Canvas()->transform());
    app->time().timeScale = 0;
    const Color c{1, 1, 1, 1};
    feed->Add("Ann", c, "icon_bullet", "Bob", c);
    Seconds(1);
    // With Bob's line these make five additions for four places, so the last one pushes Bob out.
    // New lines go to the front.
    for (const char* v : {"Cid", "Dee", "Eve"}) feed->Add("Ann", c, "ammo_red", v, c);
    feed->Add("", c, "icon_flame", "Ann", c);  // a fall: no killer
    ASSERT_EQ(feed->lines().size(), 4u);
    EXPECT_EQ(feed->lines().front().victim, "Ann");
    EXPECT_EQ(feed->lines().front().icon, "icon_flame");
    EXPECT_EQ(feed->lines().back().victim, "Cid") << "Bob's line, the oldest, is gone";
    int shown = 0;
    // Visible rows are counted in the hierarchy, separately from lines(), so that the display and
    // the data are both held to four.
    for (Transform* row : feed->transform().children()) shown += row->gameObject().activeSelf();
    EXPECT_EQ(shown, 4);
    Transform* top = feed->transform().GetChild(0);
    EXPECT_NE(top->Find("Victim")->gameObject().GetComponent<Label>()->text().find("Ann"), std::string::npos);
    EXPECT_EQ(top->Find("Killer")->gameObject().GetComponent<Label>()->text(), "");
    // The four remaining lines were added without a frame between them, so they expire together:
    // all are present at 3.9 s and gone at 4.1 s.
    Seconds(3.9);
    EXPECT_EQ(feed->lines().size(), 4u);
    Seconds(0.2);
    EXPECT_TRUE(feed->lines().empty());
    EXPECT_GE(record->Find("kill_feed", "victim", "Ann"), 0);
}

TEST_F(Widgets, TheAmmunitionBoxShowsOnlySpecialBullets) {
    GameObject* go = CreateUiObject(Canvas()->transform(), "Box");
    Label* amount = CreateLabel(go->transform(), "Amount", "", 30, {100, 50});
    auto* box = go->AddComponent<BoxBulletUI>();
    box->amountTxt = &amount->gameObject();
    box->Active(3, static_cast<int32_t>(BulletType::NORMAL));
    EXPECT_FALSE(box->shown());
    box->Active(5, static_cast<int32_t>(BulletType::RED_POWER));
    EXPECT_TRUE(box->shown());
    EXPECT_EQ(amount->text(), "x5");
    // NORMAL does not replace the type already in the box, which stays RED_POWER.
    box->Active(3, static_cast<int32_t>(BulletType::NORMAL));
    EXPECT_EQ(box->shownType(), static_cast<int32_t>(BulletType::RED_POWER)) << "unchanged";
    box->Deactive();
    EXPECT_FALSE(box->shown());
}

}  // namespace
