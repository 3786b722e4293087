/*
 * Acts on the master client alone, and searches parents because the entering collider may sit
 * below the tank's own object.
 */
#include "match/lava_controller.h"

#include "engine/physics/collider.h"
#include "match/player.h"
#include "session/net_access.h"

namespace game {

void LavaController::OnTriggerEnter(engine::Collider* other) {
    net::Client* c = CurrentClient();
    if (!other || !c || !c->IsMasterClient()) return;
    if (Player* tank = other->gameObject().GetComponentInParent<Player>()) tank->FallToLava();
}

}  // namespace game
