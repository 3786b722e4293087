// The Bullet-backed world: triggers, queries, layers and body types switched at run time.
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <glm/gtc/quaternion.hpp>

namespace engine {
namespace {

using Kind = TriggerEvent::Kind;

// Takes half extents, while the colliders on objects take full sizes: a half of 0.5 makes a box 1
// unit wide. Gravity keeps its default, so a dynamic box falls unless the test switches it off.
BodyDesc Box(glm::vec3 pos, glm::vec3 half, BodyType type = BodyType::Static, int layer = 0) {
    BodyDesc d;
    d.shape = ShapeDesc::Box(half);
    d.position = pos;
    d.type = type;
    d.layer = layer;
    return d;
}

// Gravity is off for these spheres, so one given a velocity flies in a straight line and its path
// can be worked out by hand.
BodyDesc Sphere(glm::vec3 pos, float r, BodyType type, bool trigger) {
    BodyDesc d;
    d.shape = ShapeDesc::Sphere(r);
    d.position = pos;
    d.type = type;
    d.isTrigger = trigger;
    d.useGravity = false;
    return d;
}

// Steps the world and records the events that involve `body`.
std::vector<Kind> StepAll(PhysicsWorld& w, BodyId body, int steps,
                          const std::function<void(int)>& before = {}) {
    std::vector<Kind> seen;
    for (int i = 0; i < steps; ++i) {
        // `before` runs ahead of the step, so a move it requests is carried out in that same step.
        // An empty function tests false and is skipped.
        if (before) before(i);
        w.Step(0.02f);
        // The list holds the events of the latest step only, so it has to be read after each step;
        // reading it once at the end would miss the earlier ones.
        for (auto& e : w.triggerEvents())
            if (e.a == body || e.b == body) seen.push_back(e.kind);
    }
    return seen;
}

int Count(const std::vector<Kind>& v, Kind k) {
    return static_cast<int>(std::count(v.begin(), v.end(), k));
}

TEST(PhysicsWorldTriggers, FlyingSphereTriggerEntersStaysAndLeavesAStaticBox) {
    PhysicsWorld w;
    BodyId wall = w.Add(Box({0, 1, 0}, {0.5f, 1, 2}));
    BodyId bullet = w.Add(Sphere({-3, 1, 0}, 0.2f, BodyType::Dynamic, true));
    w.SetLinearVelocity(bullet, {10, 0, 0});
    // Sixty steps of 0.02 s at 10 units per second carry the sphere about 12 units, from x = -3 to
    // near 9, so it is well clear of the wall by the end.
    auto seen = StepAll(w, bullet, 60);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), Kind::Enter);
    EXPECT_EQ(Count(seen, Kind::Enter), 1);
    EXPECT_GE(Count(seen, Kind::Stay), 2);  // 1.4 units of overlap at 0.2 per step
    EXPECT_EQ(seen.back(), Kind::Exit);
    EXPECT_GT(w.Position(bullet).x, 3.0f) << "a trigger is not stopped by the box";
    (void)wall;
}

TEST(PhysicsWorldTriggers, KinematicBodyEnteringAStaticTriggerIsReportedToBoth) {
    PhysicsWorld w;
    BodyDesc lava = Box({0, 0, 0}, {1, 0.2f, 1});
    lava.isTrigger = true;
    lava.layer = 2;
    BodyId zone = w.Add(lava);
    // The tank's lower face is at 0 and the lava's top at 0.2, so the two overlap in height and
    // only x decides when they meet.
    BodyId tank = w.Add(Box({-4, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, BodyType::Kinematic, 8));
    glm::vec3 pos{-4, 0.5f, 0};
    // The lambda captures by reference, so `pos` still holds the last target when it is compared
    // below. Each step adds 0.16: contact begins once x passes -1 - 0.5 = -1.5, at about the
    // sixteenth step.
    auto seen = StepAll(w, zone, 40, [&](int) {
        pos.x += 0.16f;
        w.MoveTo(tank, pos, glm::quat(1, 0, 0, 0));
    });
    // An ASSERT rather than an EXPECT, because the next lines index the first two events.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], Kind::Enter);
    EXPECT_EQ(seen[1], Kind::Stay);
    EXPECT_NEAR(w.Position(tank).x, pos.x, 1e-4f) << "the kinematic body reached its target";
    for (auto& e : w.triggerEvents())
        EXPECT_TRUE((e.a == zone && e.b == tank) || (e.a == tank && e.b == zone));
}

TEST(PhysicsWorldTriggers, MatrixDisabledPairsAndDisabledBodiesGiveNoEvents) {
    PhysicsWorld w;
    BodyDesc trig = Box({0, 0, 0}, {1, 1, 1});
    trig.isTrigger = true;
    trig.layer = 3;
    BodyId zone = w.Add(trig);
    // Both bodies sit at the origin throughout, so events come only from the switches below and
    // not from movement.
    BodyId mover = w.Add(Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, BodyType::Kinematic, 4));
    w.SetLayerCollision(3, 4, false);
    EXPECT_TRUE(StepAll(w, zone, 3).empty());
    w.SetLayerCollision(3, 4, true);
    // The pair counts as new once the layers may meet, even though the bodies overlapped all
    // along.
    EXPECT_EQ(StepAll(w, zone, 1), std::vector<Kind>{Kind::Enter});
    w.SetEnabled(mover, false);
    EXPECT_TRUE(StepAll(w, zone, 2).empty()) << "a disabled body drops its pairs without exit";
    w.SetEnabled(mover, true);
    // An enter and not a stay: disabling the body made the world forget the pair, so it starts
    // again.
    EXPECT_EQ(StepAll(w, zone, 1), std::vector<Kind>{Kind::Enter});
    w.Remove(mover);
    EXPECT_TRUE(StepAll(w, zone, 1).empty());
}

TEST(PhysicsWorldQueries, SphereCastOffAWallGivesTheReflectingNormal) {
    PhysicsWorld w;
    // A wall turned 45 degrees about the vertical: the face the cast meets looks along (-1,0,1)/sqrt2.
    BodyDesc wall = Box({5, 1, 0}, {0.5f, 1, 3});
    wall.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    w.Add(wall);
    glm::vec3 dir{1, 0, 0};
    // Mask 1u selects layer 0, the layer that Box gives by default.
    auto hit = w.SphereCast({0, 1, 0}, 0.2f, dir, PhysicsWorld::kUnlimited, 1u);
    ASSERT_TRUE(hit);
    glm::vec3 expectNormal = glm::normalize(glm::vec3(-1, 0, 1));
    EXPECT_NEAR(glm::dot(hit->normal, expectNormal), 1.0f, 1e-3f);
    // The reflection is d - 2(d.n)n. With d = (1,0,0) and n = (-1,0,1)/sqrt2 this gives (0,0,1):
    // the 45 degree wall turns the path by a right angle.
    glm::vec3 reflected = glm::reflect(dir, hit->normal);
    EXPECT_NEAR(reflected.x, 0.0f, 1e-3f);
    EXPECT_NEAR(reflected.z, 1.0f, 1e-3f);
    // The sphere touches the face: centre distance + radius reaches the face along the ray.
    EXPECT_NEAR(glm::distance(hit->point, glm::vec3(hit->distance, 1, 0)), 0.2f, 0.02f);
    EXPECT_FALSE(w.SphereCast({0, 1, 0}, 0.2f, dir, 100.0f, 1u << 8)) << "wall is not on layer 8";
}

TEST(PhysicsWorldQueries, RaysAndLinesHonourMaskTriggersAndDistance) {
    PhysicsWorld w;
    BodyDesc trig = Box({2, 0, 0}, {0.5f, 0.5f, 0.5f});
    trig.isTrigger = true;
    BodyId zone = w.Add(trig);
    BodyId wall = w.Add(Box({5, 0, 0}, {0.5f, 0.5f, 0.5f}));
    // The zone's near face is at 2 - 0.5 = 1.5 and the wall's at 5 - 0.5 = 4.5. Ignoring triggers
    // makes the line pass through the zone and report the wall. Where `expect` is empty,
    // `distance` is not read.
    struct Case {
        glm::vec3 to;
        LayerMask mask;
        QueryTriggers triggers;
        std::optional<BodyId> expect;
        float distance;
    } cases[] = {
        {{10, 0, 0}, kAllLayers, QueryTriggers::Collide, zone, 1.5f},
        {{10, 0, 0}, kAllLayers, QueryTriggers::Ignore, wall, 4.5f},
        {{10, 0, 0}, 1u << 5, QueryTriggers::Collide, std::nullopt, 0},
        {{4, 0, 0}, kAllLayers, QueryTriggers::Ignore, std::nullopt, 0},  // line ends short of the wall
    };
    for (const auto& c : cases) {
        auto hit = w.Linecast({0, 0, 0}, c.to, c.mask, c.triggers);
        // Stops the test on a mismatch, so that the code below does not read an empty optional.
        ASSERT_EQ(hit.has_value(), c.expect.has_value());
        if (!hit) continue;
        EXPECT_EQ(hit->body, *c.expect);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);
    }
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {0, 0, 0}, 10.0f)) << "no direction, no hit";
}

TEST(PhysicsWorldQueries, OverlapOnMask256ReturnsOnlyLayer8) {
    PhysicsWorld w;
    std::vector<BodyId> tanks;
    for (int i = 0; i < 3; ++i)
        tanks.push_back(w.Add(Box({float(i), 0, 0}, {0.4f, 0.4f, 0.4f}, BodyType::Kinematic, 8)));
    // This box and the next lie within the query's reach but on layers 0 and 9, so only the mask
    // can reject them. The one at x = 20 has the right layer and is out of range.
    w.Add(Box({0, 0, 1}, {0.4f, 0.4f, 0.4f}, BodyType::Static, 0));
    w.Add(Box({1, 0, -1}, {0.4f, 0.4f, 0.4f}, BodyType::Kinematic, 9));
    BodyId far = w.Add(Box({20, 0, 0}, {0.4f, 0.4f, 0.4f}, BodyType::Kinematic, 8));
    BodyDesc trig = Box({0, 0, 0}, {0.2f, 0.2f, 0.2f}, BodyType::Static, 8);
    trig.isTrigger = true;
    BodyId trigger = w.Add(trig);
    auto found = w.OverlapSphere({1, 0, 0}, 2.0f, 1u << 8, QueryTriggers::Ignore);
    // Sorting by index makes the comparison independent of the order in which the query reports
    // bodies. `tanks` is already in that order, since its bodies were added one after another.
    std::sort(found.begin(), found.end(), [](BodyId a, BodyId b) { return a.index < b.index; });
    EXPECT_EQ(found, tanks);
    auto withTriggers = w.OverlapSphere({1, 0, 0}, 2.0f, 1u << 8, QueryTriggers::Collide);
    // The three tanks and the trigger; the far box stays out in either mode.
    EXPECT_EQ(withTriggers.size(), 4u);
    EXPECT_NE(std::find(withTriggers.begin(), withTriggers.end(), trigger), withTriggers.end());
    EXPECT_EQ(std::find(withTriggers.begin(), withTriggers.end(), far), withTriggers.end());
}

TEST(PhysicsWorldBodies, TypesSwitchAtRunTimeAndGravityIsPerBody) {
    PhysicsWorld w;
    w.Add(Box({0, -0.5f, 0}, {10, 0.5f, 10}));  // floor, top at 0
    BodyDesc d = Box({0, 3, 0}, {0.5f, 0.5f, 0.5f}, BodyType::Kinematic);
    BodyId tank = w.Add(d);
    BodyDesc f = Box({3, 3, 0}, {0.5f, 0.5f, 0.5f}, BodyType::Dynamic);
    f.useGravity = false;
    BodyId floating = w.Add(f);
    for (int i = 0; i < 10; ++i) w.Step(0.02f);
    EXPECT_FLOAT_EQ(w.Position(tank).y, 3.0f) << "kinematic bodies do not fall";
    w.SetType(tank, BodyType::Dynamic);
    for (int i = 0; i < 150; ++i) w.Step(0.02f);
    EXPECT_NEAR(w.Position(tank).y, 0.5f, 0.1f) << "dynamic body falls and rests on the floor";
    EXPECT_NEAR(w.Position(floating).y, 3.0f, 1e-4f) << "gravity off for this body";
    // The body becomes kinematic before it is moved, so it stays at its new height instead of
    // falling again.
    w.SetType(tank, BodyType::Kinematic);
    w.Teleport(tank, {0, 5, 0}, glm::quat(1, 0, 0, 0));
    for (int i = 0; i < 10; ++i) w.Step(0.02f);
    EXPECT_FLOAT_EQ(w.Position(tank).y, 5.0f);
    // This body has hung still for 170 steps, and Bullet can put motionless bodies to sleep, so
    // turning gravity on must also get it moving.
    w.SetUseGravity(floating, true);
    for (int i = 0; i < 10; ++i) w.Step(0.02f);
    EXPECT_LT(w.Position(floating).y, 2.9f);
}

TEST(PhysicsWorldBodies, DynamicBodyIsStoppedByAWall) {
    PhysicsWorld w;
    w.Add(Box({3, 0.5f, 0}, {0.5f, 1, 3}));
    BodyDesc d = Box({0, 0.5f, 0}, {0.4f, 0.4f, 0.4f}, BodyType::Dynamic);
    // There is no floor in this world, so gravity would pull the box down past the wall.
    d.useGravity = false;
    d.freezeRotation = true;
    BodyId tank = w.Add(d);
    for (int i = 0; i < 100; ++i) {
        // The velocity is set anew before each step because the contact takes it away. The box
        // keeps pushing and must still stop near 2.5 - 0.4 = 2.1.
        w.SetLinearVelocity(tank, {8, 0, 0});
        w.Step(0.02f);
    }
    EXPECT_LT(w.Position(tank).x, 2.2f);
    EXPECT_GT(w.Position(tank).x, 1.9f);
    EXPECT_NEAR(glm::angle(w.Rotation(tank)), 0.0f, 1e-4f) << "frozen rotation";
}

TEST(PhysicsWorldBodies, BoundsOfRotatedBoxAndSphere) {
    PhysicsWorld w;
    BodyDesc d = Box({1, 2, 3}, {2, 0.5f, 1});
    // A quarter turn about y swaps the x and z extents. The half size (2, 0.5, 1) then covers 1 on
    // x and 2 on z, giving x from 0 to 2 and z from 1 to 5.
    d.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    Bounds b = w.GetBounds(w.Add(d));
    EXPECT_NEAR(b.min.x, 0.0f, 1e-5f);
    EXPECT_NEAR(b.max.x, 2.0f, 1e-5f);
    EXPECT_NEAR(b.min.z, 1.0f, 1e-5f);
    EXPECT_NEAR(b.max.z, 5.0f, 1e-5f);
    EXPECT_TRUE(b.Contains(b.max)) << "boundaries are inside";
    Bounds s = w.GetBounds(w.Add(Sphere({0, 0, 0}, 0.25f, BodyType::Static, false)));
    EXPECT_FLOAT_EQ(s.size().y, 0.5f);
}

TEST(PhysicsWorldBodies, StaleHandlesAreRefused) {
    PhysicsWorld w;
    BodyId a = w.Add(Box({0, 0, 0}, {1, 1, 1}));
    w.Remove(a);
    BodyId b = w.Add(Box({0, 0, 0}, {1, 1, 1}));
    // The freed slot is used again, so the index alone cannot tell the two handles apart, yet the
    // old one must not reach the new body.
    EXPECT_EQ(a.index, b.index);
    EXPECT_FALSE(w.Contains(a));
    EXPECT_THROW(w.Position(a), std::invalid_argument);
    // Removing a stale handle does nothing, while reading through one throws.
    EXPECT_NO_THROW(w.Remove(a));
    // Layers run from 0 to 31, one for each bit of a 32-bit mask, so 32 is the first one refused.
    EXPECT_THROW(w.Add(Box({0, 0, 0}, {1, 1, 1}, BodyType::Static, 32)), std::invalid_argument);
}

}  // namespace
}  // namespace engine
