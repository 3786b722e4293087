#include "menus/shop/shop_kinds.h"

#include "engine/core/content.h"
#include "engine/core/game_object.h"
#include "hud/ui_game.h"
#include "menus/shop/match_mini_shop.h"
#include "menus/shop/shop_catalogue.h"

namespace game {
using engine::ComponentKinds;
using engine::ContentReader;
using engine::GameObject;

void RegisterShopKinds() {
    if (ComponentKinds::Find("ShopCatalogue")) return;
    ComponentKinds::Register("ShopCatalogue", [](GameObject& go, ContentReader& r) -> engine::Component* {
        auto* catalogue = go.AddComponent<ShopCatalogue>();
        ShopCatalogue::Read(r, *catalogue);
        return catalogue;
    });
    ComponentKinds::Register("MatchMiniShop", [](GameObject& go, ContentReader& r) -> engine::Component* {
        auto* shop = go.AddComponent<MatchMiniShop>();
        r.RefComponent<UIGame>(
            "ui", [shop](UIGame* ui) { shop->ui = ui; }, true);
        return shop;
    });
}

}  // namespace game
