#pragma once
// Content kind of the shop: the catalogue ("ShopCatalogue").

namespace game {
void RegisterShopKinds();
}
