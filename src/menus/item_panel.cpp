/*
 * Shows a reward with its icon and amount on top of BasePanel's opening and closing. SetMessage
 * fills the labels and stores the action, Open pops the frame in, and the button closes the dialog
 * before running the action. The events read their fields from the labels, so SetMessage has to
 * come before Open.
 */
#include "menus/item_panel.h"

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"
#include "menus/dialog_popup.h"
#include "menus/ui_style.h"

namespace game {
using namespace engine;

ItemPanel* ItemPanel::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "ItemPanel", true);
    auto* panel = root->AddComponent<ItemPanel>();
    panel->SetPanelName("item");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", {820, 620});
    panel->popup = &frame->gameObject();
    panel->titleTxt = style::Text(frame->transform(), "Title", "", 56, {760, 90}, {0, 240});
    panel->messageTxt = style::Text(frame->transform(), "Message", "", 38, {740, 110}, {0, 150});
    Image* glow = CreateImage(frame->transform(), "Glow", "glow", {240, 240}, {1, 0.85f, 0.35f, 0.8f});
    // Shares its centre with the icon below: 240 against 150 leaves 45 units of glow on each side.
    RectOf(glow->gameObject()).Place({0.5f, 0.5f}, {240, 240}, {-70, -20});
    panel->iconImage = CreateImage(frame->transform(), "Icon", "heart", {150, 150});
    RectOf(panel->iconImage->gameObject()).Place({0.5f, 0.5f}, {150, 150}, {-70, -20});
    panel->numberTxt = style::Text(frame->transform(), "Number", "", 64, {220, 100}, {120, -20});
    Button* ok = style::Action(frame->transform(), "item.ok", "OK", {300, 96}, {0, -230});
    ok->onClick.Add([panel] { panel->OnButtonOkTap(); });
    root->SetActive(false);
    return panel;
}

void ItemPanel::SetMessage(const std::string& tittle, const std::string& message, int number,
                           const Sprite* icon, std::function<void()> okAction) {
    if (titleTxt) titleTxt->SetText(tittle);
    if (messageTxt) messageTxt->SetText(message);
    // An amount of 5 reads "x 5", and the events report that whole string, not the bare number.
    if (numberTxt) numberTxt->SetText("x " + std::to_string(number));
    // Assigned even when null, so a reward never keeps the icon of the one before.
    if (iconImage) iconImage->sprite = icon;
    _onOkAction = std::move(okAction);
}

void ItemPanel::Open() {
    // Keeps a repeated call from replaying the pop-in on a dialog that is already up.
    if (_isOpen) return;
    BasePanel::Open();
    if (popup) PopIn(popup->transform(), restScale_);
}

void ItemPanel::OnButtonOkTap() {
    Close();
    // The copy stays valid if the action sets up the next reward through SetMessage, and since the
    // dialog is closed by then, it can be opened again.
    if (auto ok = _onOkAction) ok();
}

void ItemPanel::RemapReferences(const CloneMap& map) {
    BasePanel::RemapReferences(map);
    map.Remap(titleTxt);
    map.Remap(messageTxt);
    map.Remap(iconImage);
    map.Remap(numberTxt);
    map.Remap(popup);
}

nlohmann::ordered_json ItemPanel::EventFields() const {
    return {{"title", titleTxt ? titleTxt->text() : ""},
            {"message", messageTxt ? messageTxt->text() : ""},
            {"number", numberTxt ? numberTxt->text() : ""}};
}

}  // namespace game
