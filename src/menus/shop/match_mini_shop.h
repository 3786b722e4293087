#pragma once
// Gives a match's HUD its mini-shop: builds the pop-up on a canvas of its own, above the HUD's
// panels, and hands it to the HUD for the death panel's buy buttons and the hearts bar's "+".

#include "engine/core/app.h"

namespace game {

class MiniShopPopup;
class UIGame;

class MatchMiniShop : public engine::Behaviour<MatchMiniShop> {
  public:
    engine::Ref<UIGame> ui;
    MiniShopPopup* popup = nullptr;

    // From now on every arena the App loads gets its mini-shop.
    static void Install(engine::App& app);

    void Start() override;
};

}  // namespace game
