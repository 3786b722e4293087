/*
 * Finds the App's hub of match events and writes the tanks' entries into the App's event log. The
 * entries are built on one shared view-and-name record, to which each emitter adds its own fields;
 * spawn and respawn also share the fields that tell an own tank from a bot. The emitters only read
 * the tank and raise no event of the hub.
 */
#include "match/match_events.h"

#include <memory>

#include "engine/core/app.h"

#include "match/player.h"
#include "match/player_bot.h"
#include "net/engine/net_system.h"
#include "persistence/constants.h"
#include "session/player_extensions.h"

namespace game {

MatchEvents& MatchEvents::Of(engine::App& app) {
    if (auto* hub = app.Service<MatchEvents>()) return *hub;
    return *app.SetService(std::make_unique<MatchEvents>());
}

namespace {

// "mine": the player's own tank; a bot, driven by this client too, is marked "bot" instead.
void AddOwner(const Player& tank, nlohmann::ordered_json& f) {
    bool bot = dynamic_cast<const PlayerBot*>(&tank) != nullptr;
    // Without a view the "mine" key is left out, and "bot" appears only when it is true, so a
    // missing key means unknown or false.
    if (const net::NetworkView* view = tank.GetView()) f["mine"] = view->IsMine() && !bot;
    if (bot) f["bot"] = true;
}

}  // namespace

nlohmann::ordered_json TankRef(const Player& tank) {
    const net::NetworkView* view = tank.GetView();
    return {{"view", view ? view->viewId : 0}, {"name", view ? PlayerExtensions::GetName(*view) : ""}};
}

void EmitDeath(const Player& victim, int16_t killerViewId) {
    engine::App& app = victim.app();
    const Player* killer = nullptr;
    // An id of 0 or less, or one that leads to no Player, leaves killer null: the death is still
    // logged, with killer 0.
    if (net::NetSystem* ns = net::NetSystem::Of(app); ns && killerViewId > 0)
        if (net::NetworkView* v = ns->Find(killerViewId)) killer = v->gameObject().GetComponent<Player>();
    nlohmann::ordered_json victimRef = TankRef(victim);
    nlohmann::ordered_json death = victimRef;
    death["killer"] = killer ? killerViewId : 0;
    app.events().Emit("death", death);
    // A tank that destroyed itself has its own view id as killer in "death" but gets no "kill"
    // entry.
    if (!killer || killer == &victim) return;
    app.events().Emit(
        "kill", {{"killer", TankRef(*killer)}, {"victim", victimRef}, {"reward", Constants::KillReward()}});
}

void EmitTankSpawned(const Player& tank) {
    nlohmann::ordered_json f = TankRef(tank);
    if (const net::NetworkView* view = tank.GetView()) f["team"] = PlayerExtensions::GetTeam(*view);
    glm::vec3 p = tank.transform().position();
    f["position"] = {p.x, p.y, p.z};
    AddOwner(tank, f);
    f["skin"] = tank.tankSkinId;
    tank.app().events().Emit("tank_spawned", f);
}

void EmitRespawn(const Player& tank, int slot) {
    nlohmann::ordered_json f = TankRef(tank);
    glm::vec3 p = tank.transform().position();
    f["position"] = {p.x, p.y, p.z};
    f["slot"] = slot;
    AddOwner(tank, f);
    tank.app().events().Emit("respawn", f);
}

}  // namespace game
