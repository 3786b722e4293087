#pragma once
// Sounds synthesised at start, so no audio files are needed: the tools a clip is built with, and
// the table of named clips. The engine names no clips itself; the game registers its recipes at
// start-up and content asks for them by name.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

// A mono clip under construction, `seconds` long and silent until parts are added.
class SynthBuilder {
  public:
    SynthBuilder(int sampleRate, float seconds);
    // Adds a tone whose frequency and level follow functions of time since `start`; shape 0 is a
    // sine, 1 a square, 2 a saw and 3 a triangle.
    void Tone(float start, float length, const std::function<float(float)>& frequency,
              const std::function<float(float)>& level, int shape = 0);
    // Adds low-passed noise (lowpass 0..1, 1 = none) that decays from `level` at `decay` per second.
    void NoiseBurst(float start, float length, float level, float decay, float lowpass, uint32_t seed);
    // Four bars of the chords (semitones from A4), with arpeggio and bass, and drums if asked.
    void Music(const int (&chords)[4][3], float bpm, bool drums, uint32_t seed);
    // Scales the clip to `peak`, fades both ends against clicks, and hands the clip over.
    AudioClipPtr Build(std::string name, float peak);

    int sampleRate() const { return rate_; }

  private:
    int rate_;
    std::vector<float> s_;
};

// The frequency of the note `semitonesFromA4` above (or below) A4.
float Note(int semitonesFromA4);
// A level falling as exp(-t * rate).
std::function<float(float)> Decay(float rate);

// Builds one clip at a sample rate, the same samples every time.
using ClipRecipe = std::function<AudioClipPtr(int sampleRate)>;
// Adds a named clip; registering a name again replaces its recipe.
void RegisterClip(std::string name, ClipRecipe recipe);
// The names of the registered clips, in name order.
std::vector<std::string> StockClipNames();
// Builds one registered clip, or nullptr for an unknown name.
AudioClipPtr SynthesizeClip(std::string_view name, int sampleRate = 44100);

}  // namespace engine
