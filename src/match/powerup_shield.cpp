/*
 * Sets a tank's shield to a fixed amount, even downwards: 5 becomes 3 with the default.
 */
#include "match/powerup_shield.h"

#include "match/player.h"
#include "session/player_extensions.h"

namespace game {

bool PowerupShield::Apply(Player* p) {
    net::NetworkView* view = p ? p->GetView() : nullptr;
    if (!view || PlayerExtensions::GetShield(*view) == amount) return false;
    PlayerExtensions::SetShield(*view, amount);
    return true;
}

}  // namespace game
