#include "menus/share_ui_manager.h"

#include "engine/core/app.h"

namespace game {

ShareUIManager* ShareUIManager::Instance() {
    engine::App* app = engine::App::Current();
    return app ? app->instances().Get<ShareUIManager>() : nullptr;
}

void ShareUIManager::Awake() {
    app().ClaimPersistentInstance(this);
}

void ShareUIManager::OnDestroy() {
    app().instances().ClearIf(this);
}

void ShareUIManager::ShowToast(const std::string& info, float time) {
    if (toastTimer_.valid()) StopRoutine(toastTimer_);
    toastText_ = info;
    toastVisible_ = true;
    toastTimer_ = StartRoutine(HideToastAfter(time));
}

engine::Routine ShareUIManager::HideToastAfter(float seconds) {
    co_await engine::WaitSecondsRealtime(seconds);
    toastVisible_ = false;
}

void ShareUIManager::ActiveLoadingPanel(bool isActive, const std::string& msg) {
    loadingActive_ = isActive;
    if (isActive) loadingText_ = msg;
}

}  // namespace game
