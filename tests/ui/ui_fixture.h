/*
 * Gives UI tests an App that moves only when they step it. The constructor passes the manual clock
 * to the App, opens a scope on it and sets a 1920 by 1080 screen before creating the canvas that
 * root() exposes. Tests build elements under root(), queue input through input() and call Frame()
 * to have it handled.
 */
#pragma once
// An App with a manual clock, a screen of a chosen size and the UI systems, for UI tests.
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/core/clock.h"
#include "engine/input/input_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"

namespace engine::testing {

class UiTest : public ::testing::Test {
  protected:
    UiTest() {
        AppOptions o;
        o.clock = clock;
        app = std::make_unique<App>(o);
        scope = std::make_unique<AppScope>(*app);
        SetScreen(1920, 1080);
        ui = &UiSystem::Of(*app);
        Tweens::Of(*app);
        canvas = CreateCanvas(*app, "Canvas");
    }
    void SetScreen(int w, int h) { app->device().SetScreenSize(w, h); }
    Input& input() { return InputSystem::InputOf(*app); }
    // Steps of a sixtieth of a second: Frame(15) advances a quarter of a second.
    void Frame(int n = 1) { app->StepFrames(n, 1.0 / 60); }
    Transform& root() { return canvas->transform(); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<App> app;
    // Declared after app so that it is destroyed first, while the App it refers to still exists.
    std::unique_ptr<AppScope> scope;
    UiSystem* ui = nullptr;
    GameObject* canvas = nullptr;
};

}  // namespace engine::testing
