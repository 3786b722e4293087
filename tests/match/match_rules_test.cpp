// The match manager's rules on several clients of one room: team fill, score per mode, game
// over, spawn positions, power-ups from the stock, hot keys, death display, respawn countdown
// and the game-over display.

#include <gtest/gtest.h>

#include "crypto/bit_shifting.h"
#include "engine/core/camera.h"
#include "engine/input/input_system.h"
#include "engine/physics/box_collider.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "hud/game_end_panel.h"
#include "hud/skill_button_ui.h"
#include "hud/ui_game.h"
#include "match/follow_target.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "match/ui_joystick.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "session/player_extensions.h"
#include "session/room_extensions.h"
#include "session/rpc_names.h"
#include "support/room_clients.h"

using namespace engine;
using namespace game;
using Ext = PlayerExtensions;

namespace {

// Indexed by team number, each channel written as its hex byte over 255. The death display test
// relies on this: entry 1 comes back as #1E88E5 and entry 0 as #E53935.
const Color kTeamColors[] = {
    {0xE5 / 255.f, 0x39 / 255.f, 0x35 / 255.f}, {0x1E / 255.f, 0x88 / 255.f, 0xE5 / 255.f},
    {0x43 / 255.f, 0xA0 / 255.f, 0x47 / 255.f}, {0xFD / 255.f, 0xD8 / 255.f, 0x35 / 255.f},
    {0x8E / 255.f, 0x24 / 255.f, 0xAA / 255.f}, {0xFB / 255.f, 0x8C / 255.f, 0x00 / 255.f}};

// One client's arena: HUD, match manager with six teams, a camera rig, its own tank and a copy of
// every other client's tank.
struct Arena {
    // These pointers are borrowed. The client's App creates the objects behind them, so an Arena
    // must not delete them.
    GameManager* gm = nullptr;
    UIGame* ui = nullptr;
    FollowTarget* rig = nullptr;
    std::vector<Player*> tanks;  // by client index
    // One entry per respawn call received, as "view id, space, first argument", for example "1001
    // 0". An empty list therefore means that no respawn reached this client.
    std::vector<std::string> respawnCalls;
};

// Runs several clients, each with its own App, inside one room. Start joins them and builds one
// arena per client; the tests then act on one client and read the result on another. Calls without
// a client argument, such as RoomExtensions::GetScore(), work on the App of the innermost
// AppScope, so a scope must be open for the client that is meant.
class MatchRules : public ::testing::Test {
  protected:
    void Start(int clients, GameMode mode = GameMode::INFINITY_WAR) {
        for (int i = 0; i < clients; ++i)
            room.Add("P" + std::to_string(i + 1), [](App& app) { InputSystem::Of(app); });
        room.JoinAll();
        // Must reach its full size before the first Build. The respawn recorder keeps a reference
        // to its Arena, and a later growth of the vector would move the elements and leave that
        // reference dangling.
        arenas.resize(static_cast<std::size_t>(clients));
        for (int i = 0; i < clients; ++i) Build(i, mode);
        // The master gives every player a team (client i gets team i) and fresh values.
        AppScope scope(room.app(0));
        for (auto* p : room.client(0).PlayerList()) {
            // Actor numbers start at 1 and team indices at 0, so P1 with actor 1 gets team 0 and
            // P2 gets team 1.
            Ext::SetTeam(*p, p->actor - 1);
            Ext::Clear(*p);
        }
        // The values were written on client 0 only; these frames carry them to the other clients
        // before a test reads them.
        room.Frames(3);
    }
    void Build(int index, GameMode mode) {
        App& app = room.app(static_cast<std::size_t>(index));
        AppScope scope(app);
        Arena& a = arenas[static_cast<std::size_t>(index)];
        a.ui = app.CreateObject("HUD")->AddComponent<UIGame>();
        GameObject* go = app.CreateObject("GameManager");
        // Kept inactive until mode, HUD and all six teams are in place, so that the manager does
        // not wake up with an empty team list.
        go->SetActive(false);
        a.gm = go->AddComponent<GameManager>();
        a.gm->gameMode = mode;
        a.gm->ui = a.ui;
        for (int t = 0; t < 6; ++t) {
            GameObject* spawn = app.CreateObject("Spawn" + std::to_string(t));
            // Puts the spawn objects at x = -14, -9, -4, 1, 6 and 11. With boxes 4 wide this
            // leaves a gap of 1 between neighbours, so a point in one team's box cannot lie in
            // another's.
            spawn->transform().SetPosition({-14.f + 5 * t, 0, 10});
            auto* box = spawn->AddComponent<BoxCollider>();
            box->size = {4, 1, 4};
            // Half the height of 1, so the box spans y 0 to 1 and the object's own height of 0 is
            // still on its lower face. The spawn position test depends on this.
            box->center = {0, 0.5f, 0};
            box->isTrigger = true;
            a.gm->teams.push_back({"Team" + std::to_string(t), nullptr, kTeamColors[t], spawn});
        }
        go->SetActive(true);
        GameObject* cam = app.CreateObject("Main Camera");
        cam->AddComponent<Camera>();
        a.rig = cam->AddComponent<FollowTarget>();
        // Bit 5 stands for layer 5, the same layer the game-over test asks the camera about with
        // ShowsLayer(5).
        a.rig->respawnMask = 1u << 5;
        for (std::size_t owner = 0; owner < room.size(); ++owner) {
            int32_t actor = static_cast<int32_t>(owner) + 1;
            GameObject* tank = app.CreateObject("Tank" + std::to_string(actor));
            tank->SetActive(false);
            auto* view = tank->AddComponent<net::NetworkView>();
            // Gives 1001 for the first client's tank and 2001 for the second. The id is the same
            // in each arena, which is how a call sent for one tank finds its copy on the other
            // clients.
            view->viewId = actor * 1000 + 1;
            view->ownerActor = actor;
            a.tanks.push_back(tank->AddComponent<Player>());
            tank->SetActive(true);
            // Replaces the tank's own respawn handler (bound when it wakes) with a recorder.
            view->OnRpc(rpc::RpcRespawn, [&a](const net::RpcEvent& e) {
                // Only the first argument is recorded, and at() throws if the call arrives without
                // one.
                a.respawnCalls.push_back(std::to_string(e.viewId) + " " +
                                         std::to_string(net::ToInt({{"v", e.args.at(0)}}, "v")));
            });
        }
        // Comes after the loop because the client's own tank is picked out of the finished list;
        // the remaining entries are copies of the other clients' tanks.
        a.gm->SetLocalPlayer(a.tanks[static_cast<std::size_t>(index)]);
    }
    Arena& A(int i) { return arenas[static_cast<std::size_t>(i)]; }
    // The first index is the client that looks, the second the client that owns the tank: View(1,
    // 0) is client 0's tank as client 1 holds it.
    net::NetworkView& View(int client, int owner) {
        return *A(client).tanks[static_cast<std::size_t>(owner)]->GetView();
    }
    // Client 0 writes the property and the frames bring it to the others. The values are indexed
    // by team, as in "size" and "score".
    void SetRoom(const char* key, std::vector<int32_t> values) {
        AppScope scope(room.app(0));
        room.client(0).SetRoomProperties({{key, net::Value(values)}});
        room.Frames(3);
    }
    // Converts seconds to frames at 60 per second. Adding 0.5 rounds to the nearest frame, so a
    // product just below a whole number does not lose one: 1.1 s gives 66 frames.
    void Frames(double seconds) { room.Frames(static_cast<int>(seconds * 60 + 0.5)); }

    gametest::RoomClients room;
    std::vector<Arena> arenas;
};

}  // namespace

// In the case {2, 1, 1, 1, 1, 1} five teams tie at one player and index 1 wins. Both clients are
// asked, since each works out the answer from its own copy of the room's sizes.
TEST_F(MatchRules, TeamFillTakesTheLeastFilledTeamAndTheLowestIndexOnATie) {
    Start(2);
    struct Case {
        std::vector<int32_t> size;
        int teams;
        int expected;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, 6, 0}, {{2, 1, 1, 1, 1, 1}, 6, 1}, {{1, 1, 0, 1, 0, 0}, 6, 2},
        {{3, 3, 3, 3, 3, 2}, 6, 5}, {{1, 1, 0, 0, 0, 0}, 2, 0},  // entries beyond the team list are not
                                                                 // candidates
    };
    for (auto& c : cases) {
        SetRoom("size", c.size);
        for (int i = 0; i < 2; ++i) {
            AppScope scope(room.app(static_cast<std::size_t>(i)));
            // The cases go from six teams to two, so the list here keeps its length or shrinks.
            // front() would only be used to fill new entries.
            A(i).gm->teams.resize(static_cast<std::size_t>(c.teams), A(i).gm->teams.front());
            EXPECT_EQ(A(i).gm->GetTeamFill(), c.expected) << "client " << i << ", case " << c.expected;
        }
    }
}

TEST_F(MatchRules, ScorePerModeReachesEveryClientAndGameOverNeedsATeamOfTheList) {
    Start(2);
    struct Case {
        GameMode mode;
        ScoreType type;
        int32_t expected;
    } cases[] = {
        {GameMode::INFINITY_WAR, ScoreType::Kill, 1}, {GameMode::INFINITY_WAR, ScoreType::Capture, 0},
        {GameMode::TDM, ScoreType::Kill, 1},          {GameMode::TDM, ScoreType::Capture, 0},
        {GameMode::CTF, ScoreType::Kill, 1},          {GameMode::CTF, ScoreType::Capture, 10},
    };
    for (auto& c : cases) {
        // Starts each case from zero, so the expected number is the effect of a single AddScore
        // call and not a running total.
        SetRoom("score", {0, 0, 0, 0, 0, 0});
        {
            AppScope scope(room.app(0));
            // The mode is set only on the client that scores. Client 1 merely reads the room's
            // result, so its own mode plays no part.
            A(0).gm->gameMode = c.mode;
            A(0).gm->AddScore(c.type, 2);
        }
        room.Frames(3);
        AppScope scope(room.app(1));
        auto score = RoomExtensions::GetScore();
        // Has to stop the test here, because the next line dereferences the optional.
        ASSERT_TRUE(score);
        EXPECT_EQ((*score)[2], c.expected) << static_cast<int>(c.mode) << "/" << static_cast<int>(c.type);
    }

    // Brackets the score limit from both sides: 29 does not end a TDM or CTF match, while 30 in
    // TDM and 31 in CTF do. INFINITY_WAR goes on even at 999.
    struct Over {
        GameMode mode;
        int teams;
        std::vector<int32_t> score;
        bool over;
    } overs[] = {
        {GameMode::INFINITY_WAR, 6, {999, 0, 0, 0, 0, 0}, false},
        {GameMode::TDM, 2, {29, 0, 50, 0, 0, 0}, false},  // the 50 belongs to no team of the list
        {GameMode::TDM, 2, {29, 30, 0, 0, 0, 0}, true},
        {GameMode::CTF, 6, {0, 0, 0, 0, 0, 31}, true},
        {GameMode::CTF, 6, {29, 29, 29, 29, 29, 29}, false},
    };
    for (auto& o : overs) {
        SetRoom("score", o.score);
        for (int i = 0; i < 2; ++i) {
            AppScope scope(room.app(static_cast<std::size_t>(i)));
            A(i).gm->gameMode = o.mode;
            // The list shrinks to two teams for the TDM rows and grows back to six for the CTF
            // rows. The added entries are copies of team 0, which is enough because only the
            // number of teams matters for the score.
            A(i).gm->teams.resize(static_cast<std::size_t>(o.teams), A(i).gm->teams.front());
            EXPECT_EQ(A(i).gm->IsGameOver(), o.over)
                << "client " << i << " mode " << static_cast<int>(o.mode);
        }
    }
}

TEST_F(MatchRules, SpawnPositionsLieInTheBoxOrFallBackToTheTenthDraw) {
    Start(1);
    App& app = room.app(0);
    AppScope scope(app);
    GameManager& gm = *A(0).gm;
    // Team 1's object stands at x -9, z 10, so its box covers x -11 to -7 and z 8 to 12.
    Bounds box = gm.teams[1].spawn->GetComponent<BoxCollider>()->bounds();
    for (int i = 0; i < 50; ++i) {
        glm::vec3 p = gm.GetSpawnPosition(1);
        EXPECT_TRUE(box.Contains(p)) << p.x << "," << p.y << "," << p.z;
        EXPECT_EQ(p.y, 0.0f) << "the spawn object's own height";
    }
    // A box lifted above its object: no draw lies inside, the 10th is used anyway.
    gm.teams[2].spawn->GetComponent<BoxCollider>()->center = {0, 5, 0};
    // A centre at 5 with height 1 puts the box at y 4.5 to 5.5, while the drawn points keep the
    // object's height of 0. Each of the ten draws must therefore miss.
    Bounds lifted = gm.teams[2].spawn->GetComponent<BoxCollider>()->bounds();
    // A copy of the generator taken before the call replays the same numbers without advancing the
    // App's own. Taken after the call, it would give different ones.
    Random copy = app.random();
    glm::vec3 p = gm.GetSpawnPosition(2);
    glm::vec3 tenth{};
    // Repeats the ten draws and keeps the last. The order, x before z, must match
    // GetSpawnPosition; the braces guarantee it, since their elements are evaluated from left to
    // right.
    for (int i = 0; i < 10; ++i)
        tenth = {copy.Range(lifted.min.x, lifted.max.x), 0, copy.Range(lifted.min.z, lifted.max.z)};
    EXPECT_EQ(p, tenth);
    // Without a box collider: the spawn object's position.
    app.Destroy(gm.teams[3].spawn->GetComponent<BoxCollider>());
    // Lets a frame pass so that the removal of the collider has taken effect before the next
    // position is asked for.
    room.Frames(1);
    EXPECT_EQ(gm.GetSpawnPosition(3), gm.teams[3].spawn->transform().position());
}

TEST_F(MatchRules, PowerUpsFromTheStockAreAcceptedOrRefusedAndOthersSeeTheResult) {
    Start(2);
    struct Case {
        PowerUpType type;
        // The state before the click. Bullet 1 is the red power bullet and 2 the green bouncing
        // one; 0 goes with no ammunition at all.
        int32_t bullet, ammo, shield, stock;
        bool accepted;
        int32_t wantBullet, wantAmmo, wantShield;
    } cases[] = {
        {PowerUpType::POWER_BULLET, 1, 5, 1, 3, false, 1, 5, 1},   // already 5 red
        {PowerUpType::POWER_BULLET, 2, 3, 1, 3, true, 1, 5, 1},    // green replaced by 5 red
        {PowerUpType::POWER_BULLET, 1, 4, 1, 3, true, 1, 5, 1},    // topped up
        {PowerUpType::POWER_BULLET, 0, 0, 1, 0, false, 0, 0, 1},   // none in stock
        {PowerUpType::BOUNCE_BULLET, 2, 5, 1, 3, false, 2, 5, 1},  // already 5 green
        {PowerUpType::BOUNCE_BULLET, 1, 5, 1, 1, true, 2, 5, 1},   // red replaced; last one of the stock
        {PowerUpType::BOUNCE_BULLET, 0, 0, 1, 0, false, 0, 0, 1},
        {PowerUpType::SHIELD, 0, 0, 1, 3, true, 0, 0, 3},
        {PowerUpType::SHIELD, 0, 0, 3, 3, false, 0, 0, 3},
        {PowerUpType::SHIELD, 0, 0, 0, 0, false, 0, 0, 0},
    };
    App& app = room.app(0);
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(PowerUpTypeName(c.type)) + " stock " + std::to_string(c.stock));
        SkillButtonUI* button = nullptr;
        {
            AppScope scope(app);
            net::NetworkView& me = View(0, 0);
            // SetAmmo takes the amount first and the bullet kind second, the reverse of the column
            // order in the table.
            Ext::SetAmmo(me, c.ammo, c.bullet);
            Ext::SetShield(me, c.shield);
            GameData& data = GameData::Of(app);
            UIGame& ui = *A(0).ui;
            // The comma makes one statement of two steps, so both the stock and the choice of
            // button depend on the condition.
            if (c.type == PowerUpType::SHIELD)
                data.SetAmountPowerUpShield(c.stock), button = ui.shieldButtonUI;
            if (c.type == PowerUpType::BOUNCE_BULLET)
                data.SetAmountPowerUpBounceBullet(c.stock), button = ui.bounceBulletButtonUI;
            if (c.type == PowerUpType::POWER_BULLET)
                data.SetAmountPowerUpPowerBullet(c.stock), button = ui.powerBulletdButtonUI;
            // Runs after the stock has been set, so that the buttons start from this case's amount
            // and not from the previous one.
            ui.InitSkillButtons();
            // Overwrites the colour left by the case before, which could otherwise satisfy the
            // check below without any reaction to the click.
            button->touchImage->color = {0, 0, 0, 1};
            button->button->onClick.Raise();  // the HUD button calls the match manager
        }
        room.Frames(3);
        AppScope scope(app);
        GameData& data = GameData::Of(app);
        int32_t stock = c.type == PowerUpType::SHIELD          ? data.AmountPowerUpShield()
                        : c.type == PowerUpType::BOUNCE_BULLET ? data.AmountPowerUpBounceBullet()
                                                               : data.AmountPowerUpPowerBullet();
        // An accepted power-up costs exactly one of the stock; a refused one costs nothing.
        EXPECT_EQ(stock, c.accepted ? c.stock - 1 : c.stock);
        EXPECT_EQ(button->touchImage->color, c.accepted ? SkillButtonUI::kAccepted : SkillButtonUI::kRefused);
        if (c.accepted) {
            EXPECT_EQ(button->amountTxt->text(), std::to_string(c.stock - 1));
            // The last one used up disables the button: a stock of 1 falls to 0, so IsEnabled()
            // must be false.
            EXPECT_EQ(button->IsEnabled(), c.stock - 1 > 0);
        }
        for (int viewer = 0; viewer < 2; ++viewer) {
            AppScope s(room.app(static_cast<std::size_t>(viewer)));
            net::NetworkView& tank = View(viewer, 0);
            EXPECT_EQ(Ext::GetBullet(tank), c.wantBullet) << "client " << viewer;
            EXPECT_EQ(Ext::GetAmmo(tank), c.wantAmmo) << "client " << viewer;
            EXPECT_EQ(Ext::GetShield(tank), c.wantShield) << "client " << viewer;
        }
    }
    // The stock is kept with the saved progress.
    AppScope scope(app);
    SaveGameManager::Of(app).OnLateUpdate();  // the per-frame save step
    auto saved = nlohmann::json::parse(app.prefs().GetString(GameData::KEY_GUEST_SAVE));
    // The amounts are saved in shifted form and have to be shifted back before comparing. Both are
    // 0 because the last shield case and the last bounce case set an empty stock.
    EXPECT_EQ(BitShifting::UnShiftInt(saved["SaveData"]["_amountPowerUpShield"].get<int32_t>()), 0);
    EXPECT_EQ(BitShifting::UnShiftInt(saved["SaveData"]["_amountPowerUpBounceBullet"].get<int32_t>()), 0);
}

TEST_F(MatchRules, HotKeysUseThePowerUpsOnlyWhileTheTankIsAlive) {
    Start(1);
    App& app = room.app(0);
    Input& input = InputSystem::InputOf(app);
    // Holds the key for one frame, then runs two more after the release so that the next press
    // counts as a new one and its effect has arrived.
    auto press = [&](Key k) {
        input.KeyDown(k);
        room.Frames(1);
        input.KeyUp(k);
        room.Frames(2);
    };
    // Order of the six numbers: shield, bullet kind and ammunition on the tank, then the stock of
    // shields, bounce bullets and power bullets.
    auto state = [&] {
        AppScope scope(app);
        net::NetworkView& me = View(0, 0);
        GameData& d = GameData::Of(app);
        return std::vector<int32_t>{Ext::GetShield(me),
                                    Ext::GetBullet(me),
                                    Ext::GetAmmo(me),
                                    d.AmountPowerUpShield(),
                                    d.AmountPowerUpBounceBullet(),
                                    d.AmountPowerUpPowerBullet()};
    };
    EXPECT_EQ(state(), (std::vector<int32_t>{0, 0, 0, 3, 3, 3}));
    A(0).tanks[0]->isDeath = true;
    press(Key::Num1);
    press(Key::Num2);
    press(Key::Num3);
    EXPECT_EQ(state(), (std::vector<int32_t>{0, 0, 0, 3, 3, 3})) << "ignored while dead";
    A(0).tanks[0]->isDeath = false;
    press(Key::Num1);
    // Each key changes the tank and takes one from its own stock. Key 1 gives shield 3, key 2 five
    // bounce bullets, and key 3 replaces those with five power bullets.
    EXPECT_EQ(state(), (std::vector<int32_t>{3, 0, 0, 2, 3, 3}));
    press(Key::Num2);
    EXPECT_EQ(state(), (std::vector<int32_t>{3, 2, 5, 2, 2, 3}));
    press(Key::Num3);
    EXPECT_EQ(state(), (std::vector<int32_t>{3, 1, 5, 2, 2, 2}));
}

TEST_F(MatchRules, DeathDisplayNamesTheKillerInItsTeamColourOrYourself) {
    Start(2);
    App& app = room.app(0);
    AppScope scope(app);
    UIGame& ui = *A(0).ui;
    Player& me = *A(0).tanks[0];
    // Joystick and bullet box are switched on first; otherwise the checks that the death display
    // hides them would prove nothing.
    ui.ShowJoystick();
    ui.bulletBoxUI->SetActive(true);

    me.killedBy = &A(0).tanks[1]->gameObject();  // P2's tank, team 1
    A(0).gm->DisplayDeath();
    EXPECT_EQ(ui.deathText->text(), "KILLED BY\n<color=#1E88E5>P2</color>");
    EXPECT_EQ(ui.killCounter[1]->text(), "1");
    EXPECT_FALSE(ui.bulletBoxUI->activeSelf());
    EXPECT_FALSE(ui.shieldButtonUI->IsEnabled());
    EXPECT_FALSE(ui.powerBulletdButtonUI->IsEnabled());
    for (UIJoystick* j : ui.controls) EXPECT_FALSE(j->gameObject().activeSelf());

    me.killedBy.reset();  // a fall into lava
    A(0).gm->DisplayDeath();
    // With no killer the text takes the colour of the player's own team, here team 0.
    EXPECT_EQ(ui.deathText->text(), "KILLED BY\n<color=#E53935>YOURSELF</color>");
    EXPECT_EQ(ui.killCounter[1]->text(), "1") << "no death counted against another tank";
}

TEST_F(MatchRules, RespawnCountdownShowsTheSliderThenRespawnsOnEveryClient) {
    Start(2);
    App& app = room.app(0);
    UIGame& ui = *A(0).ui;
    {
        AppScope scope(app);
        A(0).tanks[0]->killedBy.reset();
        A(0).gm->DisplayDeath();
        A(0).gm->Respawn();
    }
    // The slider shows the share of a 5 s delay that is left: 4/5 after 1 s and 1/5 after 4 s. The
    // tolerance of 0.02 allows 0.1 s, or six frames.
    Frames(1.0);
    EXPECT_TRUE(ui.spawnDelaySlider->gameObject().activeSelf());
    EXPECT_NEAR(ui.spawnDelaySlider->value(), 4.0f / 5, 0.02f);
    Frames(3.0);
    EXPECT_NEAR(ui.spawnDelaySlider->value(), 1.0f / 5, 0.02f);
    EXPECT_TRUE(A(1).respawnCalls.empty());
    // Brings the total to 5.1 s, just past the end of the delay.
    Frames(1.1);
    EXPECT_FALSE(ui.spawnDelaySlider->gameObject().activeSelf());
    EXPECT_EQ(ui.deathText->text(), "");
    EXPECT_TRUE(ui.shieldButtonUI->IsEnabled()) << "power-up buttons re-initialised";
    room.Frames(3);
    for (int i = 0; i < 2; ++i) {
        // View 1001 is client 0's tank. Comparing the whole list also proves that the call arrived
        // exactly once on each client.
        EXPECT_EQ(A(i).respawnCalls, (std::vector<std::string>{"1001 0"})) << "client " << i;
        AppScope scope(room.app(static_cast<std::size_t>(i)));
        EXPECT_EQ(RoomExtensions::GetSpawnId(), 1) << "the next spawn slot";
    }
}

TEST_F(MatchRules, GameOverDisplayStopsTheCountdownHidesTheMaskAndOpensTheRightPanel) {
    Start(2, GameMode::TDM);
    SetRoom("score", {5, 9, 9, 2, 0, 0});
    for (int i = 0; i < 2; ++i) {
        AppScope scope(room.app(static_cast<std::size_t>(i)));
        // Starts a countdown first, so that the game-over display has one to stop.
        A(i).gm->Respawn();
        A(i).gm->DisplayGameOver(1);  // team 1 (client 1) wins
    }
    // Longer than the 5 s delay, so a countdown still running would have recorded a respawn by
    // now.
    Frames(6);
    for (int i = 0; i < 2; ++i) {
        Arena& a = A(i);
        EXPECT_TRUE(a.respawnCalls.empty()) << "countdown stopped";
        EXPECT_FALSE(a.gm->respawnCountdownRunning());
        EXPECT_FALSE(a.tanks[static_cast<std::size_t>(i)]->enabled());
        EXPECT_FALSE(a.rig->GetComponent<Camera>()->ShowsLayer(5));
        EXPECT_EQ(a.ui->gameWinPanel->IsOpen(), i == 1);
        EXPECT_EQ(a.ui->gameLosePanel->IsOpen(), i == 0);
        EXPECT_TRUE(a.ui->IsGameEndPanelOpen());
        // Teams by falling score, with the higher index first on a tie: from {5, 9, 9, 2, 0, 0}
        // the two nines give 2 then 1, followed by 0 and 3, and the two zeros give 5 then 4.
        EXPECT_EQ(a.ui->lastGameOver.order, (std::vector<int>{2, 1, 0, 3, 5, 4}));
    }
}
