// Owner of the player's progress. So far it holds the save request and the per-frame step that
// the API client runs once per frame after all other frame work; what a save writes comes with
// the saved-progress work.
#pragma once

namespace game {

class SaveGameManager {
  public:
    static SaveGameManager& Instance();

    // Asks for a save at the next per-frame step.
    void OnRequestSaveGame() { isRequestSave = true; }
    // The per-frame step: runs a requested save.
    void OnLateUpdate();
    void DoSaveGame();
    // Saves now, without waiting for the per-frame step (before the app may be suspended).
    void ForceSaveGame() { DoSaveGame(); }

    bool isRequestSave = false;
};

}  // namespace game
