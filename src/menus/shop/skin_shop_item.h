#pragma once
// One tank skin of the shop: its picture, name and price, or "Select" / "Selected" once owned.
// A tap buys a skin not owned yet, and selects an owned one that is not selected.

#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "menus/shop/shop_products.h"

namespace engine {
class GameObject;
class Image;
class Label;
class Transform;
}  // namespace engine

namespace game {

class SkinShopItem : public engine::Behaviour<SkinShopItem> {
  public:
    static constexpr const char* PRICE_TEMPLATE = "<sprite=\"{0}\" index=0>  {1}";

    int Id = 0;
    engine::Image* selectBorder = nullptr;
    engine::GameObject* mostPopularObj = nullptr;
    engine::Label *nameTxt = nullptr, *priceTxt = nullptr;
    engine::Image* skin = nullptr;
    bool _canSelect = false;  // owned
    SkinProduct _product;
    std::function<void(int)> _onSelect;

    // A tile of `size` (ordinary or big) whose button is the element `element`.
    static SkinShopItem* Create(engine::Transform& parent, const std::string& element, glm::vec2 size);

    bool IsSelected() const { return _isSelected; }
    void SetIsSelected(bool selected);
    void InitData(const SkinProduct& product, bool isBought, std::function<void(int)> onSelect);
    void OnSelect(bool isActive);
    void OnClick();
    void RemapReferences(const engine::CloneMap& map) override;

  private:
    bool _isSelected = false;
};

}  // namespace game
