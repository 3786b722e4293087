#include "persistence/game_data.h"

#include "engine/core/app.h"

namespace game {

GameData& GameData::Instance() {
    engine::App& app = *engine::App::Current();
    if (auto* d = app.Service<GameData>()) return *d;
    auto* d = app.SetService(std::make_unique<GameData>());
    d->_cacheRealtimeSession = app.time().realtimeSinceStartup;
    return *d;
}

void GameData::SetStartTime(TimePoint start) {
    _startTime = start;
    _cacheRealtimeSession = engine::App::Current()->time().realtimeSinceStartup;
}

GameData::TimePoint GameData::UTCNow() const {
    const double elapsed = engine::App::Current()->time().realtimeSinceStartup - _cacheRealtimeSession;
    return _startTime + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::duration<double>(elapsed));
}

}  // namespace game
