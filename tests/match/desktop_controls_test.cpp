// Keyboard and mouse on the desktop feed the tank what the HUD's sticks and buttons feed it:
// WASD drives relative to the camera, Space fires and the mouse aims (the match manager's own
// tests cover the power-up keys 1/2/3).

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/camera.h"
#include "engine/input/input_system.h"
#include "engine/ui/screen.h"
#include "match/pool.h"
#include "match/ui_joystick.h"
#include "support/tank_room.h"

using namespace game;
using engine::Key;
using gametest::TankRoom;

namespace {

// Each test gets a room with one client, whose own tank starts at the origin. The helpers feed raw
// keys and pointer moves into that client's input, so a test covers the whole path from the key to
// the tank.
class Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        tank = t.AddTank(0, {0, 0, 0}, 0);
        ASSERT_TRUE(tank);
        t.Seconds(0.5);
    }
    engine::App& app() { return t.room.app(0); }
    engine::Input& input() { return engine::InputSystem::InputOf(app()); }
    glm::vec3 pos() { return tank->transform().position(); }
    // Counts bullets in flight, not shots fired: a bullet that ends leaves the active list. No
    // pool yet means nothing was spawned, hence 0.
    std::size_t shots() {
        engine::AppScope s(app());
        Pool* pool = PoolManager::Pools().Find(app().content().Prefab("BulletNormal"));
        return pool ? pool->active.size() : 0u;
    }
    // The frame between down and up lets the game see the key held, and the frame after it lets
    // the release register, so that the next call is a new press.
    void Press(Key k) {
        input().KeyDown(k);
        t.room.Frames(1);
        input().KeyUp(k);
        t.room.Frames(1);
    }
    TankRoom t{1};
    Player* tank = nullptr;
};

}  // namespace

TEST_F(Desktop, WasdAndArrowsDriveLikeTheMoveStickAndStopOnRelease) {
    struct Case {
        std::vector<Key> keys;
        glm::vec3 way;  // with the camera's yaw at 0
    } cases[] = {{{Key::W}, {0, 0, 1}},  {{Key::Up}, {0, 0, 1}},
                 {{Key::D}, {1, 0, 0}},  {{Key::Left}, {-1, 0, 0}},
                 {{Key::S}, {0, 0, -1}}, {{Key::W, Key::D}, {0.7071f, 0, 0.7071f}}};
    for (const Case& c : cases) {
        glm::vec3 start = pos();
        for (Key k : c.keys) input().KeyDown(k);
        t.Seconds(0.5);
        glm::vec3 moved = pos() - start;
        // The dot product is the distance covered along the expected way: 8 units/s for 0.5 s
        // gives about 4, and the bound of 3 leaves room for the start.
        EXPECT_GT(glm::dot(moved, c.way), 3.0f) << "about 8 units/s for half a second";
        // Taking the forward part away from the movement leaves the sideways drift.
        EXPECT_LT(glm::length(moved - glm::dot(moved, c.way) * c.way), 0.3f) << "and in that direction";
        for (Key k : c.keys) input().KeyUp(k);
        t.room.Frames(2);
        glm::vec3 stopped = pos();
        t.Seconds(0.3);
        EXPECT_LT(glm::length(pos() - stopped), 0.05f) << "the release stops the tank";
    }
}

TEST_F(Desktop, SpaceFiresOncePerPressAtTheFireRate) {
    ASSERT_EQ(shots(), 0u);
    Press(Key::Space);
    EXPECT_EQ(shots(), 1u);
    Press(Key::Space);
    EXPECT_EQ(shots(), 1u) << "within the fire rate of 0.75 s";
    // 0.8 s outlasts the fire rate, yet the first bullet must still be flying for the count to
    // reach 2.
    t.Seconds(0.8);
    Press(Key::Space);
    EXPECT_EQ(shots(), 2u);
}

TEST_F(Desktop, TheMouseAimsTheTurretAtTheGroundUnderTheCursor) {
    {
        engine::AppScope s(app());
        engine::GameObject* cam = app().CreateObject("Main Camera");
        cam->tag = "MainCamera";
        // Pitched down 55 degrees from a height of 15, the view meets the ground 15 / tan 55 =
        // 10.5 units ahead, near z = 0.5, so the tank is close to the middle of the screen.
        cam->transform().SetPosition({0, 15, -10});
        cam->transform().SetRotation(glm::quat(glm::radians(glm::vec3(55, 0, 0))));
        cam->AddComponent<engine::Camera>();
    }
    t.room.Frames(2);
    // Projects a ground point to pixels with the same camera and screen size, so the test holds at
    // any resolution.
    auto aimAt = [&](glm::vec3 world) {
        engine::Camera* cam = engine::Camera::Main(app());
        glm::vec3 px = cam->WorldToScreenPoint(world, engine::Screen::Size(app()));
        input().PointerMove(engine::Input::kMousePointer, {px.x, px.y});
        t.room.Frames(2);
    };
    aimAt(pos() + glm::vec3(5, 0, 0));
    EXPECT_EQ(tank->turretRotation, 90);
    aimAt(pos() + glm::vec3(0, 0, -5));
    // 180 and -180 are the same heading, so either sign passes.
    EXPECT_EQ(std::abs(tank->turretRotation), 180);
}
