#include "persistence/save_game_manager.h"

#include "engine/core/app.h"

namespace game {

SaveGameManager& SaveGameManager::Instance() {
    engine::App& app = *engine::App::Current();
    if (auto* m = app.Service<SaveGameManager>()) return *m;
    return *app.SetService(std::make_unique<SaveGameManager>());
}

void SaveGameManager::OnLateUpdate() {
    if (isRequestSave) DoSaveGame();
}

void SaveGameManager::DoSaveGame() {
    isRequestSave = false;
}

}  // namespace game
