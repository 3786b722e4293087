#pragma once
// The event-log entries of bots, whose spawn and respawn do not go through the tank's own.

#include <nlohmann/json.hpp>

namespace game {

class Player;

void EmitTankSpawned(const Player& tank);
void EmitRespawn(const Player& tank);

}  // namespace game
