#include "menus/review_controller.h"

namespace game {

ReviewController& ReviewController::Instance() {
    engine::App& app = *engine::App::Current();
    if (auto* s = app.Service<ReviewController>()) return *s;
    return *app.SetService(std::make_unique<ReviewController>(app));
}

bool ReviewController::IsReviewed() const {
    return app_.prefs().GetInt(KEY_USER_REVIEW, 0) != 0;
}

void ReviewController::AddTokens(int32_t token) {
    if (IsReviewed()) return;
    app_.prefs().SetInt(KEY_COUNT_TOKEN_TO_REVIEW, app_.prefs().GetInt(KEY_COUNT_TOKEN_TO_REVIEW, 0) + token);
}

}  // namespace game
