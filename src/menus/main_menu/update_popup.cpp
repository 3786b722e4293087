/*
 * Builds the pop-up closed, replays its pop-in at each fresh opening, and on the button tap ends
 * the login before handing the store link to the device. The link is joined from two settings,
 * each with its own default.
 */
#include "menus/main_menu/update_popup.h"

#include "account/login_service.h"
#include "engine/core/app.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "menus/dialog_popup.h"
#include "menus/ui_style.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

UpdatePopup* UpdatePopup::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "UpdatePopup", true);
    auto* panel = root->AddComponent<UpdatePopup>();
    panel->SetPanelName("update");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", {900, 560});
    panel->popup = &frame->gameObject();
    Transform& f = frame->transform();
    style::Text(f, "Title", "UPDATE AVAILABLE", 56, {820, 90}, {0, 190});
    style::Text(f, "Message", "A new version of the game is out.\nUpdate to keep playing.", 38, {800, 140},
                {0, 50});
    Button* ok = style::Action(f, "update.ok", "UPDATE", {340, 100}, {0, -170});
    ok->onClick.Add([panel] { panel->OnUpdateTap(); });
    root->SetActive(false);
    return panel;
}

void UpdatePopup::Open() {
    // Without this check a repeated call would play the pop-in again on a pop-up already in view.
    if (_isOpen) return;
    BasePanel::Open();
    if (GameObject* p = popup.get()) PopIn(p->transform(), restScale_);
}

std::string UpdatePopup::StoreLink(App& app) {
    return app.settings().GetString("store.deep_link", DEFAULT_DEEP_LINK) +
           app.settings().GetString("store.app_id", "rivetfall");
}

void UpdatePopup::OnUpdateTap() {
    AudioManager::PlayClick();
    App& a = app();
    // With no login service alive the logout is skipped and the store still opens.
    if (LoginService* login = LoginService::Instance()) login->Logout();
    a.device().OpenURL(StoreLink(a));
    a.events().Emit("store_opened", {{"url", StoreLink(a)}});
}

}  // namespace game
