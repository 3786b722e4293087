/*
 * Fills a shared shop card with one power-up offer and carries out its purchase. Create adds the
 * name, icon, effects and description to the card and connects the buy button; InitData stores a
 * copy of the product and writes its texts, icon and glow colour. OnClick charges the price from
 * that copy and uses the product's type to pick the stock in GameData to raise, so InitData has to
 * come first.
 */
#include "menus/shop/powerup_shop_item.h"

#include <fmt/format.h>

#include "account/login_service.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"
#include "menus/shop/shop_card.h"
#include "menus/shop/shop_purchase.h"
#include "menus/ui_style.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "services/tracking_manager.h"

namespace game {
using namespace engine;

PowerupShopItem* PowerupShopItem::Create(Transform& parent, const std::string& element) {
    ShopCard card = BuildShopCard(parent, "PowerupItem", element, {300, 440});
    card.discountObj->SetActive(false);  // power-ups carry no discount
    auto* item = card.root->AddComponent<PowerupShopItem>();
    Transform& t = card.root->transform();
    item->nameTxt = style::Text(t, "Name", "", 40, {280, 56}, {0, 150});
    item->glowFX = CreateImage(t, "Glow", "glow", {200, 200});
    RectOf(item->glowFX->gameObject()).Place({0.5f, 0.5f}, {200, 200}, {0, 55});
    item->glowFX->raycastTarget = false;
    item->icon = CreateImage(t, "Icon", "shield", {110, 110});
    // Shares its centre with the glow, which at 200 against 110 units reaches 45 units beyond the
    // icon on each side.
    RectOf(item->icon->gameObject()).Place({0.5f, 0.5f}, {110, 110}, {0, 55});
    item->starFX = CreateImage(t, "Stars", "icon_star", {40, 40}, {1, 0.95f, 0.6f, 0.9f});
    RectOf(item->starFX->gameObject()).Place({0.5f, 0.5f}, {40, 40}, {60, 100});
    item->desciprtionTxt = style::Text(t, "Description", "", 26, {270, 70}, {0, -28}, style::kGrey);
    item->priceTxt = card.priceTxt;
    item->buyTxt = card.buyTxt;
    item->mostPopularObj = card.mostPopularObj;
    card.buy->onClick.Add([item] { item->OnClick(); });
    return item;
}

void PowerupShopItem::InitData(const PowerUpProduct& product) {
    _product = product;
    Id = product.Id;
    if (mostPopularObj) mostPopularObj->SetActive(product.isMostPopular);
    if (nameTxt) nameTxt->SetText(product.name);
    if (desciprtionTxt) {
        std::string text;
        try {
            // The description is itself a format pattern that arrives as data, so it can only be
            // checked while running: "Adds {0} shields" with an Amount of 3 becomes "Adds 3
            // shields".
            text = fmt::format(fmt::runtime(product.description), product.Amount);
        } catch (const fmt::format_error&) {
            // A malformed pattern throws; the card then shows the description as written, and the
            // exception does not leave InitData.
            text = product.description;
        }
        desciprtionTxt->SetText(WithLineBreaks(text));
    }
    // The price text reflects the guest status at this moment and is not updated until the next
    // InitData.
    if (priceTxt) priceTxt->SetText(PriceText(product.priceToken, LoginService::IsGuestUser()));
    if (buyTxt) buyTxt->SetText(product.buyTitle);
    if (icon) icon->sprite = product.iconSprite;
    if (glowFX) glowFX->color = product.glowColor;
}

// A refusal by CanAfford returns before any token is taken or any stock changed. Past that check
// the tokens are paid first, and the stock is raised afterwards in the branch for the product's
// type.
void PowerupShopItem::OnClick() {
    const int price = _product.priceToken;
    if (!CanAfford("powerup", Id, price)) return;
    PlayBuySuccess();
    PayTokens(price);
    ShowShopItem(Constants::SUCCESS_TITTLE,
                 "You got " + std::to_string(_product.Amount) + " " + _product.name + "s", _product.Amount,
                 _product.type);
    GameData& data = GameData::Instance();
    // The setters take the new total, not the difference, so each branch reads the current stock
    // and adds to it: 5 shields and an Amount of 3 store 8. A new kind of power-up needs its own
    // branch with its tracking id and its counter.
    switch (_product.type) {
        case RewardType::SHIELD:
            TrackingManager::Instance().TrackEvent(TrackingEventID::BUY_ITEM, {BuyType::BUY_SHIELD, price});
            data.SetAmountPowerUpShield(data.AmountPowerUpShield() + _product.Amount);
            break;
        case RewardType::RED_AMMO:
            TrackingManager::Instance().TrackEvent(TrackingEventID::BUY_ITEM, {BuyType::BUY_RED_AMMO, price});
            data.SetAmountPowerUpPowerBullet(data.AmountPowerUpPowerBullet() + _product.Amount);
            break;
        case RewardType::GREEN_AMMO:
            TrackingManager::Instance().TrackEvent(TrackingEventID::BUY_ITEM,
                                                   {BuyType::BUY_GREEN_AMMO, price});
            data.SetAmountPowerUpBounceBullet(data.AmountPowerUpBounceBullet() + _product.Amount);
            break;
        default:
            break;
    }
    // Comes after the switch, so the stock already includes the purchase when it is reported.
    ReportPurchase("powerup", Id, price, _product.Amount);
}

// Covers each widget pointer that Create sets, so that a cloned card writes to its own labels and
// images. A pointer left out would still lead to the original card; add new ones here.
void PowerupShopItem::RemapReferences(const CloneMap& map) {
    map.Remap(mostPopularObj);
    map.Remap(nameTxt);
    map.Remap(desciprtionTxt);
    map.Remap(priceTxt);
    map.Remap(buyTxt);
    map.Remap(icon);
    map.Remap(starFX);
    map.Remap(glowFX);
}

}  // namespace game
