/*
 * Builds the confirmation dialog and runs one of two callbacks on a tap. The dialog is created
 * once and reused: SetData supplies the question, Open shows it, and a tap closes it before its
 * callback runs.
 */
#include "menus/yes_no_panel.h"

#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "menus/dialog_popup.h"
#include "menus/ui_style.h"

namespace game {
using namespace engine;

YesNoPanel* YesNoPanel::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "YesNoPanel", true);
    auto* panel = root->AddComponent<YesNoPanel>();
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", {860, 440});
    panel->popup = &frame->gameObject();
    panel->msgTxt = style::Text(frame->transform(), "Message", "", 44, {780, 220}, {0, 70});
    panel->yesBtn = style::Action(frame->transform(), "dialog.yes", "YES", {300, 96}, {-180, -140});
    panel->noBtn = style::Action(frame->transform(), "dialog.no", "NO", {300, 96}, {180, -140}, style::kGrey);
    panel->yesBtn->onClick.Add([panel] { panel->OnYesTap(); });
    panel->noBtn->onClick.Add([panel] { panel->OnNoTap(); });
    panel->SetNames("yes_no", "dialog.yes", "dialog.no");
    // Built closed; the root stays inactive until the panel is opened.
    root->SetActive(false);
    return panel;
}

void YesNoPanel::SetData(const std::string& message, std::function<void()> yesAction,
                         std::function<void()> noAction) {
    if (msgTxt) msgTxt->SetText(message);
    _yesAction = std::move(yesAction);
    _noAction = std::move(noAction);
    // Drops names left from an earlier question, so a caller that wants its own names calls
    // SetNames after SetData.
    SetNames("yes_no", "dialog.yes", "dialog.no");
}

void YesNoPanel::SetNames(const std::string& panel, const std::string& yes, const std::string& no) {
    SetPanelName(panel);
    if (yesBtn) NameElement(yesBtn->gameObject(), yes);
    if (noBtn) NameElement(noBtn->gameObject(), no);
}

void YesNoPanel::Open() {
    // A second Open while the dialog shows would otherwise replay the pop-in.
    if (_isOpen) return;
    BasePanel::Open();
    if (popup) PopIn(popup->transform(), glm::vec3(1));
}

void YesNoPanel::OnYesTap() {
    Close();
    // Runs a copy because the callback may ask the next question with SetData, which replaces
    // _yesAction during the call. Closing first lets that question open the panel again. An empty
    // callback just closes the dialog.
    if (auto yes = _yesAction) yes();
}

void YesNoPanel::OnNoTap() {
    Close();
    if (auto no = _noAction) no();
}

void YesNoPanel::RemapReferences(const CloneMap& map) {
    BasePanel::RemapReferences(map);
    map.Remap(msgTxt);
    map.Remap(popup);
    map.Remap(yesBtn);
    map.Remap(noBtn);
}

nlohmann::ordered_json YesNoPanel::EventFields() const {
    return {{"message", msgTxt ? msgTxt->text() : ""}};
}

}  // namespace game
