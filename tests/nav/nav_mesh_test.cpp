// Baking a mesh from boxes, nearest points, paths and agents that walk around obstacles.
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_crowd.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Bakes meshes straight from boxes, without a scene, and checks point queries, paths and crowd
// movement on them. Boxes are given by centre, rotation and half extents. The crowd tests build a
// NavCrowd over a baked mesh, add an agent, give it a destination and advance time through
// Simulate. They declare the mesh before the crowd, so it is destroyed after the crowd that refers
// to it.
const glm::quat kIdentity(1, 0, 0, 0);

// A 20 x 20 floor with its top at height 0 and a wall across the middle, open at both ends.
std::unique_ptr<NavMesh> Arena() {
    NavGeometry g;
    g.AddBox({0, -0.5f, 0}, kIdentity, {10, 0.5f, 10}, true);
    // Half extents of 0.5, 1.25 and 6 make a wall 1 thick and 2.5 high from z -6 to 6, which
    // leaves a gap of 4 units at both ends of the floor.
    g.AddBox({0, 1.25f, 0}, kIdentity, {0.5f, 1.25f, 6}, false);
    return NavMesh::Bake(g);
}

TEST(NavMeshBake, FloorIsWalkableAndTheObstacleIsNot) {
    auto mesh = Arena();
    ASSERT_GT(mesh->polygonCount(), 0);
    auto onFloor = mesh->SamplePosition({-5, 0, 0}, 0.5f);
    ASSERT_TRUE(onFloor);
    EXPECT_NEAR(onFloor->y, 0.0f, 0.15f);
    EXPECT_FALSE(mesh->SamplePosition({0, 2.5f, 0}, 0.3f)) << "the wall's top is not walkable";
    // Geometry with no boxes is an error and throws, so a caller does not get an empty mesh back.
    EXPECT_THROW(NavMesh::Bake(NavGeometry{}), std::runtime_error);
}

TEST(NavMeshBake, NoGoVolumeIsCutOutWithTheAgentRadius) {
    NavGeometry g;
    g.AddBox({0, -0.5f, 0}, kIdentity, {10, 0.5f, 10}, true);
    g.AddNoGoBox({4, 0.1f, 4}, glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)), {1.5f, 0.1f, 1.5f});
    auto mesh = NavMesh::Bake(g);
    // The half width is 1.5, so this reach ends at the nearest faces and covers nothing but the
    // volume.
    EXPECT_FALSE(mesh->SamplePosition({4, 0, 4}, 1.5f)) << "inside the volume";
    auto edge = mesh->SamplePosition({4, 0, 4}, 4.0f);
    ASSERT_TRUE(edge);
    // A square's nearest edge is its half width from the centre however it is turned. That gives
    // 1.5 plus the agent radius of 0.5, less 0.25 of tolerance: at least 1.75.
    EXPECT_GT(glm::distance(*edge, glm::vec3(4, 0, 4)), 1.5f + 0.5f - 0.25f) << "kept a radius away";
    // The straight line from (0, 0) to (8, 8) runs through the volume's centre at (4, 4), so a
    // complete path has to bend.
    EXPECT_TRUE(mesh->CalculatePath({0, 0, 0}, {8, 0, 8})->complete) << "the way leads round it";
}

TEST(NavMeshSample, NearestPointWithinTwoUnitsAndNotThreeUnitsOff) {
    auto mesh = Arena();
    // Find where the mesh ends towards +x (the floor edge, pulled in by the agent radius).
    auto edge = mesh->SamplePosition({12, 0, 3}, 5.0f);
    ASSERT_TRUE(edge);
    // The floor ends at x 10 and the mesh a little before it. The cases below measure from this
    // found edge, so they do not depend on exactly how far it was pulled in.
    EXPECT_GT(edge->x, 9.0f);
    EXPECT_LE(edge->x, 10.0f);
    struct Case {
        glm::vec3 query;
        bool found;
    } cases[] = {
        {{-3, 0, 2}, true},                  // on the floor
        {{-3, 1.9f, 2}, true},               // above the floor, within reach
        {{edge->x + 1.9f, 0, 3}, true},      // just within 2 units of the edge
        {{edge->x + 3.0f, 0, 3}, false},     // 3 units off the mesh
        {{edge->x + 1.6f, 1.6f, 3}, false},  // inside the box Detour searches, but 2.26 away
    };
    for (const auto& c : cases) {
        auto p = mesh->SamplePosition(c.query, 2.0f);
        EXPECT_EQ(p.has_value(), c.found) << c.query.x << "," << c.query.y;
        if (p) {
            // The small allowance covers float rounding for points found right at the limit.
            EXPECT_LE(glm::distance(*p, c.query), 2.0f + 1e-4f);
        }
    }
}

TEST(NavMeshPath, PathGoesAroundTheWall) {
    auto mesh = Arena();
    auto path = mesh->CalculatePath({-5, 0, 0}, {5, 0, 0});
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->complete);
    ASSERT_GE(path->corners.size(), 3u) << "a straight line would cross the wall";
    float maxAbsZ = 0;
    // Start and goal both lie at z 0, so either end of the wall may be chosen; the absolute value
    // accepts both.
    for (auto& c : path->corners) maxAbsZ = std::max(maxAbsZ, std::abs(c.z));
    EXPECT_GT(maxAbsZ, 6.0f);
    // The goal is 40 units past the floor's edge, and the result is no path at all, not a partial
    // one.
    EXPECT_FALSE(mesh->CalculatePath({-5, 0, 0}, {50, 0, 0})) << "end far off the mesh";
}

// Steps are a fixed 0.02 s, so 50 steps are one second and 400 are eight.
void Simulate(NavCrowd& crowd, int steps) {
    for (int i = 0; i < steps; ++i) crowd.Update(0.02f);
}

TEST(NavCrowdAgent, ReachesADestinationBehindAnObstacleAndStopsWithinStoppingDistance) {
    auto mesh = Arena();
    NavCrowd crowd(*mesh);
    NavAgentParams p;
    p.speed = 8.0f;
    p.stoppingDistance = 1.0f;
    int id = crowd.Add({-5, 0, 0}, p);
    ASSERT_GE(id, 0);
    glm::vec3 goal{5, 0, 1};
    ASSERT_TRUE(crowd.SetDestination(id, goal));
    float start = crowd.RemainingDistance(id);
    // The straight line is about 10.05 units, so the remaining distance must exceed 12.05. It is
    // measured along the path, not through the wall.
    EXPECT_GT(start, glm::distance(glm::vec3(-5, 0, 0), goal) + 2.0f) << "the path detours";
    Simulate(crowd, 400);
    float left = glm::distance(crowd.Position(id), goal);
    EXPECT_LE(left, 1.05f);
    EXPECT_GT(left, 0.6f) << "held at its stopping distance, not at the goal";
    EXPECT_LE(crowd.RemainingDistance(id), 1.05f);
    EXPECT_NEAR(glm::length(crowd.Velocity(id)), 0.0f, 0.3f);
}

TEST(NavCrowdAgent, StopResumeAndWarp) {
    auto mesh = Arena();
    NavCrowd crowd(*mesh);
    NavAgentParams p;
    p.speed = 4.0f;
    int id = crowd.Add({-5, 0, -8}, p);
    ASSERT_TRUE(crowd.SetDestination(id, {-5, 0, 8}));
    // The way is 16 units at speed 4, about 4 seconds, so after one second the agent is still well
    // short of its goal when it is stopped.
    Simulate(crowd, 50);
    crowd.Stop(id);
    Simulate(crowd, 50);  // let it brake to a halt
    glm::vec3 held = crowd.Position(id);
    Simulate(crowd, 50);
    EXPECT_LT(glm::distance(crowd.Position(id), held), 0.01f);
    EXPECT_TRUE(crowd.IsStopped(id));
    crowd.Resume(id);
    // Six seconds at speed 4 cover up to 24 units, more than the whole way, and no new destination
    // is given.
    Simulate(crowd, 300);
    EXPECT_LT(glm::distance(crowd.Position(id), glm::vec3(-5, 0, 8)), 0.2f);

    EXPECT_TRUE(crowd.Warp(id, {6, 0, 6}));
    EXPECT_LT(glm::distance(crowd.Position(id), glm::vec3(6, 0, 6)), 0.15f);
    EXPECT_FALSE(crowd.HasPath(id)) << "a warp drops the path";
    // A point 50 units off the floor is refused by Warp and by SetDestination alike, with false
    // and not an exception.
    EXPECT_FALSE(crowd.Warp(id, {60, 0, 6}));
    EXPECT_FALSE(crowd.SetDestination(id, {60, 0, 6}));
    crowd.Remove(id);
    // An id is invalid once removed, and using it throws.
    EXPECT_THROW(crowd.Position(id), std::invalid_argument);
}

}  // namespace
}  // namespace engine
