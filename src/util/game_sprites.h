#pragma once
// The game's sprites: coins, hearts, ammunition, shield, medals and the game's icons (trophy,
// tank, flag, ranking, gift, bullet, flame, wheel), painted into the engine's default atlas.

namespace game {

// Paints the sprites into SpriteAtlas::Default() once per process; safe to call again.
void RegisterGameSprites();

}  // namespace game
