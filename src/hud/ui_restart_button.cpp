/*
 * Each scene load starts its own delayed attempt to begin a match. A refused attempt keeps the
 * subscription for the next load; a successful one ends it and destroys the object.
 */
#include "hud/ui_restart_button.h"

namespace game {

void UIRestartButton::Awake() {
    sceneLoaded_ =
        app().scenes().sceneLoaded.Add([this](const engine::Scene&) { StartRoutine(EnterLater()); });
}

void UIRestartButton::OnDestroy() {
    if (sceneLoaded_) app().scenes().sceneLoaded.Remove(sceneLoaded_);
    sceneLoaded_ = 0;
}

engine::Routine UIRestartButton::EnterLater() {
    co_await engine::WaitSeconds(ENTER_DELAY);
    EnterPlay();
}

void UIRestartButton::EnterPlay() {
    if (!menuPlay || !menuPlay(app())) return;  // no menu in this scene to start from
    if (sceneLoaded_) app().scenes().sceneLoaded.Remove(sceneLoaded_);
    // Zero marks the handler as removed, so OnDestroy skips it.
    sceneLoaded_ = 0;
    app().Destroy(&gameObject());
}

}  // namespace game
