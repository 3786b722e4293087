/*
 * Builds one skin tile and runs its purchase and selection. Create makes the widgets, InitData
 * fills them for one product, and OnClick either buys the skin or reports its Id through
 * _onSelect. A tap does not mark the tile by itself: whoever holds the callback answers with
 * OnSelect, which moves the border, the label and the active tank. _canSelect must be true before
 * OnSelect has any effect.
 */
#include "menus/shop/skin_shop_item.h"

#include "account/login_service.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"
#include "menus/shop/shop_purchase.h"
#include "menus/ui_style.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "services/tracking_manager.h"

namespace game {
using namespace engine;

SkinShopItem* SkinShopItem::Create(Transform& parent, const std::string& element, glm::vec2 size) {
    Image* back = CreatePanel(parent, "SkinItem", size, {0.95f, 0.96f, 0.99f, 1}, 26);
    back->outlineWidth = 3;
    back->outlineColor = {0.75f, 0.8f, 0.9f, 1};
    GameObject& go = back->gameObject();
    NameElement(go, element);
    auto* button = go.AddComponent<Button>();
    auto* item = go.AddComponent<SkinShopItem>();
    Transform& t = go.transform();
    // The border is 16 units larger than the tile both ways, so 8 units show on each side. It
    // starts hidden and takes no raycasts, which leaves the taps to the tile's button.
    item->selectBorder =
        CreatePanel(t, "SelectBorder", size + glm::vec2(16, 16), {1, 0.75f, 0.1f, 0.16f}, 32);
    item->selectBorder->outlineWidth = 8;
    item->selectBorder->outlineColor = {1, 0.75f, 0.1f, 1};
    item->selectBorder->raycastTarget = false;
    RectOf(item->selectBorder->gameObject()).Place({0.5f, 0.5f}, size + glm::vec2(16, 16), {0, 0});
    item->selectBorder->gameObject().SetActive(false);
    // The square picture takes 60% of the width unless the height less 110 is smaller: a 300 x 360
    // tile gives 180, a 300 x 260 tile gives 150.
    const float picture = std::min(size.x * 0.6f, size.y - 110);
    item->skin = CreateImage(t, "Skin", "icon_tank", {picture, picture});
    item->skin->raycastTarget = false;
    RectOf(item->skin->gameObject()).Place({0.5f, 0.5f}, {picture, picture}, {0, 25});
    item->nameTxt = style::Text(t, "Name", "", 30, {size.x - 20, 44}, {0, -size.y / 2 + 70});
    item->priceTxt = style::Text(t, "Price", "", 30, {size.x - 20, 44}, {0, -size.y / 2 + 30});
    Image* ribbon = CreatePanel(t, "MostPopular", {size.x - 40, 36}, {1, 0.6f, 0.15f, 1}, 18);
    // Centred on the tile's edge, so half of the ribbon's height, 18 units, stands out.
    RectOf(ribbon->gameObject()).Place({0.5f, 0.5f}, {size.x - 40, 36}, {0, size.y / 2});
    style::Text(ribbon->transform(), "Text", "MOST POPULAR", 22, {size.x - 40, 36}, {0, 0}, {1, 1, 1, 1});
    item->mostPopularObj = &ribbon->gameObject();
    button->onClick.Add([item] { item->OnClick(); });
    return item;
}

void SkinShopItem::SetIsSelected(bool selected) {
    _isSelected = selected;
    if (selectBorder) selectBorder->gameObject().SetActive(selected);
}

// Leaves the tile unselected even for the active tank, so the caller marks that one with
// OnSelect(true) afterwards.
void SkinShopItem::InitData(const SkinProduct& product, bool isBought, std::function<void(int)> onSelect) {
    _product = product;
    Id = product.Id;
    _onSelect = std::move(onSelect);
    if (mostPopularObj) mostPopularObj->SetActive(product.isMostPopular);
    if (nameTxt) nameTxt->SetText(product.name);
    if (skin) {
        skin->sprite = product.skin;
        skin->color = product.skinColor;
    }
    _canSelect = isBought;
    // A product with price 0 reads "Select" even before it is owned, yet its first tap still takes
    // the buying path in OnClick.
    if (priceTxt)
        priceTxt->SetText(isBought || product.priceToken == 0
                              ? "Select"
                              : PriceText(product.priceToken, LoginService::IsGuestUser()));
    SetIsSelected(false);
}

void SkinShopItem::OnSelect(bool isActive) {
    if (!_canSelect) return;
    SetIsSelected(isActive);
    if (!isActive) {
        if (priceTxt) priceTxt->SetText("Select");
        return;
    }
    if (priceTxt) priceTxt->SetText("Selected");
    GameData& data = GameData::Instance();
    // Saving and the event happen on a real change, so marking the tank that is already active
    // emits nothing.
    if (data.ActiveTank() != Id) {
        data.SetActiveTank(Id);
        app().events().Emit("skin_selected", {{"id", Id}, {"name", _product.name}});
    }
}

void SkinShopItem::OnClick() {
    if (_canSelect) {
        if (!_isSelected && _onSelect) _onSelect(Id);
        return;
    }
    const int price = _product.priceToken;
    // Checked before anything changes: a refusal leaves the tile, the save data and the tokens as
    // they were.
    if (!CanAfford("skin", Id, price)) return;
    PlayBuySuccess();
    // Must be set before _onSelect runs below, because OnSelect returns at once for a skin that is
    // not owned.
    _canSelect = true;
    SaveGameManager::Instance().SavedPack().SaveData.AddNewSkin(Id);
    PayTokens(price);
    TrackingManager::Instance().TrackEvent(TrackingEventID::BUY_ITEM, {BuyType::BUY_SKIN, price});
    ReportPurchase("skin", Id, price, 1);
    ShowShopInformation(Constants::INFORMATION_TITTLE, Constants::SUCCESSFUL_BUY_ITEM_MESSAGE);
    if (_onSelect) _onSelect(Id);
}

void SkinShopItem::RemapReferences(const CloneMap& map) {
    map.Remap(selectBorder);
    map.Remap(mostPopularObj);
    map.Remap(nameTxt);
    map.Remap(priceTxt);
    map.Remap(skin);
}

}  // namespace game
