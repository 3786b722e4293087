// The ranking as data: how a row shows ranks and scores, the remaining time, a leaderboard of
// more than 100 entries with the player far below them, reopening, and a failed download.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../hud/screen_fixture.h"
#include "account/login_service.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "menus/information_panel.h"
#include "menus/main_menu/ui_main_menu.h"
#include "menus/ranking/ranking_list.h"
#include "menus/ranking/ranking_panel.h"
#include "persistence/game_data.h"

namespace {

using game::RankingList;
using game::RankingPanel;
using Clock = std::chrono::system_clock;

// Feeds hand-made leaderboard answers to the ranking panel in place of a download and checks the
// rows, the end time and the error message that result. Answer builds the JSON text, the panel
// takes it through its success or failure handler, and Shows reduces a row to the texts a player
// would see. The panel has to be open when an answer arrives, and it keeps the last good one to
// fill its rows on the next opening. Failures surface in the main menu's information panel, so the
// fixture builds the whole menu.
class Ranking : public gametest::ScreenTest {
  protected:
    Ranking() {
        game::LoginService::SetCurLoginServiceType(game::LoginServiceType::GUEST);
        menu = app->CreateObject("UIMainMenu")->AddComponent<game::UIMainMenu>();
        Frames(2);
    }
    RankingPanel& panel() { return *menu->rankingPanel; }
    // A leaderboard answer with `entries` players scoring 100000, 99000, ... and the own row.
    static std::string Answer(int entries, int myRank, int myScore, const std::string& end) {
        // Made an array explicitly, because a default json value is null and zero entries would
        // then not be written as a list.
        nlohmann::json rows = nlohmann::json::array();
        // Ranks count from 1 while i counts from 0: the hundredth entry has i = 99 and scores
        // 100000 - 99000 = 1000.
        for (int i = 0; i < entries; ++i)
            rows.push_back({{"id", i + 1},
                            {"leaderboard_sid", "rivetfall-2026-12-21"},
                            {"user", {{"id", i + 1}, {"first_name", "P" + std::to_string(i + 1)}}},
                            {"score", 100000 - 1000 * i},
                            {"rank", i + 1}});
        // The player's own result travels apart from the list, so its rank may lie outside the
        // entries sent.
        return nlohmann::json{{"status", "success"},
                              {"message", ""},
                              {"data",
                               {{"leaderboard", rows},
                                {"current_player", {{"user_id", 7}, {"score", myScore}, {"rank", myRank}}},
                                {"leaderboard_end_date", end}}}}
            .dump();
    }
    // Counts hidden rows as well as visible ones, so it reveals rows added a second time on
    // reopening.
    int RowsUnderContent() { return panel().content->transform().childCount(); }
    std::string Dialog() {
        auto* info = menu->informationPanel;
        return info->IsOpen() ? info->titleTxt->text() + " / " + info->messageTxt->text() : "";
    }
    game::UIMainMenu* menu = nullptr;
};

// What a row shows: (rank label or medal, score label).
std::pair<std::string, std::string> Shows(const RankingList& row) {
    // Hidden objects still hold their old text, so visibility is checked first. A visible medal
    // replaces the number.
    std::string rank = row.textRank->gameObject().activeSelf() ? row.textRank->text() : "";
    for (int i = 0; i < 3; ++i)
        if (row.medal[i]->gameObject().activeSelf()) rank = "medal " + std::to_string(i + 1);
    return {rank, row.textScore->text()};
}

TEST_F(Ranking, ARowShowsMedalsNumbersAndDashes) {
    // One row serves all the cases, so each must undo the one before: the medal shown for rank 1
    // has to vanish when rank 4 follows.
    RankingList* row = RankingList::Create(Canvas()->transform(), "Row", 1000, false);
    struct Case {
        std::int64_t rank, score;
        std::string shownRank, shownScore;
    } cases[] = {
        {1, 0, "-", "-"},  // no score: no medal, even at the top
        {2, 5000, "medal 2", "5,000"},
        {1, 1234567, "medal 1", "1,234,567"},
        {4, 90, "4", "90"},
        {150, 90, "150", "90"},
        {0, 0, "-", "-"},
        {0, 300, "-", "300"},
    };
    for (const Case& c : cases) {
        row->SetList(c.rank, "gb", "Ann", c.score, 7);
        // Rank and score turn into dashes separately: rank 0 with 300 points shows "-" and "300",
        // while a score of 0 also takes the rank away.
        EXPECT_EQ(Shows(*row), std::make_pair(c.shownRank, c.shownScore)) << c.rank << " " << c.score;
        EXPECT_EQ(row->textName->text(), "Ann");
        EXPECT_TRUE(row->gameObject().activeSelf());
    }
}

TEST(RankingTime, TheRemainingTimeAndTheEndDate) {
    const auto now = Clock::from_time_t(1766534400);  // 2025-12-24 00:00:00 UTC
    // Only whole days and hours are shown and the rest is cut off, not rounded: the 40 minutes
    // disappear here, and 59 minutes alone give zero hours.
    EXPECT_EQ(
        RankingPanel::RemainingText(now + std::chrono::hours(3 * 24 + 5) + std::chrono::minutes(40), now),
        "3 days 5 hours remaining");
    EXPECT_EQ(RankingPanel::RemainingText(now + std::chrono::minutes(59), now), "0 days 0 hours remaining");
    EXPECT_EQ(RankingPanel::ParseDate("2025-12-29T00:00:00Z"), now + std::chrono::hours(5 * 24));
    // 01:02:03 is 3600 + 120 + 3 = 3723 seconds; the half second is dropped.
    EXPECT_EQ(RankingPanel::ParseDate("2025-12-24T01:02:03.500Z"), now + std::chrono::seconds(3723));
    // A thirteenth month and an offset in place of the Z are refused rather than adjusted.
    for (const char* bad : {"", "next monday", "2025-13-01T00:00:00Z", "2025-12-24T00:00:00+02"})
        EXPECT_FALSE(RankingPanel::ParseDate(bad).has_value()) << bad;
}

TEST_F(Ranking, APlayerOutsideTheTopHundredSeesTheFirstHundredAndTheirOwnRankBelow) {
    // Fixes the present used for the remaining time. The end date sent below is 3 days, 5 hours
    // and 30 minutes later.
    game::GameData::Of(*app).SetStartTime(Clock::from_time_t(1766534400));
    panel().Open();
    Frames(2);
    EXPECT_TRUE(gametest::Shown(*app, "ranking.loading"));
    EXPECT_FALSE(panel().content->activeSelf());
    panel().OnRequestLeaderboardDataSuccess(Answer(120, 150, 900, "2025-12-27T05:30:00Z"));
    Frames(30);
    EXPECT_FALSE(gametest::Shown(*app, "ranking.loading"));
    // 120 entries were sent, so the list is cut at 100 rows.
    ASSERT_EQ(RowsUnderContent(), 100);
    EXPECT_EQ(Shows(*panel().rankingLists[0]),
              std::make_pair(std::string("medal 1"), std::string("100,000")));
    EXPECT_EQ(Shows(*panel().rankingLists[99]), std::make_pair(std::string("100"), std::string("1,000")));
    EXPECT_EQ(panel().rankingLists[99]->textName->text(), "P100");
    EXPECT_EQ(Shows(*panel().myRankingList), std::make_pair(std::string("150"), std::string("900")));
    // The answer carries no name for the current player, so their row takes it from the stored
    // game data.
    EXPECT_EQ(panel().myRankingList->textName->text(), game::GameData::Of(*app).NickName());
    EXPECT_EQ(panel().leaderboardEndTimeTxt->text(), "3 days 5 hours remaining");
    const int shown = record->Find("ranking_shown", "rank", 150);
    ASSERT_GE(shown, 0);
    EXPECT_EQ(record->lines[shown]["rows"], 100);

    // Reopened: still 100 rows, filled at once from the last answer; an unreadable end date
    // hides the line and the list still shows.
    panel().Close();
    Frames(30);
    panel().Open();
    Frames(3);
    EXPECT_EQ(RowsUnderContent(), 100);
    EXPECT_TRUE(panel().content->activeSelf());
    // Three entries now follow a full list: rows 0 to 2 are filled and row 3, still there from
    // before, must be hidden. The text "soon" cannot be read as a date.
    panel().OnRequestLeaderboardDataSuccess(Answer(3, 0, 0, "soon"));
    panel().Close();
    Frames(30);
    panel().Open();
    Frames(3);
    EXPECT_FALSE(panel().leaderboardEndTimeTxt->gameObject().activeSelf());
    EXPECT_TRUE(panel().rankingLists[2]->gameObject().activeSelf());
    EXPECT_FALSE(panel().rankingLists[3]->gameObject().activeSelf()) << "rows beyond the answer stay hidden";
    EXPECT_EQ(Shows(*panel().myRankingList), std::make_pair(std::string("-"), std::string("-")))
        << "a guest has no row of their own";
}

TEST_F(Ranking, AFailedDownloadClosesThePanelWithTheError) {
    panel().Open();
    Frames(2);
    panel().OnRequestLeaderboardDataFailed("");
    Frames(20);
    EXPECT_FALSE(panel().IsOpen());
    EXPECT_EQ(Dialog(), "Error / Download error!");
    // The first message is closed so that the same text further down can only come from the second
    // failure.
    menu->informationPanel->Close();
    Frames(20);
    // An answer that is not a leaderboard counts as a failure too; answers to a closed panel
    // are ignored.
    panel().Open();
    Frames(2);
    panel().OnRequestLeaderboardDataSuccess("{not json");
    Frames(20);
    EXPECT_FALSE(panel().IsOpen());
    EXPECT_EQ(Dialog(), "Error / Download error!");
    // The panel has already closed itself over the unreadable answer, so this late failure must
    // leave the loaded flag false.
    panel().OnRequestLeaderboardDataFailed("");
    EXPECT_FALSE(panel().isRankingDataLoad);
}

}  // namespace
