// One game client in the test's process: the shipped content and scenes, a data folder that
// outlives it (a restart is a new client on the same folder), frames on a manual clock with a
// short real pause so HTTP answers can arrive, and taps on named elements.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client_setup.h"
#include "app/game_wiring.h"
#include "engine/core/app.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/label.h"
#include "engine/ui/text_field.h"

namespace rftest {

inline std::string ShippedContent() {
    const char* src = std::getenv("RF_SOURCE_DIR");
    return std::string(src ? src : ".") + "/content";
}

class StartupClient {
  public:
    explicit StartupClient(const std::string& dataDir,
                           std::vector<std::pair<std::string, std::string>> settings = {}) {
        static bool registered = false;
        if (!registered) app::RegisterAllKinds();
        registered = true;
        engine::AppOptions o;
        o.contentDir = ShippedContent();
        o.dataDir = dataDir;
        o.clock = clock;
        app = std::make_unique<engine::App>(o);
        scope_ = std::make_unique<engine::AppScope>(*app);
        app->log().SetEcho(false);
        app::InstallSimulation(*app);
        app::WireGame(*app);
        for (auto& [k, v] : settings) app->settings().Set(k, v);
        app->events().onEvent.Add([this](const nlohmann::ordered_json& e) { events.push_back(e); });
        app->log().onMessage.Add(
            [this](engine::LogLevel, const std::string& line) { logText += line + "\n"; });
    }
    ~StartupClient() {
        app->lifecycle().onQuit.Raise();
        scope_.reset();
        app.reset();
    }

    void Start() { app->scenes().LoadScene(0); }
    void Frame() {
        engine::AppScope s(*app);
        app->StepFrames(1, 1.0 / 60);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // Steps until done(), or until both `seconds` of game time and `seconds` of wall time have
    // passed (answers of the servers take wall time, a loaded machine more of it).
    bool Until(const std::function<bool()>& done, double seconds = 30) {
        const auto start = std::chrono::steady_clock::now();
        const auto wall = std::chrono::duration<double>(seconds);
        for (int f = 0; !done(); ++f) {
            if (f >= static_cast<int>(seconds * 60) && std::chrono::steady_clock::now() - start >= wall)
                break;
            Frame();
        }
        return done();
    }
    // Steps `seconds` of game time.
    void Frames(double seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) Frame();
    }
    bool Active(const std::string& name) {
        engine::GameObject* o = engine::FindElement(*app, name);
        return o && o->activeInHierarchy();
    }
    bool WaitFor(const std::string& name, double seconds = 30) {
        return Until([&] { return Active(name); }, seconds);
    }
    void Tap(const std::string& name) {
        engine::AppScope s(*app);
        engine::GameObject* o = engine::FindElement(*app, name);
        if (!o || !o->activeInHierarchy()) throw std::runtime_error("no active element " + name);
        o->GetComponent<engine::Button>()->onClick.Raise();
    }
    void Type(const std::string& name, const std::string& text) {
        engine::AppScope s(*app);
        engine::FindElement(*app, name)->GetComponent<engine::TextField>()->SetText(text);
    }
    int Scene() const { return app->scenes().GetActiveScene().buildIndex; }
    const nlohmann::ordered_json* Event(const std::string& name) const {
        for (const auto& e : events)
            if (e["event"] == name) return &e;
        return nullptr;
    }

    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    std::unique_ptr<engine::App> app;
    std::vector<nlohmann::ordered_json> events;
    std::string logText;

  private:
    std::unique_ptr<engine::AppScope> scope_;
};

}  // namespace rftest
