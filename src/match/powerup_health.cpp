/*
 * Heals a tank through its replicated health and reports whether it was applied.
 */
#include "match/powerup_health.h"

#include <algorithm>

#include "match/player.h"
#include "persistence/constants.h"
#include "session/player_extensions.h"

namespace game {

bool PowerupHealth::Apply(Player* p) {
    net::NetworkView* view = p ? p->GetView() : nullptr;
    if (!view) return false;
    int32_t health = PlayerExtensions::GetHealth(*view);
    if (health >= Constants::MAX_HEALTH) return false;
    // If the maximum were 10, health 8 plus amount 5 would be stored as 10.
    int32_t healed = std::min(health + amount, Constants::MAX_HEALTH);
    PlayerExtensions::SetHealth(*view, healed, 1);
    app().log().Info("After Powerup Heart: " + std::to_string(healed));
    return true;
}

}  // namespace game
