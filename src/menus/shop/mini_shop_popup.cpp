/*
 * Builds a framed pop-up whose heart and booster pages share one title, background and pair of
 * arrows. Create lays out one card per catalogue product, and Init fills the cards on the first
 * opening. SetPopup is the single place that switches pages, keeping tabs, title, background blend
 * and arrows in step. Open does not choose a page, so the last one set stays unless the caller
 * uses SetPopup.
 */
#include "menus/shop/mini_shop_popup.h"

#include "account/login_service.h"
#include "engine/core/game_object.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_tweens.h"
#include "hud/stats_ui.h"
#include "hud/ui_game.h"
#include "match/game_manager.h"
#include "menus/dialog_popup.h"
#include "menus/shop/heart_shop_item.h"
#include "menus/shop/powerup_shop_item.h"
#include "menus/shop/shop_catalogue.h"
#include "menus/ui_style.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

namespace {

constexpr glm::vec2 kFrame{1560, 760};
constexpr glm::vec2 kCard{300, 440};
// Above the match's panels, below the dialogs.
constexpr int kShopSortingOrder = style::kDialogSortingOrder - 10;

// A page is 1560 - 220 = 1340 wide, which leaves 110 on each side of the frame for the arrows. It
// sits 70 below the centre to make room for the title.
GameObject* Page(Transform& frame, const std::string& name) {
    GameObject* page = CreateUiObject(frame, name, {kFrame.x - 220, 520});
    RectOf(*page).Place({0.5f, 0.5f}, {kFrame.x - 220, 520}, {0, -70});
    return page;
}

// Creates the cards and centres them as one row. Three cards span 3 * 300 + 2 * 36 = 972, so their
// centres are at -336, 0 and 336. Four need 1308 and still fit the page's 1340; five would need
// 1644. The index ends the element name, as in "minishop.heart.0".
template <class Item>
void Cards(std::vector<Item*>& items, GameObject& page, const std::string& prefix, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        items.push_back(Item::Create(page.transform(), prefix + std::to_string(i)));
    const float gap = 36, width = static_cast<float>(count) * kCard.x + static_cast<float>(count - 1) * gap;
    for (std::size_t i = 0; i < items.size(); ++i)
        RectOf(items[i]->gameObject())
            .Place({0.5f, 0.5f}, kCard,
                   {-width / 2 + kCard.x / 2 + static_cast<float>(i) * (kCard.x + gap), 0});
}

}  // namespace

MiniShopPopup* MiniShopPopup::Create(Transform& parent, bool overlay) {
    GameObject* root = style::PanelRoot(parent, "MiniShopPopup", overlay);
    if (overlay) root->GetComponent<Canvas>()->sortingOrder = kShopSortingOrder;
    auto* panel = root->AddComponent<MiniShopPopup>();
    panel->SetPanelName("minishop");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", kFrame);
    panel->popup = &frame->gameObject();
    Transform& f = frame->transform();
    // The frame's look fades between the heart and the booster colours.
    panel->background = CreatePanel(f, "Background", kFrame - glm::vec2(24, 24), {1, 1, 1, 1}, 30);
    panel->background->raycastTarget = false;
    RectOf(panel->background->gameObject()).Place({0.5f, 0.5f}, kFrame - glm::vec2(24, 24), {0, 0});
    // The pop-up gets a material of its own, as SetPopup changes the blend value on it. The key
    // set here must be the one SetPopup writes.
    panel->background->material = std::make_shared<UiMaterial>();
    panel->background->material->blendKey = LERP_FADE;
    panel->background->material->colorA = {1, 0.93f, 0.94f, 1};
    panel->background->material->colorB = {0.91f, 0.95f, 1, 1};
    panel->titleBackground = CreatePanel(f, "TitleBackground", {560, 96}, panel->bgTitleSprites[0], 48);
    RectOf(panel->titleBackground->gameObject()).Place({0.5f, 0.5f}, {560, 96}, {0, kFrame.y / 2});
    panel->titleTxt = style::Text(panel->titleBackground->transform(), "Title", "Heart Shop", 52, {560, 96},
                                  {0, 0}, {1, 1, 1, 1});
    Button* close = style::Action(f, "minishop.close", "X", {90, 90}, {kFrame.x / 2 - 70, kFrame.y / 2 - 70},
                                  style::kRed);
    close->onClick.Add([panel] { panel->Close(); });
    panel->backButton =
        style::Action(f, "minishop.back", "", {90, 90}, {-kFrame.x / 2 + 70, -70}, style::kBlue);
    // The icon lies over the button, so it takes no pointer hits and leaves them to the button.
    CreateImage(panel->backButton->transform(), "Icon", "icon_arrow_left", {54, 54})->raycastTarget = false;
    panel->backButton->onClick.Add([panel] { panel->OnBackPopup(); });
    panel->nextButton =
        style::Action(f, "minishop.next", "", {90, 90}, {kFrame.x / 2 - 70, -70}, style::kBlue);
    CreateImage(panel->nextButton->transform(), "Icon", "icon_arrow_right", {54, 54})->raycastTarget = false;
    panel->nextButton->onClick.Add([panel] { panel->OnNextPopup(); });

    panel->heartTab = Page(f, "HeartPage");
    panel->powerupTab = Page(f, "BoosterPage");
    // Only the number of cards is settled here; Init supplies their contents. Without a catalogue
    // both pages stay empty.
    if (const ShopCatalogue* catalogue = ShopCatalogue::Instance()) {
        Cards(panel->heartShopItems, *panel->heartTab, "minishop.heart.", catalogue->heartProducts.size());
        Cards(panel->powerupShopItems, *panel->powerupTab, "minishop.powerup.",
              catalogue->powerupProducts.size());
    }
    // The visible page has to agree with the initial page_ of 1 and the "Heart Shop" title.
    panel->powerupTab->SetActive(false);
    root->SetActive(false);
    return panel;
}

void MiniShopPopup::Init() {
    // Runs its body once, however often the pop-up is opened, so the guest status and the product
    // data are those of the first opening.
    if (isInit) return;
    isInit = true;
    _isGuestUser = LoginService::IsGuestUser();
    if (const ShopCatalogue* catalogue = ShopCatalogue::Instance()) {
        // The cards were counted in Create and the catalogue is fetched again here, so the loop
        // stops at the shorter of the two lists.
        for (std::size_t i = 0; i < catalogue->heartProducts.size() && i < heartShopItems.size(); ++i)
            heartShopItems[i]->InitData(catalogue->heartProducts[i]);
        for (std::size_t i = 0; i < catalogue->powerupProducts.size() && i < powerupShopItems.size(); ++i)
            powerupShopItems[i]->InitData(catalogue->powerupProducts[i]);
    }
    // With the arrows gone, a guest stays on whichever page SetPopup chose.
    if (_isGuestUser) {
        if (nextButton) nextButton->gameObject().SetActive(false);
        if (backButton) backButton->gameObject().SetActive(false);
    }
}

void MiniShopPopup::SetPopup(int popupId, bool isHaveAnim) {
    // Only 2 selects the boosters; every other id, such as 0 or 3, falls back to the hearts.
    page_ = popupId == 2 ? 2 : 1;
    const bool hearts = page_ == 1;
    if (heartTab) heartTab->SetActive(hearts);
    if (powerupTab) powerupTab->SetActive(!hearts);
    if (titleTxt) titleTxt->SetText(hearts ? "Heart Shop" : "Booster Shop");
    if (titleBackground) titleBackground->color = bgTitleSprites[hearts ? 0 : 1];
    if (background && background->material) {
        // A blend still running from an earlier switch is stopped first, or it would go on writing
        // the same value against the new one.
        Tweens::Of(app()).Kill(background->material.get());
        const float to = hearts ? 0.f : 1.f;
        if (isHaveAnim)
            DoFloat(app(), background->material, LERP_FADE, to, TIME_FADDING_POPUP).SetUpdate(true);
        else
            background->material->SetFloat(LERP_FADE, to);
    }
    // Only the arrow leading to the other page reacts, so there is no wrapping round.
    if (nextButton) nextButton->interactable = hearts;
    if (backButton) backButton->interactable = !hearts;
}

void MiniShopPopup::Open() {
    // This guard and the one in Close pair the two calls: the bar's add button is switched off
    // once per opening and back on once per closing.
    if (_isOpen) return;
    BasePanel::Open();
    Init();
    if (GameObject* p = popup.get()) PopIn(p->transform(), restScale_);
    if (StatsUI* bar = StatsUI::Instance()) bar->ActiveAddHeartBtn(false);
}

void MiniShopPopup::Close() {
    if (!_isOpen) return;
    BasePanel::Close();
    if (StatsUI* bar = StatsUI::Instance()) bar->ActiveAddHeartBtn(true);
    // Outside a match there may be no HUD, and the check for bought hearts is then skipped.
    if (UIGame* hud = UIGame::Of(app())) hud->OnCheckBuyHeartSuccessfull();
}

void MiniShopPopup::OnNextPopup() {
    AudioManager::PlayClick();
    SetPopup(2, true);
}

void MiniShopPopup::OnBackPopup() {
    AudioManager::PlayClick();
    SetPopup(1, true);
}

}  // namespace game
