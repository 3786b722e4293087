// Owner of the player's progress; here only its per-frame save step, which the API client
// runs once per frame after all other frame work.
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

    bool isRequestSave = false;
    long saveCount = 0;  // saves run so far
};

}  // namespace game
