#pragma once
// Makes an App's Input current at the start of every frame: pulls events from the source
// (the window, when there is one) and applies them.
#include <functional>

#include "engine/core/system.h"
#include "engine/input/input.h"

namespace engine {

class App;

class InputSystem final : public System {
  public:
    // The App's input system; installs it on first use.
    static InputSystem& Of(App& app);
    static Input& InputOf(App& app) { return Of(app).input(); }

    Input& input() { return input_; }
    // Called at the start of each frame before the queued events are applied.
    void SetSource(std::function<void(Input&)> source) { source_ = std::move(source); }
    void OnPhase(Phase phase) override;

  private:
    Input input_;
    std::function<void(Input&)> source_;
};

}  // namespace engine
