#pragma once
// The small shop of the hearts-and-tokens bar and of the match: a heart page ("Heart Shop") and
// a booster page ("Booster Shop") with arrows between them (hidden for guests). Closed during a
// match, it lets the HUD take a heart just bought into account.

#include <vector>

#include "engine/ui/ui_material.h"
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
class PowerupShopItem;

class MiniShopPopup : public engine::Behaviour<MiniShopPopup, BasePanel> {
  public:
    static constexpr const char* LERP_FADE = "_Lerp_Fade_1";  // 0 heart look, 1 booster look

    engine::Label* titleTxt = nullptr;
    engine::Ref<engine::GameObject> popup;
    engine::GameObject *heartTab = nullptr, *powerupTab = nullptr;
    engine::Image* background = nullptr;
    engine::Image* titleBackground = nullptr;
    engine::Color bgTitleSprites[2] = {{0.9f, 0.3f, 0.4f, 1}, {0.2f, 0.55f, 1, 1}};  // hearts, boosters
    std::vector<HeartShopItem*> heartShopItems;
    std::vector<PowerupShopItem*> powerupShopItems;
    engine::Button *nextButton = nullptr, *backButton = nullptr;
    bool isInit = false;

    // Builds the pop-up (closed) under a canvas element; `overlay` draws it above a match's HUD
    // and its panels, below the dialogs.
    static MiniShopPopup* Create(engine::Transform& parent, bool overlay);

    void Init() override;
    void Open() override;
    void Close() override;
    void SetPopup(int popupId, bool isHaveAnim);
    void OnNextPopup();
    void OnBackPopup();
    int page() const { return page_; }

  private:
    glm::vec3 restScale_{1};
    bool _isGuestUser = false;
    int page_ = 1;
};

}  // namespace game
