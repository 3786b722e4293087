/*
 * Fills a shared shop card with one heart offer and carries out its purchase. Create builds the
 * labels, takes over the card's badges and connects the buy button; InitData then stores a copy of
 * the product and writes its texts. OnClick works from that stored copy, so InitData has to run
 * before the button is of use.
 */
#include "menus/shop/heart_shop_item.h"

#include <fmt/format.h>

#include "account/lives_system.h"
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
#include "services/tracking_manager.h"

namespace game {
using namespace engine;

HeartShopItem* HeartShopItem::Create(Transform& parent, const std::string& element) {
    ShopCard card = BuildShopCard(parent, "HeartItem", element, {300, 440});
    auto* item = card.root->AddComponent<HeartShopItem>();
    Transform& t = card.root->transform();
    Image* icon = CreateImage(t, "Icon", "heart", {110, 110});
    RectOf(icon->gameObject()).Place({0.5f, 0.5f}, {110, 110}, {0, 92});
    item->amountTxt = style::Text(t, "Amount", "", 44, {280, 60}, {0, 20});
    item->desciprtionTxt = style::Text(t, "Description", "", 26, {270, 80}, {0, -34}, style::kGrey);
    item->priceTxt = card.priceTxt;
    item->buyTxt = card.buyTxt;
    item->mostPopularObj = card.mostPopularObj;
    item->discountObj = card.discountObj;
    item->discountTxt = card.discountTxt;
    card.buy->onClick.Add([item] { item->OnClick(); });
    return item;
}

std::string HeartShopItem::AmountText(int amount) {
    // Only 1 takes the singular; 0 gives "0 Lives".
    return amount == 1 ? "1 Life" : std::to_string(amount) + " Lives";
}

void HeartShopItem::InitData(const HeartProduct& product) {
    _product = product;
    Id = product.Id;
    if (mostPopularObj) mostPopularObj->SetActive(product.isMostPopular);
    // A discount of 0 hides the badge and leaves its text untouched; 20 shows it with "20%
    // Discount".
    if (discountObj) discountObj->SetActive(product.percentDiscount > 0);
    if (discountTxt && product.percentDiscount > 0)
        discountTxt->SetText(fmt::format("{0}% Discount", product.percentDiscount));
    if (amountTxt) amountTxt->SetText(AmountText(product.Amount));
    if (desciprtionTxt) desciprtionTxt->SetText(WithLineBreaks(product.description));
    // Guest status is read at this moment, so a later sign-in changes the price text only after
    // another InitData.
    if (priceTxt) priceTxt->SetText(PriceText(product.priceToken, LoginService::IsGuestUser()));
    if (buyTxt) buyTxt->SetText(product.buyTitle);
}

// A refusal by CanAfford ends the purchase before anything has changed. The price is read once, so
// the check, the payment, the tracking event and the report all use the same number.
void HeartShopItem::OnClick() {
    const int price = _product.priceToken;
    if (!CanAfford("heart", Id, price)) return;
    LivesSystem::Instance().AddLife(_product.Amount);
    PayTokens(price);
    PlayBuySuccess();
    TrackingManager::Instance().TrackEvent(TrackingEventID::BUY_ITEM, {BuyType::BUY_HEART, price});
    ReportPurchase("heart", Id, price, _product.Amount);
    ShowShopItem(Constants::SUCCESS_TITTLE, "You got " + AmountText(_product.Amount), _product.Amount,
                 RewardType::HEART);
}

// Lists each widget pointer that Create sets, so that a cloned card refers to its own widgets
// instead of the original's. A new pointer field needs a line here as well.
void HeartShopItem::RemapReferences(const CloneMap& map) {
    map.Remap(mostPopularObj);
    map.Remap(discountObj);
    map.Remap(amountTxt);
    map.Remap(desciprtionTxt);
    map.Remap(priceTxt);
    map.Remap(discountTxt);
    map.Remap(buyTxt);
}

}  // namespace game
