// Bots of offline matches: spawning only offline, names, teams, wandering over the navigation
// mesh, chasing and firing, kills by and of bots, the respawn after the match's respawn time,
// the stop at the end of a match, the variant driver, and the autopilot on a networked tank.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "app/autopilot.h"
#include "app/client_setup.h"
#include "app/offline_match.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/recorder.h"
#include "engine/ui/label.h"
#include "hud/leaderboard_ui.h"
#include "hud/ranking_tab.h"
#include "hud/ui_game.h"
#include "match/bot_driver.h"
#include "match/bot_spawner.h"
#include "match/game_manager.h"
#include "match/idle_check.h"
#include "match/player_ai.h"
#include "match/player_bot.h"
#include "persistence/constants.h"
#include "session/network_mode.h"
#include "session/room_extensions.h"
#include "support/tank_match.h"
#include "support/tank_room.h"

namespace {

using game::BotSpawner;
using game::PlayerBot;

struct OfflineArena : enginetest::TestApp {
    static engine::AppOptions Options(unsigned long long seed) {
        app::RegisterAllKinds();
        engine::AppOptions o;
        o.contentDir = gametest::ContentDir();
        o.seed = seed;
        return o;
    }
    explicit OfflineArena(int map = 0, unsigned long long seed = 7) : TestApp(Options(seed)) {
        app::InstallSimulation(*app);
        app->events().onEvent.Add([this](const nlohmann::ordered_json& e) { events.push_back(e); });
        app::StartOfflineMatch(*app, map);
        // The arena file is read on a worker thread: give it real time.
        for (int i = 0; i < 5000 && !Local(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frames(1);
        }
    }
    // The App goes first: its last events (tanks removed) still reach the listener.
    ~OfflineArena() {
        scope.reset();
        app.reset();
    }
    game::Player* Local() {
        game::GameManager* gm = game::GameManager::GetInstance();
        return gm ? gm->localPlayer.get() : nullptr;
    }
    std::vector<PlayerBot*> Bots() {
        std::vector<PlayerBot*> out;
        for (engine::GameObject* g : app->AllObjects())
            if (auto* b = g->GetComponent<PlayerBot>(); b && !g->isPrefab() && !g->IsDestroyed())
                out.push_back(b);
        return out;
    }
    std::vector<nlohmann::ordered_json> Events(const std::string& name) const {
        std::vector<nlohmann::ordered_json> out;
        for (const auto& e : events)
            if (e["event"] == name) out.push_back(e);
        return out;
    }
    std::vector<nlohmann::ordered_json> events;
};

TEST(OfflineBots, FiveBotsFightKillAndComeBackSoTheArenaNeverEmpties) {
    OfflineArena t;
    ASSERT_NE(t.Local(), nullptr) << "the player's tank";
    int fewestAlive = 99;
    for (int f = 0; f < 60 * 60; ++f) {
        t.Frames(1);
        if (f < 3 * 60) continue;  // the spawner takes 1 s + 5 x 0.25 s
        int alive = 0;
        for (PlayerBot* b : t.Bots()) alive += !b->isDead;
        fewestAlive = std::min(fewestAlive, alive);
    }
    std::vector<PlayerBot*> bots = t.Bots();
    ASSERT_EQ(bots.size(), 5u);
    std::set<int> teams;
    auto botName = [](const std::string& n) {
        return n.size() == 7 && n.rfind("Bot", 0) == 0 &&
               std::all_of(n.begin() + 3, n.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    for (PlayerBot* b : bots) {
        EXPECT_TRUE(botName(b->myName)) << b->myName;
        teams.insert(b->teamIndex);
    }
    EXPECT_EQ(teams.size(), 5u) << "each bot took the least-filled team";
    EXPECT_EQ(teams.count(game::PlayerExtensions::GetTeam(*t.Local()->GetView())), 0u) << "the player's own";
    auto size = game::RoomExtensions::GetSize();
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, std::vector<int32_t>(6, 1));

    std::set<std::string> botNames;
    for (PlayerBot* b : bots) botNames.insert(b->myName);
    // The scoreboard names each bot's row after the bot, and only the player's tank is "mine".
    game::UIGame* hud = game::UIGame::Of(game::GameManager::GetInstance()->app());
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(hud->leaderboardUI->shown().size(), 6u);
    int botRows = 0;
    for (game::RankingTab* row : hud->leaderboardUI->shown())
        botRows += botNames.count(row->userNameTxt->text()) > 0;
    EXPECT_EQ(botRows, 5);
    for (const auto& e : t.Events("tank_spawned"))
        EXPECT_EQ(e["mine"].get<bool>(), !botNames.count(e["name"].get<std::string>())) << e.dump();
    int byBots = 0, ofBots = 0;
    for (const auto& k : t.Events("kill")) {
        byBots += botNames.count(k["killer"]["name"].get<std::string>()) > 0;
        ofBots += botNames.count(k["victim"]["name"].get<std::string>()) > 0;
        EXPECT_EQ(k["reward"], game::Constants::KillReward());
    }
    EXPECT_GT(byBots, 0) << "kills by bots in 60 s";
    EXPECT_GT(ofBots, 0) << "kills of bots in 60 s";
    // Every bot death is followed by its respawn after the match's respawn time.
    const double respawn = game::GameManager::GetInstance()->respawnTime;
    for (const auto& d : t.Events("death")) {
        if (!botNames.count(d["name"].get<std::string>())) continue;
        double at = d["game_t"];
        if (at > 60 - respawn - 0.5) continue;
        bool back = false;
        for (const auto& r : t.Events("respawn"))
            if (r["view"] == d["view"] && r["game_t"].get<double>() > at) {
                EXPECT_NEAR(r["game_t"].get<double>() - at, respawn, 0.1);
                back = true;
                break;
            }
        EXPECT_TRUE(back) << d.dump();
    }
    EXPECT_GE(fewestAlive, 1) << "the arena never empties";
    for (PlayerBot* b : bots)
        if (!b->isDead) {
            EXPECT_EQ(b->health > 0, true) << b->myName << " came back whole";
        }
}

TEST(OfflineBots, NoBotInAnOnlineOrLanNetworkMode) {
    for (int mode : {0, 1}) {
        OfflineArena t;  // an offline client, but the stored mode says otherwise from here on
        // A fresh arena with the stored mode switched: the spawner decides when the scene starts.
        t->prefs().SetInt(game::KV_networkMode, mode);
        auto op = t->scenes().LoadScene(2);
        for (int i = 0; i < 5000 && !op->isDone(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            t.Frames(1);
        }
        for (PlayerBot* b : t.Bots()) t->Destroy(&b->gameObject());
        t.Frames(5 * 60);
        EXPECT_TRUE(t.Bots().empty()) << "mode " << mode;
        BotSpawner* s = t->FindObjectOfType<BotSpawner>();
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->enabled());
        EXPECT_EQ(s->spawned(), 0);
    }
}

TEST(OfflineBots, WanderPointsSpreadOverBothHorizontalAxesAndFallBackToTheOrigin) {
    OfflineArena t;
    glm::vec3 c(0, 0, 0);
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (int i = 0; i < 200; ++i) {
        glm::vec3 p = game::BotDriver::RandomPoint(*t.app, c, 6);
        EXPECT_LE(glm::length(glm::vec2(p.x, p.z)), 6 + 2.01f);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    EXPECT_GT(maxX - minX, 6) << "spread across x";
    EXPECT_GT(maxZ - minZ, 6) << "spread across z, not one line";
    // Far outside the arena every draw misses the mesh: the world origin.
    EXPECT_EQ(game::BotDriver::RandomPoint(*t.app, {500, 0, 500}, 6), glm::vec3(0));
}

TEST(OfflineBots, ABotWithoutEnemiesDrivesFromSpawnAreaToSpawnArea) {
    OfflineArena t;
    t.Frames(3 * 60);
    ASSERT_FALSE(t.Bots().empty());
    PlayerBot* b = t.Bots()[0];
    // Nobody in sight: the others go away, far out of range.
    for (engine::GameObject* g : t->AllObjects())
        if (auto* p = g->GetComponent<game::Player>(); p && p != b && !g->isPrefab()) g->SetActive(false);
    std::set<std::pair<int, int>> destinations;
    glm::vec3 last = b->targetPoint();
    bool wasDead = true;
    for (int f = 0; f < 30 * 60; ++f) {
        t.Frames(1);
        // A shot still in flight may destroy it: its respawn starts it afresh at its spawn area.
        if (b->isDead || wasDead) {
            wasDead = b->isDead;
            last = b->targetPoint();
            continue;
        }
        if (b->targetPoint() != last) {
            glm::vec3 before = b->transform().position();
            EXPECT_LT(glm::length(glm::vec2(before.x - last.x, before.z - last.z)), 1.6f)
                << "a new destination once it arrived";
            last = b->targetPoint();
            destinations.insert({static_cast<int>(last.x / 8), static_cast<int>(last.z / 8)});
        }
    }
    EXPECT_GE(destinations.size(), 3u) << "wandered between spawn areas";
}

TEST(OfflineBots, BotsStopMovingAndFiringOnTheFrameTheMatchIsOver) {
    OfflineArena t;
    t.Frames(4 * 60);
    game::GameManager* gm = game::GameManager::GetInstance();
    gm->gameMode = game::GameMode::TDM;
    gm->maxScore = 1;
    game::RoomExtensions::AddScore(0, 1);
    t.Frames(2);
    ASSERT_TRUE(gm->IsGameOver());
    std::vector<PlayerBot*> bots = t.Bots();
    ASSERT_EQ(bots.size(), 5u);
    std::map<PlayerBot*, glm::vec3> at;
    for (PlayerBot* b : bots) {
        EXPECT_TRUE(b->drivingOff());
        at[b] = b->transform().position();
    }
    std::map<PlayerBot*, float> nextFire;
    for (PlayerBot* b : bots) nextFire[b] = b->nextFire;
    t.Frames(3 * 60);
    for (PlayerBot* b : bots) {
        EXPECT_LT(glm::distance(at[b], b->transform().position()), 0.2f) << b->myName;
        EXPECT_EQ(nextFire[b], b->nextFire) << b->myName << " fired after the end";
    }
}

TEST(PlayerAIDriver, OnlyTheOwnCopySensesAndItsLayerIsPostProcessing) {
    gametest::TankRoom room(2);
    game::Player* a = room.AddTank(0, {0, 0, 0}, 0);
    game::Player* b = room.AddTank(1, {3, 0, 0}, 1);
    ASSERT_TRUE(a && b);
    game::PlayerAI* own;
    game::PlayerAI* copy;
    {
        engine::AppScope s(room.room.app(0));
        own = a->gameObject().AddComponent<game::PlayerAI>();
    }
    {
        engine::AppScope s(room.room.app(1));
        // Client 1's copy of client 0's tank also carries the driver.
        copy = room.Tank(1, room.room.client(0).LocalActor())->gameObject().AddComponent<game::PlayerAI>();
    }
    room.room.Frames(150);
    EXPECT_TRUE(own->driver().inRange.empty()) << "tanks sit on the Player layer, not PostProcessing";
    EXPECT_TRUE(copy->driver().inRange.empty());
    // Put the other tank on the layer the driver looks at: the own copy sees it, the other never.
    for (std::size_t i = 0; i < 2; ++i) {
        engine::AppScope s(room.room.app(i));
        room.Tank(i, room.room.client(1).LocalActor())->gameObject().SetLayer(engine::Layers::PostProcessing);
    }
    room.room.Frames(150);
    ASSERT_EQ(own->driver().inRange.size(), 1u);
    EXPECT_TRUE(copy->driver().inRange.empty()) << "not this client's tank";
}

TEST(AutopilotDriver, TwoAutopilotsHuntEachOtherOverTheRelayAndHuntAgainAfterEachRespawn) {
    gametest::TankMatch match(gametest::ContentDir(), 2, 2);
    ASSERT_TRUE(match.ok);
    std::vector<game::Autopilot*> pilots;
    std::vector<int> kills(2, 0);
    for (std::size_t i = 0; i < 2; ++i) {
        engine::App& a = match.room.app(i);
        engine::AppScope s(a);
        pilots.push_back(game::Autopilot::Create(a));
        a.events().onEvent.Add([&kills, i](const nlohmann::ordered_json& e) {
            if (e["event"] == "kill") ++kills[i];
        });
    }
    // Per client: respawns of its own tank, and how many of them were followed by a sighting.
    std::vector<int> respawns(2, 0), huntedAgain(2, 0);
    std::vector<bool> wasDead(2, false), looking(2, false);
    for (int f = 0; f < 120 * 60; ++f) {
        match.room.Frames(1);
        for (std::size_t i = 0; i < 2; ++i) {
            game::Player* me = match.own[i].get();
            ASSERT_NE(me, nullptr);
            if (wasDead[i] && !me->isDeath) ++respawns[i], looking[i] = true;
            wasDead[i] = me->isDeath;
            if (looking[i] && !pilots[i]->driver().inRange.empty()) ++huntedAgain[i], looking[i] = false;
        }
    }
    EXPECT_GE(kills[0], 2) << "kills seen by client 0";
    EXPECT_EQ(kills[0], kills[1]) << "both clients saw the same kills";
    int respawned = 0, hunted = 0;
    for (std::size_t i = 0; i < 2; ++i) respawned += respawns[i], hunted += huntedAgain[i];
    EXPECT_GE(respawned, 2);
    EXPECT_GE(hunted, respawned - 2) << "after a respawn the autopilot sees the enemy again";
    engine::AppScope s(match.room.app(0));
    // A dead tank takes no input, so the last action may lie a respawn countdown before the end;
    // what matters is that it stays far inside the idle limit.
    EXPECT_GT(game::IdleCheck::Of(match.room.app(0)).lastAction, 110.0f)
        << "the autopilot's input counts as the player's actions";
}

}  // namespace
