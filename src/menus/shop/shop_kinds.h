#pragma once
// Content kinds of the shop: the catalogue ("ShopCatalogue") and a match's mini-shop
// ("MatchMiniShop", with "ui" naming the HUD object).

namespace game {
void RegisterShopKinds();
}
