#pragma once
// The multiplayer client of the App running now (nullptr when it has none).

#include "engine/core/app.h"
#include "net/engine/net_system.h"

namespace game {

inline net::Client* CurrentClient() {
    engine::App* app = engine::App::Current();
    net::NetSystem* sys = app ? net::NetSystem::Of(*app) : nullptr;
    return sys ? &sys->client() : nullptr;
}

}  // namespace game
