#pragma once
// The offers of the shop: hearts, power-ups and tank skins, as the catalogue holds them.

#include <cstdint>
#include <string>

#include "engine/core/color.h"
#include "wheel/reward_type.h"

namespace engine {
struct Sprite;
}

namespace game {

struct ShopProduct {
    int Id = 0;
    bool isMostPopular = false;
    int priceToken = 0;
    std::string buyTitle;
    int Amount = 0;  // hearts or power-up charges; ignored for skins
};

struct HeartProduct : ShopProduct {
    std::string description;  // the two characters backslash-n mark line breaks
    int percentDiscount = 0;  // 0: no discount badge
};

struct PowerUpProduct : ShopProduct {
    std::string name;         // singular
    std::string description;  // {0} is Amount; backslash-n marks line breaks
    const engine::Sprite* iconSprite = nullptr;
    engine::Color glowColor{1, 1, 1, 1};
    std::string StarMaterial;
    RewardType type = RewardType::SHIELD;
};

struct SkinProduct : ShopProduct {
    bool isBigProduct = false;
    std::string name;
    const engine::Sprite* skin = nullptr;
    engine::Color skinColor{1, 1, 1, 1};  // tint of the skin picture: the tank's colours
};

}  // namespace game
