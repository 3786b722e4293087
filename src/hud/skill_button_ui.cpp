/*
 * Builds a round power-up button and keeps its labels, overlay and tint up to date. Create
 * assembles the widgets and binds the click; InitData then supplies the key, the amount and the
 * handler, and can be called again to refresh them. A tap runs from the engine button through
 * OnClick to that handler, which receives the button's power-up type. The overlay's active flag is
 * the only record of whether the button is enabled.
 */
#include "hud/skill_button_ui.h"

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"

namespace game {
using namespace engine;

SkillButtonUI* SkillButtonUI::Create(Transform& parent, const std::string& name, PowerUpType type,
                                     const std::string& sprite) {
    GameObject* root = CreateUiObject(parent, name, {150, 150});
    Image* back = root->AddComponent<Image>();
    back->color = {0.12f, 0.14f, 0.2f, 0.85f};
    // Half of the 150 side, which rounds the square into a circle.
    back->cornerRadius = 75;
    Button* button = root->AddComponent<Button>();
    Image* icon = CreateImage(root->transform(), "Icon", sprite, {96, 96});
    icon->raycastTarget = false;
    Image* overlay = CreatePanel(root->transform(), "Disabled", {150, 150}, {0.3f, 0.3f, 0.3f, 0.7f}, 75);
    overlay->raycastTarget = false;
    Label* key = CreateLabel(root->transform(), "Key", "", 30, {40, 40}, {1, 1, 1, 1});
    RectOf(key->gameObject()).Place({0, 1}, {40, 40}, {22, -22});
    Label* amount = CreateLabel(root->transform(), "Amount", "", 34, {80, 40}, {1, 1, 1, 1});
    RectOf(amount->gameObject()).Place({1, 0}, {80, 40}, {-36, 22});

    auto* s = root->AddComponent<SkillButtonUI>();
    s->powerUpType = type;
    s->button = button;
    s->touchImage = icon;
    s->keyTxt = key;
    s->amountTxt = amount;
    s->disableImage = overlay;
    s->Awake();  // binds the click now that the button is set
    return s;
}

void SkillButtonUI::Awake() {
    // The id check keeps a second Awake from binding the click again, which would report each tap
    // twice.
    if (button && clickId_ == 0) clickId_ = button->onClick.Add([this] { OnClick(); });
}

void SkillButtonUI::OnDestroy() {
    if (button && clickId_ != 0 && !button->IsDestroyed()) button->onClick.Remove(clickId_);
    clickId_ = 0;
}

void SkillButtonUI::RemapReferences(const CloneMap& map) {
    map.Remap(button);
    map.Remap(touchImage);
    map.Remap(keyTxt);
    map.Remap(amountTxt);
    map.Remap(disableImage);
    // An id taken over from the original would make Awake skip binding the copy's own click.
    clickId_ = 0;
}

void SkillButtonUI::InitData(const std::string& key, int amount, bool isEnable,
                             std::function<void(PowerUpType)> onClick) {
    if (keyTxt) keyTxt->SetText(key);
    if (amountTxt) amountTxt->SetText(std::to_string(amount));
    if (isEnable)
        Enable();
    else
        Disable();
    _onClick = std::move(onClick);
}

void SkillButtonUI::PlayButton(bool active) {
    if (touchImage) touchImage->color = active ? kAccepted : kRefused;
}

void SkillButtonUI::UpdateAmount(int amount) {
    if (amountTxt) amountTxt->SetText(std::to_string(amount));
    // Zero or less greys the button out; a later positive amount clears the overlay again.
    if (amount <= 0)
        Disable();
    else
        Enable();
}

void SkillButtonUI::Enable() {
    if (disableImage) disableImage->gameObject().SetActive(false);
}

void SkillButtonUI::Disable() {
    if (disableImage) disableImage->gameObject().SetActive(true);
}

bool SkillButtonUI::IsEnabled() const {
    // Without an overlay there is nothing to grey out, so the button counts as enabled.
    return !disableImage || !disableImage->gameObject().activeSelf();
}

// Not gated by IsEnabled: a greyed button still passes its tap to the handler.
void SkillButtonUI::OnClick() {
    if (_onClick) _onClick(powerUpType);
}

}  // namespace game
