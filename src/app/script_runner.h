#pragma once
// Runs a UI script against an App, one action after another at the end of each frame. Taps
// and drags go through the UI's own pointer routing and keys through the input system, just as
// a finger or a keyboard would, so a hidden or covered element cannot be tapped. A failed step
// prints why, records a "script_failed" event and quits the App with status 1.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "app/script.h"
#include "engine/core/system.h"

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace app {

class ScriptRunner final : public engine::System {
  public:
    // The pointer id a script's finger uses (the mouse is 0, touches count up from 1).
    static constexpr int kScriptPointer = 90;

    // `source` names the script in messages (its file).
    ScriptRunner(engine::App& app, std::vector<ScriptStep> steps, std::string source);

    void OnPhase(engine::Phase phase) override;

    bool done() const { return next_ >= steps_.size(); }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    // The line of the step running now (0 when done).
    int currentLine() const { return done() ? 0 : steps_[next_].line; }

  private:
    enum class Tick { Pending, Done };
    Tick Run(const ScriptStep& step);
    void Fail(const ScriptStep& step, const std::string& why);
    // The element a tap, type or drag acts on and the screen pixel at its centre; "" or why not.
    std::string Reach(const std::string& name, glm::vec2& pixel);
    double Now() const;

    engine::App& app_;
    std::vector<ScriptStep> steps_;
    std::string source_;
    size_t next_ = 0;
    int stage_ = 0;         // progress within the current step
    double started_ = 0;    // when the current step began (or its timed part)
    glm::vec2 from_{0, 0};  // press point of a tap, type or drag
    bool failed_ = false;
    std::string error_;
};

}  // namespace app
