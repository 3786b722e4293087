/*
 * Turns the catalogue block of the content into product lists and finds products in them for the
 * shop. Read walks hearts, power-ups and skins in turn, passing each entry through the shared
 * field checks before its own, and stops with an error at the first bad field. Instance decides
 * which catalogue is used, and a copy in the scene registers itself for that in Awake.
 */
#include "menus/shop/shop_catalogue.h"

#include "engine/core/app.h"
#include "engine/core/content.h"
#include "engine/core/game_object.h"
#include "engine/ui/sprite_atlas.h"

namespace game {
using engine::ContentReader;

namespace {

// Resolves the sprite while loading, so a misspelt name is reported against its field and not
// found later as a null picture.
const engine::Sprite* SpriteOf(const ContentReader& r, std::string_view key) {
    const std::string name = r.String(key);
    const engine::Sprite* s = engine::SpriteAtlas::Default()->Find(name);
    if (!s) r.Fail(key, "no sprite named \"" + name + "\"");
    return s;
}

void ReadCommon(ContentReader& r, ShopProduct& p, bool needsAmount) {
    p.Id = r.Int("Id");
    p.isMostPopular = r.Bool("isMostPopular", false);
    p.priceToken = r.Int("priceToken");
    if (p.priceToken < 0) r.Fail("priceToken", "a price cannot be negative");
    p.buyTitle = r.String("buyTitle", "BUY");
    // The fallback of -1 makes a missing Amount fail the check below just as 0 would. Skins pass
    // needsAmount as false and get 0 instead.
    p.Amount = r.Int("Amount", needsAmount ? -1 : 0);
    if (needsAmount && p.Amount <= 0) r.Fail("Amount", "an offer grants at least one");
}

}  // namespace

// Looks the catalogue up afresh on each call, so a scene copy that appears later takes over from
// the template.
ShopCatalogue* ShopCatalogue::Instance() {
    engine::App* app = engine::App::Current();
    if (!app) return nullptr;
    if (auto* live = app->instances().Get<ShopCatalogue>()) return live;
    engine::GameObject* prefab = app->content().Prefab(TEMPLATE_NAME);
    return prefab ? prefab->GetComponent<ShopCatalogue>() : nullptr;
}

void ShopCatalogue::Read(ContentReader& r, ShopCatalogue& into) {
    for (ContentReader& h : r.Array("hearts")) {
        HeartProduct p;
        ReadCommon(h, p, true);
        p.description = h.String("description", "");
        p.percentDiscount = h.Int("percentDiscount", 0);
        if (p.percentDiscount < 0 || p.percentDiscount >= 100) h.Fail("percentDiscount", "must lie in 0..99");
        h.Finish();
        into.heartProducts.push_back(std::move(p));
    }
    for (ContentReader& u : r.Array("powerups")) {
        PowerUpProduct p;
        ReadCommon(u, p, true);
        p.name = u.String("name");
        p.description = u.String("description", "");
        p.iconSprite = SpriteOf(u, "iconSprite");
        p.glowColor = u.ColorValue("glowColor", {1, 1, 1, 1});
        p.StarMaterial = u.String("StarMaterial", "");
        p.type = u.Enum<RewardType>("type",
                                    {{"GREEN_AMMO", RewardType::GREEN_AMMO},
                                     {"RED_AMMO", RewardType::RED_AMMO},
                                     {"SHIELD", RewardType::SHIELD}},
                                    RewardType::NONE);
        // NONE is the fallback for an absent type, so leaving the field out ends here too.
        if (p.type == RewardType::NONE) u.Fail("type", "a power-up names its type");
        u.Finish();
        into.powerupProducts.push_back(std::move(p));
    }
    bool bigSeen = false;
    for (ContentReader& s : r.Array("skins")) {
        SkinProduct p;
        ReadCommon(s, p, false);
        // Taken before the push, so this is the index the skin is about to get: the third entry
        // sees size 2 and must have Id 2. The shop panel relies on this to use an Id as an index.
        const int position = static_cast<int>(into.skinProducts.size());
        if (p.Id != position)
            s.Fail("Id", "a skin's Id is its position in the list (" + std::to_string(position) + ")");
        p.isBigProduct = s.Bool("isBigProduct", false);
        if (!p.isBigProduct && bigSeen) s.Fail("isBigProduct", "ordinary skins come before the big ones");
        bigSeen = bigSeen || p.isBigProduct;
        p.name = s.String("name");
        p.skin = SpriteOf(s, "skin");
        p.skinColor = s.ColorValue("skinColor", {1, 1, 1, 1});
        // The skin is driven in a match as the tank template of the same number.
        if (engine::Content* content = s.content())
            if (!content->HasTemplate("Tank" + std::to_string(p.Id)))
                s.Fail("Id", "no tank template \"Tank" + std::to_string(p.Id) + "\" wears this skin");
        s.Finish();
        into.skinProducts.push_back(std::move(p));
    }
    if (into.skinProducts.empty() || into.skinProducts[0].priceToken != 0)
        r.Fail("skins", "skin 0, which every player owns, is listed first and free");
}

// Returns a pointer into the vector itself, which is valid only until the list grows or is
// destroyed.
template <class P>
static const P* FindById(const std::vector<P>& list, int id) {
    for (const P& p : list)
        if (p.Id == id) return &p;
    return nullptr;
}

const HeartProduct* ShopCatalogue::GetHeartProduct(int id) const {
    return FindById(heartProducts, id);
}
const PowerUpProduct* ShopCatalogue::GetPowerUpProduct(int id) const {
    return FindById(powerupProducts, id);
}
const SkinProduct* ShopCatalogue::GetSkinProduct(int id) const {
    return FindById(skinProducts, id);
}

void ShopCatalogue::Awake() {
    app().instances().Set(this);
}

void ShopCatalogue::OnDestroy() {
    app().instances().ClearIf(this);
}

}  // namespace game
