/*
 * Puts an App under the test's control and turns lifecycle callbacks into a list of strings.
 * TestApp builds the App on a ManualClock, silences the log echo and holds an AppScope open for
 * its own lifetime, so a test steps frames by count and length. A Recorder attached to an object
 * appends "tag.callback" to a Journal the test owns, so comparing that vector checks the order of
 * callbacks as well as their presence.
 */
#pragma once
// Test components that write every lifecycle callback into a shared journal.

#include <string>
#include <vector>

#include "engine/core/app.h"

namespace enginetest {

using Journal = std::vector<std::string>;

class Recorder : public engine::Behaviour<Recorder> {
  public:
    Recorder(Journal* j, std::string tag) : journal(j), tag(std::move(tag)) {}
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override {
        if (recordFrames) Note("FixedUpdate");
    }
    void Update() override {
        if (recordFrames) Note("Update");
    }
    void LateUpdate() override {
        if (recordFrames) Note("LateUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnMessage(std::string_view name, const std::any&) override { Note(std::string(name)); }
    void Note(const std::string& what) { journal->push_back(tag + "." + what); }

    // Not owned: the journal has to outlive the component, since OnDestroy still appends to it.
    Journal* journal;
    std::string tag;
    // Off by default so that stepping many frames does not bury the other entries.
    bool recordFrames = false;
};

// An App on a manual clock, made current for the test's own calls.
struct TestApp {
    explicit TestApp(engine::AppOptions o = {}) : clock(std::make_shared<engine::ManualClock>()) {
        o.clock = clock;
        app = std::make_unique<engine::App>(o);
        app->log().SetEcho(false);
        scope = std::make_unique<engine::AppScope>(*app);
    }
    void Frames(int n, double dt = 1.0 / 60) { app->StepFrames(n, dt); }
    engine::App* operator->() { return app.get(); }
    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::App> app;
    // Declared last, so it is destroyed first: the scope ends while its App still exists.
    std::unique_ptr<engine::AppScope> scope;
};

}  // namespace enginetest
