// Leaving a match through the match screen with the matchmaking manager's disconnect handler:
// the end panel's continue reaches the main menu.
#include <gtest/gtest.h>

#include "hud/game_end_panel.h"
#include "hud/ui_game.h"
#include "match_room_fixture.h"

namespace game {
namespace {
using gametest::MatchRoom;

TEST(Leaving, ContinueOnTheEndPanelReachesTheMainMenu) {
    MatchRoom m;
    engine::App& app = m.Add("a");
    ASSERT_TRUE(m.PlayAndSpawn(0));
    UIGame* ui = UIGame::Of(app);
    {
        engine::AppScope s(app);
        ui->ShowGameOver(m.Manager(0)->teams[0], {3, 1, 0, 0, 0, 0}, true);
    }
    ASSERT_TRUE(ui->IsGameEndPanelOpen());
    ASSERT_TRUE(m.Until([&] { return ui->gameWinPanel->continueBtn->activeSelf(); }, 4));
    {
        engine::AppScope s(app);
        ui->gameWinPanel->OnTapToContinueButtonClick();
    }
    ASSERT_TRUE(m.room.FramesUntil([&] { return app.scenes().GetActiveScene().buildIndex == 1; }, 600))
        << "the panel closed before the disconnect, so the handler loads the menu";
    EXPECT_FALSE(m.client(0).IsConnected());
}

}  // namespace
}  // namespace game
