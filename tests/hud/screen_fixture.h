#pragma once
// Helpers for tests of screens as data: an App with the UI systems on a manual clock, taps on
// elements by their stable names, and a record of the App's events.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/core/event_log.h"
#include "engine/input/input_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/element_name.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"
#include "util/game_sounds.h"
#include "util/game_sprites.h"

namespace gametest {

// Adds what a screen needs to an App: a 1920 x 1080 screen, input, UI and tweens.
inline void InstallScreen(engine::App& app) {
    app.device().SetScreenSize(1920, 1080);
    engine::UiSystem::Of(app);
    engine::Tweens::Of(app);
}

// Is the named element on screen now (active, and laid out)?
inline bool Shown(engine::App& app, const std::string& name) {
    engine::GameObject* go = engine::FindElement(app, name);
    return go && go->activeInHierarchy();
}

// Presses and releases pointer 0 at the centre of the named element as the last layout placed
// it; the press lands on whatever is topmost there. False when the element is not shown.
inline bool Press(engine::App& app, const std::string& name) {
    engine::GameObject* go = engine::FindElement(app, name);
    if (!go || !go->activeInHierarchy()) return false;
    glm::vec4 b = engine::RectOf(*go).screenBounds();
    glm::vec2 c{(b.x + b.z) / 2, (b.y + b.w) / 2};
    auto& input = engine::InputSystem::InputOf(app);
    input.PointerDown(0, c);
    input.PointerUp(0, c);
    return true;
}

// Every event of an App from now on, as (event, line).
struct EventRecord {
    // The listener keeps its own list alive, so an App that reports after the record is gone
    // (tanks removed at shutdown) writes into it harmlessly.
    explicit EventRecord(engine::App& app)
        : shared_(std::make_shared<std::vector<nlohmann::ordered_json>>()) {
        app.events().onEvent.Add(
            [list = shared_](const nlohmann::ordered_json& line) { list->push_back(line); });
    }
    std::shared_ptr<std::vector<nlohmann::ordered_json>> shared_;
    std::vector<nlohmann::ordered_json>& lines = *shared_;
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& l : lines) out.push_back(l["event"].get<std::string>());
        return out;
    }
    // Index of the first event named `event` with field `key` == `value`, or -1.
    template <class V>
    int Find(const std::string& event, const std::string& key, const V& value) const {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i]["event"] == event && lines[i].contains(key) && lines[i][key] == value)
                return static_cast<int>(i);
        return -1;
    }
};

// One App with a screen on a manual clock.
class ScreenTest : public ::testing::Test {
  protected:
    ScreenTest() {
        engine::AppOptions o;
        o.clock = clock;
        app = std::make_unique<engine::App>(o);
        app->log().SetEcho(false);
        scope = std::make_unique<engine::AppScope>(*app);
        InstallScreen(*app);
        game::RegisterGameSprites();  // what the game paints and plays at start-up
        game::RegisterGameSounds();
        record = std::make_unique<EventRecord>(*app);
    }
    // The App goes first: its last events (tanks removed) still reach the record.
    ~ScreenTest() override {
        scope.reset();
        app.reset();
    }
    void Frames(int n, double dt = 1.0 / 60) { app->StepFrames(n, dt); }
    // Steps until `seconds` more of the clock have passed.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60 + 0.5)); }
    engine::GameObject* Canvas() {
        if (!canvas_) canvas_ = engine::CreateCanvas(*app, "Canvas");
        return canvas_;
    }

    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::AppScope> scope;
    std::unique_ptr<EventRecord> record;

  private:
    engine::GameObject* canvas_ = nullptr;
};

}  // namespace gametest
