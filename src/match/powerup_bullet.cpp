/*
 * Loads a tank with full special ammunition and reports whether anything changed.
 */
#include "match/powerup_bullet.h"

#include "match/player.h"
#include "persistence/constants.h"
#include "session/player_extensions.h"

namespace game {

bool PowerupBullet::Apply(Player* p) {
    net::NetworkView* view = p ? p->GetView() : nullptr;
    if (!view) return false;
    const auto type = static_cast<int32_t>(bulletType);
    // Refused just when type and count both match; a part-used load is refilled, another type
    // replaced.
    if (PlayerExtensions::GetBullet(*view) == type &&
        PlayerExtensions::GetAmmo(*view) == Constants::MAX_POWERUP_BULLET)
        return false;
    PlayerExtensions::SetAmmo(*view, Constants::MAX_POWERUP_BULLET, type);
    return true;
}

}  // namespace game
