/*
 * Builds the tabbed shop window and keeps its tabs, arrows and skin selection in step. Create
 * makes the empty items from the catalogue's counts, Init adapts the tabs to guests and fills the
 * items once, and Open shows the first permitted tab. Tab buttons and arrows both end in
 * OnSelectTab, which sets the arrows, switches the three contents and reports the change. The
 * current tab and the lowest permitted one, _curTab and _minTab, are the state these steps share.
 */
#include "menus/shop/shop_panel.h"

#include "account/login_service.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"
#include "hud/stats_ui.h"
#include "menus/dialog_popup.h"
#include "menus/shop/heart_shop_item.h"
#include "menus/shop/powerup_shop_item.h"
#include "menus/shop/shop_catalogue.h"
#include "menus/shop/skin_shop_item.h"
#include "menus/ui_style.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "services/ads_manager.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

namespace {

constexpr glm::vec2 kFrame{1560, 940};
constexpr glm::vec2 kTab{320, 80};
constexpr glm::vec2 kCard{300, 440};
constexpr glm::vec2 kSkin{240, 250};
constexpr glm::vec2 kBigSkin{500, 250};

// Places `count` children of `size` side by side, centred on `y`.
void Row(const std::vector<GameObject*>& items, glm::vec2 size, float gap, float y) {
    // Width of the items plus the gaps between them. Three cards of 300 with a gap of 40 give 980,
    // which puts their centres at -340, 0 and 340.
    const float width =
        static_cast<float>(items.size()) * size.x + static_cast<float>(items.size() - 1) * gap;
    for (std::size_t i = 0; i < items.size(); ++i)
        RectOf(*items[i]).Place({0.5f, 0.5f}, size,
                                {-width / 2 + size.x / 2 + static_cast<float>(i) * (size.x + gap), y});
}

// The three contents get the same rectangle and lie on top of each other, so OnSelectTab has to
// leave just one of them active.
GameObject* TabContent(Transform& frame, const std::string& name) {
    GameObject* tab = CreateUiObject(frame, name, {kFrame.x - 220, 700});
    RectOf(*tab).Place({0.5f, 0.5f}, {kFrame.x - 220, 700}, {0, -90});
    return tab;
}

}  // namespace

// Makes the items without product data; InitData fills them later and pairs them with the
// catalogue by position, so the creation order here matters.
ShopPanel* ShopPanel::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "ShopPanel", false);
    auto* panel = root->AddComponent<ShopPanel>();
    panel->SetPanelName("shop");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", kFrame);
    panel->popup_ = &frame->gameObject();
    Transform& f = frame->transform();
    style::Text(f, "Title", "SHOP", 64, {600, 90}, {0, 410});
    Button* close = style::Action(f, "shop.close", "X", {90, 90}, {kFrame.x / 2 - 70, 410}, style::kRed);
    close->onClick.Add([panel] { panel->Close(); });

    // Captures by reference because it runs only inside Create. The label, focus bar and image
    // come back through the reference parameters, so each call can fill a different set of the
    // panel's fields.
    auto tab = [&](const std::string& element, const std::string& text, float x, int index, Label*& label,
                   Image*& focus, Image*& image) {
        Button* b = style::Action(f, element, text, kTab, {x, 310}, panel->buttonSprite[1]);
        // The click handler outlives this call, so it copies the panel pointer and the index.
        b->onClick.Add([panel, index] {
            AudioManager::PlayClick();
            panel->OnSelectTab(index);
        });
        image = b->gameObject().GetComponent<Image>();
        label = b->gameObject().GetComponentInChildren<Label>();
        focus = CreatePanel(b->transform(), "Focus", {kTab.x - 60, 8}, {1, 0.75f, 0.1f, 1}, 4);
        // The bar lies over the button and must not take the clicks meant for it.
        focus->raycastTarget = false;
        RectOf(focus->gameObject()).Place({0.5f, 0}, {kTab.x - 60, 8}, {0, 8});
        return &b->gameObject();
    };
    panel->selectHeartTabBtn = tab("shop.tab.hearts", "Hearts", -340, 0, panel->heatBtnTxt,
                                   panel->focusHeartImage, panel->heartBtnImage);
    panel->powerupTabBtn_ = tab("shop.tab.powerups", "Power-ups", 0, 1, panel->powerupBtnTxt,
                                panel->focusPowerupImage, panel->powerupBtnImage);
    panel->skinTabBtn_ =
        tab("shop.tab.skins", "Skins", 340, 2, panel->skinBtnTxt, panel->focusSkinImage, panel->skinBtnImage);

    panel->backButton = style::Action(f, "shop.back", "", {90, 90}, {-kFrame.x / 2 + 70, -90}, style::kBlue);
    Image* left = CreateImage(panel->backButton->transform(), "Icon", "icon_arrow_left", {54, 54});
    left->raycastTarget = false;
    panel->backButton->onClick.Add([panel] { panel->OnBackPopup(); });
    panel->nextButton = style::Action(f, "shop.next", "", {90, 90}, {kFrame.x / 2 - 70, -90}, style::kBlue);
    Image* right = CreateImage(panel->nextButton->transform(), "Icon", "icon_arrow_right", {54, 54});
    right->raycastTarget = false;
    panel->nextButton->onClick.Add([panel] { panel->OnNextPopup(); });

    panel->heartTab = TabContent(f, "HeartTab");
    panel->powerupTab = TabContent(f, "PowerupTab");
    panel->skinTab = TabContent(f, "SkinTab");
    const ShopCatalogue* catalogue = ShopCatalogue::Instance();
    std::vector<GameObject*> row;
    // Testing the catalogue in the loop condition leaves the tabs empty when the content has none.
    // The number in the element name is the position in the list, not the product's Id.
    for (std::size_t i = 0; catalogue && i < catalogue->heartProducts.size(); ++i) {
        panel->heartShopItems.push_back(
            HeartShopItem::Create(panel->heartTab->transform(), "shop.heart." + std::to_string(i)));
        row.push_back(&panel->heartShopItems.back()->gameObject());
    }
    if (!row.empty()) Row(row, kCard, 40, 0);
    row.clear();
    for (std::size_t i = 0; catalogue && i < catalogue->powerupProducts.size(); ++i) {
        panel->powerupShopItems.push_back(
            PowerupShopItem::Create(panel->powerupTab->transform(), "shop.powerup." + std::to_string(i)));
        row.push_back(&panel->powerupShopItems.back()->gameObject());
    }
    if (!row.empty()) Row(row, kCard, 40, 0);
    std::vector<GameObject*> small, big;
    for (std::size_t i = 0; catalogue && i < catalogue->skinProducts.size(); ++i) {
        // Numbering runs on across both sizes: with four ordinary skins, the first big one is
        // named shop.skin.4 although it is item 0 of its own list.
        const std::string element = "shop.skin." + std::to_string(i);
        if (!catalogue->skinProducts[i].isBigProduct) {
            panel->skinShopItems.push_back(SkinShopItem::Create(panel->skinTab->transform(), element, kSkin));
            small.push_back(&panel->skinShopItems.back()->gameObject());
        } else {
            panel->skinBigProductShopItems.push_back(
                SkinShopItem::Create(panel->skinTab->transform(), element, kBigSkin));
            big.push_back(&panel->skinBigProductShopItems.back()->gameObject());
        }
    }
    if (!small.empty()) Row(small, kSkin, 36, 170);
    if (!big.empty()) Row(big, kBigSkin, 40, -150);
    root->SetActive(false);
    return panel;
}

void ShopPanel::Init() {
    _isGuestUser = LoginService::IsGuestUser();
    if (selectHeartTabBtn) selectHeartTabBtn->SetActive(!_isGuestUser);
    // Without the heart tab the other two stay centred.
    if (powerupTabBtn_) RectOf(*powerupTabBtn_).anchoredPosition.x = _isGuestUser ? -170 : 0;
    if (skinTabBtn_) RectOf(*skinTabBtn_).anchoredPosition.x = _isGuestUser ? 170 : 340;
    InitData();
    // Open starts on this tab and OnSelectTab disables the back arrow there, which gives guests
    // the power-ups as their first tab.
    _minTab = _isGuestUser ? 1 : 0;
}

void ShopPanel::InitData() {
    // The items are filled once, whereas the guest check and tab positions in Init are worked out
    // again on each call.
    if (isInit) return;
    isInit = true;
    _savedData = &SaveGameManager::Instance().SavedPack().SaveData;
    const ShopCatalogue* catalogue = ShopCatalogue::Instance();
    if (!catalogue) return;
    // Both sizes are checked because the items were counted in Create and the catalogue is looked
    // up again here; the shorter list sets the limit.
    for (std::size_t i = 0; i < catalogue->heartProducts.size() && i < heartShopItems.size(); ++i)
        heartShopItems[i]->InitData(catalogue->heartProducts[i]);
    for (std::size_t i = 0; i < catalogue->powerupProducts.size() && i < powerupShopItems.size(); ++i)
        powerupShopItems[i]->InitData(catalogue->powerupProducts[i]);
    std::size_t big = 0;
    auto onSelect = [this](int id) { OnSelectSkin(id); };
    // An ordinary skin's Id serves directly as its item index because the catalogue lists those
    // first. Big skins need a counter of their own: after four ordinary ones, Ids 4 and 5 go to
    // big items 0 and 1.
    for (std::size_t id = 0; id < catalogue->skinProducts.size(); ++id) {
        const SkinProduct& product = catalogue->skinProducts[id];
        const bool owned = _savedData->HadSkin(static_cast<int>(id));
        if (!product.isBigProduct) {
            if (id < skinShopItems.size()) skinShopItems[id]->InitData(product, owned, onSelect);
        } else if (big < skinBigProductShopItems.size()) {
            skinBigProductShopItems[big++]->InitData(product, owned, onSelect);
        }
    }
    // Comes after the filling, since the selection compares the items' Ids.
    OnSelectSkin(GameData::Instance().ActiveTank());
}

// Needs Init to have run, because the starting tab depends on whether the user is a guest. The
// banner and the add-heart button are put away here and brought back by Close.
void ShopPanel::Open() {
    if (_isOpen) return;
    BasePanel::Open();
    if (popup_) PopIn(popup_->transform(), restScale_);
    OnSelectTab(_minTab);
    UpdateSkinTab();
    if (StatsUI* bar = StatsUI::Instance()) bar->ActiveAddHeartBtn(false);
    if (AdsManager* ads = AdsManager::Instance()) ads->HideBanner();
}

void ShopPanel::Close() {
    if (!_isOpen) return;
    BasePanel::Close();
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowBanner();
    if (StatsUI* bar = StatsUI::Instance()) bar->ActiveAddHeartBtn(true);
}

// Both arrows are set on each change, so it makes no difference whether a tab button or an arrow
// led here. On tab 2 the next arrow is off; for a guest the back arrow is already off on tab 1.
void ShopPanel::OnSelectTab(int tabIndex) {
    _curTab = tabIndex;
    if (_curTab == _minTab) {
        if (nextButton) nextButton->interactable = true;
        if (backButton) backButton->interactable = false;
    } else {
        if (nextButton) nextButton->interactable = _curTab < 2;
        if (backButton) backButton->interactable = true;
    }
    ActivePowerupTab(tabIndex == 1);
    ActiveSkinTabn(tabIndex == 2);
    // Hearts are the fallback for an index other than 1 or 2, so one content is shown whatever
    // number comes in.
    ActiveHeartTab(tabIndex != 1 && tabIndex != 2);
    app().events().Emit("shop_tab", {{"tab", tabIndex}});
}

void ShopPanel::OnNextPopup() {
    AudioManager::PlayClick();
    if (_curTab < 2) ++_curTab;
    OnSelectTab(_curTab);
}

// The check here stops at 0. For guests the limit is 1, and that is kept by the back button, which
// OnSelectTab disables on _minTab.
void ShopPanel::OnBackPopup() {
    AudioManager::PlayClick();
    if (_curTab > 0) --_curTab;
    OnSelectTab(_curTab);
}

// Visits both lists so that choosing a skin of one size also clears the mark on a skin of the
// other.
void ShopPanel::OnSelectSkin(int id) {
    for (SkinShopItem* item : skinShopItems) item->OnSelect(item->Id == id);
    for (SkinShopItem* item : skinBigProductShopItems) item->OnSelect(item->Id == id);
}

void ShopPanel::UpdateSkinTab() {
    // Before InitData has set the save pointer, the active tank is read from GameData instead.
    const int active = _savedData ? _savedData->ActiveTank() : GameData::Instance().ActiveTank();
    for (std::size_t i = 0; i < skinShopItems.size(); ++i)
        skinShopItems[i]->OnSelect(static_cast<int>(i) == active);
}

// Shared by the three tabs; a part that was not set is skipped. Colour 0 of buttonSprite belongs
// to the active tab and 1 to the others.
void ShopPanel::ActiveTab(bool isActive, Label* label, Image* focus, Image* button, GameObject* content) {
    if (label) label->color = isActive ? Color{1, 1, 1, 1} : deactiveColor;
    if (focus) focus->gameObject().SetActive(isActive);
    if (content) content->SetActive(isActive);
    if (button) button->color = buttonSprite[isActive ? 0 : 1];
}

void ShopPanel::ActiveHeartTab(bool isActive) {
    ActiveTab(isActive, heatBtnTxt, focusHeartImage, heartBtnImage, heartTab);
}

void ShopPanel::ActivePowerupTab(bool isActive) {
    ActiveTab(isActive, powerupBtnTxt, focusPowerupImage, powerupBtnImage, powerupTab);
}

void ShopPanel::ActiveSkinTabn(bool isActive) {
    ActiveTab(isActive, skinBtnTxt, focusSkinImage, skinBtnImage, skinTab);
}

}  // namespace game
