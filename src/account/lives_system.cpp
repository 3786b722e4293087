#include "account/lives_system.h"

#include <algorithm>

#include "persistence/game_data.h"

namespace game {

LivesSystem& LivesSystem::Instance() {
    engine::App& app = *engine::App::Current();
    if (auto* s = app.Service<LivesSystem>()) return *s;
    return *app.SetService(std::make_unique<LivesSystem>(app));
}

int32_t LivesSystem::Lives() const {
    return GameData::Of(app_).Heart();
}

void LivesSystem::AddLife(int32_t amount) {
    GameData& data = GameData::Of(app_);
    data.SetHeart(data.Heart() + amount);
    onCountdownFinished.Raise(data.Heart());
}

void LivesSystem::RemoveLife() {
    GameData& data = GameData::Of(app_);
    data.SetHeart(std::max(0, data.Heart() - 1));
    onCountdownFinished.Raise(data.Heart());
}

}  // namespace game
