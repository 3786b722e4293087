#pragma once
// Registers the content kinds of the match folder, its meshes, its layers (MatchLayers) and the
// game's sounds its content names; call once at start-up. Each group of components registers its
// own kinds in its own file.

namespace game {

void RegisterMatchKinds();
void RegisterPoolKinds();    // pools and pooled effects
void RegisterRulesKinds();   // match manager, lava, camera rig, sticks
void RegisterTankKinds();    // tanks and bullets
void RegisterPickupKinds();  // spawners, collectibles, zones
void RegisterBotKinds();     // bots, their spawner and the bot driver

}  // namespace game
