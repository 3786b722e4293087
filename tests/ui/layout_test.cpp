// The UI model as data: rectangles under two screen sizes, layout-group order, group alpha.
#include "engine/core/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiTest;

// Builds small UI trees on the canvas of the shared fixture, runs ui->Layout() and compares the
// results with numbers worked out by hand. Layout() turns anchors, sizes, sibling order and group
// alpha into screen bounds and a draw list, so a test that changes the tree calls it again before
// reading bounds, quads or raycast hits. Bounds are in pixels from the bottom-left corner: x and y
// are the left and bottom edges, z and w the right and top ones. The safe-area test needs no
// layout, as it reads a setting directly.
class Layout : public UiTest {};

TEST_F(Layout, AnchorsAndSizesFollowTheScreen) {
    // A bar across the top, a square in the lower-right corner and a centred panel.
    auto& bar = RectOf(*CreateUiObject(root(), "Bar"));
    // Anchors at x 0 and 1 stretch the bar with its parent, so sizeDelta.x is added to the
    // parent's width: 1920 - 40 = 1880 units, split evenly by the centred pivot.
    bar.anchorMin = {0, 1};
    bar.anchorMax = {1, 1};
    // Pivot y of 1 puts the bar's own top edge on the anchor line, so its 100 units of height hang
    // down from the top of the screen.
    bar.pivot = {0.5f, 1};
    bar.sizeDelta = {-40, 100};  // 20 in from each side
    auto& corner = RectOf(*CreateUiObject(root(), "Corner"));
    // The offset moves the square inwards from the corner: at 1920 x 1080 it spans x 1710 to 1910
    // and starts at y 10.
    corner.Place({1, 0}, {200, 200}, {-10, 10});
    auto& centre = RectOf(*CreateUiObject(root(), "Centre"));
    centre.Place({0.5f, 0.5f}, {400, 300});

    struct Case {
        int w, h;
        float scale;
    };
    // The reference is 1920 x 1080, matched half by width and half by height.
    for (Case c : {Case{1920, 1080, 1.0f}, Case{960, 540, 0.5f}}) {
        SCOPED_TRACE(c.w);
        SetScreen(c.w, c.h);
        // At 960 x 540 the scale is 0.5, so the bar runs from x 10 to 950 and from y 490 to 540.
        ui->Layout();
        EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), c.scale);
        glm::vec4 b = bar.screenBounds();
        EXPECT_NEAR(b.x, 20 * c.scale, 0.01);
        EXPECT_NEAR(b.z, c.w - 20 * c.scale, 0.01);
        EXPECT_NEAR(b.w, c.h, 0.01);
        EXPECT_NEAR(b.y, c.h - 100 * c.scale, 0.01);
        glm::vec4 k = corner.screenBounds();
        EXPECT_NEAR(k.z, c.w - 10 * c.scale, 0.01);
        EXPECT_NEAR(k.y, 10 * c.scale, 0.01);
        EXPECT_NEAR(k.z - k.x, 200 * c.scale, 0.01);
        glm::vec4 m = centre.screenBounds();
        EXPECT_NEAR((m.x + m.z) / 2, c.w / 2.0, 0.01);
        EXPECT_NEAR(m.w - m.y, 300 * c.scale, 0.01);
    }
    // A wider screen: width and height factors differ, the scale is their geometric mean.
    SetScreen(2560, 1080);
    ui->Layout();
    // The width factor is 2560 / 1920 = 1.333 and the height factor 1, so the scale is the square
    // root of 1.333, about 1.155. An arithmetic mean would give 1.167 and fail the tolerance.
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), std::sqrt(2560.0 / 1920.0), 1e-4);
}

TEST_F(Layout, OffsetsMoveEdgesOfStretchedElements) {
    auto& rt = RectOf(*CreateUiObject(root(), "Inset"));
    rt.Stretch();
    // Offsets are measured from the anchors, here the parent's lower-left and upper-right corners.
    // Going inwards is therefore positive for the minimum and negative for the maximum.
    rt.SetOffsetMin({10, 20});
    rt.SetOffsetMax({-30, -40});
    ui->Layout();
    glm::vec4 b = rt.screenBounds();
    EXPECT_NEAR(b.x, 10, 0.01);
    EXPECT_NEAR(b.y, 20, 0.01);
    EXPECT_NEAR(b.z, 1920 - 30, 0.01);
    EXPECT_NEAR(b.w, 1080 - 40, 0.01);
    EXPECT_EQ(rt.offsetMin(), glm::vec2(10, 20));
}

TEST_F(Layout, GroupOrderIsSiblingOrder) {
    GameObject* list = CreateUiObject(root(), "List", {300, 600});
    auto* group = list->AddComponent<LayoutGroup>();
    group->spacing = 10;
    GameObject* a = CreateUiObject(list->transform(), "A", {300, 50});
    GameObject* b = CreateUiObject(list->transform(), "B", {300, 80});
    GameObject* c = CreateUiObject(list->transform(), "C", {300, 50});
    // Rows are compared by their top edge, and y grows upwards, so an earlier row has the larger
    // value.
    auto top = [](GameObject* o) { return RectOf(*o).screenBounds().w; };
    ui->Layout();
    EXPECT_GT(top(a), top(b));
    EXPECT_GT(top(b), top(c));
    // B starts below A's own height of 50 plus the spacing of 10; B's height of 80 plays no part
    // in this distance.
    EXPECT_NEAR(top(a) - top(b), 50 + 10, 0.01);

    c->transform().SetAsFirstSibling();  // a re-sorted scoreboard moves rows
    b->SetActive(false);                 // hidden rows take no space
    ui->Layout();
    EXPECT_GT(top(c), top(a));
    // C now leads and A follows it directly, so the distance is C's height of 50 plus the spacing.
    EXPECT_NEAR(top(c) - top(a), 50 + 10, 0.01);
}

TEST_F(Layout, GroupAlphaMultipliesDownTheTree) {
    CreatePanel(root(), "Opaque", {200, 200}, {1, 1, 1, 1});
    GameObject* panel = &CreatePanel(root(), "Faded", {200, 200}, {1, 1, 1, 0.5f})->gameObject();
    auto* group = panel->AddComponent<CanvasGroup>();
    // The group's alpha applies to the panel that holds it as well as to the panel's children.
    group->alpha = 0.5f;
    CreatePanel(panel->transform(), "Child", {50, 50}, {1, 1, 1, 1});
    ui->Layout();
    // Vertices of the faded panel carry 0.5 x 0.5 alpha, its child 0.5.
    std::vector<int> alphas;
    // A quad has four vertices, so a step of 4 samples one vertex per panel, in drawing order:
    // Opaque, Faded, Child.
    for (size_t i = 0; i < ui->drawList().vertices().size(); i += 4)
        alphas.push_back(ui->drawList().vertices()[i].color.a);
    ASSERT_EQ(alphas.size(), 3u);
    EXPECT_EQ(alphas[0], 255);
    // 0.25 x 255 = 63.75 is rounded to 64, and 0.5 x 255 = 127.5 to 128; cutting off the fraction
    // would give 63 and 127.
    EXPECT_EQ(alphas[1], 64);
    EXPECT_EQ(alphas[2], 128);

    group->alpha = 0;  // a fully faded group draws nothing
    ui->Layout();
    // The quads of the faded panel and its child are left out altogether, not drawn with zero
    // alpha, which leaves the one of Opaque.
    EXPECT_EQ(ui->drawList().quadCount(), 1u);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(Layout, AReservedBottomStripShrinksEveryScreenCanvasButTheOneCoveringIt) {
    auto& full = RectOf(*CreateUiObject(root(), "Full"));
    full.anchorMin = {0, 0};
    full.anchorMax = {1, 1};
    full.sizeDelta = {0, 0};
    // The Image gives the bare rectangle something that the raycasts below can hit.
    full.gameObject().AddComponent<Image>();
    GameObject* strip = CreateCanvas(*app, "Strip");
    strip->GetComponent<Canvas>()->coversReservedStrip = true;
    strip->GetComponent<Canvas>()->sortingOrder = 10;
    auto& banner = RectOf(*CreateUiObject(strip->transform(), "Banner"));
    banner.Place({0.5f, 0}, {960, 150});
    banner.gameObject().AddComponent<Image>();

    ui->reservedBottom = 150;
    ui->Layout();
    EXPECT_EQ(full.screenBounds(), glm::vec4(0, 150, 1920, 1080)) << "laid out in what is left";
    // The strip leaves 1080 - 150 = 930 pixels of height. With a width factor of 1 the scale is
    // the square root of 930 / 1080, about 0.928.
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), std::sqrt(930.0 / 1080.0), 1e-4)
        << "as on a screen that much shorter";
    // This canvas keeps scale 1, so the banner's 960 units are 960 pixels, 480 to either side of
    // the middle at x 960.
    EXPECT_EQ(banner.screenBounds(), glm::vec4(480, 0, 1440, 150))
        << "the covering canvas keeps the whole screen";
    EXPECT_EQ(ui->Raycast({960, 75}), &banner.gameObject());
    // The second argument names an object the raycast passes over. Full begins at y 150, so at y
    // 75 nothing is left to hit.
    EXPECT_EQ(ui->Raycast({960, 75}, &banner.gameObject()), nullptr)
        << "nothing of the screen is under the strip";
    EXPECT_EQ(ui->Raycast({960, 500}), &full.gameObject());

    ui->reservedBottom = 0;
    ui->Layout();
    EXPECT_EQ(full.screenBounds(), glm::vec4(0, 0, 1920, 1080));
    EXPECT_EQ(ui->Raycast({960, 75}, &banner.gameObject()), &full.gameObject());
}

TEST_F(Layout, SafeAreaComesFromTheSetting) {
    struct Case {
        const char* setting;
        glm::vec4 expected;
    };
    // The expected values are x, y, width and height, not edges. The oversized case keeps its
    // corner at 100, 50 and is cut to 1920 - 100 = 1820 by 1080 - 50 = 1030. Text that is not four
    // numbers falls back to the whole screen.
    const Case cases[] = {
        {"", {0, 0, 1920, 1080}},
        {"0,0,1920,1000", {0, 0, 1920, 1000}},        // a notch of 80 pixels at the top
        {"100,50,5000,5000", {100, 50, 1820, 1030}},  // clamped into the screen
        {"garbage", {0, 0, 1920, 1080}},
        {"1,2,3", {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        app->settings().Set("ui.safe_area", c.setting);
        EXPECT_EQ(Screen::SafeArea(*app), c.expected) << c.setting;
    }
}

TEST_F(Layout, ScreenPointsMapIntoAWorldCanvasThroughTheCamera) {
    GameObject* cam = app->CreateObject("Camera");
    cam->AddComponent<Camera>();
    cam->transform().localPosition = {0, 0, -10};
    GameObject* world = CreateCanvas(*app, "Bar", Canvas::RenderMode::World);
    // At 0.01 the canvas of 200 x 50 units measures 2 x 0.5 in the world, small enough to be seen
    // whole from 10 units away.
    world->transform().localScale = glm::vec3(0.01f);
    RectOf(*world).sizeDelta = {200, 50};
    ui->Layout();
    glm::vec2 local;
    // The screen centre looks straight at the canvas centre; a point right of it lands right.
    ASSERT_TRUE(ui->ScreenPointToLocalPointInRectangle(RectOf(*world), {960, 540}, local));
    EXPECT_NEAR(local.x, 0, 0.01);
    EXPECT_NEAR(local.y, 0, 0.01);
    glm::vec3 right = cam->GetComponent<Camera>()->WorldToScreenPoint({0.5f, 0, 0}, {1920, 1080});
    ASSERT_TRUE(ui->ScreenPointToLocalPointInRectangle(RectOf(*world), {right.x, right.y}, local));
    // World x 0.5 divided by the canvas scale of 0.01 gives 50 local units.
    EXPECT_NEAR(local.x, 50, 0.05);
    EXPECT_GT(right.x, 960);
    // The z of a screen point is its depth in front of the camera: from z -10 to the canvas at z 0
    // is 10. The way back needs that depth, as a pixel alone names a whole ray.
    EXPECT_NEAR(right.z, 10, 1e-3);
    glm::vec3 back = cam->GetComponent<Camera>()->ScreenToWorldPoint({right.x, right.y, 10}, {1920, 1080});
    EXPECT_NEAR(back.x, 0.5f, 1e-3);

    // A world canvas on a layer the camera hides is neither drawn nor hit.
    Image* fill = CreatePanel(world->transform(), "Fill", {200, 50}, {1, 1, 1, 1});
    ui->Layout();
    EXPECT_EQ(ui->drawList().quadCount(), 1u);
    EXPECT_EQ(ui->Raycast({960, 540}), &fill->gameObject());
    // Clears the bit of the canvas's layer in the camera's mask. Drawing and raycasts both have to
    // respect it, or a hidden canvas would still catch clicks.
    cam->GetComponent<Camera>()->cullingMask &= ~(1u << world->layer());
    ui->Layout();
    EXPECT_EQ(ui->drawList().quadCount(), 0u);
    EXPECT_EQ(ui->Raycast({960, 540}), nullptr);
}

}  // namespace
}  // namespace engine
