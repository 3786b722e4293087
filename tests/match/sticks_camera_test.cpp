// The on-screen stick (tap, drag beyond the circle, release) and the follow camera's placement
// and respawn mask.

#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/core/camera.h"
#include "engine/core/layers.h"
#include "engine/input/input_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_kinds.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"
#include "hud/ui_game.h"
#include "match/follow_target.h"
#include "match/match_layers.h"
#include "match/ui_joystick.h"

using namespace engine;
using namespace game;

namespace {

// One stick on a 1920 by 1080 screen, with its three events written down as text so that a test
// can compare which events came, in what order and with what values.
class Sticks : public ::testing::Test {
  protected:
    void SetUp() override {
        AppOptions o;
        o.clock = clock;
        app = std::make_unique<App>(o);
        app->log().SetEcho(false);
        scope = std::make_unique<AppScope>(*app);
        app->device().SetScreenSize(1920, 1080);
        UiSystem::Of(*app);
        GameObject* canvas = CreateCanvas(*app, "Canvas");
        stick = UIJoystick::Create(canvas->transform(), "Stick", {800, 800}, 200, 100);
        RectOf(stick->gameObject()).Place({0, 0}, {800, 800}, {0, 0});  // centre at (400, 400)
        stick->onDragBegin.Add([this] { journal.push_back("begin"); });
        stick->onDrag.Add([this](glm::vec2 v) { journal.push_back(Say("drag", v)); });
        stick->onDragEnd.Add([this](glm::vec2 v) { journal.push_back(Say("end", v)); });
        Frame();
    }
    // Two decimals hide small rounding errors. The sign survives, though: a tiny negative value
    // prints as -0.00 and does not match 0.00.
    static std::string Say(const char* what, glm::vec2 v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s %.2f,%.2f", what, v.x, v.y);
        return buf;
    }
    Input& input() { return InputSystem::InputOf(*app); }
    void Frame(int n = 1) { app->StepFrames(n, 1.0 / 60); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<App> app;
    std::unique_ptr<AppScope> scope;
    UIJoystick* stick = nullptr;
    std::vector<std::string> journal;
};

}  // namespace

TEST_F(Sticks, ATapGivesOneStillDragThenTheEnd) {
    // Measured from the stick's centre at (400, 400), this touch is at 300 - 400 = -100 and 350 -
    // 400 = -50.
    input().PointerDown(Input::kMousePointer, {300, 350});
    Frame();
    EXPECT_EQ(stick->joystickUI->anchoredPosition, glm::vec2(-100, -50)) << "the base moves under the finger";
    input().PointerUp(Input::kMousePointer, {300, 350});
    Frame(3);
    // There is no "begin" entry: a press without a move is not a drag, yet the listener still gets
    // one zero drag before the end.
    EXPECT_EQ(journal, (std::vector<std::string>{"drag 0.00,0.00", "end 0.00,0.00"}));
    EXPECT_EQ(stick->joystickUI->anchoredPosition, glm::vec2(0, 0)) << "back at rest";
    EXPECT_FLOAT_EQ(stick->backgroundImage->color.a, 0.6f);
}

TEST_F(Sticks, ADragFarOutsideTheCircleGivesLengthOneAndIsReportedEveryFrame) {
    // The base goes to the press point, so the later move to y 900 ends 600 above it, six times
    // the radius of 100. That is cut to length 1 for the position and to 100 for the thumb.
    input().PointerDown(Input::kMousePointer, {300, 300});
    Frame();
    input().PointerMove(Input::kMousePointer, {300, 900});  // straight up, far beyond the radius
    Frame();
    EXPECT_TRUE(stick->isDragging);
    EXPECT_FLOAT_EQ(stick->backgroundImage->color.a, 1.0f);
    EXPECT_NEAR(stick->position.x, 0, 1e-4);
    EXPECT_NEAR(stick->position.y, 1, 1e-4);
    EXPECT_NEAR(glm::length(stick->thumb->anchoredPosition), 100, 1e-3) << "the thumb stays on the circle";
    // The finger holds still for these two frames, yet each adds a drag entry; with the one from
    // the move that makes three. The end reports (0, 0), not the last position.
    Frame(2);
    input().PointerUp(Input::kMousePointer, {300, 900});
    Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"begin", "drag 0.00,1.00", "drag 0.00,1.00",
                                                 "drag 0.00,1.00", "end 0.00,0.00"}));
    EXPECT_FALSE(stick->isDragging);
    EXPECT_EQ(stick->position, glm::vec2(0, 0));
}

TEST(FollowCamera, KeepsItsDistanceAlongItsViewWithAbsoluteSettingsAndHidesTheMask) {
    auto clock = std::make_shared<ManualClock>();
    AppOptions o;
    o.clock = clock;
    App app(o);
    AppScope scope(app);
    GameObject* tank = app.CreateObject("CamPoint");
    tank->transform().SetPosition({2, 1, 3});
    GameObject* rig = app.CreateObject("Main Camera");
    // The yaw of 30 is kept, while the pitch of 45 gives way to the one that follows from height
    // over distance: atan(5 / 10), about 26.6 degrees.
    rig->transform().SetEulerAngles({45, 30, 0});
    auto* cam = rig->AddComponent<Camera>();
    auto* follow = rig->AddComponent<FollowTarget>();
    follow->target = tank;
    follow->distance = -10;  // negative settings act as their absolute values
    follow->height = -5;
    follow->respawnMask = 1u << 5;
    app.StepFrames(1);

    glm::vec3 camPos = rig->transform().position();
    glm::vec3 toTarget = tank->transform().position() - camPos;
    EXPECT_NEAR(glm::length(toTarget), 10, 1e-3);
    EXPECT_NEAR(glm::dot(glm::normalize(toTarget), rig->transform().forward()), 1, 1e-4)
        << "looks at the target";
    EXPECT_NEAR(rig->transform().eulerAngles().y, 30, 1e-2) << "the yaw never changes";
    // Height and distance give only a direction: 10 back and 5 up is sqrt(125) = 11.18 long and is
    // scaled to a length of 10, which puts the camera 10 x 5 / 11.18 = 4.47 above the target.
    EXPECT_NEAR(camPos.y - 1, 10 * 5 / std::sqrt(125.0f), 1e-3) << "above the target, along the view";

    tank->transform().SetPosition({-4, 1, 0});
    app.StepFrames(1);
    EXPECT_NEAR(glm::length(tank->transform().position() - rig->transform().position()), 10, 1e-3)
        << "follows";

    const uint32_t before = cam->cullingMask;
    // Takes just the bits of respawnMask, here bit 5, out of the camera's mask; HideMask(false)
    // has to bring back the exact mask from before.
    follow->HideMask(true);
    EXPECT_EQ(cam->cullingMask, before & ~(1u << 5));
    EXPECT_FALSE(cam->ShowsLayer(5));
    follow->HideMask(false);
    EXPECT_EQ(cam->cullingMask, before);

    follow->ApplySettings(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(follow->height, 10);
    EXPECT_FLOAT_EQ(follow->distance, 13);
}

TEST_F(Sticks, TheHudsTwoSticksFollowTwoFingersAtOnce) {
    // The fixture's stick covers the area up to (800, 800), where finger 1 goes down, so it is
    // hidden to keep it out of the way of the HUD's sticks.
    stick->gameObject().SetActive(false);
    auto* hud = app->CreateObject("HUD")->AddComponent<UIGame>();
    ASSERT_EQ(hud->controls.size(), 2u);
    EXPECT_FALSE(hud->controls[0]->gameObject().activeSelf()) << "hidden until the tank is ready";
    hud->ShowJoystick();
    Frame();
    // The first argument tells the fingers apart. A stick has to stay with the finger that pressed
    // it: lifting finger 1 below must not end the drag of finger 2.
    input().PointerDown(1, {300, 300});
    input().PointerDown(2, {1600, 300});
    Frame();
    input().PointerMove(1, {300, 800});   // move stick: up
    input().PointerMove(2, {1100, 300});  // aim stick: left
    Frame();
    EXPECT_NEAR(hud->controls[0]->position.y, 1, 1e-4);
    EXPECT_NEAR(hud->controls[1]->position.x, -1, 1e-4);
    input().PointerUp(1, {300, 800});
    Frame();
    EXPECT_FALSE(hud->controls[0]->isDragging);
    EXPECT_TRUE(hud->controls[1]->isDragging) << "the other finger still holds its stick";
}

// A wall between the target and the camera's place brings the camera in to the wall's near side;
// a wall elsewhere, a trigger volume or a tank's layer leave it at its distance.
TEST(FollowCamera, ComesInFrontOfAWallBetweenItAndItsTarget) {
    // The flag between says whether the box should pull the camera in. The last two cases use the
    // place of the first and differ from it only in the trigger flag or the layer.
    struct Case {
        const char* what;
        glm::vec3 wall;
        bool trigger;
        int layer;
        bool between;
    } cases[] = {
        {"a wall across the camera's line", {0, 3, -4}, false, Layers::Default, true},
        {"a wall beyond the target", {0, 3, 4}, false, Layers::Default, false},
        {"a lava volume", {0, 3, -4}, true, Layers::Default, false},
        {"another tank", {0, 3, -4}, false, MatchLayers::Player, false},
    };
    // Each case builds a new app, so no collider is left over from the case before.
    for (const Case& c : cases) {
        auto clock = std::make_shared<ManualClock>();
        AppOptions o;
        o.clock = clock;
        App app(o);
        AppScope scope(app);
        InstallPhysics(app);
        GameObject* wall = app.CreateObject("Wall");
        wall->SetLayer(c.layer);
        wall->transform().SetPosition(c.wall);
        auto* box = wall->AddComponent<BoxCollider>();
        // At z -4 and 1 thick, the wall reaches from z -4.5 to -3.5 and from y 0 to 6. With
        // nothing in the way the camera stands at z -8.94, y 4.97, and its line to the target
        // crosses z -4 at y 2.5, right through the box.
        box->size = {30, 6, 1};
        box->isTrigger = c.trigger;
        GameObject* killer = app.CreateObject("KillerCamPoint");
        killer->transform().SetPosition({0, 0.5f, 0});
        GameObject* rig = app.CreateObject("Main Camera");
        rig->AddComponent<Camera>();
        auto* follow = rig->AddComponent<FollowTarget>();
        follow->target = killer;
        follow->distance = 10;
        follow->height = 5;
        app.StepFrames(3);
        const glm::vec3 cam = rig->transform().position();
        const float reach = glm::length(cam - killer->transform().position());
        EXPECT_NEAR(
            glm::dot(glm::normalize(killer->transform().position() - cam), rig->transform().forward()), 1,
            1e-4)
            << c.what << ": still looks at the target";
        if (c.between) {
            // -4 + 0.5 = -3.5 is the wall's face towards the target.
            EXPECT_GT(cam.z, c.wall.z + 0.5f) << c.what << ": on the target's side of the wall";
            EXPECT_LT(reach, 10) << c.what;
        } else {
            EXPECT_NEAR(reach, 10, 1e-3) << c.what;
        }
    }
}
