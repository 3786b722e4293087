/*
 * Finds the running App's matchmaking state, creating and registering it on first request.
 */
#include "session/matchmaking_state.h"

#include "engine/core/app.h"

namespace game {

MatchmakingState& MatchmakingState::Current() {
    engine::App& app = *engine::App::Current();
    if (auto* s = app.Service<MatchmakingState>()) return *s;
    return *app.SetService(std::make_unique<MatchmakingState>());
}

}  // namespace game
