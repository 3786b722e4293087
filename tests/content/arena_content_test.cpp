// The arena scenes and the tank, bullet, effect and pick-up templates: they load, their blocks
// carry the match settings, and everything the bots and spawners stand on lies on the mesh.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "app/client_setup.h"
#include "app/game_wiring.h"
#include "engine/core/app.h"
#include "engine/core/layers.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/data_block.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/recorder.h"
#include "hud/ui_game.h"
#include "match/bot_spawner.h"
#include "match/bullet.h"
#include "match/collectible_team.h"
#include "match/collectible_zone.h"
#include "match/follow_target.h"
#include "match/game_manager.h"
#include "match/lava_controller.h"
#include "match/match_layers.h"
#include "match/object_spawner.h"
#include "match/player.h"
#include "match/player_bot.h"
#include "net/engine/net_system.h"
#include "net/engine/network_view.h"

namespace engine {
namespace {

struct ArenaApp : enginetest::TestApp {
    // Static because it runs to build the argument of the base constructor, before any part of
    // ArenaApp exists. That also places the registration of the kinds ahead of the App's
    // construction.
    static AppOptions Options() {
        app::RegisterAllKinds();
        AppOptions o;
        // RF_SOURCE_DIR must be set in the environment, since the result of getenv goes straight
        // into a std::string, which cannot be built from null.
        o.contentDir = std::string(std::getenv("RF_SOURCE_DIR")) + "/content";
        return o;
    }
    ArenaApp() : TestApp(Options()) {
        app::InstallSimulation(*app);
        app::WireGame(*app);
    }
    // Loads a scene by its build index and waits up to 5000 rounds of at least 2 ms, stepping a
    // frame in each so the app can take up the finished read. A failed ASSERT leaves only Load,
    // and the calling test continues.
    void Load(int index) {
        auto op = app->scenes().LoadScene(index);
        // The file is read on a worker thread: give it real time.
        for (int i = 0; i < 5000 && !op->isDone(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frames(1);
        }
        ASSERT_TRUE(op->isDone());
        ASSERT_EQ(op->error(), "");
        Frames(2);
    }
    // Gathers the components of one type from all objects except prefabs, so loaded templates do
    // not inflate the counts. Inactive objects are included: AllObjects also yields the
    // switched-off layout that the capture-the-flag test looks up.
    template <class T>
    std::vector<T*> All() {
        std::vector<T*> out;
        for (GameObject* g : app->AllObjects())
            if (!g->isPrefab())
                for (T* c : g->GetComponents<T>()) out.push_back(c);
        return out;
    }
    std::vector<DataBlock*> Blocks(std::string_view kind) {
        std::vector<DataBlock*> out;
        for (GameObject* g : app->AllObjects())
            if (!g->isPrefab())
                for (DataBlock* b : g->GetComponents<DataBlock>())
                    if (b->kind == kind) out.push_back(b);
        return out;
    }
};

// On the mesh: a mesh point lies straight below or above, within a few centimetres sideways.
bool OnMesh(const NavSystem& nav, glm::vec3 p) {
    // The sample is taken at height 0 and the result compared in x and z only, so the height of p
    // does not matter. A point 0.3 beside the mesh may still find a neighbour within the 0.5
    // radius, but its sideways distance of 0.3 exceeds 0.02 and it is rejected.
    auto q = nav.SamplePosition({p.x, 0.0f, p.z}, 0.5f);
    return q && glm::length(glm::vec2(q->x - p.x, q->z - p.z)) < 0.02f;
}

TEST(ArenaContent, EveryTemplateAndSceneBuilds) {
    ArenaApp t;
    auto problems = t.app->content().Validate();
    // Each problem becomes a failure of its own, so one run lists all of them instead of stopping
    // at the first.
    for (auto& p : problems) ADD_FAILURE() << p;
    EXPECT_EQ(t.app->scenes().sceneCountInBuildSettings(), 5);
}

// The parameter is the build index handed to Load. The suite is instantiated further down with 2,
// 3 and 4.
class EachArena : public ::testing::TestWithParam<int> {};

TEST_P(EachArena, CarriesTheMatchSettingsTeamsAndBlocks) {
    ArenaApp t;
    t.Load(GetParam());
    auto gm = t.All<game::GameManager>();
    ASSERT_EQ(gm.size(), 1u);
    EXPECT_EQ(game::GameManager::GetInstance(), gm[0]);
    EXPECT_EQ(gm[0]->gameMode, game::GameMode::INFINITY_WAR);
    EXPECT_EQ(gm[0]->maxScore, 30);
    EXPECT_EQ(gm[0]->respawnTime, 5);
    EXPECT_FALSE(gm[0]->friendlyFire);
    ASSERT_NE(game::UIGame::Of(*t.app), nullptr) << "the arena's HUD";
    // This has to be an ASSERT, because the loop below indexes teams from 0 to 5.
    ASSERT_EQ(gm[0]->teams.size(), 6u);
    // Sets drop duplicates, so a size of 6 after the loop proves that no two teams share a colour
    // or a name.
    std::set<std::string> colours, names;
    for (std::size_t i = 0; i < 6; ++i) {
        const game::Team& team = gm[0]->teams[i];
        colours.insert(fmt::format("{}/{}/{}", team.teamColor.r, team.teamColor.g, team.teamColor.b));
        names.insert(team.name);
        ASSERT_NE(team.material, nullptr);
        GameObject* spawn = team.spawn.get();
        ASSERT_NE(spawn, nullptr);
        EXPECT_NE(spawn->GetComponent<BoxCollider>(), nullptr) << "spawn area";
    }
    EXPECT_EQ(colours.size(), 6u);
    EXPECT_EQ(names.size(), 6u);
    auto bots = t.All<game::BotSpawner>();
    ASSERT_EQ(bots.size(), 1u);
    EXPECT_EQ(bots[0]->maxBots, 5);
    EXPECT_EQ(bots[0]->prefabs.size(), 6u);
    auto cam = t.All<game::FollowTarget>();
    ASSERT_EQ(cam.size(), 1u);
    // The whole mask is compared, so the UI bit must be set and no other.
    EXPECT_EQ(cam[0]->respawnMask, 1u << Layers::UI);
    std::set<int> views;
    std::set<std::string> kinds, flags;
    for (game::ObjectSpawner* s : t.All<game::ObjectSpawner>()) {
        int id = s->GetView()->viewId;
        EXPECT_TRUE(id > 0 && id < 999) << id;
        // insert reports false in second when the id is already present, which catches two
        // spawners sharing a view id within the scene.
        EXPECT_TRUE(views.insert(id).second) << "view id " << id << " used twice";
        // A spawner counts as a flag spawner when its prefab carries CollectibleTeam, whatever its
        // name. The rest must be exactly the four pick-up kinds, at least one spawner of each.
        bool flag = s->prefab->GetComponent<game::CollectibleTeam>() != nullptr;
        (flag ? flags : kinds).insert(s->prefab->name());
    }
    EXPECT_GE(views.size(), 4u);
    EXPECT_EQ(kinds, (std::set<std::string>{"PickupHealth", "PickupShield", "PickupPowerBullet",
                                            "PickupBounceBullet"}));
    if (GetParam() == 2) {
        // Capture the flag: two flags and a zone per team that asks for the team's own flag.
        EXPECT_EQ(flags, (std::set<std::string>{"TeamFlag0", "TeamFlag1"}));
        int zones = 0;
        for (game::CollectibleZone* z : t.All<game::CollectibleZone>()) {
            ++zones;
            ASSERT_NE(z->requireObject.get(), nullptr);
            // Follows the chain from the zone to the spawner it requires, to that spawner's
            // prefab, and compares the team index found there with the zone's own.
            EXPECT_EQ(z->requireObject->prefab->GetComponent<game::CollectibleTeam>()->teamIndex,
                      z->teamIndex);
        }
        EXPECT_EQ(zones, 2);
    }
}

// Sorts every collider in the scene into lava, solid or other trigger, and ties each to one layer.
// A new solid object on another layer fails here, as the mask-1 casts would miss it.
TEST_P(EachArena, LayersSuitTheCastsAndTriggers) {
    ArenaApp t;
    t.Load(GetParam());
    auto* ps = PhysicsSystem::Of(*t.app);
    int lava = 0;
    for (Collider* c : ps->colliders()) {
        const GameObject& g = c->gameObject();
        // Lava is tested first because it is a trigger as well: in the last branch it would pass
        // unseen and never be counted.
        if (g.GetComponent<game::LavaController>()) {
            ++lava;
            EXPECT_TRUE(c->isTrigger);
            EXPECT_EQ(g.layer(), Layers::IgnoreRaycast);
        } else if (!c->isTrigger) {
            EXPECT_EQ(g.layer(), Layers::Default) << g.name() << ": walls and floor answer the mask-1 cast";
        } else {
            EXPECT_EQ(g.layer(), Layers::IgnoreRaycast) << g.name() << ": bullets pass through triggers";
        }
    }
    EXPECT_GE(lava, 1);
    // The floor is at height 0.
    auto down = ps->world().Raycast({3.3f, 5, 1.7f}, {0, -1, 0}, 10, 1u, QueryTriggers::Ignore);
    ASSERT_TRUE(down);
    // The ray starts at height 5, points straight down and ignores triggers, so the first solid
    // thing below that spot has to be the floor itself.
    EXPECT_NEAR(down->point.y, 0.0f, 1e-4f);
}

// Being on the mesh is not enough, since a point could lie on an isolated patch. Each spawn area
// and pick-up point is therefore also tied to spawn 0 by a path.
TEST_P(EachArena, SpawnAreasAndPickupPointsLieOnTheMeshAndConnect) {
    ArenaApp t;
    t.Load(GetParam());
    NavSystem* nav = NavSystem::Of(*t.app);
    ASSERT_NE(nav->mesh(), nullptr) << "baked when the arena loaded";
    auto gm = t.All<game::GameManager>();
    ASSERT_EQ(gm.size(), 1u);
    glm::vec3 first{0.0f};
    for (int i = 0; i < 6; ++i) {
        GameObject* spawn = gm[0]->teams[static_cast<std::size_t>(i)].spawn.get();
        Bounds b = spawn->GetComponent<BoxCollider>()->bounds();
        // The four corners and the centre of the box are tested. min and max lie at different
        // heights, which is harmless because OnMesh looks at x and z only.
        for (glm::vec3 p :
             {b.min, b.max, glm::vec3(b.min.x, 0, b.max.z), glm::vec3(b.max.x, 0, b.min.z), b.center()})
            EXPECT_TRUE(OnMesh(*nav, p)) << spawn->name() << " at " << p.x << "," << p.z;
        glm::vec3 c = spawn->transform().position();
        if (i == 0) first = c;
        // Measuring everything from one start keeps the check short: whatever spawn 0 reaches
        // belongs to the same connected part of the mesh. For i = 0 the path simply leads to its
        // own start.
        auto path = nav->CalculatePath(first, c);
        ASSERT_TRUE(path);
        // A path can exist without being complete, so the flag is checked in addition to the
        // result itself.
        EXPECT_TRUE(path->complete) << "spawn " << i << " reachable from spawn 0";
    }
    for (game::ObjectSpawner* s : t.All<game::ObjectSpawner>()) {
        glm::vec3 p = s->transform().position();
        EXPECT_TRUE(OnMesh(*nav, p)) << s->gameObject().name();
        EXPECT_TRUE(nav->CalculatePath(first, p)->complete) << s->gameObject().name();
    }
    // Bots never plan a way across lava.
    for (GameObject* g : t.app->AllObjects())
        if (!g->isPrefab() && g->GetComponent<game::LavaController>()) {
            // Multiplying by (1, 0, 1) drops the point to height 0, for example (4, 2, 7) to (4,
            // 0, 7). No mesh may then lie within 1 unit of it, so the hole under the lava must
            // reach beyond that radius.
            EXPECT_FALSE(nav->SamplePosition(g->transform().position() * glm::vec3(1, 0, 1), 1.0f))
                << g->name();
        }
}

// Covers the steps that a path query alone does not: the agent accepts the mesh, follows the
// route, stops near the goal and takes its physics body along.
TEST_P(EachArena, ABotDrivesFromSpawnToSpawnAroundTheObstacles) {
    ArenaApp t;
    t.Load(GetParam());
    auto gm = t.All<game::GameManager>();
    ASSERT_EQ(gm.size(), 1u);
    glm::vec3 from = gm[0]->teams[0].spawn->transform().position();
    glm::vec3 to = gm[0]->teams[3].spawn->transform().position();
    // glm takes w first, so this quaternion is the identity rotation.
    GameObject* bot = t.app->content().Instantiate("TankBot1", from, glm::quat(1, 0, 0, 0));
    ASSERT_NE(bot, nullptr);
    bot->GetComponent<game::PlayerBot>()->SetEnabled(false);  // the agent alone, steered by the test
    auto* agent = bot->GetComponent<NavMeshAgent>();
    t.Frames(1);
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination(to));
    // The 1200 frames are the whole budget for the trip. Nothing ends the wait early, so a slower
    // agent or a longer route fails on the distance below.
    t.Frames(60 * 20);
    // The agent halts at its stopping distance and not on the goal itself, so that value is
    // allowed for, plus a small margin.
    EXPECT_LE(glm::distance(bot->transform().position(), to), agent->stoppingDistance + 0.1f);
    // The kinematic body went along with the object.
    auto* col = bot->GetComponent<BoxCollider>();
    // The body is expected about 0.5 above the object's own position, hence the offset in the
    // comparison. A body left behind at the spawn would be off by nearly the whole route.
    glm::vec3 body = PhysicsSystem::Of(*t.app)->world().Position(col->body());
    EXPECT_LT(glm::distance(body, bot->transform().position() + glm::vec3(0, 0.5f, 0)), 0.2f);
}

// Every TEST_P above runs once per value, which makes each arena a separate result with its own
// freshly built app.
INSTANTIATE_TEST_SUITE_P(Maps, EachArena, ::testing::Values(2, 3, 4));

// Offline mode gives the test a room and a master client without a server. The room is entered
// before the scene is loaded, so the spawners come up in an app that is already in a room.
TEST(ArenaContent, TheFoundrysCaptureTheFlagLayoutPutsBothFlagsHome) {
    ArenaApp t;
    auto client = std::make_unique<net::Client>();
    ASSERT_TRUE(client->SetOfflineMode(true));
    // The client is moved into the network system, so the local pointer is empty from here on and
    // c is the way to reach it.
    net::Client& c = net::NetSystem::Install(*t.app, std::move(client)).client();
    // Connecting, like entering the room below, only completes as frames are stepped, so it is
    // polled for up to 20 of them.
    for (int i = 0; i < 20 && !c.IsConnectedAndReady(); ++i) t.Frames(1);
    net::RoomOptions options;
    options.maxPlayers = 6;
    c.CreateRoom("offline", options);
    for (int i = 0; i < 20 && !c.InRoom(); ++i) t.Frames(1);
    ASSERT_TRUE(c.InRoom() && c.IsMasterClient());
    t.Load(2);
    GameObject* layout = nullptr;
    for (GameObject* g : t.app->AllObjects())
        if (g->name() == "CaptureTheFlag") layout = g;
    ASSERT_NE(layout, nullptr);
    EXPECT_FALSE(layout->activeSelf()) << "off until a team mode turns it on";
    layout->SetActive(true);
    // The spawners under the layout need a few frames after activation before their flags exist.
    t.Frames(3);
    ASSERT_EQ(t.All<game::CollectibleZone>().size(), 2u);
    for (game::CollectibleZone* z : t.All<game::CollectibleZone>()) {
        game::ObjectSpawner* home = z->requireObject.get();
        // The object must be present before the checks below look inside it, so a missing flag
        // ends the test here with its team number.
        ASSERT_NE(home->obj.get(), nullptr) << "flag of team " << z->teamIndex;
        EXPECT_EQ(home->colType, game::CollectionType::Pickup);
        EXPECT_TRUE(home->AtHome());
        EXPECT_EQ(home->obj->GetComponent<game::CollectibleTeam>()->teamIndex, z->teamIndex);
        // Looking the id up again must give the very same view, which shows that it is registered
        // and that no other view has taken its id.
        EXPECT_EQ(net::NetSystem::Of(*t.app)->Find(home->GetView()->viewId), home->GetView());
    }
}

TEST(TemplateContent, TanksBulletsAndPickupsCarryTheirParts) {
    ArenaApp t;
    Content& content = t.app->content();
    for (int skin = 0; skin < 6; ++skin) {
        // Each skin exists as a player tank and as a bot, and both run through the same checks,
        // with bot deciding where they may differ.
        for (std::string name : {"Tank" + std::to_string(skin), "TankBot" + std::to_string(skin)}) {
            GameObject* tank = content.Prefab(name);
            ASSERT_NE(tank, nullptr) << name;
            // The prefix test gives true for "TankBot3" and false for "Tank3".
            bool bot = name.rfind("TankBot", 0) == 0;
            EXPECT_EQ(tank->layer(), game::MatchLayers::Player) << name;
            ASSERT_NE(tank->GetComponent<BoxCollider>(), nullptr);
            EXPECT_FALSE(tank->GetComponent<BoxCollider>()->isTrigger);
            ASSERT_NE(tank->GetComponent<Rigidbody>(), nullptr);
            // A bot is moved by its NavMeshAgent and so has a kinematic body, while a player's
            // tank has a dynamic body and no agent. Both checks compare with bot, so they fail in
            // either direction.
            EXPECT_EQ(tank->GetComponent<Rigidbody>()->isKinematic, bot) << name;
            EXPECT_EQ(tank->GetComponent<NavMeshAgent>() != nullptr, bot) << name;
            auto* p = tank->GetComponent<game::Player>();
            if (bot) {
                auto* b = tank->GetComponent<game::PlayerBot>();
                ASSERT_NE(b, nullptr) << name;
                EXPECT_EQ(b->range, 6.0f);
            }
            // Asserted for bots too: they must be found as a Player as well as a PlayerBot, since
            // the shared settings below are read through p.
            ASSERT_NE(p, nullptr) << name;
            EXPECT_NE(tank->GetComponent<net::NetworkView>(), nullptr) << name;
            EXPECT_EQ(p->tankSkinId, skin);
            EXPECT_EQ(p->fireRate, 0.75f);
            EXPECT_EQ(p->moveSpeed, 8.0f);
            EXPECT_EQ(p->shieldDecreaseSpeed, 0.5f);
            // The order in this list matters: index 1 must be BulletRed, which is also the bullet
            // whose type value is 1 in the loop further down.
            ASSERT_EQ(p->bullets.size(), 3u);
            EXPECT_EQ(p->bullets[1]->name(), "BulletRed");
            // The team colour paints a bot whole; a player's turret keeps the skin's colour.
            ASSERT_EQ(p->renderers.size(), bot ? 2u : 1u) << name;
            // Every reference must lead to an object inside this tank's own hierarchy and not to
            // one elsewhere. The call to back() relies on the size asserted just above.
            for (GameObject* ref : {p->turret.get(), p->shotPos.get(), p->camTarget.get(), p->mainObj.get(),
                                    p->label.get(), p->shieldFX.get(), p->getHeartFX.get(),
                                    p->auraGreenFX.get(), p->auraRedFX.get(), p->renderers.back().get()}) {
                ASSERT_NE(ref, nullptr) << name;
                EXPECT_TRUE(ref->transform().IsChildOf(&tank->transform())) << name << ": " << ref->name();
            }
        }
    }
    const char* bulletNames[] = {"BulletNormal", "BulletRed", "BulletGreen"};
    // The position in bulletNames is compared with the numeric value of bulletType, so reordering
    // either one without the other fails.
    for (int type = 0; type < 3; ++type) {
        GameObject* b = content.Prefab(bulletNames[type]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->layer(), Layers::IgnoreRaycast);
        auto* s = b->GetComponent<SphereCollider>();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->isTrigger);
        EXPECT_FALSE(b->GetComponent<Rigidbody>()->useGravity);
        auto* d = b->GetComponent<game::Bullet>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(static_cast<int>(d->bulletType), type);
        ASSERT_NE(d->rocketModel, nullptr) << "skin 5 shows the rocket";
        EXPECT_FALSE(d->rocketModel->activeSelf());
    }
    // These two values set the special bullets apart: the red one must allow more than one target,
    // the green one at least one bounce.
    EXPECT_GT(content.Prefab("BulletRed")->GetComponent<game::Bullet>()->maxTargets, 1);
    EXPECT_GT(content.Prefab("BulletGreen")->GetComponent<game::Bullet>()->bounce, 0);
    for (const char* name :
         {"PickupHealth", "PickupShield", "PickupPowerBullet", "PickupBounceBullet", "TeamFlag0"}) {
        GameObject* p = content.Prefab(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->layer(), Layers::IgnoreRaycast);
        auto cols = p->GetComponents<Collider>();
        // Exactly one collider is required, so the trigger check on the first covers the whole
        // pick-up.
        ASSERT_EQ(cols.size(), 1u);
        EXPECT_TRUE(cols[0]->isTrigger);
    }
}

// Runs the block checker on a small schema of its own, with one accepted input and five that each
// break a single rule: type, enum value, nested reference, unknown field and colour format.
TEST(TemplateContent, BlocksAreChecked) {
    ArenaApp t;
    Json schema = Json::parse(R"({"n": "int", "mode": "enum:A,B", "list": [{"at": "ref"}], "c": "color"})");
    struct Case {
        const char* data;
        const char* problem;  // "" = accepted
    } cases[] = {
        {R"({"n": 3, "mode": "B", "list": [{"at": "#x"}], "c": "#FF0000"})", ""},
        {R"({"n": 3.5})", "data.n: expected a whole number"},
        {R"({"mode": "C"})", "data.mode: expected one of A,B"},
        {R"({"list": [{"at": "x"}]})", "data.list[0].at: expected a reference"},
        {R"({"colour": "#FF0000"})", "data.colour: no such field"},
        {R"({"c": "red"})", "data.c: expected"},
    };
    for (const auto& c : cases) {
        std::string error;
        try {
            auto refs = DataBlock::Check(schema, Json::parse(c.data), "f.json: objects[0]");
            if (std::string(c.problem).empty()) {
                ASSERT_EQ(refs.size(), 1u);
                // For accepted data the checker returns each reference as a pair of path and
                // target. "#x" inside the first list element comes back as ("list[0].at", "x"),
                // without the leading # and without the "data." that the error texts carry.
                EXPECT_EQ(refs[0].first, "list[0].at");
                EXPECT_EQ(refs[0].second, "x");
            }
        } catch (const ContentError& e) {
            // The message is kept and judged after the try block, so an input that should fail but
            // throws nothing leaves an empty text and is caught as well.
            error = e.what();
        }
        if (std::string(c.problem).empty())
            EXPECT_EQ(error, "") << c.data;
        else
            EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace engine
