/*
 * Runs at FrameStart only, feeding one Input that belongs to the system and is created with it on
 * first use.
 */
#include "engine/input/input_system.h"

#include "engine/core/app.h"

namespace engine {

InputSystem& InputSystem::Of(App& app) {
    if (auto* s = app.GetSystem<InputSystem>()) return *s;
    return *static_cast<InputSystem*>(app.AddSystem(std::make_unique<InputSystem>()));
}

void InputSystem::OnPhase(Phase phase) {
    if (phase != Phase::FrameStart) return;
    // Must precede BeginFrame, or the source's events would wait until the next frame.
    if (source_) source_(input_);
    input_.BeginFrame();
}

}  // namespace engine
