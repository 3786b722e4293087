#pragma once
// The developer cheat panel of the match screen: with the setting dev.cheats on, F9 shows a
// column of buttons that bring up the screen's messages on demand (a toast, a reward dialog,
// room messages, a streak banner), for screenshots and checks. Each button hides the column.

#include "engine/core/app.h"

namespace game {

class UIGame;

class DevCheatPanel : public engine::Behaviour<DevCheatPanel> {
  public:
    UIGame* ui = nullptr;

    // Builds the (hidden) column on the HUD canvas; returns nullptr unless dev.cheats is on.
    static DevCheatPanel* Create(engine::Transform& parent, UIGame* ui);

    void Update() override;
    void RemapReferences(const engine::CloneMap& map) override;

  private:
    engine::GameObject* column_ = nullptr;
};

}  // namespace game
