/*
 * Builds a button that stands for one game mode and passes that mode to a callback when tapped.
 * Create lays out the texts, Start fills in the reward line, and Init supplies the callback,
 * without which a tap has no effect.
 */
#include "menus/main_menu/game_mode_tab.h"

#include <fmt/format.h>

#include "account/login_service.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "menus/ui_style.h"
#include "persistence/constants.h"

namespace game {
using namespace engine;

GameModeTab* GameModeTab::Create(Transform& parent, GameMode mode, const char* name, const char* element,
                                 glm::vec2 at, bool comingSoon) {
    // The button's own caption stays empty because the tab adds separate texts. `comingSoon`
    // changes only the colour and the notice; the button still takes taps.
    Button* b = style::Action(parent, element, "", {400, 250}, at, comingSoon ? style::kGrey : style::kBlue);
    auto* tab = b->gameObject().AddComponent<GameModeTab>();
    tab->mode = mode;
    tab->nameTxt = style::Text(b->transform(), "Name", name, 44, {380, 70}, {0, 60}, {1, 1, 1, 1});
    tab->descriptionTxt =
        style::Text(b->transform(), "Description", "", 34, {380, 60}, {0, -10}, {1, 1, 1, 1});
    tab->descriptionObject = &tab->descriptionTxt->gameObject();
    Label* soon = style::Text(b->transform(), "ComingSoon", "COMING SOON", 30, {380, 50}, {0, -75},
                              {1, 0.85f, 0.3f, 1});
    tab->comingSoonObject = &soon->gameObject();
    tab->comingSoonObject->SetActive(comingSoon);
    // Both fields point to the same object, so toggling one toggles the other.
    tab->lockObject = tab->comingSoonObject;
    b->onClick.Add([tab] { tab->OnClick(); });
    return tab;
}

std::string GameModeTab::DescriptionText(float tax, bool isGuest) {
    // The per-kill reward in the general format of a single-precision number.
    float reward = 100 - tax * 100;
    // The number is formatted first and inserted as text. A tax of 0.25 gives "+75" and 0.125
    // gives "+87.5", because the general format drops trailing zeros.
    return fmt::format(fmt::runtime(R"(+{} <sprite="{}" index=0>  Per kill)"), fmt::format("{:.7g}", reward),
                       isGuest ? "guest_coin" : "coin2");
}

void GameModeTab::Start() {
    if (descriptionTxt)
        descriptionTxt->SetText(
            DescriptionText(Constants::PERCENT_TAX_PER_GAME, LoginService::IsGuestUser()));
}

void GameModeTab::OnClick() {
    // The callback is copied before the call, so it may safely be replaced through Init while it
    // runs.
    if (auto cb = _onClick) cb(mode);
}

}  // namespace game
