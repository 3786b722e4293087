/*
 * Stores the offline mode and creates the QuickPlay object that starts the match once frames run.
 */
#include "app/offline_match.h"

#include "app/client_setup.h"
#include "app/quick_play.h"
#include "engine/core/app.h"
#include "net/engine/net_system.h"
#include "session/network_mode.h"

namespace app {

QuickPlay* StartOfflineMatch(engine::App& app, int map) {
    // Installing twice would duplicate the managers, so an App that has a network system keeps it.
    if (!net::NetSystem::Of(app)) InstallNetwork(app);
    app.prefs().SetInt(game::KV_networkMode, static_cast<int>(game::NetworkMode::Offline));
    engine::AppScope scope(app);
    auto* play = app.CreateObject("QuickPlay")->AddComponent<QuickPlay>();
    play->map = map;
    return play;
}

}  // namespace app
