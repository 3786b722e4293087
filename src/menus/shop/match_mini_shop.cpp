/*
 * Listens for scene loads and gives a HUD that has no mini-shop yet one of its own. The load
 * callback only creates the object and sets its HUD; Start then builds the canvas and pop-up and
 * hands the HUD both the pointer and a page-switching function.
 */
#include "menus/shop/match_mini_shop.h"

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/ui_factory.h"
#include "hud/ui_game.h"
#include "match/game_manager.h"
#include "menus/shop/mini_shop_popup.h"

namespace game {

void MatchMiniShop::Install(engine::App& app) {
    app.scenes().sceneLoaded.Add([&app](const engine::Scene&) {
        engine::AppScope scope(app);
        UIGame* hud = UIGame::Of(app);
        if (!hud || hud->miniShopPopup) return;
        auto* shop = app.CreateObject("MiniShop")->AddComponent<MatchMiniShop>();
        // Must be set before Start runs, which builds nothing without a HUD.
        shop->ui = hud;
    });
}

void MatchMiniShop::Start() {
    UIGame* hud = ui.get();
    if (!hud) return;
    engine::GameObject* canvas = engine::CreateCanvas(app(), "Shop Canvas");
    canvas->transform().SetParent(&transform(), false);
    popup = MiniShopPopup::Create(canvas->transform(), true);
    hud->miniShopPopup = popup;
    hud->miniShopSetPopup = [shop = popup](int page, bool anim) { shop->SetPopup(page, anim); };
}

}  // namespace game
