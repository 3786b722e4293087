/*
 * Registers the content kind that adds a catalogue component to an object and fills it from its
 * block; a repeated call finds the kind registered and does nothing.
 */
#include "menus/shop/shop_kinds.h"

#include "engine/core/content.h"
#include "engine/core/game_object.h"
#include "menus/shop/shop_catalogue.h"

namespace game {

void RegisterShopKinds() {
    if (engine::ComponentKinds::Find("ShopCatalogue")) return;
    engine::ComponentKinds::Register(
        "ShopCatalogue", [](engine::GameObject& go, engine::ContentReader& r) -> engine::Component* {
            auto* catalogue = go.AddComponent<ShopCatalogue>();
            ShopCatalogue::Read(r, *catalogue);
            return catalogue;
        });
}

}  // namespace game
