/*
 * Hands each step's callback to a delayed tween call, and each step reads review.result afresh.
 * The two methods share no state: the caller carries the info string from the first callback into
 * the launch.
 */
#include "platform/in_app_review.h"

#include "engine/core/app.h"
#include "engine/tween/tweens.h"

namespace platform {

void InAppReview::RequestReviewFlow(RequestCallback callback) {
    // The outcome is fixed here, not when the delay ends. "launch_error" lets this step succeed so
    // that the second one can fail.
    const bool fails = app_.settings().GetString("review.result", "ok") == "request_error";
    engine::Tweens::Of(app_)
        .DelayedCall(kStepSeconds,
                     [callback = std::move(callback), fails] {
                         if (callback)
                             callback(fails ? "Review request failed" : "", fails ? "" : "local-review-info");
                     })
        .SetUpdate(true);
}

void InAppReview::LaunchReviewFlow(const std::string& info, LaunchCallback callback) {
    const bool fails = app_.settings().GetString("review.result", "ok") == "launch_error";
    app_.events().Emit("review_form", {{"info", info}, {"result", fails ? "launch_error" : "ok"}});
    engine::Tweens::Of(app_)
        .DelayedCall(kStepSeconds,
                     [callback = std::move(callback), fails] {
                         if (callback) callback(fails ? "Review launch failed" : "");
                     })
        .SetUpdate(true);
}

}  // namespace platform
