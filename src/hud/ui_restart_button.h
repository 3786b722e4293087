#pragma once
// Starts a match again after the main menu has loaded: made by UIGame::Restart on an object that
// survives scene loads, it calls the menu's play half a second after each scene load.

#include <functional>

#include "engine/core/app.h"

namespace game {

class UIRestartButton : public engine::Behaviour<UIRestartButton> {
  public:
    static constexpr float ENTER_DELAY = 0.5f;
    // The main menu's play (the matchmaking start); none: nothing to start.
    static inline std::function<bool(engine::App&)> menuPlay;

    void Awake() override;
    void OnDestroy() override;
    void EnterPlay();

  private:
    engine::Routine EnterLater();
    engine::EventId sceneLoaded_ = 0;
};

}  // namespace game
