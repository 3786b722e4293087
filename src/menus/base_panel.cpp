/*
 * Switches a panel between open and closed, fading its canvas group if it has one. `_isOpen`
 * changes at once while the fade runs on, and one tween handle serves both directions so that a
 * new fade replaces the old. Opening saves the stats bar's visibility and closing restores it.
 */
#include "menus/base_panel.h"

#include "engine/ui/canvas_group.h"
#include "engine/ui/element_name.h"
#include "engine/ui/ui_tweens.h"
#include "menus/stats_bar.h"
#include "util/audio_manager.h"

namespace game {

void BasePanel::SetPanelName(const std::string& name) {
    panelName = name;
    engine::NameElement(gameObject(), name + ".panel");
}

void BasePanel::Open() {
    // A second Open would otherwise save the bar state this panel itself had set, and Close would
    // restore the wrong one.
    if (_isOpen) return;
    _isOpen = true;
    // A closing fade still running would deactivate the reopened panel when it completed.
    fade_.Kill();
    gameObject().SetActive(true);
    if (canvasGroup) {
        canvasGroup->alpha = 0;
        fade_ = engine::DoFade(*canvasGroup, 1, TIME_FADDING_POPUP).SetUpdate(true);
    }
    if (StatsBar* bar = StatsBar::Current()) {
        _cacheStatUIStt = bar->IsVisible();
        bar->SetVisible(isActiveStatsUI);
    }
    Report("panel_opened");
}

void BasePanel::Close() {
    if (!_isOpen) return;
    _isOpen = false;
    UIReset();
    fade_.Kill();
    if (!canvasGroup) {
        gameObject().SetActive(false);
    } else {
        canvasGroup->alpha = 1;
        engine::GameObject* self = &gameObject();
        fade_ = engine::DoFade(*canvasGroup, 0, TIME_FADDING_POPUP).SetUpdate(true).OnComplete([self] {
            self->SetActive(false);
        });
    }
    if (AudioManager* audio = AudioManager::GetInstance()) audio->Play2D(audio->playButtonSFX);
    if (StatsBar* bar = StatsBar::Current()) bar->SetVisible(_cacheStatUIStt);
    Report("panel_closed");
}

void BasePanel::Report(const char* event) {
    nlohmann::ordered_json fields = {{"name", panelName}};
    const nlohmann::ordered_json extra = EventFields();
    // Extra fields are written last, so an extra "name" would replace the panel's.
    for (auto& [k, v] : extra.items()) fields[k] = v;
    app().events().Emit(event, fields);
}

}  // namespace game
