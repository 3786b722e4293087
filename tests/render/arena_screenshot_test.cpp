// An arena with tanks, drawn from the arena and tank content: the blocks that describe what
// is seen become meshes, bars and labels, and a team-painted tank shows where it stands.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/core/camera.h"
#include "engine/nav/nav_kinds.h"
#include "engine/physics/data_block.h"
#include "engine/physics/physics_kinds.h"
#include "engine/render/block_binder.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/presentation.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_factory.h"
#include "engine/window/window.h"
#include "hud/hud_kinds.h"
#include "match/match_kinds.h"
#include "match/player.h"

namespace engine {
namespace {

// Draws a loaded scene off screen with two painted tanks and judges the captured frames by their
// pixels. The scene's own camera projects a world point to the screen, and the bitmap is then read
// at that spot. The checks build on each other: the label must first be seen in the open, so that
// a later count of zero behind a wall or under a panel means it was hidden.
Window* g_keepDriverLoaded = nullptr;  // see the gallery test

TEST(ArenaScreenshot, TanksAppearWhereTheyStandAndTheirLabelsHideBehindWallsAndUnderTheHud) {
    // Has to come before the first window is created, as SDL reads the variable when its video
    // part starts; the 1 replaces a value that is already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!g_keepDriverLoaded) {
        WindowOptions wo;
        wo.hidden = true;
        wo.width = wo.height = 16;
        // release() gives up ownership, so no destructor closes this window when the test ends.
        g_keepDriverLoaded = Window::Create(wo).release();
    }
    RegisterPhysicsKinds();
    RegisterNavKinds();
    RegisterDataBlockKind();
    game::RegisterMatchKinds();
    game::RegisterHudKinds();
    AppOptions ao;
    // The test needs RF_SOURCE_DIR in its environment, since the content folder is found from it.
    ao.contentDir = std::string(std::getenv("RF_SOURCE_DIR")) + "/content";
    App app(ao);
    AppScope scope(app);
    InstallPhysics(app);
    InstallNavigation(app);
    PresentationOptions po;
    po.sound = false;
    po.screenshotPath = "unused";
    // Frame 1 << 30 is over a thousand million, far more than this test steps, so the automatic
    // screenshot never falls due and the path stays unwritten; Capture() takes the pictures
    // instead.
    po.screenshotFrame = 1 << 30;
    ASSERT_EQ(InstallPresentation(app, po), "");

    auto op = app.scenes().LoadScene("2_Foundry");
    // Gives up after 5000 rounds of at least 2 ms, about 10 s, so a load that never ends fails the
    // assertion below instead of hanging.
    for (int i = 0; i < 5000 && !op->isDone(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        app.Step();
    }
    ASSERT_TRUE(op->isDone());
    ASSERT_EQ(op->error(), "");

    // Two tanks in front of the camera, painted in team colours as the match does.
    struct Team {
        const char* templ;
        glm::vec3 at;
        float yaw;
        glm::vec4 color;
        const char* name;
    };
    const Team teams[] = {{"Tank0", {-3, 0, 2}, 35, {0.9f, 0.22f, 0.21f, 1}, "Ruby"},
                          {"Tank2", {3.5f, 0, 4}, -140, {0.12f, 0.53f, 0.9f, 1}, "Cobalt"}};
    std::vector<GameObject*> tanks;
    for (const Team& t : teams) {
        GameObject* tank =
            app.content().Instantiate(t.templ, t.at, glm::angleAxis(glm::radians(t.yaw), glm::vec3(0, 1, 0)));
        ASSERT_NE(tank, nullptr) << t.templ;
        BlockBinder::Of(app).Bind(*tank);
        // Without a room every tank reads team 0: the picture paints the two teams itself.
        tank->GetComponent<game::Player>()->SetEnabled(false);
        auto paint = MakeMaterial(std::string("Team ") + t.name, t.color);
        // Gives only the parts whose material is named "team" a new material. Swapping the
        // pointer, not editing the colour, leaves alone any other renderer that shares the old
        // one.
        for (MeshRenderer* mr : tank->GetComponentsInChildren<MeshRenderer>(true))
            if (mr->material->name == "team") mr->material = paint;
        for (Label* l : tank->GetComponentsInChildren<Label>(true)) l->SetText(t.name);
        tanks.push_back(tank);
    }
    // Shows only in the saved picture; no assertion reads it.
    tanks[1]->GetComponentInChildren<Slider>()->SetValueWithoutNotify(0.45f);
    Camera* cam = Camera::Main(app);
    ASSERT_NE(cam, nullptr);
    cam->transform().localPosition = {0, 9, -9};
    cam->transform().LookAt({0, 0, 3});
    for (int i = 0; i < 3; ++i) app.Step();

    RenderSystem* render = RenderSystemOf(app);
    Bitmap img = render->Capture();
    if (const char* out = std::getenv("RF_SCREENS_OUT")) {
        EXPECT_TRUE(img.SavePng((std::filesystem::path(out) / "arena.png").string()));
    }
    glm::vec2 screen(img.width, img.height);
    for (size_t i = 0; i < tanks.size(); ++i) {
        // The hull's centre, seen from the camera, is painted in the team colour.
        glm::vec3 p =
            cam->WorldToScreenPoint(tanks[i]->transform().position() + glm::vec3(0, 0.45f, 0), screen);
        // Screen points count y from the bottom and bitmap rows from the top: in an image 720
        // high, y = 0 is row 719.
        Color32 c = img.At(static_cast<int>(p.x), img.height - 1 - static_cast<int>(p.y));
        glm::vec4 want = teams[i].color * 255.0f;
        // Compares channels with each other, which leaves room for shading. Ruby's paint has red
        // about 230 and blue about 54, so red minus blue is taken; Cobalt's has more blue, so the
        // order turns round. The other team's paint would give a negative number.
        int strongest = want.r > want.b ? c.r - c.b : c.b - c.r;
        EXPECT_GT(strongest, 60) << teams[i].name << " at " << p.x << "," << p.y << ": " << int(c.r) << " "
                                 << int(c.g) << " " << int(c.b);
    }

    // Cobalt's name label: white text where it shows; none behind a wall or under the HUD.
    Label* label = nullptr;
    for (Label* l : tanks[1]->GetComponentsInChildren<Label>(true))
        if (l->text() == "Cobalt") label = l;
    ASSERT_NE(label, nullptr);
    // Must follow the search above, which finds the label by its old text. The longer text gives
    // more white pixels to count.
    label->SetText("COBALT COBALT");
    // Steps first, so that what the caller has just changed is in the picture, then counts
    // near-white pixels in the upright box around the label's four projected corners.
    auto whiteInLabel = [&] {
        for (int i = 0; i < 2; ++i) app.Step();
        Bitmap shot = render->Capture();
        glm::vec3 corners[4];
        RectOf(label->gameObject()).GetWorldCorners(corners);
        // Starts inside out, so the first corner sets both ends.
        glm::vec2 lo{1e9f}, hi{-1e9f};
        for (const glm::vec3& c : corners) {
            glm::vec3 p = cam->WorldToScreenPoint(c, glm::vec2(shot.width, shot.height));
            lo = glm::min(lo, glm::vec2(p));
            hi = glm::max(hi, glm::vec2(p));
        }
        int white = 0;
        for (int y = std::max(0, static_cast<int>(lo.y)); y < std::min(shot.height, static_cast<int>(hi.y));
             ++y)
            for (int x = std::max(0, static_cast<int>(lo.x));
                 x < std::min(shot.width, static_cast<int>(hi.x)); ++x) {
                Color32 c = shot.At(x, shot.height - 1 - y);
                // Each comparison adds 0 or 1. The limit of 245 on all three channels leaves out
                // the grey wall, the dark panel and the blended edges of letters.
                white += c.r > 245 && c.g > 245 && c.b > 245;
            }
        return white;
    };
    ASSERT_GT(whiteInLabel(), 20) << "the label shows in the open";
    GameObject* wall = app.CreateObject("Wall In Front");
    // Halfway along the line of sight, a wall 8 units wide hides roughly 16 units at the label's
    // distance.
    wall->transform().localPosition = (cam->transform().position() + label->transform().position()) * 0.5f;
    auto* mr = wall->AddComponent<MeshRenderer>();
    mr->mesh = meshes::Box();
    mr->material = MakeMaterial("Wall", {0.3f, 0.3f, 0.35f, 1});
    mr->size = {8, 8, 0.5f};
    EXPECT_EQ(whiteInLabel(), 0) << "a wall between hides the label";
    // Takes the wall away again, so that the next zero is owed to the panel alone.
    wall->SetActive(false);
    GameObject* hud = CreateCanvas(app, "HUD", Canvas::RenderMode::Screen, {1920, 1080});
    Image* cover = CreatePanel(hud->transform(), "Cover", {1920, 1080}, {0.1f, 0.1f, 0.1f, 1}, 0);
    RectOf(cover->gameObject()).Stretch();
    EXPECT_EQ(whiteInLabel(), 0) << "the HUD is drawn over the label";
}

}  // namespace
}  // namespace engine
