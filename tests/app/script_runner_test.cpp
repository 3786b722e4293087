// The script runner against a real UI: taps, typing and drags go through the UI's pointer
// routing (so a covered or hidden element is refused), keys through the input system.

#include <gtest/gtest.h>

#include "app/script_runner.h"
#include "engine/core/app.h"
#include "engine/input/input_system.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_field.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"

using namespace engine;

namespace {

// Runs parsed scripts against a small menu in an App and checks what the buttons, the input and
// the App's lifecycle then show. Screen builds the UI in its constructor, Run parses a text and
// adds a runner to the App as a system, and Until steps frames until that runner is done or has
// failed. Nothing moves between frames, so a test must step the App before it reads a result. The
// outcome is read from the runner's error and from the Screen's counters and elements.
struct Screen {
    Screen() : app(Options()) {
        AppScope s(app);
        UiSystem::Of(app);
        GameObject* canvas = CreateCanvas(app, "Canvas");
        Transform& root = canvas->transform();
        play = CreateButton(root, "Play", "Play", {300, 120});
        RectOf(play->gameObject()).Place({0.25f, 0.5f}, {300, 120});
        NameElement(play->gameObject(), "menu.play");
        // The callback keeps this Screen's address, so a Screen must stay where it was built for
        // as long as its App can raise clicks.
        play->onClick.Add([this] { ++plays; });
        Button* shop = CreateButton(root, "Shop", "Shop", {300, 120});
        RectOf(shop->gameObject()).Place({0.75f, 0.5f}, {300, 120});
        NameElement(shop->gameObject(), "menu.shop");
        shop->onClick.Add([this] { ++shops; });
        // Made after Shop, at the same anchor and larger than it (500 x 300 against 300 x 120), so
        // a tap aimed at Shop meets this panel. It gets no element name here, which is why the
        // refusal quotes the object's name, "Cover".
        Image* cover = CreatePanel(root, "Cover", {500, 300}, {0, 0, 0, 0.5f});
        RectOf(cover->gameObject()).Place({0.75f, 0.5f}, {500, 300});
        Button* hidden = CreateButton(root, "Hidden", "Hidden", {300, 120});
        NameElement(hidden->gameObject(), "menu.hidden");
        // The element keeps its name while inactive, so a script that asks for it is told "not
        // shown" and not that the name is unknown.
        hidden->gameObject().SetActive(false);
        field = CreateTextField(root, "Email", "e-mail", {600, 100});
        RectOf(field->gameObject()).Place({0.5f, 0.85f}, {600, 100});
        NameElement(field->gameObject(), "login.email");
        volume = CreateSlider(root, "Volume", {600, 40}, {1, 1, 1, 1});
        RectOf(volume->gameObject()).Place({0.5f, 0.15f}, {600, 40});
        NameElement(volume->gameObject(), "settings.volume");
        app.StepFrames(2);
    }
    static AppOptions Options() {
        AppOptions o;
        // Time moves with the stepped frames and not with the wall clock, so a script's seconds
        // become a repeatable number of frames.
        o.clock = std::make_shared<ManualClock>();
        return o;
    }
    // A parse error is recorded without ending the test, and the runner is added in any case with
    // the steps that came back.
    app::ScriptRunner& Run(const std::string& text) {
        app::Script s = app::ParseScript(text);
        EXPECT_EQ(s.error, "");
        // The App takes over the unique_ptr, so the returned reference is good only while this
        // Screen lives. The name "s.txt" is what the runner's errors begin with.
        return *static_cast<app::ScriptRunner*>(
            app.AddSystem(std::make_unique<app::ScriptRunner>(app, s.steps, "s.txt")));
    }
    // Steps until the script is done or failed (at most `frames`).
    void Until(app::ScriptRunner& r, int frames = 600) {
        // At 1/60 s a frame the default 600 frames give a script ten seconds. Reaching the limit
        // is not reported here, so the caller checks done, failed or the effects itself.
        for (int f = 0; f < frames && !r.done() && !r.failed(); ++f) app.StepFrames(1);
    }
    App app;
    Button* play = nullptr;
    TextField* field = nullptr;
    Slider* volume = nullptr;
    int plays = 0, shops = 0;
};

}  // namespace

TEST(ScriptRunner, TapsTypesAndDragsThroughThePointerRouting) {
    Screen ui;
    app::ScriptRunner& r = ui.Run(
        "tap menu.play\n"
        "tap menu.play\n"
        "type login.email pilot #7\n"
        "drag settings.volume 400 0 0.25\n");
    // Read before the next frame is stepped, so it is the slider's value from before the drag.
    float before = ui.volume->value();
    ui.Until(r);
    ASSERT_FALSE(r.failed()) << r.error();
    EXPECT_EQ(ui.plays, 2);
    EXPECT_EQ(ui.field->text(), "pilot #7");
    EXPECT_GT(ui.volume->value(), before) << "the drag moved the handle to the right";
}

TEST(ScriptRunner, ACoveredOrHiddenElementCannotBeTapped) {
    struct Case {
        const char* script;
        // Searched for as a part of the error, so a case may leave out the "s.txt: " prefix. The
        // list in the second case includes menu.shop although the panel lies over it: being shown
        // and being covered are judged apart.
        const char* says;
    } cases[] = {
        {"tap menu.shop\n", "s.txt: line 1: tap menu.shop: menu.shop is covered by \"Cover\""},
        {"wait 0.1\ntap menu.hidden\n",
         "s.txt: line 2: tap menu.hidden: menu.hidden is not shown (shown now: "
         "login.email, menu.play, menu.shop, settings.volume)"},
        {"drag menu.nowhere 1 1 1\n", "line 1: drag menu.nowhere: no element is named menu.nowhere"},
        {"wait-for menu.hidden 0.5\n", "line 1: wait-for menu.hidden: not shown after 0.5 s"},
        {"wait-gone menu.shop 0.5\n", "line 1: wait-gone menu.shop: still shown after 0.5 s"},
    };
    for (const Case& c : cases) {
        // Each case needs its own Screen, because a failed step leaves its App with a quit
        // request.
        Screen ui;
        app::ScriptRunner& r = ui.Run(c.script);
        ui.Until(r);
        EXPECT_TRUE(r.failed()) << c.script;
        EXPECT_NE(r.error().find(c.says), std::string::npos) << r.error();
        EXPECT_TRUE(ui.app.lifecycle().quitRequested) << "a failed step ends the run";
        EXPECT_EQ(ui.shops, 0);
    }
}

TEST(ScriptRunner, KeysAndHoldsReachTheInputSystemForTheirTime) {
    Screen ui;
    app::ScriptRunner& r = ui.Run("key Space\nhold W 0.5\napp-pause\napp-resume\n");
    Input& in = InputSystem::InputOf(ui.app);
    int spaceDown = 0, spaceHeld = 0, wHeld = 0;
    std::vector<bool> paused;
    ui.app.lifecycle().onPause.Add([&](bool p) { paused.push_back(p); });
    // The input is read after every frame, since a key pressed for one frame would be missed by a
    // look at the end. The limit of 120 frames is two seconds, ample for the half-second hold.
    for (int f = 0; f < 120 && !r.done(); ++f) {
        ui.app.StepFrames(1);
        // The bool adds 0 or 1, so each counter ends as the number of frames in which its
        // condition held.
        spaceDown += in.GetKeyDown(Key::Space);
        spaceHeld += in.GetKey(Key::Space);
        wHeld += in.GetKey(Key::W);
    }
    ASSERT_TRUE(r.done());
    EXPECT_EQ(spaceDown, 1);
    EXPECT_EQ(spaceHeld, 1) << "a key is one frame";
    EXPECT_NEAR(wHeld, 30, 2) << "half a second of 1/60 s frames";
    EXPECT_EQ(paused, (std::vector<bool>{true, false})) << "headless, the App itself pauses and resumes";
}

TEST(ScriptRunner, WaitGoneGoesOnOnceTheElementIsHiddenOrAbsent) {
    Screen ui;
    app::ScriptRunner& r = ui.Run("wait-gone menu.hidden\nwait-gone menu.nowhere\nwait-gone menu.play 5\n");
    // Thirty frames are half a second, far below the 5 s time-out of the third line, so the runner
    // must be neither done nor failed yet.
    for (int f = 0; f < 30; ++f) ui.app.StepFrames(1);
    EXPECT_FALSE(r.done()) << "menu.play is still shown: the third line waits";
    EXPECT_FALSE(r.failed());
    {
        AppScope s(ui.app);
        ui.play->gameObject().SetActive(false);
    }
    // With 30 + 10 frames the 5 s time-out is still far off, so finishing here can only come from
    // the button being hidden.
    ui.Until(r, 10);
    EXPECT_TRUE(r.done());
    EXPECT_FALSE(r.failed()) << r.error();
}

// expect-uncovered fails naming what lies under the element where a tap would reach it, and
// passes once nothing does (the element moved aside or hidden).
TEST(ScriptRunner, ExpectUncoveredNamesTheElementsUnderTheCover) {
    struct Case {
        glm::vec2 anchor;
        bool shown;
        // An empty text stands for a step that passes; the error is compared whole, and failed()
        // must agree with it.
        std::string error;
    } cases[] = {
        {{0.75f, 0.5f}, true, "s.txt: line 1: expect-uncovered ad.banner: it lies over menu.shop"},
        {{0.5f, 0.5f}, true, ""},
        {{0.75f, 0.5f}, false, ""},
    };
    for (const Case& c : cases) {
        Screen ui;
        GameObject* cover = ui.app.FindObject("Cover");
        ASSERT_NE(cover, nullptr);
        NameElement(*cover, "ad.banner");
        // The first and third cases keep the panel on Shop's anchor and differ only in whether it
        // is active; the second moves it to the middle, between the two buttons.
        RectOf(*cover).Place(c.anchor, {500, 300});
        cover->GetComponent<Image>()->raycastTarget = true;
        cover->SetActive(c.shown);
        ui.app.StepFrames(1);
        app::ScriptRunner& r = ui.Run("expect-uncovered ad.banner\n");
        ui.Until(r);
        EXPECT_EQ(r.error(), c.error) << c.anchor.x << " shown " << c.shown;
        EXPECT_EQ(r.failed(), !c.error.empty());
    }
}
