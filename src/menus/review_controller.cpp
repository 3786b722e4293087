/*
 * Keeps a token counter and a reviewed flag in the preferences and derives from them, plus an
 * in-memory started flag, whether a review prompt is due. AddTokens raises the counter,
 * RefreshCount sets it back to zero and CanShowReview compares it with the threshold.
 * StartTheReview runs two callback steps and stores the flag after the second; from then on
 * AddTokens and CanShowReview stop at their first check.
 */
#include "menus/review_controller.h"

#include "platform/in_app_review.h"

namespace game {

ReviewController::ReviewController(engine::App& app) : app_(app) {}
ReviewController::~ReviewController() = default;

// The first call creates the instance and hands its ownership to the App. App::Current() is
// dereferenced without a check, so an App must be current.
ReviewController& ReviewController::Instance() {
    engine::App& app = *engine::App::Current();
    if (auto* s = app.Service<ReviewController>()) return *s;
    return *app.SetService(std::make_unique<ReviewController>(app));
}

bool ReviewController::IsReviewed() const {
    return app_.prefs().GetInt(KEY_USER_REVIEW, 0) != 0;
}

int32_t ReviewController::Count() const {
    return static_cast<int32_t>(app_.prefs().GetInt(KEY_COUNT_TOKEN_TO_REVIEW, 0));
}

void ReviewController::AddTokens(int32_t token) {
    if (IsReviewed()) return;
    app_.prefs().SetInt(KEY_COUNT_TOKEN_TO_REVIEW, Count() + token);
}

// The counter persists between runs but _isStartedGame does not: 499 tokens give false, while 500
// give true only after StartGame was called in this run.
bool ReviewController::CanShowReview() const {
    if (IsReviewed()) {
        app_.log().Info("Already Reviewed");
        return false;
    }
    if (Count() < AMOUNT_COLLECTION_TOKEN_SHOW_REVIEW) {
        app_.log().Info("Trigger Review");
        return false;
    }
    return _isStartedGame;
}

void ReviewController::RefreshCount() {
    app_.prefs().SetInt(KEY_COUNT_TOKEN_TO_REVIEW, 0);
}

void ReviewController::StartTheReview() {
    _reviewManager = std::make_unique<platform::InAppReview>(app_);
    engine::App* app = &app_;
    _reviewManager->RequestReviewFlow([this, app](const std::string& error, const std::string& info) {
        if (!error.empty()) {
            app->log().Warning("Review request: " + error);
            return;
        }
        // The launch takes the info delivered by the request, so it can only start inside the
        // first callback.
        _reviewManager->LaunchReviewFlow(info, [app](const std::string& launchError) {
            if (!launchError.empty()) {
                app->log().Warning("Review launch: " + launchError);
                return;
            }
            app->log().Info("Result Review: ok");
            app->prefs().SetInt(KEY_USER_REVIEW, 1);
            app->events().Emit("reviewed", {});
        });
    });
}

}  // namespace game
