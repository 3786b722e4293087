#pragma once
// One heart offer of a shop: badges, "5 Lives", the description, the price and the buy button.
// Buying adds the hearts first, then takes the tokens.

#include <string>

#include "engine/core/component.h"
#include "menus/shop/shop_products.h"

namespace engine {
class GameObject;
class Label;
class Transform;
}  // namespace engine

namespace game {

class HeartShopItem : public engine::Behaviour<HeartShopItem> {
  public:
    static constexpr const char* PRICE_TEMPLATE = "<sprite=\"{0}\" index=0>  {1}";

    int Id = 0;
    engine::GameObject* mostPopularObj = nullptr;
    engine::GameObject* discountObj = nullptr;
    engine::Label *amountTxt = nullptr, *desciprtionTxt = nullptr, *priceTxt = nullptr,
                  *discountTxt = nullptr, *buyTxt = nullptr;
    HeartProduct _product;

    // Builds an offer card under `parent`; its buy button is the element `element`.
    static HeartShopItem* Create(engine::Transform& parent, const std::string& element);
    // "1 Life", or the number and " Lives".
    static std::string AmountText(int amount);

    void InitData(const HeartProduct& product);
    void OnClick();
    void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace game
