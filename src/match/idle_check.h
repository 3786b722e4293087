#pragma once
// The idle clock of a match: the game time of the player's last action, and whether more than
// Timeout seconds have passed since. Kept per App.

namespace engine {
class App;
}

namespace game {

class IdleCheck {
  public:
    int Timeout = 300;
    float lastAction = 0;

    static IdleCheck& Of(engine::App& app);
    // Stores the current game time as the last action.
    static void ReportAction();
    static void ReportAction(engine::App& app);
    static bool IsIdle();
    static bool IsIdle(engine::App& app);
};

}  // namespace game
