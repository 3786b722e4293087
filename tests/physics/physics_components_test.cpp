// Colliders and rigidbodies on engine objects: trigger callbacks on both objects, run-time
// switches, queries through the stepping App.
#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_kinds.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/recorder.h"

namespace engine {
namespace {

using enginetest::TestApp;

// Notes each trigger callback as "<kind>:<name of the other object>".
class TriggerLog : public Behaviour<TriggerLog> {
  public:
    // Entries keep the order in which the callbacks arrived, so a test can check what came first
    // as well as how often.
    std::vector<std::string> seen;
    void OnTriggerEnter(Collider* o) override { seen.push_back("enter:" + o->gameObject().name()); }
    void OnTriggerStay(Collider* o) override { seen.push_back("stay:" + o->gameObject().name()); }
    void OnTriggerExit(Collider* o) override { seen.push_back("exit:" + o->gameObject().name()); }
    // Compares whole entries, so "enter:Tank" counts neither a stay of the same object nor an
    // enter of another one.
    int Count(const std::string& what) const {
        return static_cast<int>(std::count(seen.begin(), seen.end(), what));
    }
};

// Moves its object along x every frame, as driving code does.
class Driver : public Behaviour<Driver> {
  public:
    float speed = 6.0f;
    void Update() override {
        auto* rb = GetComponent<Rigidbody>();
        // The target is measured from where the body is now, not from a running total. A tank held
        // by a wall therefore asks for one more frame of travel each time, and its target does not
        // run ahead of it. The object must carry a Rigidbody.
        rb->MovePosition(rb->position() + glm::vec3(speed * app().time().deltaTime, 0, 0));
    }
};

struct PhysicsApp : TestApp {
    // The call sits in the constructor body because `app` comes from the base class, which is
    // built first. `ps` only points at the system that InstallPhysics returns by reference.
    PhysicsApp() { ps = &InstallPhysics(*app); }
    // `size` holds full edge lengths: a size of 1 at x = 0 spans -0.5 to 0.5. No Rigidbody is
    // added, so the box stays where it is unless the test gives it one.
    GameObject* Box(const std::string& name, glm::vec3 pos, glm::vec3 size, int layer = 0,
                    bool trigger = false) {
        GameObject* g = app->CreateObject(name);
        g->SetLayer(layer);
        g->transform().SetPosition(pos);
        auto* b = g->AddComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        return g;
    }
    PhysicsSystem* ps;
};

TEST(PhysicsComponents, KinematicTankEnteringStaticLavaTellsBothObjects) {
    PhysicsApp t;
    GameObject* lava = t.Box("Lava", {0, 0, 0}, {2, 0.4f, 2}, 2, true);
    auto* lavaLog = lava->AddComponent<TriggerLog>();
    GameObject* tank = t.app->CreateObject("Tank");
    tank->SetLayer(8);
    tank->transform().SetPosition({-3, 0.5f, 0});
    auto* rb = tank->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    tank->AddComponent<BoxCollider>();
    tank->AddComponent<Driver>();
    auto* tankLog = tank->AddComponent<TriggerLog>();
    // Sixty frames are about one second. At 6 units per second the tank goes from x = -3 to about
    // 3, right across the lava at -1 to 1, so the pair has time to begin, last and end.
    t.Frames(60);
    EXPECT_EQ(lavaLog->Count("enter:Tank"), 1);
    EXPECT_GE(lavaLog->Count("stay:Tank"), 5);
    EXPECT_EQ(lavaLog->Count("exit:Tank"), 1);
    EXPECT_EQ(tankLog->Count("enter:Lava"), 1);
    // The enter must come before any stay, which the counts alone would not show.
    EXPECT_EQ(tankLog->seen.front(), "enter:Lava");
    EXPECT_GT(tank->transform().position().x, 2.5f) << "MovePosition moved the transform";
}

TEST(PhysicsComponents, DrivenDynamicTankIsHeldByAWallAndStaysOnTheFloor) {
    PhysicsApp t;
    t.Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    t.Box("Wall", {4, 1.5f, 0}, {1, 3, 10});
    // The tank is 1.6 wide and the wall's near face is at 4 - 0.5 = 3.5, so the tank's centre
    // should come to rest near 3.5 - 0.8 = 2.7. Its half height of 0.5 puts it exactly on the
    // floor, whose top is at 0.
    GameObject* tank = t.Box("Tank", {0, 0.5f, 0}, {1.6f, 1, 2}, 8);
    auto* rb = tank->AddComponent<Rigidbody>();
    // The driver pushes the tank against the wall for most of the run. With rotation frozen that
    // push cannot tip or turn it, which the angle check at the end relies on.
    rb->freezeRotation = true;
    rb->mass = 10;
    tank->AddComponent<Driver>()->speed = 8;
    t.Frames(180);
    glm::vec3 p = tank->transform().position();
    EXPECT_LT(p.x, 3.5f - 0.8f + 0.1f) << "against the wall's face, not through it";
    // The lower bound proves that the tank reached the wall; a tank that never moved would pass
    // the check above.
    EXPECT_GT(p.x, 2.2f);
    EXPECT_NEAR(p.y, 0.5f, 0.05f);
    EXPECT_NEAR(glm::angle(tank->transform().rotation()), 0.0f, 1e-3f);
}

TEST(PhysicsComponents, DynamicSphereTriggerFliesThroughAWallWithEnterAndStay) {
    PhysicsApp t;
    auto* wallLog = t.Box("Wall", {4, 1, 0}, {1, 2, 4})->AddComponent<TriggerLog>();
    GameObject* bullet = t.app->CreateObject("Bullet");
    bullet->transform().SetPosition({0, 1, 0});
    auto* rb = bullet->AddComponent<Rigidbody>();
    // Without gravity the sphere keeps its height of 1, the middle of the wall, and only x
    // changes.
    rb->useGravity = false;
    bullet->AddComponent<SphereCollider>()->radius = 0.2f;
    bullet->GetComponent<SphereCollider>()->isTrigger = true;
    auto* bulletLog = bullet->AddComponent<TriggerLog>();
    rb->SetVelocity({10, 0, 0});
    // One second at 10 units per second covers 10 units. The sphere touches the wall, which spans
    // 3.5 to 4.5, while its centre is between 3.3 and 4.7.
    t.Frames(60);
    EXPECT_NEAR(bullet->transform().position().x, 10.0f, 0.35f) << "the transform follows the body";
    EXPECT_EQ(bulletLog->Count("enter:Wall"), 1);
    EXPECT_GE(bulletLog->Count("stay:Wall"), 2);
    EXPECT_EQ(wallLog->Count("enter:Bullet"), 1);
}

TEST(PhysicsComponents, CallbackDisablingAColliderEndsThePairAtOnce) {
    PhysicsApp t;
    // A pick-up that takes itself away on the first contact.
    class Pickup : public Behaviour<Pickup> {
      public:
        int taken = 0;
        void OnTriggerEnter(Collider*) override {
            ++taken;
            gameObject().SetActive(false);
        }
    };
    GameObject* pick = t.Box("Pickup", {0, 0, 0}, {1, 1, 1}, 0, true);
    // Pickup is added before TriggerLog, so its callback runs first and deactivates the object
    // before the log's turn. Swapping the two lines would let the log record an enter.
    auto* p = pick->AddComponent<Pickup>();
    auto* pickLog = pick->AddComponent<TriggerLog>();
    GameObject* tank = t.Box("Tank", {0, 0, 0}, {1, 1, 1}, 8);
    // A kinematic tank does not fall, so it still covers the pick-up when that becomes active
    // again.
    tank->AddComponent<Rigidbody>()->isKinematic = true;
    auto* tankLog = tank->AddComponent<TriggerLog>();
    t.Frames(10);
    EXPECT_EQ(p->taken, 1);
    EXPECT_TRUE(pickLog->seen.empty()) << "later components of a deactivated object are skipped";
    EXPECT_TRUE(tankLog->seen.empty()) << "the other side of a pair that ended is not told";
    pick->SetActive(true);
    t.Frames(2);
    EXPECT_EQ(p->taken, 2) << "back again: a new enter";
}

TEST(PhysicsComponents, BodySwitchesAtRunTimeLikeARespawn) {
    PhysicsApp t;
    t.Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* bot = t.Box("Bot", {0, 2, 0}, {1, 1, 1}, 8);
    auto* rb = bot->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    t.Frames(30);
    EXPECT_FLOAT_EQ(bot->transform().position().y, 2.0f);
    // The box has 1.5 units to fall, from a centre at 2 to one at 0.5, where its lower face meets
    // the floor's top at 0.
    rb->isKinematic = false;  // dead: falls
    t.Frames(90);
    EXPECT_NEAR(bot->transform().position().y, 0.5f, 0.1f);
    auto* col = bot->GetComponent<BoxCollider>();
    col->SetEnabled(false);
    // No frame runs between the switch and this query, so disabling a collider must take it out of
    // queries at once.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0.5f, 0}, 0.3f, 1u << 8).empty());
    rb->isKinematic = true;  // respawn: placed, kinematic, collider back
    // The move happens while the collider is still off, so the bot joins the queries again only at
    // its new place.
    bot->transform().SetPosition({5, 0.5f, 5});
    col->SetEnabled(true);
    t.Frames(2);
    auto found = Physics::OverlapSphere({5, 0.5f, 5}, 0.3f, 1u << 8);
    ASSERT_EQ(found.size(), 1u);
    // The same collider comes back, so pointers held to it across the respawn remain good.
    EXPECT_EQ(found[0], col);
    EXPECT_EQ(t.ps->world().Type(col->body()), BodyType::Kinematic);
}

TEST(PhysicsComponents, QueriesSeeLayersAsObjectsChangeThem) {
    PhysicsApp t;
    GameObject* a = t.Box("A", {0, 0, 0}, {1, 1, 1}, 8);
    GameObject* b = t.Box("B", {1, 0, 0}, {1, 1, 1}, 0);
    t.Frames(1);
    // The sphere reaches both boxes, A at -0.5 to 0.5 and B at 0.5 to 1.5, so only the layer mask
    // keeps B out of the result.
    auto found = Physics::OverlapSphere({0.5f, 0, 0}, 1.0f, 1u << 8);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(&found[0]->gameObject(), a);
    b->SetLayer(8);
    t.Frames(1);
    EXPECT_EQ(Physics::OverlapSphere({0.5f, 0, 0}, 1.0f, 1u << 8).size(), 2u);
    auto hit = Physics::Linecast({-5, 0, 0}, {0, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->gameObject(), a);
    // The line starts at x = -5 and meets A's near face at -0.5, which gives 4.5. The distance
    // runs to the surface, not to the end of the line at A's centre.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    auto bounds = b->GetComponent<BoxCollider>()->bounds();
    EXPECT_FLOAT_EQ(bounds.min.x, 0.5f);
    t.app->Destroy(a);
    // The count is taken after a frame has run, and B is the one body left.
    t.Frames(1);
    EXPECT_EQ(t.ps->world().bodyCount(), 1u) << "a destroyed collider leaves the world";
}

TEST(PhysicsComponents, ClonedTemplateGetsItsOwnBody) {
    PhysicsApp t;
    GameObject* original = t.Box("Shot", {0, 0, 0}, {1, 1, 1}, 8);
    // glm::quat takes w first, so (1, 0, 0, 0) is the identity and the copy is not turned.
    GameObject* copy = t.app->Instantiate(*original, glm::vec3(3, 0, 0), glm::quat(1, 0, 0, 0));
    t.Frames(1);
    auto* a = original->GetComponent<BoxCollider>();
    auto* b = copy->GetComponent<BoxCollider>();
    EXPECT_NE(a->body(), b->body());
    // The query around x = 3 cannot reach the original, which ends at 0.5, so the hit shows that
    // the copy's body stands at the copy's own position.
    EXPECT_EQ(Physics::OverlapSphere({3, 0, 0}, 0.2f, 1u << 8).front(), b);
}

}  // namespace
}  // namespace engine
