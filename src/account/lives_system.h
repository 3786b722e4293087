#pragma once
// The one service through which hearts are added and removed; the balance lives in the player's
// values, and every change is announced with the new balance.

#include <cstdint>

#include "engine/core/app.h"
#include "engine/core/event.h"

namespace game {

class LivesSystem {
  public:
    explicit LivesSystem(engine::App& app) : app_(app) {}
    // The service of the App running now (created on first use).
    static LivesSystem& Instance();

    engine::Event<int32_t> onCountdownFinished;  // the balance after every change

    int32_t Lives() const;
    void AddLife(int32_t amount);
    // One heart less, never below 0.
    void RemoveLife();

  private:
    engine::App& app_;
};

}  // namespace game
