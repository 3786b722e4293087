#pragma once
// The match's entries in the App's event log: kills, deaths, spawns and respawns of tanks,
// each tank named by its view id and display name.

#include <cstdint>

#include <nlohmann/json.hpp>

namespace game {

class Player;

// {"view": id, "name": display name} of a tank.
nlohmann::ordered_json TankRef(const Player& tank);
// "death" of `victim`; and "kill" with killer, victim and the killer's reward when a tank of
// the view `killerViewId` destroyed it.
void EmitDeath(const Player& victim, int16_t killerViewId);
void EmitTankSpawned(const Player& tank);
// "respawn" at the tank's position; slot is the spawn slot it came back at (-1 unknown).
void EmitRespawn(const Player& tank, int slot = -1);

}  // namespace game
