#pragma once
// The look shared by the heart and power-up offers: a card with a most-popular ribbon, a
// discount badge, the price and a named buy button.

#include <string>

#include <glm/vec2.hpp>

namespace engine {
class Button;
class GameObject;
class Label;
class Transform;
}  // namespace engine

namespace game {

struct ShopCard {
    engine::GameObject* root = nullptr;
    engine::Button* buy = nullptr;
    engine::Label* buyTxt = nullptr;
    engine::Label* priceTxt = nullptr;
    engine::GameObject* mostPopularObj = nullptr;
    engine::GameObject* discountObj = nullptr;
    engine::Label* discountTxt = nullptr;
};

ShopCard BuildShopCard(engine::Transform& parent, const std::string& name, const std::string& element,
                       glm::vec2 size);

}  // namespace game
