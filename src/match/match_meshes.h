#pragma once
// The match's meshes: tank hull, turret and barrel, rocket and bullet, lava tiles, the flag and
// the pick-up icons, registered by name so its templates can ask for them.

namespace game {

// Registers the meshes with the engine's mesh table; safe to call more than once.
void RegisterMatchMeshes();

}  // namespace game
