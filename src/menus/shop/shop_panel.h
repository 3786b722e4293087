#pragma once
// The full shop of the main menu: three tabs (hearts, power-ups, tank skins) with arrows between
// them; guests, who have no hearts, start on the power-ups and never see the heart tab. The
// offers come from the scene's catalogue; owned skins are selected in the same list.

#include <vector>

#include "engine/core/color.h"
#include "menus/base_panel.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Label;
class Transform;
}  // namespace engine

namespace game {

class HeartShopItem;
class PlayerSaveData;
class PowerupShopItem;
class SkinShopItem;

class ShopPanel : public engine::Behaviour<ShopPanel, BasePanel> {
  public:
    static constexpr int MAX_TAB = 3;  // 0 hearts, 1 power-ups, 2 skins

    engine::Label *heatBtnTxt = nullptr, *powerupBtnTxt = nullptr, *skinBtnTxt = nullptr;
    engine::Image *focusHeartImage = nullptr, *focusPowerupImage = nullptr, *focusSkinImage = nullptr;
    engine::Image *heartBtnImage = nullptr, *powerupBtnImage = nullptr, *skinBtnImage = nullptr;
    engine::GameObject *heartTab = nullptr, *powerupTab = nullptr, *skinTab = nullptr;
    engine::GameObject* selectHeartTabBtn = nullptr;
    engine::Color deactiveColor{0.55f, 0.6f, 0.68f, 1};
    engine::Color buttonSprite[2] = {{0.2f, 0.55f, 1, 1}, {0.88f, 0.9f, 0.95f, 1}};  // active, inactive tab
    std::vector<HeartShopItem*> heartShopItems;
    std::vector<PowerupShopItem*> powerupShopItems;
    std::vector<SkinShopItem*> skinShopItems;
    std::vector<SkinShopItem*> skinBigProductShopItems;
    engine::Button *nextButton = nullptr, *backButton = nullptr;
    bool isInit = false;

    // Builds the panel (closed) under a canvas element, with as many items of each kind as the
    // scene's catalogue has products.
    static ShopPanel* Create(engine::Transform& parent);

    void Init() override;
    void Open() override;
    void Close() override;
    void InitData();
    void OnSelectTab(int tabIndex);
    void OnNextPopup();
    void OnBackPopup();
    void OnSelectSkin(int id);
    void UpdateSkinTab();
    void ActiveHeartTab(bool isActive);
    void ActivePowerupTab(bool isActive);
    void ActiveSkinTabn(bool isActive);

    int curTab() const { return _curTab; }
    int minTab() const { return _minTab; }

  private:
    void ActiveTab(bool isActive, engine::Label* label, engine::Image* focus, engine::Image* button,
                   engine::GameObject* content);
    PlayerSaveData* _savedData = nullptr;
    int _curTab = 0;
    bool _isGuestUser = false;
    int _minTab = 0;
    glm::vec3 restScale_{1};
    engine::GameObject* popup_ = nullptr;
    engine::GameObject *powerupTabBtn_ = nullptr, *skinTabBtn_ = nullptr;
};

}  // namespace game
