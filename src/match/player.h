#pragma once
// One tank of a match: the local player's own tank, the copy of another player's tank, or a bot.
// Its replicated state lives in the owning network player's property table; the tank keeps
// display copies and the effects that follow their changes.

#include <cstdint>

#include "engine/core/app.h"
#include "net/engine/network_view.h"

namespace game {

class Player : public engine::Behaviour<Player> {
  public:
    int32_t tankSkinId = 0;
    bool isDeath = false;
    engine::Ref<engine::GameObject> killedBy;  // the tank that destroyed this one

    // The tank's object view.
    net::NetworkView* GetView() const { return gameObject().GetComponent<net::NetworkView>(); }
    // Owner's client: asks every client to respawn this tank at the room's next spawn slot.
    void CmdRespawn();

    // Remote calls carried out on every client; a bot overrides the respawn.
    virtual void RpcRespawn(int16_t spawnId);
    virtual void RpcDeath(int16_t senderId);
};

}  // namespace game
