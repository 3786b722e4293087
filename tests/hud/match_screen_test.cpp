// The match screen in rooms of the in-process bench: the death panels and their buttons, the
// end panel, the idle rule, the home button, the scoreboard rows, the Tab board, the pause menu.

#include "account/lives_system.h"
#include "account/login_service.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite_atlas.h"
#include "hud/full_scoreboard.h"
#include "hud/game_end_panel.h"
#include "hud/game_over_panel.h"
#include "hud/idle_check.h"
#include "hud/kill_feed.h"
#include "hud/leaderboard_ui.h"
#include "hud/pause_panel.h"
#include "hud/ranking_tab.h"
#include "menus/yes_no_panel.h"
#include "screen_fixture.h"
#include "session/matchmaking_state.h"
#include "session/room_extensions.h"
#include "session/rpc_names.h"
#include "support/tank_room.h"

using namespace engine;
using namespace game;
using gametest::TankRoom;

namespace {

// A tank room whose clients have a screen, with taps by element name and each client's events.
struct ScreenRoom {
    explicit ScreenRoom(int clients, GameMode mode = GameMode::INFINITY_WAR) : t(clients, mode) {
        for (std::size_t i = 0; i < t.room.size(); ++i) {
            gametest::InstallScreen(t.room.app(i));
            records.push_back(std::make_unique<gametest::EventRecord>(t.room.app(i)));
        }
        t.room.Frames(2);
    }
    // The records go before the Apps, which may still report while they shut down.
    ~ScreenRoom() {
        // Clearing the handlers first means that no App can call into a record once the members
        // are being destroyed.
        for (std::size_t i = 0; i < t.room.size(); ++i) app(i).events().onEvent.Clear();
    }
    App& app(std::size_t i) { return t.room.app(i); }
    UIGame& ui(std::size_t i) { return *t.Manager(i)->ui.get(); }
    bool Shown(std::size_t i, const std::string& name) { return gametest::Shown(app(i), name); }
    // Taps an element of client i and lets the tap and its answers travel.
    bool Tap(std::size_t i, const std::string& name) {
        t.room.Frames(1);  // lay out what changed since the last frame
        // A refused press steps no further frames. Tests use this false result to show that a
        // button is hidden or still held back.
        if (!gametest::Press(app(i), name)) return false;
        t.room.Frames(3);
        return true;
    }
    void SignIn(std::size_t i) {
        // The setter takes no client, so the current scope decides whose login type changes.
        AppScope s(app(i));
        LoginService::SetCurLoginServiceType(LoginServiceType::EMAIL);
    }
    // The master drops client i's tank into lava.
    void FallIntoLava(std::size_t i) {
        {
            AppScope s(app(0));
            // Called on the master's copy of the tank, while the wait below watches client i's own
            // copy, so the death has to cross the network first.
            t.Tank(0, t.Actor(i))->FallToLava();
        }
        t.Until([&] { return t.Tank(i, t.Actor(i))->isDeath; });
        t.room.Frames(2);
    }
    gametest::EventRecord& events(std::size_t i) { return *records[i]; }

    TankRoom t;
    std::vector<std::unique_ptr<gametest::EventRecord>> records;
};

TEST(MatchScreen, WithoutHeartsTheDeathPanelOffersPlayAgainOnlyOnceAHeartIsBoughtAndTheShopCloses) {
    ScreenRoom r(2);
    r.t.AddTank(0, {-10, 0, 0}, 0);
    r.t.AddTank(1, {10, 0, 0}, 1);
    r.SignIn(1);
    // Having no heart at the moment of death is what opens dontHaveEnoughTokenPanel instead of
    // deathPanel.
    r.t.Data(1).SetHeart(0);
    r.FallIntoLava(1);
    UIGame& ui = r.ui(1);
    ASSERT_TRUE(ui.dontHaveEnoughTokenPanel->IsOpen());
    EXPECT_FALSE(ui.deathPanel->IsOpen());
    EXPECT_EQ(ui.dontHaveEnoughTokenPanel->titleTxt->text(), "You Died!");
    EXPECT_EQ(ui.deathText->text(), "KILLED BY\n<color=#FFFFFF>YOURSELF</color>");
    EXPECT_FALSE(r.Shown(1, "death.play_again"));
    EXPECT_EQ(r.t.Manager(1)->CacheHeart, 0) << "the next life's heart is owed";
    ASSERT_EQ(ui.killFeed->lines().size(), 1u);
    EXPECT_EQ(ui.killFeed->lines()[0].icon, "icon_flame");
    // Client 1 plays under the name p2, while client 0 is called master.
    EXPECT_EQ(ui.killFeed->lines()[0].victim, "p2");
    EXPECT_EQ(r.ui(0).killFeed->lines().size(), 1u) << "every client's feed";

    {
        AppScope s(r.app(1));
        LivesSystem::Instance().AddLife(1);
    }
    r.t.room.Frames(2);
    EXPECT_FALSE(r.Shown(1, "death.play_again")) << "not before the shop closes";
    {
        AppScope s(r.app(1));
        // The purchase alone leaves the panel as it was; this call makes the open panel look at
        // the hearts again and show its button.
        ui.OnCheckBuyHeartSuccessfull();
    }
    EXPECT_TRUE(r.Shown(1, "death.play_again")) << "without reopening the panel";
    // Watching the arena hides the content; one button brings it back, shown only then.
    EXPECT_FALSE(r.Shown(1, "death.show"));
    ASSERT_TRUE(r.Tap(1, "death.hide"));
    EXPECT_FALSE(r.Shown(1, "death.play_again"));
    ASSERT_TRUE(r.Tap(1, "death.show"));
    EXPECT_FALSE(r.Shown(1, "death.show"));

    // Read before the tap, because the expected respawn position is worked out from it: x = -40 +
    // 16 * slot, so slot 2 would give -8.
    const int32_t slot = [&] {
        AppScope s(r.app(1));
        return RoomExtensions::GetSpawnId();
    }();
    ASSERT_TRUE(r.Tap(1, "death.play_again"));
    EXPECT_FALSE(ui.dontHaveEnoughTokenPanel->IsOpen());
    EXPECT_TRUE(r.t.Manager(1)->respawnCountdownRunning());
    // The countdown has to run out first, so this wait is given its own limit.
    ASSERT_TRUE(r.t.Until([&] { return !r.t.Tank(1, r.t.Actor(1))->isDeath; }, 8));
    r.t.room.Frames(3);
    // The bought heart raised the count from 0 to 1 and the respawn took it back to 0, while
    // CacheHeart went from 0 to 1.
    EXPECT_EQ(r.t.Data(1).Heart(), 0) << "the owed heart is taken at the respawn";
    EXPECT_EQ(r.t.Manager(1)->CacheHeart, 1);
    EXPECT_EQ(ui.deathText->text(), "");
    EXPECT_FALSE(r.Shown(1, "death.show")) << "nothing of the closed panel stays on the screen";
    auto& e = r.events(1);
    // Find gives a position in the recorded events, so comparing two results compares their order
    // in time. A negative result means there was no such event.
    int opened = e.Find("panel_opened", "name", "death_no_heart");
    int killed = e.Find("killed_by", "name", "YOURSELF");
    int closed = e.Find("panel_closed", "name", "death_no_heart");
    int respawned = e.Find("respawn", "name", "p2");
    // An assertion, because the next line uses this value as an index.
    ASSERT_GE(respawned, 0);
    EXPECT_FLOAT_EQ(e.lines[respawned]["position"][0].get<float>(), -40.0f + 16 * slot);
    EXPECT_GE(opened, 0);
    EXPECT_GE(killed, 0);
    EXPECT_GT(closed, opened);
    EXPECT_GT(respawned, closed) << "at the next slot of the room";
}

// The first vertex of the frame's UI drawn in `color` (to the nearest step of 255), or -1.
int FirstDrawnIn(App& app, Color color) {
    // Vertices are stored in drawing order, so of two results the larger one was drawn later and
    // lies on top.
    const auto& v = UiSystem::Of(app).drawList().vertices();
    // The colours asked for run from 0 to 1 and the stored ones from 0 to 255. A channel of 0.1
    // becomes 25.5, so the tolerance of 1 accepts both 25 and 26 and the way of rounding does not
    // matter.
    auto near = [](std::uint8_t c, float f) { return std::abs(static_cast<float>(c) - f * 255) <= 1; };
    for (std::size_t i = 0; i < v.size(); ++i)
        if (near(v[i].color.r, color.r) && near(v[i].color.g, color.g) && near(v[i].color.b, color.b) &&
            near(v[i].color.a, color.a))
            return static_cast<int>(i);
    return -1;
}

TEST(MatchScreen, AKillByAnotherTankShowsTheCountedDeathOnThePanelAndTheTabBoardOverIt) {
    ScreenRoom r(2);
    r.t.AddTank(0, {-10, 0, 0}, 0);
    r.t.AddTank(1, {10, 0, 0}, 1);
    {
        AppScope s(r.app(0));
        // The killer is named by the view id of its tank, which travels in the RPC as a 16-bit
        // value.
        const int32_t killer = r.t.Tank(0, r.t.Actor(0))->GetView()->viewId;
        // Sent on the victim's view and to every client, so both HUDs can count it: a death for
        // client 1 and a kill for client 0.
        r.t.Tank(0, r.t.Actor(1))
            ->GetView()
            ->Rpc(rpc::RpcDeath, net::RpcTarget::All, {net::Value(static_cast<int16_t>(killer))});
    }
    ASSERT_TRUE(r.t.Until([&] { return r.t.Tank(1, r.t.Actor(1))->isDeath; }));
    r.t.room.Frames(30);  // the panel has popped in
    UIGame& ui = r.ui(1);
    ASSERT_TRUE(ui.deathPanel->IsOpen());
    // In killCounter, index 1 holds the deaths and index 0 the kills.
    EXPECT_EQ(ui.killCounter[1]->text(), "1") << "the HUD counts the death";
    EXPECT_EQ(ui.deathPanel->deathTxt->text(), "1") << "and the panel shows that count";
    EXPECT_EQ(ui.deathPanel->killTxt->text(), "0");
    EXPECT_EQ(r.ui(0).killCounter[0]->text(), "1") << "the killer's HUD counts the kill";

    // Tab held while dead: the board is drawn over the panel, not under it.
    InputSystem::InputOf(r.app(1)).KeyDown(Key::Tab);
    r.t.room.Frames(2);
    ASSERT_TRUE(r.Shown(1, "scoreboard.panel"));
    // Panel and board are told apart by their fill colours alone, so a change to either fill has
    // to be repeated here.
    const int panel = FirstDrawnIn(r.app(1), {0.1f, 0.12f, 0.18f, 1});
    const int board = FirstDrawnIn(r.app(1), {0.05f, 0.06f, 0.1f, 0.88f});
    // Checked first, because with the panel missing panel would be -1 and any drawn board would
    // pass the comparison below.
    ASSERT_GE(panel, 0);
    EXPECT_GT(board, panel);
    // Every cell of the header and the rows lies inside its row.
    Transform& frame = ui.fullScoreboard->transform();
    for (const char* row : {"Header", "Row0", "Row1"}) {
        // This r is the row's transform and hides the room r until the end of the loop body.
        Transform* r = frame.Find(row);
        ASSERT_NE(r, nullptr) << row;
        ASSERT_TRUE(r->gameObject().activeInHierarchy()) << row;
        // The bounds hold the smaller x and y in x and y, and the larger ones in z and w.
        const glm::vec4 outer = RectOf(r->gameObject()).screenBounds();
        for (const char* cell : {"Rank", "Name", "Score", "Ping"}) {
            const glm::vec4 b = RectOf(r->Find(cell)->gameObject()).screenBounds();
            EXPECT_TRUE(b.x >= outer.x && b.z <= outer.z && b.y >= outer.y && b.w <= outer.w)
                << row << " " << cell << " spans x " << b.x << ".." << b.z << " in " << outer.x << ".."
                << outer.z;
        }
    }
    InputSystem::InputOf(r.app(1)).KeyUp(Key::Tab);
}

TEST(MatchScreen, BackHomeCannotBeTappedInTheFirstThreeSecondsEvenWhenTheGameIsFrozen) {
    ScreenRoom r(2);
    r.t.AddTank(0, {-10, 0, 0}, 0);
    r.t.AddTank(1, {10, 0, 0}, 1);
    r.SignIn(1);
    // Follow the count: the death takes one of the three hearts for the next life, which leaves 2,
    // and going home before that life begins returns it, which makes 3 again.
    r.t.Data(1).SetHeart(3);
    r.FallIntoLava(1);
    UIGame& ui = r.ui(1);
    ASSERT_TRUE(ui.deathPanel->IsOpen());
    EXPECT_EQ(r.t.Data(1).Heart(), 2) << "the death paid the next life";
    EXPECT_TRUE(r.Shown(1, "death.play_again"));
    // With scaled time stopped, the button can appear only if its delay runs on real time.
    r.app(1).time().timeScale = 0;
    // The panel opened a few frames ago; 2.8 s later the button is still held back.
    r.t.room.Frames(static_cast<int>(2.8 * 60));
    EXPECT_FALSE(r.Shown(1, "death.home"));
    EXPECT_FALSE(r.Tap(1, "death.home"));
    // The 168 frames so far and these 20 make 188, about 3.1 s at 60 frames a second, which is
    // past the limit.
    r.t.room.Frames(20);
    ASSERT_TRUE(r.Shown(1, "death.home")) << "after 3 s of real time";
    ASSERT_TRUE(r.Tap(1, "death.home"));
    EXPECT_EQ(r.t.Data(1).Heart(), 3) << "the held heart comes back";
    ASSERT_TRUE(r.t.Until([&] { return !r.t.room.client(1).IsConnected(); }));
    {
        AppScope s(r.app(1));
        // Leaving by the button is the player's own choice, so no kick is marked, unlike the idle
        // case further down.
        EXPECT_FALSE(MatchmakingState::Current().IsKickFromRoom);
    }
    EXPECT_GE(r.events(1).Find("match_left", "kicked", false), 0);
}

TEST(MatchScreen, TheEndPanelListsTeamsByScoreWithTheirOwnScoresAndContinueLeavesTheMatch) {
    ScreenRoom r(2, GameMode::TDM);
    UIGame& ui = r.ui(1);
    // Written straight into the HUD counter, because the end panel takes its kill count from
    // there; the check for "4" below depends on it.
    ui.killCounter[0]->SetText("4");
    ui.ShowGameOver(r.t.Manager(1)->teams[1], {5, 9, 9, 2}, true);
    ASSERT_TRUE(ui.IsGameEndPanelOpen());
    GameEndPanel& panel = *ui.gameWinPanel;
    // Highest score first. Teams 1 and 2 tie at 9 and team 2 is listed ahead of team 1; then come
    // team 0 with 5 and team 3 with 2.
    EXPECT_EQ(panel.rowOrder(), (std::vector<int>{2, 1, 0, 3}));
    // The score texts are indexed by team and not by place: index 0 shows 5 although team 0 stands
    // third.
    const std::vector<std::string> own = {"5", "9", "9", "2"};
    for (std::size_t i = 0; i < own.size(); ++i)
        EXPECT_EQ(panel.teamScoreTexts[i]->text(), own[i]) << "team " << i;
    EXPECT_EQ(panel.rewardAmountTxt->text(), "190");
    EXPECT_EQ(panel.killTxt->text(), "4");
    // 170 frames are about 2.8 s, still inside the hold. The 20 frames after the refused tap bring
    // it to about 3.2 s.
    r.t.room.Frames(170);
    EXPECT_FALSE(r.Tap(1, "end.continue")) << "held back for 3 s";
    r.t.room.Frames(20);
    ASSERT_TRUE(r.Tap(1, "end.continue"));
    EXPECT_FALSE(ui.IsGameEndPanelOpen()) << "closed before leaving, so the menu follows";
    ASSERT_TRUE(r.t.Until([&] { return !r.t.room.client(1).IsConnected(); }));
    auto& e = r.events(1);
    // A smaller position is an earlier event, so the panel closed before the match was left.
    EXPECT_LT(e.Find("panel_closed", "name", "end_win"), e.Find("match_left", "kicked", false));
}

TEST(MatchScreen, IdleForJustOverTheTimeoutLeavesTheRoomWithTheKickMarked) {
    ScreenRoom r(2);
    auto& busy = InputSystem::InputOf(r.app(0));
    busy.KeyDown(Key::W);  // the master keeps a key held all along
    // Steps of 0.25 s keep the run short: 4 * 299 frames make 299 s, and the 3 s added below make
    // 302, so the timeout has to fall between the two.
    r.t.room.Frames(4 * 299, 0.25);
    EXPECT_TRUE(r.t.room.client(1).InRoom());
    r.t.room.Frames(4 * 3, 0.25);
    EXPECT_FALSE(r.t.room.client(1).InRoom());
    EXPECT_TRUE(r.t.room.client(0).InRoom()) << "an active player stays";
    {
        AppScope s(r.app(1));
        // This mark is what separates a kick from leaving by choice.
        EXPECT_TRUE(MatchmakingState::Current().IsKickFromRoom);
    }
    EXPECT_GE(r.events(1).Find("match_left", "kicked", true), 0);
}

TEST(MatchScreen, HomeAsksWithTheHeartWarningOnlyWhenAHeartIsAtStake) {
    struct Case {
        bool signedIn;
        int deaths;
        int clients;
        const char* message;
    };
    const char* plain = "Return to main menu screen?";
    const char* warn = "Return to main menu screen? You still lose one heart.";
    // The first three cases each miss one condition for the warning: signed in, at least one
    // death, another player in the room. The fourth meets all three and is the one that warns.
    for (Case c : {Case{false, 2, 2, plain}, Case{true, 0, 2, plain}, Case{true, 1, 1, plain},
                   Case{true, 1, 2, warn}}) {
        ScreenRoom r(c.clients);
        // The last client asks: the master itself in a room of one, the other player in a room of
        // two.
        std::size_t me = static_cast<std::size_t>(c.clients - 1);
        if (c.signedIn) r.SignIn(me);
        // Set directly, so no tank has to be spawned and killed for each case.
        r.t.Data(me).DeathInGame = c.deaths;
        ASSERT_TRUE(r.Tap(me, "hud.home"));
        ASSERT_TRUE(r.ui(me).yesNoPanel->IsOpen());
        EXPECT_EQ(r.ui(me).yesNoPanel->msgTxt->text(), c.message) << c.signedIn << c.deaths << c.clients;
        EXPECT_GE(r.events(me).Find("panel_opened", "message", std::string(c.message)), 0);
        r.t.room.Frames(20);
        ASSERT_TRUE(r.Tap(me, "home.cancel"));
        EXPECT_FALSE(r.ui(me).yesNoPanel->IsOpen());
        EXPECT_TRUE(r.t.room.client(me).InRoom()) << "No only closes the question";
    }
}

TEST(MatchScreen, ALeavingMasterHandsOverToTheFirstPlayerUnder500MsOrClosesTheRoom) {
    {
        ScreenRoom r(3);
        // Client 1 comes first in the room but its 600 ms is too slow, so the handover has to pass
        // it by and reach client 2 at 120 ms.
        r.t.MasterWrites(1, [](const net::NetPlayer& p) { PlayerExtensions::SetPing(p, 600); });
        r.t.MasterWrites(2, [](const net::NetPlayer& p) { PlayerExtensions::SetPing(p, 120); });
        r.SignIn(0);
        ASSERT_TRUE(r.Tap(0, "hud.home"));
        r.t.room.Frames(20);
        ASSERT_TRUE(r.Tap(0, "home.confirm"));
        r.t.room.Frames(5);
        // Read on client 1, which stays in the room and sees the result from outside.
        EXPECT_EQ(r.t.room.client(1).CurrentRoom()->master, r.t.Actor(2));
        EXPECT_TRUE(r.t.room.client(1).CurrentRoom()->open);
        EXPECT_FALSE(r.t.room.client(0).IsConnected());
    }
    {
        ScreenRoom r(2);
        // Exactly 500 does not qualify, since the limit is strict; with no other candidate the
        // room closes.
        r.t.MasterWrites(1, [](const net::NetPlayer& p) { PlayerExtensions::SetPing(p, 500); });
        ASSERT_TRUE(r.Tap(0, "hud.home"));
        r.t.room.Frames(20);
        ASSERT_TRUE(r.Tap(0, "home.confirm"));
        r.t.room.Frames(5);
        EXPECT_FALSE(r.t.room.client(1).CurrentRoom()->open) << "nobody qualifies: closed to newcomers";
    }
}

// Names, scores and ranks of the shown rows, top to bottom.
std::vector<std::string> Rows(UIGame& ui) {
    std::vector<std::string> out;
    for (Transform* child : ui.leaderboardUI->transform().children()) {
        auto* tab = child->gameObject().GetComponent<RankingTab>();
        // Children that are not rows, and rows not in use, are passed over, so the result holds
        // just what the player sees.
        if (!tab || !tab->IsActive) continue;
        // The rank is the medal's sprite name while the medal is shown and the rank text
        // otherwise, so rows read like "master 2 medal_1" or "p2 0 -".
        std::string rank = tab->medarImage->gameObject().activeSelf() ? tab->medarImage->sprite->name
                                                                      : tab->rankingTxt->text();
        out.push_back(tab->userNameTxt->text() + " " + tab->scoreTxt->text() + " " + rank);
    }
    return out;
}

TEST(MatchScreen, FreeForAllRowsFollowTheRoomAndTabShowsEveryoneWithPing) {
    ScreenRoom r(3);
    for (std::size_t i = 0; i < 3; ++i)
        r.t.MasterWrites(i, [i](const net::NetPlayer& p) {
            // Client i joins team i with a ping of 40 + i, so the ping on the Tab board also tells
            // whose row it is.
            PlayerExtensions::SetTeam(p, static_cast<int32_t>(i));
            PlayerExtensions::SetPing(p, 40 + static_cast<int32_t>(i));
        });
    // Writes a room property as the master and steps four frames, so the other clients have it
    // before the caller checks their rows.
    auto setRoom = [&](const char* key, std::vector<int32_t> v) {
        AppScope s(r.app(0));
        r.t.room.client(0).SetRoomProperties({{key, net::Value(std::move(v))}});
        r.t.room.Frames(4);
    };
    // The vector is indexed by team. Teams of size 0 get no row, so three of the six places are
    // listed.
    setRoom(RoomExtensions::size, {1, 1, 1, 0, 0, 0});
    for (std::size_t j = 0; j < 3; ++j)
        EXPECT_EQ(Rows(r.ui(j)), (std::vector<std::string>{"master 0 -", "p2 0 -", "p3 0 -"}))
            << "client " << j;
    // Scores 2, 0 and 1 put the teams in the order 0, 2, 1. The third row keeps "-" because a
    // score of 0 earns no medal.
    setRoom(RoomExtensions::score, {2, 0, 1, 0, 0, 0});
    EXPECT_EQ(Rows(r.ui(1)), (std::vector<std::string>{"master 2 medal_1", "p3 1 medal_2", "p2 0 -"}));

    auto& keys = InputSystem::InputOf(r.app(1));
    keys.KeyDown(Key::Tab);
    r.t.room.Frames(2);
    ASSERT_TRUE(r.Shown(1, "scoreboard.panel"));
    const auto& rows = r.ui(1).fullScoreboard->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "master");
    EXPECT_EQ(rows[0].ping, 40);
    EXPECT_EQ(rows[1].name, "p3");
    EXPECT_EQ(rows[1].score, 1);
    EXPECT_EQ(rows[2].name, "p2");
    keys.KeyUp(Key::Tab);
    r.t.room.Frames(2);
    EXPECT_FALSE(r.Shown(1, "scoreboard.panel")) << "only while held";

    // A player leaves: the master drops its team to 0 and its row goes.
    r.t.room.client(2).LeaveRoom();
    r.t.room.Frames(4);
    // Team 2 loses its row through its size alone; this write does not touch its stored score of
    // 1.
    setRoom(RoomExtensions::size, {1, 1, 0, 0, 0, 0});
    EXPECT_EQ(Rows(r.ui(1)), (std::vector<std::string>{"master 2 medal_1", "p2 0 -"}));
}

TEST(MatchScreen, EscOpensThePauseMenuWithTheControlsAndGiveUpLeaves) {
    ScreenRoom r(2);
    auto& keys = InputSystem::InputOf(r.app(1));
    keys.KeyDown(Key::Escape);
    r.t.room.Frames(1);
    // Released after one frame, so the menu opens from a single press and the key is up for the
    // rest of the test.
    keys.KeyUp(Key::Escape);
    r.t.room.Frames(20);
    UIGame& ui = r.ui(1);
    ASSERT_TRUE(ui.pausePanel->IsOpen());
    int listed = 0;
    // The expected texts come from the panel's own list, so a control added there is covered here
    // too. Labels on inactive objects do not count.
    for (const auto& [control, action] : PausePanel::Controls()) {
        bool found = false;
        for (GameObject* o : r.app(1).AllObjects())
            if (auto* l = o->GetComponent<Label>(); l && o->activeInHierarchy() && l->text() == control)
                found = true;
        // Adds at most one per control, so a text found on two labels cannot make up for a missing
        // one.
        listed += found;
    }
    EXPECT_EQ(listed, static_cast<int>(PausePanel::Controls().size())) << "every control is on the menu";
    ASSERT_TRUE(r.Tap(1, "pause.resume"));
    EXPECT_FALSE(ui.pausePanel->IsOpen());
    r.t.room.Frames(20);
    // The second opening goes through the HUD button, so both ways into the menu are covered.
    ASSERT_TRUE(r.Tap(1, "hud.pause"));
    r.t.room.Frames(20);
    ASSERT_TRUE(r.Tap(1, "pause.give_up"));
    ASSERT_TRUE(r.t.Until([&] { return !r.t.room.client(1).IsConnected(); }));
    EXPECT_GE(r.events(1).Find("panel_opened", "name", "pause"), 0);
}

}  // namespace
