// Screen fitting at the phone and tablet sizes the game ships on, with simulated safe areas:
// the damped scales, the nine-slice and camera scales, and a HUD-like layout that stays inside
// the safe area with each inset applied to its own edge.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "ui/ui_fixture.h"
#include "util/safe_area_canvas.h"
#include "util/ui_scale_keep_height.h"
#include "util/ui_scale_keep_slice_img.h"
#include "util/ui_scale_keep_width.h"
#include "util/ui_scale_keep_width_expand_rect.h"
#include "util/ui_scale_keep_width_height.h"
#include "util/ui_scale_match_camera.h"

namespace {

using engine::GameObject;
using engine::RectOf;

// Sets a screen size, and in some tests a simulated safe area, puts one of the game's fitting
// components on a UI element and lets frames run so that it can act. The tests then compare the
// element's scale, size or offsets with hand-worked values. Two units meet here: screen sizes and
// safe areas are in pixels, while sizeDelta and offsets are in units that the canvas scale turns
// into pixels. The fixture provides the canvas, the app and Frame().
class ScreenFit : public engine::testing::UiTest {
  protected:
    // Runs a frame before returning, so the element has been through one without any fitting
    // component on it.
    GameObject* Element(glm::vec2 size = {400, 200}) {
        GameObject* g = engine::CreateUiObject(root(), "Element", size);
        Frame();
        return g;
    }
    // A failed ASSERT_TRUE leaves just this helper; the calling test carries on with the old safe
    // area.
    void SafeArea(const std::string& rect) {
        ASSERT_TRUE(app->settings().AddOverride("ui.safe_area=" + rect));
    }
};

TEST_F(ScreenFit, DampedScalesFollowTheCanvasAndParent) {
    // Growth above the base is damped by the ratio, shrinking is not. 3840 / 1920 = 2 gives 1 + (2
    // - 1) x 0.5 = 1.5, and 2 when the ratio is 1; 960 / 1920 = 0.5 stays 0.5. The width meant is
    // the one in pixels, not in canvas units.
    struct Case {
        glm::ivec2 screen;
        float ratio, want;
    } cases[] = {
        {{1920, 1080}, 0.5f, 1.0f},  // at the base size
        {{3840, 1080}, 0.5f, 1.5f},  // twice the base width, half the growth kept
        {{960, 1080}, 0.5f, 0.5f},   // half the base width shrinks fully
        {{3840, 1080}, 1.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SetScreen(c.screen.x, c.screen.y);
        GameObject* g = Element();
        auto* w = g->AddComponent<game::UIScaleKeepWidth>();
        w->BaseWidth = 1920;
        w->Ratio = c.ratio;
        w->UseRootCanvas = true;
        Frame();
        EXPECT_FLOAT_EQ(g->transform().localScale.x, c.want) << c.screen.x;
        EXPECT_FLOAT_EQ(g->transform().localScale.z, c.want);
    }
    // By the parent's size: a 600-unit-high parent against a base of 300, all growth kept.
    SetScreen(1920, 1080);
    GameObject* parent = engine::CreateUiObject(root(), "Parent", {1200, 600});
    GameObject* child = engine::CreateUiObject(parent->transform(), "Child", {10, 10});
    Frame();
    // Both components write the same localScale, so the later one decides. The height alone would
    // give 600 / 300 = 2.
    auto* h = child->AddComponent<game::UIScaleKeepHeight>();
    h->BaseHeight = 300;
    auto* w = child->AddComponent<game::UIScaleKeepWidth>();
    w->BaseWidth = 2400;  // runs after the height's: 1200 / 2400
    Frame();
    EXPECT_FLOAT_EQ(child->transform().localScale.x, 0.5f);
    w->BaseWidth = 600;
    // Refresh() applies the new base at once, without a frame: 1200 / 600 = 2.
    w->Refresh();
    EXPECT_FLOAT_EQ(child->transform().localScale.x, 2.0f);
    // Without a rectangular parent: nothing changes.
    GameObject* loose = app->CreateObject("Loose");
    loose->AddComponent<game::UIScaleKeepHeight>();
    Frame();
    EXPECT_FLOAT_EQ(loose->transform().localScale.x, 1.0f);
}

TEST_F(ScreenFit, WidthHeightTakesTheSmallerOrLargerFactor) {
    SetScreen(2400, 1080);
    for (bool useMax : {false, true}) {
        GameObject* g = Element();
        auto* s = g->AddComponent<game::UIScaleKeepWidthHeight>();
        s->UseMax = useMax;
        s->Ratio = 1;
        Frame();
        // The width factor is 2400 / 1920 = 1.25 and the height factor 1080 / 1080 = 1, so the
        // smaller is 1 and the larger 1.25.
        EXPECT_FLOAT_EQ(g->transform().localScale.x, useMax ? 2400.0f / 1920 : 1.0f);
    }
}

TEST_F(ScreenFit, ExpandRectFillsTheWidthAndCapsTheHeightShare) {
    SetScreen(2400, 1080);
    GameObject* g = Element({1920, 200});
    auto* e = g->AddComponent<game::UIScaleKeepWidthExpandRect>();
    e->BaseRectWidth = 1920;
    e->BaseRectHeight = 200;
    e->BaseWidth = 1920;
    e->MaxScreenHRatio = 1;
    e->Ratio = 1;
    Frame();
    float c = 2400.0f / 1920;
    EXPECT_FLOAT_EQ(g->transform().localScale.x, c);
    // Width times scale must fill the 2400 pixels: at a scale of 1.25 the rectangle stays 1920
    // wide.
    EXPECT_FLOAT_EQ(RectOf(*g).sizeDelta.x * c, 2400) << "fills the screen's width";
    // A tall element on a short screen: scaled down until it takes exactly the allowed share.
    e->BaseRectHeight = 900;
    // At 1.25 the height of 900 would take 1125 pixels, while half the screen is 540. The scale
    // drops to 540 / 900 = 0.6 and the rectangle widens to 2400 / 0.6 = 4000 to keep filling the
    // width.
    e->MaxScreenHRatio = 0.5f;
    // Recomputes right away, so the new fields take effect without another frame.
    e->Trigger();
    float scale = g->transform().localScale.x;
    EXPECT_FLOAT_EQ(scale * 900 / 1080, 0.5f);
    EXPECT_FLOAT_EQ(RectOf(*g).sizeDelta.x * scale, 2400);
}

TEST_F(ScreenFit, SliceImageKeepsItsBordersAtTheTargetShareAndRemovesItself) {
    GameObject* g = Element({400, 200});
    auto& rt = RectOf(*g);
    // The anchors span a fifth of the parent each way and sizeDelta adds nothing, so on a 1920 x
    // 1080 canvas the element is 384 x 216.
    rt.anchorMin = {0.2f, 0.4f};
    rt.anchorMax = {0.4f, 0.6f};
    rt.sizeDelta = {0, 0};
    Frame();
    // Read before the component is added, because it replaces both the size and the scale.
    float w = rt.rect().width, h = rt.rect().height;
    auto* s = g->AddComponent<game::UIScaleKeepSliceImg>();
    s->LeftSlice = 20;
    s->TargetLeftPercent = 0.1f;
    s->ExpandHeightToKeepPercent = true;
    s->TopSlice = 10;
    s->TargetTopPercent = 0.2f;
    Frame();
    // The scale makes a border its wanted share of the element: 0.1 x 384 / 20 = 1.92 across and
    // 0.2 x 216 / 10 = 4.32 up. A left border of 20 then shows as 38.4, a tenth of 384.
    float sx = 0.1f * w / 20, sy = 0.2f * h / 10;
    // The anchors collapse to their midpoint, so sizeDelta becomes the full size: 384 / 1.92 = 200
    // by 216 / 4.32 = 50. Multiplied by the scale, this is the old visible size.
    EXPECT_EQ(rt.anchorMin, glm::vec2(0.3f, 0.5f));
    EXPECT_EQ(rt.anchorMax, glm::vec2(0.3f, 0.5f));
    EXPECT_NEAR(rt.sizeDelta.x, w / sx, 1e-3);
    EXPECT_NEAR(rt.sizeDelta.y, h / sy, 1e-3);
    EXPECT_EQ(g->transform().localScale, glm::vec3(sx, sy, sx));
    // The component is gone after one frame, so the pointer s must not be used from here on.
    EXPECT_EQ(g->GetComponent<game::UIScaleKeepSliceImg>(), nullptr) << "removed itself";
}

TEST_F(ScreenFit, MatchCameraFollowsOnlyChangesOfTheOrthographicSize) {
    GameObject* camObject = app->CreateObject("Main Camera");
    camObject->tag = "MainCamera";
    auto* cam = camObject->AddComponent<engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    GameObject* g = Element();
    g->transform().localScale = glm::vec3(2);
    auto* m = g->AddComponent<game::UIScaleMatchCamera>();
    // Equal to the camera's size of 5, so the first frame's factor is 1 and the element keeps its
    // own scale of 2.
    m->BaseCameraScale = 5;
    m->Ratio = 0.5f;
    Frame();
    EXPECT_FLOAT_EQ(g->transform().localScale.x, 2) << "at the base size";
    g->transform().localScale = glm::vec3(3);  // someone else's change
    Frame(3);
    EXPECT_FLOAT_EQ(g->transform().localScale.x, 3) << "untouched while the size is unchanged";
    cam->orthographicSize = 10;
    Frame();
    EXPECT_FLOAT_EQ(g->transform().localScale.x, 2 * 1.5f);
}

// A HUD-like panel: buttons at the corners and edge middles of a full-screen panel that keeps
// to the safe area.
struct Device {
    const char* name;
    glm::ivec2 screen;
    const char* safe;  // x,y,w,h in pixels from the bottom-left; "" for the whole screen
};

TEST_F(ScreenFit, AtPhoneSizesEveryElementStaysInsideTheSafeArea) {
    // The insets are what the safe rectangle leaves over. For the first device that is 110 on the
    // left, 40 at the bottom, 2400 - 110 - 2230 = 60 on the right and 1080 - 40 - 1040 = 0 at the
    // top.
    const Device devices[] = {
        {"2400x1080 landscape, notch left, gesture bar", {2400, 1080}, "110,40,2230,1040"},
        {"1920x1080 landscape, no insets", {1920, 1080}, ""},
        {"2732x2048 tablet, home bar", {2732, 2048}, "0,40,2732,2008"},
        {"1080x2400 portrait, notch top, gesture bar", {1080, 2400}, "0,60,1080,2220"},
        {"2400x1080 landscape, notch right", {2400, 1080}, "0,0,2290,1080"},
    };
    // Prints the measured values as a table for reading; the checks below do not depend on it.
    std::printf("| screen | canvas scale | safe area (x, y, w, h) | panel in pixels | elements outside |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Device& d : devices) {
        // Replaces the previous device's override, and does so before the new panel gets its
        // component.
        SafeArea(d.safe);
        SetScreen(d.screen.x, d.screen.y);
        GameObject* panel = engine::CreateUiObject(root(), "SafePanel");
        RectOf(*panel).Stretch();
        const glm::vec2 anchors[] = {{0, 0},    {0.5f, 0}, {1, 0},    {0, 0.5f},
                                     {1, 0.5f}, {0, 1},    {0.5f, 1}, {1, 1}};
        std::vector<GameObject*> items;
        for (glm::vec2 a : anchors) {
            GameObject* b = engine::CreateUiObject(panel->transform(), "Button", {220, 140});
            // The anchor is a corner or edge middle of the panel, so a button moves along when the
            // panel's edges are pulled in.
            RectOf(*b).Place(a, {220, 140});
            items.push_back(b);
        }
        panel->AddComponent<game::SafeAreaCanvas>();
        Frame(2);
        glm::vec4 safe = engine::Screen::SafeArea(*app);
        glm::vec4 p = RectOf(*panel).screenBounds();
        int outside = 0;
        for (GameObject* b : items) {
            glm::vec4 r = RectOf(*b).screenBounds();
            // The safe area holds a width and height while the bounds hold right and top edges,
            // hence the sums. Half a pixel is allowed for rounding.
            bool in = r.x >= safe.x - 0.5f && r.y >= safe.y - 0.5f && r.z <= safe.x + safe.z + 0.5f &&
                      r.w <= safe.y + safe.w + 0.5f;
            outside += !in;
        }
        // A panel that is too small would also leave no button outside, so its four edges are
        // compared with the safe area as well.
        EXPECT_EQ(outside, 0) << d.name;
        // The panel's edges sit exactly on the safe area's.
        EXPECT_NEAR(p.x, safe.x, 0.5f) << d.name;
        EXPECT_NEAR(p.y, safe.y, 0.5f) << d.name;
        EXPECT_NEAR(p.z, safe.x + safe.z, 0.5f) << d.name;
        EXPECT_NEAR(p.w, safe.y + safe.w, 0.5f) << d.name;
        float scale = canvas->GetComponent<engine::Canvas>()->scaleFactor();
        std::printf("| %s | %.3f | %.0f, %.0f, %.0f, %.0f | %.0f..%.0f x %.0f..%.0f | %d |\n", d.name, scale,
                    safe.x, safe.y, safe.z, safe.w, p.x, p.z, p.y, p.w, outside);
        // The next device starts with a fresh panel, whose offsets have not been moved by this
        // one's insets.
        app->Destroy(panel);
        Frame();
    }
}

TEST_F(ScreenFit, SafeAreaWithoutInsetsLeavesThePanelAloneAndBringUpLowersTheBottomInset) {
    SetScreen(2400, 1080);
    GameObject* panel = engine::CreateUiObject(root(), "Panel");
    RectOf(*panel).Stretch();
    // Four different non-zero offsets, so that a reset to zero or a mix-up of edges would show.
    RectOf(*panel).SetOffsetMin({5, 6});
    RectOf(*panel).SetOffsetMax({-7, -8});
    panel->AddComponent<game::SafeAreaCanvas>();
    Frame();
    EXPECT_EQ(RectOf(*panel).offsetMin(), glm::vec2(5, 6));
    EXPECT_EQ(RectOf(*panel).offsetMax(), glm::vec2(-7, -8));

    SafeArea("0,100,2400,980");
    // BringUp is static and shared by all instances, so it is set before the component first runs
    // and put back to 0 afterwards to keep other tests unaffected.
    game::SafeAreaCanvas::BringUp = 40;
    GameObject* second = engine::CreateUiObject(root(), "Panel2");
    RectOf(*second).Stretch();
    second->AddComponent<game::SafeAreaCanvas>();
    Frame();
    game::SafeAreaCanvas::BringUp = 0;
    float scale = canvas->GetComponent<engine::Canvas>()->ScaleFactorFor({2400, 1080});
    // The inset is in pixels and the offset in canvas units, hence the division: with a scale of
    // about 1.118, the remaining 60 pixels are about 53.7 units.
    EXPECT_NEAR(RectOf(*second).offsetMin().y, 60 / scale, 1e-3) << "100 px less the 40 brought up";
    EXPECT_EQ(RectOf(*second).offsetMax(), glm::vec2(0, 0)) << "the top has no inset";
}

}  // namespace
