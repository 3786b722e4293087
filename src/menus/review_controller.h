#pragma once
// The store-review prompt's bookkeeping: tokens earned from kills since the last refusal.

#include <cstdint>

#include "engine/core/app.h"

namespace game {

class ReviewController {
  public:
    static constexpr const char* KEY_COUNT_TOKEN_TO_REVIEW = "KEY_COUNT_TOKEN_TO_REVIEW";
    static constexpr const char* KEY_USER_REVIEW = "KEY_USER_REVIEW";

    explicit ReviewController(engine::App& app) : app_(app) {}
    static ReviewController& Instance();

    bool IsReviewed() const;
    // A match room was joined during this run.
    void StartGame() { _isStartedGame = true; }
    bool _isStartedGame = false;
    // Adds a kill's tokens to the counter, unless the player has already reviewed.
    void AddTokens(int32_t token);

  private:
    engine::App& app_;
};

}  // namespace game
