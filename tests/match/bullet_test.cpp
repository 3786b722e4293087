// Bullets: who they pass through, ricochets and lifetime, blasts, and hits whose shooter left.

#include <gtest/gtest.h>

#include "match/bullet.h"
#include "session/room_extensions.h"
#include "support/tank_room.h"

using namespace game;
using gametest::TankRoom;

namespace {

void Fire(TankRoom& t, std::size_t i) {
    Player* p = t.Tank(i, t.Actor(i));
    engine::AppScope s(t.room.app(i));
    p->nextFire = 0;
    p->Shoot({0, 0});
}

void SetFriendlyFire(TankRoom& t, bool on) {
    for (std::size_t j = 0; j < t.room.size(); ++j) t.Manager(j)->friendlyFire = on;
}

// The master's bullets of one template that are flying now.
std::vector<Bullet*> Flying(TankRoom& t, const char* prefab) {
    engine::AppScope s(t.room.app(0));
    std::vector<Bullet*> out;
    if (Pool* pool = PoolManager::Pools().Find(t.room.app(0).content().Prefab(prefab)))
        for (auto& b : pool->active) out.push_back(b->GetComponent<Bullet>());
    return out;
}

}  // namespace

TEST(Bullets, FriendlyFireRule) {
    TankRoom t(3);
    Player* a = t.AddTank(0, {-10, 0, 0}, 1);
    t.AddTank(1, {0, 0, 0}, 1);
    t.AddTank(2, {10, 0, 0}, 2);
    engine::AppScope s(t.room.app(0));
    Player* mate = t.Tank(0, t.Actor(1));
    Player* enemy = t.Tank(0, t.Actor(2));
    Bullet b;
    b.owner = &a->gameObject();
    struct Case {
        const Player* origin;
        const Player* target;
        bool friendlyFire;
        bool passes;
    } cases[] = {
        {a, a, false, true},           {a, a, true, true},         // never one's own tank
        {a, mate, false, true},        {a, mate, true, false},     // the team, by the match setting
        {a, enemy, false, false},      {a, nullptr, false, true},  // no tank, nothing to hurt
        {nullptr, mate, false, false},                             // the shooter left: no team
    };
    for (auto& c : cases) {
        t.Manager(0)->friendlyFire = c.friendlyFire;
        if (!c.origin) b.owner = nullptr;
        EXPECT_EQ(b.IsFriendlyFire(c.origin, c.target), c.passes)
            << (c.target ? c.target->GetView()->ownerActor : 0) << " ff " << c.friendlyFire;
    }
}

TEST(Bullets, PassThroughTheTeamUnlessFriendlyFireIsOn) {
    for (bool ff : {false, true}) {
        TankRoom t(3);
        SetFriendlyFire(t, ff);
        t.AddTank(0, {0, 0, 0}, 1);  // shooter
        t.AddTank(1, {0, 0, 4}, 1);  // team-mate in the line of fire
        t.AddTank(2, {0, 0, 7}, 2);  // enemy behind it
        t.Seconds(2.5);
        Fire(t, 0);
        t.Seconds(1.2);
        EXPECT_EQ(t.Health(0, 0), 10) << "ff " << ff;
        EXPECT_EQ(t.Health(0, 1), ff ? 7 : 10) << "ff " << ff;
        EXPECT_EQ(t.Health(0, 2), ff ? 10 : 7) << "ff " << ff;
    }
}

// A green bullet (two ricochets) between two walls: ricochets, then ends at the third contact,
// always within the lifetime counted from the shot.
TEST(Bullets, RicochetTwiceThenEndWithinTheLifetimeOfTheShot) {
    struct Case {
        float wall;            // walls at z = +wall and -wall
        double endsBy;         // seconds after the shot
        int bouncesLeftAtEnd;  // before the reset of the end
    } cases[] = {{1.2f, 0.8, 0}, {4.0f, 1.02, 1}};
    for (auto c : cases) {
        TankRoom t(1);
        engine::App& app = t.room.app(0);
        TankRoom::Wall(app, {0, 1, c.wall + 0.25f}, {10, 2, 0.5f});
        TankRoom::Wall(app, {0, 1, -c.wall - 0.25f}, {10, 2, 0.5f});
        t.room.Frames(2);
        engine::GameObject* go;
        {
            engine::AppScope s(app);
            go =
                PoolManager::Spawn(app.content().Prefab("BulletGreen"), {0, 0.85f, 0}, glm::quat(1, 0, 0, 0));
        }
        auto* b = go->GetComponent<Bullet>();
        ASSERT_EQ(b->bounce, 2);
        int lastBounce = 2, frames = 0;
        while (go->activeSelf() && frames < 120) {
            lastBounce = b->bounce;
            t.room.Frames(1);
            ++frames;
        }
        EXPECT_FALSE(go->activeSelf()) << c.wall;
        EXPECT_LE(frames / 60.0, c.endsBy) << c.wall;
        EXPECT_EQ(lastBounce, c.bouncesLeftAtEnd) << c.wall;
        EXPECT_EQ(b->bounce, 2) << "reset for the next shot";
    }
}

// A red bullet (blast of 3 targets, range widened to 3 here) hits an enemy with three more
// enemies, a team-mate and the shooter within range.
TEST(Bullets, ABlastDamagesUpToTwoMoreEnemiesNeverTheShooterTheTeamOrOneTwice) {
    TankRoom t(6);
    for (std::size_t j = 0; j < 6; ++j)
        t.room.app(j).content().Prefab("BulletRed")->GetComponent<Bullet>()->explosionRange = 3;
    t.AddTank(1, {0, 0, 1.5f}, 0);  // shooter
    t.AddTank(2, {0, 0, 8.2f}, 0);  // team-mate behind the target
    t.AddTank(3, {0, 0, 6}, 1);     // touched
    t.AddTank(4, {2.5f, 0, 6}, 2);
    t.AddTank(5, {-2.5f, 0, 6}, 3);
    t.AddTank(0, {2.5f, 0, 3.5f}, 4);
    t.Seconds(2.5);
    t.MasterWrites(1, [](const net::NetPlayer& p) { PlayerExtensions::SetAmmo(p, 3, 1); });
    Fire(t, 1);
    t.Seconds(1);
    EXPECT_EQ(t.Health(0, 1), 10) << "shooter";
    EXPECT_EQ(t.Health(0, 2), 10) << "team-mate";
    EXPECT_EQ(t.Health(0, 3), 5) << "touched, hit once";
    int damaged = 0;
    for (std::size_t i : {4u, 5u, 0u}) damaged += t.Health(0, i) == 5;
    EXPECT_EQ(damaged, 2) << "three targets at most";
}

TEST(Bullets, ABlastOnAWallStillDamagesTheTanksAroundTheImpact) {
    TankRoom t(3);
    t.WallEverywhere({0, 1, 5.25f}, {2, 2, 0.5f});
    t.AddTank(0, {0, 0, 0}, 0);
    t.AddTank(1, {1.6f, 0, 4}, 1);
    t.AddTank(2, {-1.6f, 0, 4}, 2);
    t.Seconds(2.5);
    t.MasterWrites(0, [](const net::NetPlayer& p) { PlayerExtensions::SetAmmo(p, 3, 1); });
    Fire(t, 0);
    t.Seconds(1);
    EXPECT_EQ(t.Health(0, 1), 5);
    EXPECT_EQ(t.Health(0, 2), 5);
    EXPECT_EQ(t.Health(0, 0), 10);
}

// The shooter leaves while its bullet flies: the hit still counts, for nobody.
TEST(Bullets, AHitWhoseShooterLeftDamagesAndCreditsNoOne) {
    TankRoom t(3);
    t.AddTank(1, {0, 0, 0}, 1);
    t.AddTank(2, {0, 0, 6}, 2);
    t.Seconds(2.5);
    t.MasterWrites(2, [](const net::NetPlayer& p) { PlayerExtensions::SetHealth(p, 3); });
    Fire(t, 1);
    t.room.Frames(3);
    ASSERT_FALSE(Flying(t, "BulletNormal").empty());
    t.room.client(1).LeaveRoom();
    t.Seconds(1);
    for (std::size_t j : {0u, 2u}) {
        Player* victim = t.Tank(j, t.Actor(2));
        EXPECT_TRUE(victim->isDeath) << "client " << j;
        EXPECT_EQ(victim->killedBy.get(), nullptr);
    }
    engine::AppScope s(t.room.app(0));
    EXPECT_EQ(RoomExtensions::GetScore(), std::vector<int32_t>(6, 0));
}
