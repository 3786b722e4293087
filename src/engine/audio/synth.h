#pragma once
// The game's sounds, synthesised at start so no audio files are needed.
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

// Names of the stock clips: "shot", "hit", "explosion", "pickup", "button", "buy_success",
// "buy_failed", "match_start", "wheel_tick", "win", and the looping "music_menu" and "music_match".
const std::vector<std::string_view>& StockClipNames();
// Builds one stock clip (deterministic), or nullptr for an unknown name.
AudioClipPtr SynthesizeClip(std::string_view name, int sampleRate = 44100);

}  // namespace engine
