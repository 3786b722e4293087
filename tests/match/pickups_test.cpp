// Pick-ups, flags and capture zones in step on several clients of one room: what the master
// decides, what every client carries out, what late joiners and a new master see.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../support/room_clients.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/data_block.h"
#include "engine/physics/physics_kinds.h"
#include "hud/hud_kinds.h"
#include "match/bullet.h"
#include "match/collectible_team.h"
#include "match/collectible_zone.h"
#include "match/game_manager.h"
#include "match/match_kinds.h"
#include "match/object_spawner.h"
#include "match/player.h"
#include "session/player_extensions.h"
#include "session/room_extensions.h"
#include "session/rpc_names.h"
#include "util/pool_manager.h"

namespace game {
namespace {
namespace fs = std::filesystem;
using engine::App;
using engine::AppScope;
using engine::GameObject;
using Ext = PlayerExtensions;

// The shipped content plus a bare tank: a network object with its view, the tank component and
// a kinematic box that meets triggers.
struct TestContent {
    // The process id keeps test processes that run at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("rf_pickups_" + std::to_string(getpid()));
    TestContent() {
        // Clears what an earlier run with the same process id may have left; the copy below does
        // not overwrite and would fail on an existing file.
        fs::remove_all(dir);
        // Needs RF_SOURCE_DIR in the environment, since getenv returns null without it and no path
        // can be built from that.
        fs::copy(fs::path(std::getenv("RF_SOURCE_DIR")) / "content", dir, fs::copy_options::recursive);
        // The stream is a temporary, so the template is flushed and closed at the end of this
        // statement, before any client can load the directory.
        std::ofstream(dir / "templates" / "test_tank.json") << R"({"templates": {"TestTank": {
            "name": "TestTank", "layer": "Player",
            "components": [
                {"type": "NetworkView"},
                {"type": "BoxCollider", "size": [1, 1, 1], "center": [0, 0.5, 0]},
                {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                {"type": "Player"}
            ]}}})";
    }
    ~TestContent() { fs::remove_all(dir); }
};

const std::string& ContentDir() {
    // Created on the first call and destroyed at program exit, so all fixtures of the process
    // share one copy of the content.
    static TestContent content;
    // A static initialiser runs once, which keeps the kinds from being registered again for each
    // test.
    static bool kinds = [] {
        engine::RegisterPhysicsKinds();
        engine::RegisterDataBlockKind();
        RegisterMatchKinds();
        RegisterHudKinds();
        return true;
    }();
    (void)kinds;
    // Returns a reference into the static object's path, which stays valid for the rest of the
    // program.
    return content.dir.native();
}

// The pick-ups of these tests lie at z 20 and flags are dropped at z 20 or 30, so a tank parked
// here touches none of them.
constexpr glm::vec3 kAway{0, 0, -60};

// Drives several clients through one room. Start joins them and gives each a tank, AddSpawner puts
// matching spawners on all of them, and Place moves a tank onto things. The tests then compare
// what each client holds through Obj, Carrier and Read. Client 0 acts as the master in the helpers
// that change tank values or deal damage.
class Pickups : public ::testing::Test {
  protected:
    // Calling ContentDir() here makes the content copy and registers the kinds before the first
    // client is added.
    gametest::RoomClients room{ContentDir()};
    std::vector<int32_t> tanks;  // view id of each client's tank

    // Only creates the client and its match manager; it does not join the room. The late-joiner
    // test uses this to set up its spawners before joining.
    App& AddClient() {
        App& app = room.Add("p" + std::to_string(room.size() + 1), [](App& a) { engine::InstallPhysics(a); });
        AppScope scope(app);
        auto* gm = app.CreateObject("GameManager")->AddComponent<GameManager>();
        // The order fixes the indices: Red is team 0 and Blue is team 1.
        for (const char* name : {"Red", "Blue"}) {
            Team t;
            t.name = name;
            t.material = engine::MakeMaterial(std::string("Team") + name, {1, 1, 1, 1});
            gm->teams.push_back(t);
        }
        return app;
    }
    // `n` clients in one room of `mode`; client i drives a tank of team i % 2, parked away.
    void Start(int n, GameMode mode = GameMode::INFINITY_WAR) {
        for (int i = 0; i < n; ++i) AddClient();
        for (std::size_t i = 0; i < room.size(); ++i) Gm(i).gameMode = mode;
        room.JoinAll(gametest::MatchRoomOptions(static_cast<uint8_t>(mode), 0, 0, 2));
        // Tanks come only after all clients have joined, because each is created as a network
        // object in the room. The order also makes tanks[i] the tank of client i.
        for (std::size_t i = 0; i < room.size(); ++i) MakeTank(i);
        room.Frames(10);
    }
    void MakeTank(std::size_t i) {
        App& app = room.app(i);
        AppScope scope(app);
        // Runs in the scope of client i, so that this client becomes the owner of the tank.
        GameObject* tank = net::NetSystem::Of(app)->Instantiate("TestTank", kAway + glm::vec3(5.0f * i, 0, 0),
                                                                glm::quat(1, 0, 0, 0));
        ASSERT_NE(tank, nullptr);
        tanks.push_back(tank->GetComponent<net::NetworkView>()->viewId);
        // From here to the end of the function client 0's App is the current one, because the
        // master hands out the teams.
        AppScope master(room.app(0));
        // Clients 0 and 2 end up in team 0 and client 1 in team 1.
        Ext::SetTeam(*room.client(0).FindPlayer(room.client(i).LocalActor()), static_cast<int32_t>(i % 2));
    }
    GameManager& Gm(std::size_t i) {
        AppScope scope(room.app(i));
        return *room.app(i).FindObjectOfType<GameManager>();
    }
    // Gives null where the client has no view with this id; Tank and Spawner pass that null on.
    net::NetworkView* View(std::size_t client, int32_t viewId) {
        return net::NetSystem::Of(room.app(client))->Find(viewId);
    }
    Player* Tank(std::size_t client, std::size_t owner) {
        net::NetworkView* v = View(client, tanks.at(owner));
        return v ? v->GetComponent<Player>() : nullptr;
    }
    // Puts a tank at a point on every client and lets the state stream settle.
    void Place(std::size_t owner, glm::vec3 p, int frames = 30) {
        // Sets the position on each client that has a copy of the tank and skips those that have
        // none, for example after the owner has left.
        for (std::size_t c = 0; c < room.size(); ++c)
            if (Player* t = Tank(c, owner)) t->transform().SetPosition(p);
        room.Frames(frames);
    }
    // The same spawner, at one fixed scene view id, on every client.
    void AddSpawner(int viewId, const char* prefab, glm::vec3 at, int respawnTime) {
        for (std::size_t c = 0; c < room.size(); ++c) AddSpawnerOn(c, viewId, prefab, at, respawnTime);
    }
    // Frames must run before Obj can show anything. The shared view id ties the spawners of the
    // different clients together.
    ObjectSpawner* AddSpawnerOn(std::size_t c, int viewId, const char* prefab, glm::vec3 at,
                                int respawnTime) {
        App& app = room.app(c);
        AppScope scope(app);
        GameObject* g = app.CreateObject("Spawner" + std::to_string(viewId));
        g->transform().SetPosition(at);
        g->AddComponent<net::NetworkView>()->SetViewId(viewId);
        auto* s = g->AddComponent<ObjectSpawner>();
        s->prefab = app.content().Prefab(prefab);
        s->respawnTime = respawnTime;
        return s;
    }
    ObjectSpawner* Spawner(std::size_t c, int viewId) {
        net::NetworkView* v = View(c, viewId);
        return v ? v->GetComponent<ObjectSpawner>() : nullptr;
    }
    // Null means that the spawner has nothing on show, either not yet spawned or already taken.
    // The spawner itself must exist on this client, as its pointer is not checked.
    GameObject* Obj(std::size_t c, int viewId) {
        GameObject* g = Spawner(c, viewId)->obj.get();
        return g && g->activeInHierarchy() ? g : nullptr;
    }
    // Returns -2 when there is no object, so that this cannot be mistaken for -1, the value of a
    // flag that nobody carries. Any other value is the view id of the carrying tank.
    int32_t Carrier(std::size_t c, int viewId) {
        GameObject* g = Obj(c, viewId);
        return g ? g->GetComponent<Collectible>()->carrierId : -2;
    }
    // Reads a tank's replicated value as client `c` sees it.
    int32_t Read(std::size_t c, std::size_t owner, int32_t (*get)(const net::NetworkView&)) {
        // The scope belongs to the client that looks, so the value is what has arrived there and
        // not what the master wrote.
        AppScope scope(room.app(c));
        return get(*View(c, tanks.at(owner)));
    }
    // Applies f to client 0's copy of a tank, by default tank 1. It fits only while client 0 is
    // the master, so it must not be used once that client has left.
    template <class F>
    void AsMaster(F&& f, std::size_t owner = 1) {
        AppScope scope(room.app(0));
        f(*View(0, tanks.at(owner)));
    }
    // A lethal shot from tank 0 on the master: the tank's own damage routine drops what it
    // carries and destroys it on every client.
    void Shoot(std::size_t owner) {
        // Without a shield the whole hit goes to the tank's health.
        AsMaster([](net::NetworkView& v) { Ext::SetShield(v, 0); }, owner);
        AppScope scope(room.app(0));
        GameObject* shot = room.app(0).CreateObject("Shot");
        // The shot never becomes active. It only carries damage and owner into TakeDamage, so
        // neither flight nor collision is involved.
        shot->SetActive(false);
        auto* bullet = shot->AddComponent<Bullet>();
        // Twice the full health of 10, so one hit destroys the tank.
        bullet->damage = 20;
        // The shooter is always tank 0, which means that Shoot(0) makes that tank its own killer.
        bullet->owner = &Tank(0, 0)->gameObject();
        Tank(0, owner)->TakeDamage(*bullet);
        room.Frames(10);
    }
    // The drop entry point itself, then the destruction every client plays.
    void DropThenDestroy(std::size_t owner) {
        AppScope scope(room.app(0));
        Player* tank = Tank(0, owner);
        // The flag is let go while the tank is still in play; the death call follows and reaches
        // each client, including the sender.
        Collectible::DropAll(tank->gameObject());
        tank->GetView()->Rpc(rpc::RpcDeath, net::RpcTarget::All, {net::Value(int16_t{0})});
        room.Frames(10);
    }
    // Sets the state by hand on each client instead of going through the respawn countdown. Each
    // client must hold a copy of the tank, as the pointer is used unchecked.
    void Revive(std::size_t owner) {
        for (std::size_t c = 0; c < room.size(); ++c) {
            Player* t = Tank(c, owner);
            t->isDeath = false;
            t->SetActive(true);
        }
    }
    // Live instances of a template on one client.
    int Instances(std::size_t c, const char* prefab) {
        AppScope scope(room.app(c));
        // No pool means that this client never made an instance of the template, which counts as
        // 0.
        Pool* pool = PoolManager::Pools().Find(room.app(c).content().Prefab(prefab));
        int n = 0;
        if (pool)
            for (auto& r : pool->active)
                if (r && r->activeSelf()) ++n;
        return n;
    }
};

TEST_F(Pickups, PowerupsTakeOnlyWhatTheTankCanUse) {
    Start(2);
    // Health adds 5 up to a limit of 10, so 3 becomes 8 and 7 becomes 10. Shield is set to 3 and
    // ammunition to 5. A pick-up that would change nothing is refused and stays where it is.
    struct Case {
        const char* prefab;
        int32_t health, shield, ammo, bullet;  // before the touch
        bool taken;
        int32_t wantHealth, wantShield, wantAmmo, wantBullet;
    } cases[] = {
        {"PickupHealth", 7, 0, 0, 0, true, 10, 0, 0, 0},  // capped at full health
        {"PickupHealth", 3, 0, 0, 0, true, 8, 0, 0, 0},
        {"PickupHealth", 10, 0, 0, 0, false, 10, 0, 0, 0},  // stays in place
        {"PickupShield", 10, 3, 0, 0, false, 10, 3, 0, 0},
        {"PickupShield", 10, 0, 0, 0, true, 10, 3, 0, 0},
        {"PickupShield", 10, 2, 0, 0, true, 10, 3, 0, 0},  // set, not added
        {"PickupPowerBullet", 10, 0, 5, 1, false, 10, 0, 5, 1},
        {"PickupPowerBullet", 10, 0, 5, 2, true, 10, 0, 5, 1},  // switches from bouncing bullets
        {"PickupPowerBullet", 10, 0, 3, 1, true, 10, 0, 5, 1},
        {"PickupBounceBullet", 10, 0, 0, 0, true, 10, 0, 5, 2},
    };
    int id = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.prefab) + " at health " + std::to_string(k.health) + " shield " +
                     std::to_string(k.shield) + " ammo " + std::to_string(k.ammo) + "/" +
                     std::to_string(k.bullet));
        // Uses the id before it is raised, so the first case gets x 30 and view id 11, the second
        // x 33 and id 12. A spot of its own keeps each case clear of pick-ups refused earlier.
        glm::vec3 at(3.0f * id, 0, 20);
        // A respawn time of 60 s is far longer than the whole test, so a pick-up that was taken
        // cannot be back when the checks look for it.
        AddSpawner(++id, k.prefab, at, 60);
        AsMaster([&](net::NetworkView& v) {
            Ext::SetHealth(v, k.health, 0);
            Ext::SetShield(v, k.shield);
            Ext::SetAmmo(v, k.ammo, k.bullet);
        });
        room.Frames(10);
        ASSERT_NE(Obj(0, id), nullptr);
        ASSERT_NE(Obj(1, id), nullptr);
        Place(1, at);
        for (std::size_t c = 0; c < 2; ++c) {
            // Taken and gone must agree on both clients, not only on the master that decides.
            EXPECT_EQ(Obj(c, id) == nullptr, k.taken) << "client " << c;
            EXPECT_EQ(Read(c, 1, Ext::GetHealth), k.wantHealth);
            EXPECT_EQ(Read(c, 1, Ext::GetShield), k.wantShield);
            EXPECT_EQ(Read(c, 1, Ext::GetAmmo), k.wantAmmo);
            EXPECT_EQ(Read(c, 1, Ext::GetBullet), k.wantBullet);
        }
        Place(1, kAway, 10);
    }
}

TEST_F(Pickups, ATankWaitingOnARefusedPickupTakesItOnceItCanUseIt) {
    Start(2);
    glm::vec3 at(0, 0, 20);
    AddSpawner(10, "PickupHealth", at, 60);
    room.Frames(5);
    Place(1, at);
    ASSERT_NE(Obj(0, 10), nullptr) << "refused at full health";
    // The tank does not move, so no new contact begins. The pick-up has to notice the changed
    // health while the tank is still standing in it.
    AsMaster([](net::NetworkView& v) { Ext::SetHealth(v, 4, 0); });  // hit while it waits
    room.Frames(10);
    EXPECT_EQ(Obj(0, 10), nullptr);
    EXPECT_EQ(Obj(1, 10), nullptr);
    // 4 plus the 5 of the pick-up.
    EXPECT_EQ(Read(1, 1, Ext::GetHealth), 9);
}

TEST_F(Pickups, FlagsAreCarriedDroppedAndBroughtHome) {
    Start(2);  // tank 0 of team 0, tank 1 of team 1
    glm::vec3 home(0, 0, 20), field(8, 0, 20);
    AddSpawner(10, "TeamFlag0", home, 3);
    room.Frames(5);
    ASSERT_NE(Obj(1, 10), nullptr);
    EXPECT_EQ(Spawner(0, 10)->colType, CollectionType::Pickup);

    Place(0, home);  // one's own flag at home: nothing
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(Carrier(c, 10), -1);
        EXPECT_TRUE(Spawner(c, 10)->AtHome());
    }
    Place(0, kAway);
    Place(1, home);  // the enemy takes it
    Place(1, field);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(Carrier(c, 10), tanks[1]) << "client " << c;
        // Each client must hang the flag on its own copy of the tank, not merely know the
        // carrier's id.
        EXPECT_EQ(Obj(c, 10)->transform().parent(), &Tank(c, 1)->transform());
    }
    // Destroyed where it stands: the flag lies there on every client, then goes home by itself.
    Shoot(1);
    EXPECT_TRUE(Tank(1, 1)->isDeath);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(Carrier(c, 10), -1);
        EXPECT_LT(glm::distance(Obj(c, 10)->transform().position(), field), 0.3f) << "client " << c;
        EXPECT_TRUE(Spawner(c, 10)->Unattached());
    }
    // Together with the 10 frames in Shoot this makes about 2.2 s, still short of the respawnTime
    // of 3 s. The next two seconds go past it.
    room.Frames(60 * 2);
    EXPECT_FALSE(Spawner(1, 10)->AtHome()) << "before respawnTime";
    room.Frames(60 * 2);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_TRUE(Spawner(c, 10)->AtHome()) << "client " << c;
    }

    // Dropped again; this time its own team touches it and sends it home at once.
    Revive(1);
    Place(1, home);
    Place(1, field);
    DropThenDestroy(1);
    // The checks follow about 40 frames after the drop, well inside the 3 s, so it is the touch
    // and not the timer that brought the flag home.
    Place(0, field);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_TRUE(Spawner(c, 10)->AtHome()) << "client " << c;
        EXPECT_EQ(Carrier(c, 10), -1);
    }
}

TEST_F(Pickups, ACaptureNeedsTheTeamsOwnFlagAtHome) {
    Start(2, GameMode::CTF);
    const glm::vec3 base[2] = {{-10, 0, 20}, {10, 0, 20}};
    for (int team = 0; team < 2; ++team) {
        AddSpawner(10 + team, team == 0 ? "TeamFlag0" : "TeamFlag1", base[team], 2);
        for (std::size_t c = 0; c < 2; ++c) {
            AppScope scope(room.app(c));
            GameObject* z = room.app(c).CreateObject("Zone" + std::to_string(team));
            z->transform().SetPosition(base[team]);
            auto* box = z->AddComponent<engine::BoxCollider>();
            box->isTrigger = true;
            // Centred at height 3, the zone reaches from y 0 to 6 and 2 units to each side of the
            // base.
            box->size = {4, 6, 4};
            box->center = {0, 3, 0};
            auto* zone = z->AddComponent<CollectibleZone>();
            zone->teamIndex = team;
            // The zone depends on the spawner of its own team's flag on the same client, so the
            // spawners have to be added first.
            zone->requireObject = Spawner(c, 10 + team);
        }
    }
    room.Frames(5);
    auto score = [&](std::size_t c) {
        AppScope scope(room.app(c));
        return RoomExtensions::GetScore().value_or(std::vector<int32_t>{})[0];
    };
    Place(0, base[1]);  // tank 0 takes the blue flag
    Place(1, base[0]);  // tank 1 takes the red flag
    ASSERT_EQ(Carrier(0, 11), tanks[0]);
    ASSERT_EQ(Carrier(0, 10), tanks[1]);
    // Takes the red flag out to open ground, so that team 0's flag is away when tank 0 comes back
    // with the blue one.
    Place(1, glm::vec3(0, 0, 30));
    Place(0, base[0]);  // at home with the enemy flag, but its own is away
    EXPECT_EQ(score(0), 0);
    EXPECT_EQ(Carrier(1, 11), tanks[0]);

    // Tank 1 falls into lava: the red flag lies where it fell.
    {
        AppScope scope(room.app(0));
        Tank(0, 1)->FallToLava();
    }
    room.Frames(10);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(Carrier(c, 10), -1);
        EXPECT_LT(glm::distance(Obj(c, 10)->transform().position(), glm::vec3(0, 0, 30)), 0.3f);
    }
    Place(0, glm::vec3(0, 0, 30));  // brings its own flag home
    // Only about 40 frames have passed since the fall, less than the 2 s respawnTime, so the flag
    // was brought back by tank 0's touch.
    ASSERT_TRUE(Spawner(0, 10)->AtHome());
    Place(0, base[0]);  // and now scores
    for (std::size_t c = 0; c < 2; ++c) {
        // One capture is worth 10 points. Staying at 10 on both clients also shows that it was
        // counted once.
        EXPECT_EQ(score(c), 10) << "client " << c;
        EXPECT_EQ(Obj(c, 11), nullptr) << "the captured flag is taken away";
    }
    // Longer than the flag's respawnTime of 2 s, so the captured blue flag has been replaced by
    // now.
    room.Frames(60 * 3);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_TRUE(Spawner(c, 11)->AtHome()) << "a new blue flag at home";
    }
}

TEST_F(Pickups, ALateJoinerSeesTheCarriedFlagAndTheWaitingPowerup) {
    Start(2);
    AddSpawner(10, "TeamFlag0", {0, 0, 20}, 5);
    AddSpawner(11, "PickupShield", {10, 0, 20}, 30);
    room.Frames(5);
    Place(1, {0, 0, 20});   // the enemy carries the flag
    Place(0, {10, 0, 20});  // shield 1 from creation: taken
    ASSERT_EQ(Obj(0, 11), nullptr);
    Place(1, {0, 0, 30});
    // The time at which the shield is due on the master, kept to compare with what the late joiner
    // is told.
    const float due = Spawner(0, 11)->nextSpawn;
    // The blue flag is taken, dropped and brought home: nothing of it is left to replay.
    AddSpawner(12, "TeamFlag1", {20, 0, 20}, 30);
    room.Frames(5);
    // Tank 0 takes the blue flag, carries it off and is destroyed. Tank 1 then touches it while
    // still carrying the red one. With a respawnTime of 30 s the timer cannot be what sends it
    // home.
    Place(0, {20, 0, 20});
    Place(0, {20, 0, 30});
    Shoot(0);
    Place(1, {20, 0, 30});
    ASSERT_TRUE(Spawner(0, 12)->AtHome());

    App& late = AddClient();
    room.client(late).ConnectToRegion("eu");
    room.Frames(3);
    // The spawners are in place before the client joins, under the same view ids, so that the
    // state it receives on joining finds the objects it belongs to.
    AddSpawnerOn(2, 10, "TeamFlag0", {0, 0, 20}, 5);
    AddSpawnerOn(2, 11, "PickupShield", {10, 0, 20}, 30);
    AddSpawnerOn(2, 12, "TeamFlag1", {20, 0, 20}, 30);
    room.client(late).JoinRoom("match");
    room.Frames(20);
    ASSERT_TRUE(room.client(late).InRoom());
    ASSERT_NE(Obj(2, 10), nullptr);
    EXPECT_EQ(Carrier(2, 10), tanks[1]);
    EXPECT_EQ(Obj(2, 10)->transform().parent(), &Tank(2, 1)->transform());
    EXPECT_EQ(Obj(2, 11), nullptr);
    // The joiner must get the original due time. Had it started its own 30 s on arrival, the value
    // would be later.
    EXPECT_FLOAT_EQ(Spawner(2, 11)->nextSpawn, due);
    ASSERT_NE(Obj(2, 12), nullptr);
    EXPECT_TRUE(Spawner(2, 12)->AtHome());
    EXPECT_EQ(Carrier(2, 12), -1);
}

TEST_F(Pickups, TheNewMasterTakesOverTheRoutinesWithoutASecondSpawn) {
    Start(3);
    AddSpawner(10, "PickupHealth", {0, 0, 20}, 2);
    AddSpawner(11, "PickupShield", {10, 0, 20}, 2);
    room.Frames(5);
    // At full health the pick-up would be refused and there would be no waiting respawn to hand
    // over.
    AsMaster([](net::NetworkView& v) { Ext::SetHealth(v, 5, 0); });
    Place(1, {0, 0, 20});  // health taken: waits 2 s
    Place(1, kAway);
    ASSERT_EQ(Obj(1, 10), nullptr);
    // Happens while the health pick-up is still counting down and the shield is lying in place, so
    // the new master inherits one routine of each sort.
    room.client(0).LeaveRoom();
    room.Frames(10);
    ASSERT_TRUE(room.client(1).IsMasterClient());
    for (std::size_t c = 1; c < 3; ++c) {
        // At most 50 frames after the pick-up was taken, well before the 120 frames of its 2 s.
        EXPECT_EQ(Obj(c, 10), nullptr) << "not before its time";
        EXPECT_EQ(Instances(c, "PickupShield"), 1) << "the shield that lay there stays the only one";
    }
    // Takes the wait past 2 s. The counts of 1 below show that the new master spawned the health
    // once and added no second shield.
    room.Frames(60 * 2);
    for (std::size_t c = 1; c < 3; ++c) {
        EXPECT_NE(Obj(c, 10), nullptr) << "client " << c;
        EXPECT_EQ(Instances(c, "PickupHealth"), 1);
        EXPECT_EQ(Instances(c, "PickupShield"), 1);
    }
}

TEST_F(Pickups, AFlagWhoseCarrierLeavesTheRoomComesHome) {
    Start(3);
    AddSpawner(10, "TeamFlag0", {0, 0, 20}, 5);
    room.Frames(5);
    Place(1, {0, 0, 20});
    Place(1, {0, 0, 30});
    ASSERT_EQ(Carrier(2, 10), tanks[1]);
    room.client(1).LeaveRoom();  // its tank, and the flag on it, go for everyone
    // Half a second, far less than the respawnTime of 5 s, so the flag's return comes from the
    // carrier leaving and not from the timer.
    room.Frames(30);
    // Client 1 has left the room, so only the remaining two are compared.
    for (std::size_t c : {0u, 2u}) {
        ASSERT_NE(Obj(c, 10), nullptr) << "client " << c;
        EXPECT_TRUE(Spawner(c, 10)->AtHome());
        EXPECT_EQ(Carrier(c, 10), -1);
    }
}

}  // namespace
}  // namespace game
