/*
 * Gives the match's four object layers, 8, 10, 11 and 12, their names for lookup.
 */
#include "match/match_layers.h"

#include "engine/core/layers.h"

namespace game {

void MatchLayers::Register() {
    engine::Layers::SetName(Player, "Player");
    engine::Layers::SetName(Bullet, "Bullet");
    engine::Layers::SetName(Pickup, "Pickup");
    engine::Layers::SetName(Lava, "Lava");
}

}  // namespace game
