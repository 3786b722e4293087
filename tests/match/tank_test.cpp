// Tanks in a room of three clients (the first is the master): shots in one order, ammunition,
// hits, deaths with kill credit, game over, lava, respawns, late joiners and remote placement.

#include <gtest/gtest.h>

#include <cmath>

#include "account/login_service.h"
#include "hud/game_over_panel.h"
#include "hud/kill_streak_text.h"
#include "hud/ui_joystick.h"
#include "match/bullet.h"
#include "match/lava_controller.h"
#include "net/state_stream.h"
#include "persistence/constants.h"
#include "platform/analytics_sdk.h"
#include "services/analytics_service.h"
#include "services/tracking_manager.h"
#include "session/room_extensions.h"
#include "session/rpc_names.h"
#include "support/tank_room.h"

using namespace game;
using gametest::TankRoom;

namespace {

// The player-property updates a client hears, with the keys and values of each.
struct UpdateLog : net::RoomCallbacks {
    // One entry per callback, so keys that were written together stay together in one table.
    std::vector<net::Table> updates;
    void OnPlayerPropertiesUpdate(const net::NetPlayer&, const net::Table& changed) override {
        updates.push_back(changed);
    }
};

// Three tanks: the master's far away, client 1 shoots along +z at client 2's tank 5 ahead.
class Tanks : public ::testing::Test {
  protected:
    // Tank i belongs to client i, and the last argument is its team. The three pointers are the
    // owners' own copies; the copies on other clients are reached through t.Tank.
    void SetUp() override {
        master = t.AddTank(0, {-20, 0, 0}, 0);
        shooter = t.AddTank(1, {0, 0, 0}, 1);
        target = t.AddTank(2, {0, 0, 5}, 2);
        t.Seconds(2.5);  // the spawn shields decay
    }
    // Shoots with client i's own tank. The scope makes that client's app the current one for calls
    // that take no app argument. Setting nextFire to 0 lifts the cooldown, so a test can fire at
    // once; the zero direction leaves the turret where it points.
    void Fire(std::size_t i = 1) {
        Player* p = t.Tank(i, t.Actor(i));
        engine::AppScope s(t.room.app(i));
        p->nextFire = 0;
        p->Shoot({0, 0});
    }
    // A client that has no copy of the tank counts as not dead, so Until can poll this before all
    // copies exist.
    bool DeadEverywhere(std::size_t i) {
        for (Player* c : t.Copies(i))
            if (!c || !c->isDeath) return false;
        return true;
    }
    TankRoom t{3};
    Player *master = nullptr, *shooter = nullptr, *target = nullptr;
};

}  // namespace

TEST_F(Tanks, StartShowsFullHealthAndTheSpawnShieldDecaysOnEveryCopy) {
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(t.Health(j, 2), 10) << "client " << j;
        EXPECT_EQ(t.Shield(j, 2), 0) << "one unit, gone after 2 s";
        EXPECT_EQ(t.Tank(j, t.Actor(2))->curShield(), 0);
    }
    EXPECT_EQ(t.Manager(1)->localPlayer.get(), shooter);
}

// The owner and the master both decay the shield and write it; the owner hears of the 3 a frame
// later, so the two cross each unit one frame apart. Every copy still shows 3, 2, 1, 0 at 2 s steps.
TEST_F(Tanks, AShieldOfThreeLastsSixSecondsOnEveryCopyWhenTwoCopiesWriteItsDecay) {
    t.MasterWrites(2, [](const net::NetPlayer& p) { PlayerExtensions::SetShield(p, 3); });
    // MasterWrites stepped 3 frames after the master's copy took the 3.
    t.room.Frames(120 - 3 - 6);
    // 120 frames are 2 s, one unit of shield. The 3 + 111 frames so far put the first pass at
    // frame 114, six before a step; 12 more lead to 126, six after it; the last 108 lead to 234,
    // six before the next. The margin of six covers the delay between clients.
    for (int expected : {3, 2, 1}) {
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_EQ(t.Shield(j, 2), expected) << "client " << j << " just before a step";
            EXPECT_EQ(t.Tank(j, t.Actor(2))->curShield(), expected) << "client " << j;
        }
        t.room.Frames(12);
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_EQ(t.Shield(j, 2), expected - 1) << "client " << j << " just after a step";
            EXPECT_EQ(t.Tank(j, t.Actor(2))->curShield(), expected - 1) << "client " << j;
        }
        t.room.Frames(120 - 12);
    }
}

TEST_F(Tanks, ShotsOfSeveralTanksRunInOneOrderOnEveryClient) {
    // All three shots are fired before a frame is stepped, so they are under way together and the
    // clients agree only if something gives them one order.
    for (std::size_t i : {2u, 0u, 1u}) Fire(i);
    t.room.Frames(4);
    std::vector<std::vector<int32_t>> orders;
    for (std::size_t j = 0; j < 3; ++j) {
        engine::AppScope s(t.room.app(j));
        Pool* pool = PoolManager::Pools().Find(t.room.app(j).content().Prefab("BulletNormal"));
        ASSERT_NE(pool, nullptr);
        std::vector<int32_t> owners;
        // The active list is in hand-out order, so the owners of its bullets, read front to back,
        // give the order in which this client ran the shots.
        for (auto& b : pool->active)
            owners.push_back(b->GetComponent<Bullet>()->owner->GetComponent<Player>()->GetView()->ownerActor);
        orders.push_back(owners);
    }
    EXPECT_EQ(orders[0].size(), 3u);
    EXPECT_EQ(orders[1], orders[0]);
    EXPECT_EQ(orders[2], orders[0]);
}

TEST_F(Tanks, OnlyTheMasterSpendsAmmunitionAndTheLastBulletResetsTheTypeInTheSameWrite) {
    // Two bullets of type 1: the first shot leaves 2 - 1 = 1 and keeps the type, the second leaves
    // 0 and sets the type back to 0.
    t.MasterWrites(1, [](const net::NetPlayer& p) { PlayerExtensions::SetAmmo(p, 2, 1); });
    UpdateLog log;
    t.room.client(2).AddCallbacks(&log);
    // The other two clients run the shot while the master is deaf to it; a count that dropped now
    // would have been written by one of them.
    t.room.client(0).SetMessageQueueRunning(false);  // the master does not hear the shot yet
    Fire();
    t.room.Frames(20);
    for (std::size_t j : {1u, 2u}) EXPECT_EQ(t.Ammo(j, 1), 2) << "client " << j << ": only the master writes";
    t.room.client(0).SetMessageQueueRunning(true);
    t.room.Frames(10);
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(t.Ammo(j, 1), 1);
    EXPECT_EQ(shooter->curBulletType(), 1);
    // Forgets what the first shot sent, so the search below sees only the updates of the last
    // bullet.
    log.updates.clear();
    Fire();
    t.room.Frames(10);
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(t.Ammo(j, 1), 0);
        EXPECT_EQ(t.BulletOf(j, 1), 0);
    }
    bool together = false;
    // Two separate writes would end in the same values. One table with both keys shows that no
    // client sees an empty count with the old type in between.
    for (auto& u : log.updates) together = together || (u.count("ammo") && u.count("bullet"));
    EXPECT_TRUE(together) << "count and type arrive in one write";
    // log is a local while the room lives on in the fixture, so the client has to let go of the
    // pointer before the test returns.
    t.room.client(2).RemoveCallbacks(&log);
}

TEST_F(Tanks, AShieldedHitCostsOneUnitAndNoHealth) {
    t.MasterWrites(2, [](const net::NetPlayer& p) { PlayerExtensions::SetShield(p, 3); });
    Fire();
    ASSERT_TRUE(t.Until([&] { return t.Shield(0, 2) == 2; }));
    t.room.Frames(3);
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(t.Health(j, 2), 10);
        EXPECT_EQ(t.Shield(j, 2), 2);
    }
}

TEST_F(Tanks, ALethalHitKillsCreditsTheKillerAndChargesTheVictim) {
    // The tax is static and shared with the other tests in the program, so it is put back to its
    // default once the kill has been paid.
    Constants::PERCENT_TAX_PER_GAME = 0.29f;
    t.Data(2).SetUserID("u2");  // a signed-in victim pays for its next life
    {
        engine::AppScope s(t.room.app(2));
        LoginService::SetCurLoginServiceType(LoginServiceType::EMAIL);
        TrackingManager::Instance().Init();
    }
    t.Data(2).SetHeart(5);
    t.MasterWrites(2, [](const net::NetPlayer& p) { PlayerExtensions::SetHealth(p, 3); });
    Fire();
    ASSERT_TRUE(t.Until([&] { return DeadEverywhere(2); }));
    Constants::PERCENT_TAX_PER_GAME = Constants::PERCENT_TAX_PER_GAME_DEFAULT;
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(t.Health(j, 2), 255) << "the death marker -1 as a byte";
        EXPECT_FALSE(t.Tank(j, t.Actor(2))->gameObject().activeSelf());
        // Each client has its own objects, so the killer is compared with the same client's copy
        // of the shooter's tank.
        EXPECT_EQ(t.Tank(j, t.Actor(2))->killedBy.get(), &t.Tank(j, t.Actor(1))->gameObject());
    }
    EXPECT_EQ(t.Data(1).KillInGame, 1);
    EXPECT_EQ(t.Data(1).Token(), 71) << "100 - trunc(100 x 0.29f) in single precision";
    EXPECT_EQ(t.Data(1).TokenInGame, 71);
    EXPECT_EQ(t.Data(1).TotalKill(), 1);
    EXPECT_EQ(t.Data(1).TokenMemo(), "Token from play");
    EXPECT_EQ(t.room.app(1).prefs().GetInt("KEY_COUNT_TOKEN_TO_REVIEW"), 71);
    EXPECT_EQ(t.Data(0).KillInGame + t.Data(2).KillInGame, 0);
    EXPECT_EQ(t.Data(2).TotalDeath(), 1);
    EXPECT_EQ(t.Data(2).DeathInGame, 1);
    EXPECT_EQ(t.Data(2).Heart(), 4);
    engine::AppScope s(t.room.app(2));
    std::vector<std::string> logged;
    for (auto& r : TrackingManager::Instance().analytics()->sdk().records())
        if (r["op"] == "log_event" && r["name"] == "USE_HEART") logged.push_back(r["params"].dump());
    EXPECT_EQ(logged, std::vector<std::string>{R"({"Hearts":"1","Level":"1","UserID":"u2"})"});
    EXPECT_EQ(RoomExtensions::GetScore()->at(1), 1) << "the killer's team scores";
}

TEST_F(Tanks, AGuestsDeathInTheFreeForAllOpensTheDeathPanelAndKeepsTheirTenHearts) {
    t.MasterWrites(2, [](const net::NetPlayer& p) { PlayerExtensions::SetHealth(p, 3); });
    Fire();
    ASSERT_TRUE(t.Until([&] { return DeadEverywhere(2); }));
    engine::AppScope s(t.room.app(2));
    EXPECT_TRUE(LoginService::IsGuestUser());
    EXPECT_EQ(t.Data(2).Heart(), 10) << "a guest starts with the stored default and pays no heart";
    GameManager* gm = GameManager::GetInstance();
    ASSERT_TRUE(gm && UIGame::Of(t.room.app(2)));
    EXPECT_TRUE(UIGame::Of(t.room.app(2))->deathPanel->IsOpen()) << "play again";
    EXPECT_FALSE(UIGame::Of(t.room.app(2))->dontHaveEnoughTokenPanel->IsOpen());
}

TEST(KillReward, IsComputedInSinglePrecision) {
    struct Case {
        float tax;
        int reward;
    } cases[] = {{0.1f, 90}, {0.15f, 85}, {0.0f, 100}, {0.29f, 71}};
    // 0.29f lies just below 0.29. In single precision 100 x 0.29f rounds to 29 and the reward is
    // 100 - 29 = 71; in double precision the product stays near 28.9999992, is cut to 28 and gives
    // 72. The other three rates come out the same either way.
    for (auto c : cases) {
        Constants::PERCENT_TAX_PER_GAME = c.tax;
        EXPECT_EQ(Constants::KillReward(), c.reward) << c.tax;
    }
    Constants::PERCENT_TAX_PER_GAME = Constants::PERCENT_TAX_PER_GAME_DEFAULT;
}

TEST_F(Tanks, TheStreakShowsFromTheSecondKillAndADeathResetsIt) {
    auto killOnce = [&] {
        // Any shield the tank still has would take the hit in place of its health, so it is
        // cleared along with setting the health to 3.
        t.MasterWrites(2, [](const net::NetPlayer& p) {
            PlayerExtensions::SetShield(p, 0);
            PlayerExtensions::SetHealth(p, 3);
        });
        Fire();
        ASSERT_TRUE(t.Until([&] { return DeadEverywhere(2); }));
    };
    auto respawn = [&] {
        {
            engine::AppScope s(t.room.app(2));
            target->CmdRespawn();
        }
        ASSERT_TRUE(t.Until([&] { return !target->isDeath && t.Health(2, 2) == 10; }));
        engine::AppScope s(t.room.app(2));
        // Only the owner's copy is moved; the 20 frames give the stream time to carry the new
        // place to the other clients' copies.
        target->transform().SetPosition({0, 0, 5});  // back in the line of fire
        t.room.Frames(20);
    };
    KillStreakText* banner = nullptr;
    {
        engine::AppScope s(t.room.app(1));
        banner = KillStreakText::GetInstance();
    }
    ASSERT_NE(banner, nullptr);
    killOnce();
    EXPECT_EQ(shooter->killStreak(), 1);
    EXPECT_EQ(banner->shownText(), "");
    respawn();
    killOnce();
    EXPECT_EQ(shooter->killStreak(), 2);
    EXPECT_EQ(banner->shownText(), "DOUBLE KILL");
    // Two kills at the default tax pay 90 each.
    EXPECT_EQ(t.Data(1).Token(), 180);
}

TEST(TankGameOver, TheKillThatReachesMaxScoreEndsTheMatchWithoutADeath) {
    TankRoom t(3, GameMode::TDM);
    // Each client has its own manager with its own limit, so it is set on all three before the
    // first tank is created. With a limit of 1 the first kill ends the match.
    for (std::size_t j = 0; j < 3; ++j) t.Manager(j)->maxScore = 1;
    t.AddTank(0, {-20, 0, 0}, 0);
    Player* shooter = t.AddTank(1, {0, 0, 0}, 1);
    t.AddTank(2, {0, 0, 5}, 2);
    t.Seconds(2.5);
    t.MasterWrites(2, [](const net::NetPlayer& p) { PlayerExtensions::SetHealth(p, 3); });
    {
        engine::AppScope s(t.room.app(1));
        shooter->Shoot({0, 0});
    }
    // The health marker is the only sign of this kill on the tank. Waiting for isDeath would time
    // out, as it stays false here.
    ASSERT_TRUE(t.Until([&] { return t.Health(2, 2) == 255; }));
    t.room.Frames(5);
    EXPECT_FALSE(t.room.client(2).CurrentRoom()->open) << "the room closes";
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_FALSE(t.Tank(j, t.Actor(2))->isDeath) << "no RpcDeath for the winning kill";
        EXPECT_TRUE(UIGame::Of(t.room.app(j))->lastGameOver.shown) << "client " << j;
    }
    EXPECT_TRUE(UIGame::Of(t.room.app(1))->lastGameOver.isLocalPlayerWin);
    EXPECT_EQ(t.Data(1).KillInGame, 0) << "no death, no credit";
}

TEST_F(Tanks, ATankDrivingIntoLavaFallsOnceWithoutScore) {
    for (std::size_t j = 0; j < 3; ++j) {
        // Each client simulates its own world, so the lava trigger is built in all three. It is
        // centred at x 8, and the tank drives towards it from x 0.
        engine::GameObject* lava =
            TankRoom::Wall(t.room.app(j), {8, 0.1f, 0}, {4, 0.2f, 4}, engine::Layers::IgnoreRaycast, true);
        engine::AppScope s(t.room.app(j));
        lava->AddComponent<LavaController>();
    }
    int frames = 0;
    // The cap of 120 frames ends the loop if the tank never falls, and the ASSERT after it then
    // reports that.
    while (!DeadEverywhere(1) && frames++ < 120) {
        {
            engine::AppScope s(t.room.app(1));
            if (!shooter->isDeath) shooter->Move({1, 0});
        }
        t.room.Frames(1);
    }
    ASSERT_TRUE(DeadEverywhere(1));
    t.room.Frames(30);
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(t.Health(j, 1), 255);
        EXPECT_EQ(t.Tank(j, t.Actor(1))->killedBy.get(), nullptr);
    }
    EXPECT_EQ(t.Data(1).TotalDeath(), 1) << "entered once";
    engine::AppScope s(t.room.app(0));
    EXPECT_EQ(RoomExtensions::GetScore(), std::vector<int32_t>(6, 0));
}

TEST_F(Tanks, DuplicateDeathsStrayRespawnsAndCallsFromTheWrongSenderAreIgnored) {
    {
        engine::AppScope s(t.room.app(0));
        net::NetworkView* v = t.Tank(0, t.Actor(2))->GetView();
        // The same death twice in a row: the second call finds the tank dead already and must not
        // count, which the TotalDeath of 1 checks below.
        v->Rpc(rpc::RpcDeath, net::RpcTarget::All, {net::Value(int16_t{0})});
        v->Rpc(rpc::RpcDeath, net::RpcTarget::All, {net::Value(int16_t{0})});
        net::NetworkView* alive = t.Tank(0, t.Actor(1))->GetView();
        // The sender is the master, but the tank is alive, so the call must not move it to a
        // spawn.
        alive->Rpc(rpc::RpcRespawn, net::RpcTarget::AllViaServer, {net::Value(int16_t{2})});
    }
    {
        // Calls from clients that may not make them: a death from a non-master, a shot for
        // someone else's tank.
        engine::AppScope s(t.room.app(1));
        t.Tank(1, t.Actor(0))->GetView()->Rpc(rpc::RpcDeath, net::RpcTarget::All, {net::Value(int16_t{0})});
        t.Tank(1, t.Actor(0))
            ->GetView()
            ->Rpc(rpc::CmdShoot, net::RpcTarget::AllViaServer,
                  {net::Value(std::vector<int16_t>{0, 8, 0}), net::Value(int16_t{0})});
    }
    t.room.Frames(10);
    EXPECT_TRUE(DeadEverywhere(2));
    EXPECT_EQ(t.Data(2).TotalDeath(), 1);
    for (Player* c : t.Copies(0)) EXPECT_FALSE(c->isDeath);
    for (std::size_t j = 0; j < 3; ++j) {
        engine::AppScope s(t.room.app(j));
        Pool* pool = PoolManager::Pools().Find(t.room.app(j).content().Prefab("BulletNormal"));
        // The pool is created when the first bullet is spawned, so having no pool also means that
        // no shot was run.
        EXPECT_TRUE(!pool || pool->active.empty()) << "client " << j;
    }
    for (Player* c : t.Copies(1)) {
        EXPECT_FALSE(c->isDeath);
        EXPECT_LT(glm::length(c->transform().position() - glm::vec3(0, 0, 0)), 0.5f)
            << "not moved to a spawn";
    }
}

// A hand-over in the middle of a kill: the old master (client 0) and the new one (client 1) each
// announce the death of client 2's tank with themselves as the killer. Whichever call the relay
// took from the master of that moment is the one every client keeps, its sender included; the
// victim dies once and one killer is paid.
TEST(TankHandOver, TwoMastersAnnouncingOneDeathLeaveOneKillerOnEveryClient) {
    for (const bool deathBeforeHandOver : {true, false}) {
        gametest::TankRoom t{3};
        for (std::size_t i = 0; i < 3; ++i)
            t.AddTank(i, {10.f * static_cast<float>(i), 0, 0}, static_cast<int>(i));
        t.Seconds(2.5);
        auto announce = [&](std::size_t by) {
            engine::AppScope s(t.room.app(by));
            t.Tank(by, t.Actor(2))
                ->SendDeath(static_cast<int16_t>(t.Tank(by, t.Actor(by))->GetView()->viewId));
        };
        {
            engine::AppScope s(t.room.app(0));
            if (deathBeforeHandOver) announce(0);
            // No frame is stepped between the death and the hand-over, so the order of the calls
            // here decides whether client 0 is still master when the relay takes its death call.
            ASSERT_TRUE(t.room.client(0).SetMasterClient(t.Actor(1)));
            if (!deathBeforeHandOver) announce(0);  // not master any more when the relay takes it
            t.room.client(0).SendOutgoingCommands();
        }
        // Client 1 announces only once it has learned that it is the master, since a death from a
        // non-master is ignored.
        ASSERT_TRUE(t.Until([&] { return t.room.client(1).IsMasterClient(); }));
        announce(1);
        ASSERT_TRUE(t.Until([&] {
            for (Player* c : t.Copies(2))
                if (!c || !c->isDeath) return false;
            return true;
        }));
        t.room.Frames(10);
        // With the death first, the relay takes it while client 0 is still master, and client 1's
        // later call finds the tank dead. With the hand-over first, client 0's call comes from a
        // non-master and is ignored, so client 1's counts.
        const std::size_t killer = deathBeforeHandOver ? 0 : 1;
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_EQ(t.Tank(j, t.Actor(2))->killedBy.get(), &t.Tank(j, t.Actor(killer))->gameObject())
                << "client " << j << (deathBeforeHandOver ? ", death before the hand-over" : "");
        EXPECT_EQ(t.Data(2).TotalDeath(), 1);
        EXPECT_EQ(t.Data(killer).KillInGame, 1);
        EXPECT_EQ(t.Data(1 - killer).KillInGame, 0);
    }
}

TEST_F(Tanks, TheSpawnSlotWrapsFromThreeToZero) {
    {
        engine::AppScope s(t.room.app(0));
        // Puts the room at slot 3 before the respawn. The respawn uses slot 3 and leaves 0 for the
        // next tank, which is read back below.
        t.room.client(0).SetRoomProperties({{RoomExtensions::spawnId, net::Value(int32_t{3})}});
        t.Tank(0, t.Actor(2))->FallToLava();
    }
    ASSERT_TRUE(t.Until([&] { return DeadEverywhere(2); }));
    {
        engine::AppScope s(t.room.app(2));
        target->CmdRespawn();
    }
    ASSERT_TRUE(t.Until([&] {
        for (Player* c : t.Copies(2))
            if (c->isDeath) return false;
        return true;
    }));
    t.room.Frames(3);
    engine::AppScope s(t.room.app(1));
    EXPECT_EQ(RoomExtensions::GetSpawnId(), 0);
    // The tank was added with team 2 yet appears at the spawn of teams[3]: in this match the place
    // comes from the room's slot, not from the team.
    glm::vec3 slot3 = t.Manager(1)->teams[3].spawn->transform().position();
    EXPECT_LT(glm::length(target->transform().position() - slot3), 0.5f);
    EXPECT_EQ(target->spawnPos(), target->transform().position());
    EXPECT_EQ(t.Health(1, 2), 10);
}

TEST(TankLateJoin, ACopyCreatedWhileItsTankIsDestroyedStaysHiddenUntilTheRespawn) {
    gametest::RoomClients* room = nullptr;
    TankRoom t(2);
    room = &t.room;
    Player* mine = t.AddTank(1, {0, 0, 0}, 1);
    {
        engine::AppScope s(t.room.app(0));
        t.Tank(0, t.Actor(1))->FallToLava();
    }
    ASSERT_TRUE(t.Until([&] { return mine->isDeath; }));
    // A third client joins the room now.
    engine::App& late = room->Add("late", [](engine::App& a) {
        app::InstallSimulation(a);
        app::WireGame(a);
    });
    // The late client needs a world of its own, so its floor, pool manager and game manager are
    // made here by hand. The floor is 1 high and centred at y -0.5, which puts its top at y 0.
    TankRoom::Wall(late, {0, -0.5f, 0}, {400, 1, 400});
    {
        engine::AppScope s(late);
        late.CreateObject("PoolManager")->AddComponent<PoolManager>();
        late.CreateObject("GameManager")->AddComponent<GameManager>();
    }
    room->client(late).ConnectToRegion("eu");
    room->Frames(3);
    room->client(late).JoinRoom("match");
    ASSERT_TRUE(t.Until([&] { return t.Tank(2, t.Actor(1)) != nullptr; }));
    t.room.Frames(3);
    Player* copy = t.Tank(2, t.Actor(1));
    // The death was announced before this client joined, so its copy has to find out at creation
    // that the tank is destroyed.
    EXPECT_TRUE(copy->isDeath);
    EXPECT_FALSE(copy->gameObject().activeSelf());
    {
        engine::AppScope s(t.room.app(1));
        mine->CmdRespawn();
    }
    // The respawn must also reach a copy whose object is inactive, or the late client would never
    // see the tank again.
    ASSERT_TRUE(t.Until([&] { return !copy->isDeath; }));
    EXPECT_TRUE(copy->gameObject().activeSelf());
}

TEST_F(Tanks, ARemoteCopyFollowsItsTankOverTheStream) {
    Player* copy = t.Tank(2, t.Actor(1));
    for (int f = 0; f < 90; ++f) {
        {
            engine::AppScope s(t.room.app(1));
            shooter->Move({-1, 0});
        }
        t.room.Frames(1);
        glm::vec3 p = copy->transform().position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "frame " << f;
    }
    t.room.Frames(30);
    EXPECT_LT(glm::length(copy->transform().position() - shooter->transform().position()), 0.3f);
    EXPECT_EQ(copy->turretRotation, shooter->turretRotation);
}

// Packets fed straight to the copy, with the server times they would carry (the in-process relay
// stamps real time, the test clock is manual).
TEST_F(Tanks, ARemoteCopyMovesSmoothlyBetweenPacketsAndNeverJumpsToNaN) {
    t.room.client(1).serializationRate = 0;  // only the packets below reach the copy
    t.room.Frames(10);
    Player* copy = t.Tank(2, t.Actor(1));
    // Builds one stream packet: the turret angle as int16 first, then the position, the order in
    // which the copy reads them. The parameter x is an extra offset along x, used below for the
    // jumps and the NaN.
    auto packet = [&](double time, glm::vec3 p, float x = 0) {
        net::StateEvent e;
        e.viewId = copy->GetView()->viewId;
        e.serverTime = time;
        e.data = net::StateWriter().Put(int16_t{90}).Put(net::Vec3{p.x + x, p.y, p.z}).Take();
        net::NetSystem::Of(t.room.app(2))->OnState(e);
    };
    glm::vec3 start = copy->transform().position();
    packet(100.0, start);
    packet(100.1, start + glm::vec3(0.8f, 0, 0));  // 0.8 units in 0.1 s
    std::vector<float> xs;
    for (int f = 0; f < 9; ++f) {
        t.room.Frames(1);
        xs.push_back(copy->transform().position().x - start.x);
    }
    // The copy spreads the 0.1 s between the packets over 6 frames of 1/60 s: after the first it
    // is 0.8 / 6 = 0.133 along, after the third 0.4, after the sixth 0.8. No further packet comes,
    // so from then on it must not run past the newest position.
    for (int f = 0; f < 6; ++f) EXPECT_NEAR(xs[f], 0.8f * (f + 1) / 6, 0.02f) << "frame " << f;
    for (int f = 6; f < 9; ++f) EXPECT_NEAR(xs[f], 0.8f, 1e-4f) << "holds at the newest position";
    // Two packets stamped with the same time: the copy goes straight to the newer position.
    packet(100.2, start, 3);
    // These packets are 100.2 - 100.2 = 0 s apart; dividing by that span would give an infinite or
    // NaN position.
    packet(100.2, start, 4);
    t.room.Frames(1);
    EXPECT_NEAR(copy->transform().position().x - start.x, 4, 1e-4f);
    // A position that is not a number is dropped whole.
    packet(100.3, start, NAN);
    t.room.Frames(1);
    glm::vec3 p = copy->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_NEAR(p.x - start.x, 4, 1e-4f);
    EXPECT_EQ(copy->turretRotation, 90);
}

TEST_F(Tanks, TheAimStickFiresOnATapButNotOnADragReleasedWithinAQuarterSecond) {
    UIGame* hud = UIGame::Of(t.room.app(1));
    ASSERT_EQ(hud->controls.size(), 2u);
    UIJoystick* aim = hud->controls[1];
    // Counts the active bullets on the shooter's own client. Before the first shot there is no
    // pool, which counts as 0.
    auto shots = [&] {
        engine::AppScope s(t.room.app(1));
        Pool* pool = PoolManager::Pools().Find(t.room.app(1).content().Prefab("BulletNormal"));
        return pool ? pool->active.size() : 0u;
    };
    auto release = [&] {
        engine::AppScope s(t.room.app(1));
        aim->onDragEnd.Raise({0, 0});
    };
    {
        engine::AppScope s(t.room.app(1));
        // The events are raised straight on the stick, without a pointer, so the test alone
        // decides their timing. The quarter second runs from this begin.
        aim->onDragBegin.Raise();
        aim->onDrag.Raise({1, 0});
    }
    t.Seconds(0.1);
    release();
    t.room.Frames(5);
    EXPECT_EQ(shots(), 0u) << "released 0.1 s after the drag began";
    EXPECT_EQ(shooter->turretRotation, 90) << "the drag still aims";
    // 0.1 s + 5 frames (0.083 s) + 0.2 s = 0.383 s since the drag began.
    t.Seconds(0.2);  // the quarter second of the drag has passed
    {
        engine::AppScope s(t.room.app(1));
        // No onDragBegin is raised this time, as with a real tap, and the zero direction leaves
        // the turret at the 90 set by the drag.
        aim->onDrag.Raise({0, 0});  // a tap: no drag, one (0, 0) then the release
    }
    release();
    t.room.Frames(5);
    EXPECT_EQ(shots(), 1u);
    EXPECT_EQ(shooter->turretRotation, 90) << "fired where the turret points";
}
