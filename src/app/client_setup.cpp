/*
 * Prepares an App in separate steps: content kinds, simulation systems, then the network client
 * and the objects that live through the run. RegisterAllKinds takes no App, while the two install
 * functions add to the App they are given.
 */
#include "app/client_setup.h"

#include "account/login_service.h"
#include "engine/core/app.h"
#include "engine/nav/nav_kinds.h"
#include "engine/physics/data_block.h"
#include "engine/physics/physics_kinds.h"
#include "engine/render/presentation_kinds.h"
#include "match/match_kinds.h"
#include "menus/main_menu/main_menu_kinds.h"
#include "menus/main_menu/update_popup.h"
#include "menus/share_ui_manager.h"
#include "menus/shop/match_mini_shop.h"
#include "menus/shop/shop_kinds.h"
#include "net/engine/net_system.h"
#include "services/ads_manager.h"
#include "session/network_manager_custom.h"
#include "startup/startup_kinds.h"
#include "util/audio_manager.h"
#include "util/game_sounds.h"
#include "util/game_sprites.h"

namespace app {

void RegisterAllKinds() {
    engine::RegisterPhysicsKinds();
    engine::RegisterNavKinds();
    engine::RegisterDataBlockKind();
    engine::RegisterPresentationKinds();
    game::RegisterMatchKinds();
    game::RegisterStartupKinds();
    game::RegisterMainMenuKinds();
    game::RegisterShopKinds();
    game::RegisterGameSounds();
    game::RegisterGameSprites();
}

void InstallSimulation(engine::App& app) {
    engine::InstallPhysics(app);
    engine::InstallNavigation(app);
}

void InstallNetwork(engine::App& app) {
    auto client = std::make_unique<net::Client>();
    // The regions are filled in first, because the next line gives the client away and leaves this
    // pointer null.
    client->regions = net::NetSystem::RegionsFromSettings(app.settings());
    net::NetSystem::Install(app, std::move(client));
    // Makes this App the current one while the objects below are created, for code that looks it
    // up through App::Current, as LoginService's static methods do.
    engine::AppScope scope(app);
    app.CreateObject("NetworkManager")->AddComponent<game::NetworkManagerCustom>();
    auto* shareUI = app.CreateObject("ShareUIManager")->AddComponent<game::ShareUIManager>();
    // The update pop-up needs the canvas as its parent; without a "Share Canvas" child none is
    // created.
    if (engine::Transform* canvas = shareUI->transform().Find("Share Canvas"))
        shareUI->updatePopup = game::UpdatePopup::Create(*canvas);
    app.CreateObject("LoginService")->AddComponent<game::LoginService>();
    game::AudioManager::Create(app);
    game::MatchMiniShop::Install(app);
    game::AdsManager::Create(app);
}

}  // namespace app
