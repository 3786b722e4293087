/*
 * Builds a dimming panel with one label and switches both on and off together. The component sits
 * on the background object itself, so activating that one object is enough to show the dimming and
 * the message.
 */
#include "startup/loading_panel.h"

#include "engine/core/app.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"

namespace game {
using namespace engine;

LoadingPanel* LoadingPanel::Create(Transform& parent) {
    Image* bg = CreatePanel(parent, "LoadingPanel", {1920, 1080}, {0, 0, 0, 0.6f}, 0);
    RectOf(bg->gameObject()).Place({0.5f, 0.5f}, {1920, 1080});
    NameElement(bg->gameObject(), "loading.overlay");
    auto* panel = bg->gameObject().AddComponent<LoadingPanel>();
    panel->messageTxt = CreateLabel(bg->transform(), "Message", "", 56, {1200, 100}, {1, 1, 1, 1});
    NameElement(panel->messageTxt->gameObject(), "loading.overlay_text");
    bg->gameObject().SetActive(false);
    return panel;
}

void LoadingPanel::Show(const std::string& text) {
    // The text is set before the object is activated, so the overlay does not come up with the
    // previous message.
    SetText(text);
    gameObject().SetActive(true);
}

void LoadingPanel::Hide() {
    gameObject().SetActive(false);
}

void LoadingPanel::SetText(const std::string& text) {
    if (messageTxt) messageTxt->SetText(text);
}

bool LoadingPanel::visible() const {
    return gameObject().activeSelf();
}

}  // namespace game
