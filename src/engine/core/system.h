#pragma once
// An engine module that runs at fixed points of every frame (input, physics, tweens, rendering).

namespace engine {

class GameObject;

enum class Phase {
    FrameStart,       // input, network pump, HTTP completions
    FixedStep,        // one physics step (before the FixedUpdate callbacks)
    AfterFixedStep,   // after the FixedUpdate callbacks of a step (trigger dispatch)
    AfterUpdate,      // after the Update callbacks (tweens)
    AfterLateUpdate,  // after the LateUpdate callbacks (camera-dependent work)
    Render,           // drawing
    FrameEnd,         // last thing before destroyed objects are removed
};

class System {
  public:
    virtual ~System() = default;
    virtual void OnPhase(Phase phase) {}
    // An object is about to be removed (its components' OnDestroy has run).
    virtual void OnDestroyed(GameObject& object) {}
};

}  // namespace engine
