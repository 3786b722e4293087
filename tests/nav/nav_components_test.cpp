// Navigation on engine objects: a surface baked from the scene's colliders, agents added at run
// time (before or after the bake) that walk round obstacles, stop and jump.
#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/nav/nav_kinds.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_modifier.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_kinds.h"
#include "engine/physics/rigidbody.h"
#include "engine/recorder.h"

namespace engine {
namespace {

// Builds a small arena in a test app, bakes a navigation surface from its colliders and drives
// agents over it frame by frame. The constructor puts the surface on the root object, with the
// floor, a wall and a flat trigger volume below it; the wall and the trigger share a parent whose
// modifier makes them non-walkable. Constructing the scene bakes nothing: the mesh appears during
// the first frame, so a test runs a frame before it queries the mesh, unless it is testing the
// wait itself.
struct NavApp : enginetest::TestApp {
    NavApp() {
        InstallPhysics(*app);
        nav = &InstallNavigation(*app);
        GameObject* root = app->CreateObject("Arena");
        surface = root->AddComponent<NavMeshSurface>();
        Solid("Floor", {0, -0.5f, 0}, {20, 1, 20}, &root->transform());
        GameObject* walls = app->CreateObject("Walls", &root->transform());
        walls->AddComponent<NavMeshModifier>();
        // Centre -2 and length 16 put the wall at z -10 to 6. The floor ends at z 10, so the one
        // way across is the gap from z 6 to 10.
        Solid("Wall", {0, 1.5f, -2}, {1, 3, 16}, &walls->transform());  // open towards +z
        GameObject* lava = app->CreateObject("Lava", &walls->transform());
        lava->transform().SetPosition({-5, 0.1f, 6});
        auto* trig = lava->AddComponent<BoxCollider>();
        trig->size = {3, 0.2f, 3};
        trig->isTrigger = true;
    }
    void Solid(const char* name, glm::vec3 pos, glm::vec3 size, Transform* parent) {
        GameObject* g = app->CreateObject(name, parent);
        g->transform().SetPosition(pos);
        g->AddComponent<BoxCollider>()->size = size;
    }
    // The tank has no parent, so it stands outside the arena's hierarchy.
    NavMeshAgent* Tank(glm::vec3 pos) {
        GameObject* t = app->CreateObject("Tank");
        t->transform().SetPosition(pos);
        t->AddComponent<Rigidbody>()->isKinematic = true;
        t->AddComponent<BoxCollider>();
        return t->AddComponent<NavMeshAgent>();  // added at run time, as a driver component does
    }
    NavSystem* nav;
    NavMeshSurface* surface;
};

TEST(NavComponents, SurfaceBakesAtItsFirstFrameFromStaticColliders) {
    NavApp t;
    EXPECT_EQ(t.nav->mesh(), nullptr);
    t.Frames(1);
    ASSERT_TRUE(t.surface->baked());
    EXPECT_TRUE(t.nav->SamplePosition({5, 0, 5}, 0.3f));
    // The floor is 3 units below this point, so with a reach of 0.5 a hit could only come from the
    // wall's top.
    EXPECT_FALSE(t.nav->SamplePosition({0, 3, -2}, 0.5f)) << "wall top";
    // The reach of 1 is less than the volume's half width of 1.5, so a hit here would lie inside
    // the lava.
    EXPECT_FALSE(t.nav->SamplePosition({-5, 0, 6}, 1.0f)) << "lava under a non-walkable modifier";
    auto geo = t.surface->CollectGeometry();
    // A box has 12 triangles, so two solids give 24. The trigger adds none and is counted in noGo
    // instead.
    EXPECT_EQ(geo.triangleCount(), 24u) << "floor and wall";
    EXPECT_EQ(geo.noGo.size(), 1u);
    t.app->Destroy(&t.surface->gameObject());
    t.Frames(1);
    EXPECT_EQ(t.nav->mesh(), nullptr) << "the mesh went with its arena";
}

TEST(NavComponents, AgentAddedAtRunTimeGoesBehindTheWallAndStops) {
    NavApp t;
    t.Frames(1);
    NavMeshAgent* agent = t.Tank({-5, 0, -5});
    agent->speed = 8;
    agent->stoppingDistance = 1.0f;
    t.Frames(1);
    ASSERT_TRUE(agent->isOnNavMesh());
    glm::vec3 goal{5, 0, -5};
    ASSERT_TRUE(agent->SetDestination(goal));
    // The straight line is 10 units, but two legs of about 12 round the wall's end at z 6 make
    // about 24.
    EXPECT_GT(agent->remainingDistance(), 20.0f) << "round the end of the wall";
    t.Frames(60 * 6);
    glm::vec3 at = agent->transform().position();
    EXPECT_LE(glm::distance(at, goal), 1.05f);
    EXPECT_LE(agent->remainingDistance(), 1.05f);
    glm::vec3 fwd = agent->transform().forward();
    // The forward vector has length 1, so a flattened length above 0.99 leaves room for a tilt of
    // about 8 degrees at most.
    EXPECT_GT(glm::length(glm::vec2(fwd.x, fwd.z)), 0.99f) << "turned along its way, upright";

    agent->Stop();
    // A stopped agent still accepts a destination. No new one is given after Resume, so arriving
    // there shows that this one was kept.
    EXPECT_TRUE(agent->SetDestination({-5, 0, -5}));
    t.Frames(30);
    EXPECT_LT(glm::distance(agent->transform().position(), at), 0.2f) << "stopped agents keep still";
    agent->Resume();
    t.Frames(60 * 6);
    EXPECT_LE(glm::distance(agent->transform().position(), glm::vec3(-5, 0, -5)), 1.05f);

    EXPECT_TRUE(agent->Warp({6, 0, 8}));
    EXPECT_LT(glm::distance(agent->transform().position(), glm::vec3(6, 0, 8)), 0.15f);
    EXPECT_FALSE(agent->hasPath());
}

TEST(NavComponents, AgentWaitingForTheMeshKeepsItsDestination) {
    NavApp t;
    NavMeshAgent* agent = t.Tank({5, 0, 5});
    agent->speed = 6;
    // No frame has run yet, so there is no mesh to check the goal against; the call still succeeds
    // and the goal is held.
    EXPECT_TRUE(agent->SetDestination({5, 0, -5}));
    EXPECT_FALSE(agent->isOnNavMesh());
    t.Frames(60 * 4);  // the surface bakes at the first frame; the agent then sets off
    EXPECT_LT(glm::distance(agent->transform().position(), glm::vec3(5, 0, -5)), 0.2f);
    agent->SetEnabled(false);
    EXPECT_FALSE(agent->isOnNavMesh());
    // No frame runs between enabling and the check, so the agent must rejoin the mesh within this
    // call.
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->isOnNavMesh()) << "back where its object stands";
}

}  // namespace
}  // namespace engine
