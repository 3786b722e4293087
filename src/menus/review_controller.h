#pragma once
// When to ask for a store review: once the player has earned 500 tokens from kills since the
// last refusal and has joined a match in this run, until a review has gone through. Runs the
// store's two-step review flow and remembers its success. One per App, kept for the whole run.

#include <cstdint>
#include <memory>

#include "engine/core/app.h"

namespace platform {
class InAppReview;
}

namespace game {

class ReviewController {
  public:
    static constexpr const char* KEY_COUNT_TOKEN_TO_REVIEW = "KEY_COUNT_TOKEN_TO_REVIEW";
    static constexpr const char* KEY_USER_REVIEW = "KEY_USER_REVIEW";
    static constexpr int AMOUNT_COLLECTION_TOKEN_SHOW_REVIEW = 500;

    explicit ReviewController(engine::App& app);
    ~ReviewController();
    static ReviewController& Instance();

    bool IsReviewed() const;
    // A match room was joined during this run.
    void StartGame() { _isStartedGame = true; }
    bool _isStartedGame = false;
    // Adds a kill's tokens to the counter, unless the player has already reviewed.
    void AddTokens(int32_t token);
    // Whether the main menu should open the review prompt now.
    bool CanShowReview() const;
    // The player refused: the prompt returns after another 500 tokens.
    void RefreshCount();
    void ShowTheReview() { StartTheReview(); }
    // Requests the review form and launches it; the reviewed flag is set only when both steps
    // end without error.
    void StartTheReview();
    int32_t Count() const;

  private:
    engine::App& app_;
    std::unique_ptr<platform::InAppReview> _reviewManager;
};

}  // namespace game
