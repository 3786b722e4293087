#pragma once
// One power-up offer of a shop: name, "{0}" description, icon with its glow, the price and the
// buy button. Buying takes the tokens and adds the charges to the player's stock.

#include <string>

#include "engine/core/component.h"
#include "menus/shop/shop_products.h"

namespace engine {
class GameObject;
class Image;
class Label;
class Transform;
}  // namespace engine

namespace game {

class PowerupShopItem : public engine::Behaviour<PowerupShopItem> {
  public:
    static constexpr const char* PRICE_TEMPLATE = "<sprite=\"{0}\" index=0>  {1}";

    int Id = 0;
    engine::GameObject* mostPopularObj = nullptr;
    engine::Label *nameTxt = nullptr, *desciprtionTxt = nullptr, *priceTxt = nullptr, *buyTxt = nullptr;
    engine::Image* icon = nullptr;
    engine::Image* starFX = nullptr;  // the star sparkle over the icon
    engine::Image* glowFX = nullptr;  // the glow behind the icon, in the product's colour
    PowerUpProduct _product;

    static PowerupShopItem* Create(engine::Transform& parent, const std::string& element);

    void InitData(const PowerUpProduct& product);
    void OnClick();
    void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace game
