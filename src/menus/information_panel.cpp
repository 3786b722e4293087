/*
 * Shows a text with one button, using BasePanel for opening and closing. Call SetMessage before
 * Open: the opening event reads its title and message back from the labels, so text set later
 * would miss it.
 */
#include "menus/information_panel.h"

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "menus/dialog_popup.h"
#include "menus/ui_style.h"

namespace game {
using namespace engine;

InformationPanel* InformationPanel::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "InformationPanel", true);
    auto* panel = root->AddComponent<InformationPanel>();
    panel->SetPanelName("information");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", {820, 480});
    panel->popup = &frame->gameObject();
    panel->titleTxt = style::Text(frame->transform(), "Title", "", 56, {760, 90}, {0, 170});
    panel->messageTxt = style::Text(frame->transform(), "Message", "", 38, {740, 220}, {0, 20});
    Button* ok = style::Action(frame->transform(), "dialog.ok", "OK", {300, 96}, {0, -170});
    ok->onClick.Add([panel] { panel->OnButtonOkTap(); });
    root->SetActive(false);
    return panel;
}

void InformationPanel::SetMessage(const std::string& tittle, const std::string& message,
                                  std::function<void()> okAction) {
    if (titleTxt) titleTxt->SetText(tittle);
    if (messageTxt) messageTxt->SetText(message);
    // Replaced on each call, so leaving the action out clears the one from the previous message.
    _onOkAction = std::move(okAction);
}

void InformationPanel::Open() {
    // BasePanel::Open returns without telling the caller, so the test is repeated here to keep the
    // pop-in from restarting on an open dialog.
    if (_isOpen) return;
    BasePanel::Open();
    if (popup) PopIn(popup->transform(), restScale_);
}

void InformationPanel::OnButtonOkTap() {
    Close();
    // Works on a copy, because the action may call SetMessage and replace `_onOkAction` while it
    // runs. Closing comes first, so the action can open this same dialog again.
    if (auto ok = _onOkAction) ok();
}

void InformationPanel::RemapReferences(const CloneMap& map) {
    BasePanel::RemapReferences(map);
    map.Remap(titleTxt);
    map.Remap(messageTxt);
    map.Remap(popup);
}

nlohmann::ordered_json InformationPanel::EventFields() const {
    return {{"title", titleTxt ? titleTxt->text() : ""}, {"message", messageTxt ? messageTxt->text() : ""}};
}

}  // namespace game
