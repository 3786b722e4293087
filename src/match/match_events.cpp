#include "match/match_events.h"

#include "match/player.h"
#include "net/engine/net_system.h"
#include "session/player_extensions.h"

namespace game {

namespace {

nlohmann::ordered_json TankRef(const Player& tank) {
    const net::NetworkView* view = tank.GetView();
    return {{"view", view ? view->viewId : 0}, {"name", view ? PlayerExtensions::GetName(*view) : ""}};
}

}  // namespace

void EmitTankSpawned(const Player& tank) {
    nlohmann::ordered_json f = TankRef(tank);
    if (const net::NetworkView* view = tank.GetView()) f["team"] = PlayerExtensions::GetTeam(*view);
    glm::vec3 p = tank.transform().position();
    f["position"] = {p.x, p.y, p.z};
    f["mine"] = false;  // a bot is never the player's own tank
    f["bot"] = true;
    tank.app().events().Emit("tank_spawned", f);
}

void EmitRespawn(const Player& tank) {
    nlohmann::ordered_json f = TankRef(tank);
    glm::vec3 p = tank.transform().position();
    f["position"] = {p.x, p.y, p.z};
    tank.app().events().Emit("respawn", f);
}

}  // namespace game
