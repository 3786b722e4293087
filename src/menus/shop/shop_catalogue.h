#pragma once
// The shop's catalogue: the ordered lists of heart, power-up and skin products, read from the
// "ShopCatalogue" template and checked as it is read (a skin's Id is its position and names a
// tank template, ordinary skins come before the big ones, power-ups are shields or one of the
// two ammunitions). A scene may carry its own copy; otherwise the template's is used.

#include <vector>

#include "engine/core/component.h"
#include "menus/shop/shop_products.h"

namespace engine {
class ContentReader;
}

namespace game {

class ShopCatalogue : public engine::Behaviour<ShopCatalogue> {
  public:
    static constexpr const char* TEMPLATE_NAME = "ShopCatalogue";

    std::vector<HeartProduct> heartProducts;
    std::vector<PowerUpProduct> powerupProducts;
    std::vector<SkinProduct> skinProducts;

    // The catalogue of the App running now: the scene's, else the template's; nullptr when the
    // content has none.
    static ShopCatalogue* Instance();
    // Reads and checks a catalogue block; throws engine::ContentError naming the field.
    static void Read(engine::ContentReader& r, ShopCatalogue& into);

    // The first product with that Id, or nullptr.
    const HeartProduct* GetHeartProduct(int id) const;
    const PowerUpProduct* GetPowerUpProduct(int id) const;
    const SkinProduct* GetSkinProduct(int id) const;

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace game
