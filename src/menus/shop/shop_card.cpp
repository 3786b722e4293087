/*
 * Lays out one blank offer card and returns pointers to the parts that an offer fills in later.
 * The panel comes first; the ribbon, badge, price and button become its children. The discount and
 * price texts start empty, so the caller writes them and decides whether ribbon and badge show.
 */
#include "menus/shop/shop_card.h"

#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_factory.h"
#include "menus/ui_style.h"

namespace game {
using namespace engine;

ShopCard BuildShopCard(Transform& parent, const std::string& name, const std::string& element,
                       glm::vec2 size) {
    ShopCard c;
    Image* back = CreatePanel(parent, name, size, {0.95f, 0.96f, 0.99f, 1}, 28);
    back->outlineWidth = 3;
    back->outlineColor = {0.75f, 0.8f, 0.9f, 1};
    c.root = &back->gameObject();
    Transform& t = c.root->transform();
    // Offsets count from the card's centre, so this is the top edge. With a height of 440 it is
    // 220: the ribbon straddles that edge and the button sits at -160.
    const float half = size.y / 2;

    Image* ribbon = CreatePanel(t, "MostPopular", {size.x - 40, 44}, {1, 0.6f, 0.15f, 1}, 22);
    RectOf(ribbon->gameObject()).Place({0.5f, 0.5f}, {size.x - 40, 44}, {0, half});
    style::Text(ribbon->transform(), "Text", "MOST POPULAR", 26, {size.x - 40, 44}, {0, 0}, {1, 1, 1, 1});
    c.mostPopularObj = &ribbon->gameObject();

    Image* badge = CreatePanel(t, "Discount", {170, 40}, style::kRed, 20);
    RectOf(badge->gameObject()).Place({0.5f, 0.5f}, {170, 40}, {size.x / 2 - 95, half - 46});
    c.discountTxt = style::Text(badge->transform(), "Text", "", 22, {170, 40}, {0, 0}, {1, 1, 1, 1});
    c.discountObj = &badge->gameObject();

    c.priceTxt = style::Text(t, "Price", "", 36, {size.x - 20, 56}, {0, -half + 122});
    c.buy = style::Action(t, element, "BUY", {size.x - 80, 76}, {0, -half + 60}, style::kGreen);
    c.buyTxt = c.buy->gameObject().GetComponentInChildren<Label>();
    return c;
}

}  // namespace game
