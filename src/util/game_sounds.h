#pragma once
// The game's sounds, synthesised at start: "shot", "hit", "explosion", "pickup", "button",
// "buy_success", "buy_failed", "match_start", "wheel_tick", "win", and the looping "music_menu"
// and "music_match".

namespace game {

// Registers the sounds with the engine's clip table once per process, for content and code to ask
// for by name; safe to call again.
void RegisterGameSounds();

}  // namespace game
