/*
 * Builds clips by adding tones and noise into one float buffer, then scaling the sum to a chosen
 * peak. Parts may overlap and exceed 1 while they are added, because Build normalises at the end.
 * Recipes live in a table under a mutex and run outside that lock.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace engine {
namespace {

constexpr float kTau = 6.2831853f;

class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    float Next() {
        state_ = state_ * 1664525u + 1013904223u;
        // The top 24 bits of the state, divided by 2^23, span 0 to just under 2, so the result
        // lies in [-1, 1). A value of 2^23 gives 0.
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

  private:
    uint32_t state_;
};

struct Recipes {
    std::mutex mutex;
    std::map<std::string, ClipRecipe, std::less<>> byName;
};
// A function-local static is built on first use, so clips can be registered even while other
// globals are still being initialised.
Recipes& Table() {
    static Recipes r;
    return r;
}

}  // namespace

SynthBuilder::SynthBuilder(int r, float seconds) : rate_(r), s_(static_cast<size_t>(seconds * r), 0.0f) {}

// Parts running past the end of the buffer are cut off. The start must not be negative, as it is
// converted to an unsigned index.
void SynthBuilder::Tone(float start, float len, const std::function<float(float)>& freq,
                        const std::function<float(float)>& amp, int shape) {
    double phase = 0;
    size_t i0 = static_cast<size_t>(start * rate_), n = static_cast<size_t>(len * rate_);
    for (size_t k = 0; k < n && i0 + k < s_.size(); ++k) {
        float t = static_cast<float>(k) / rate_;
        // Summing the phase step by step keeps the wave continuous while the frequency glides;
        // computing it from freq(t) * t would make it jump.
        phase += freq(t) / rate_;
        float p = static_cast<float>(phase - std::floor(phase));
        float w = shape == 0 ? std::sin(kTau * p) : shape == 1 ? (p < 0.5f ? 1.0f : -1.0f) : 2.0f * p - 1.0f;
        // Replaces the saw value computed above: p = 0 gives -1, p = 0.5 gives 1, and the wave
        // falls back to -1 as p nears 1.
        if (shape == 3) w = 1.0f - 4.0f * std::abs(p - 0.5f);
        s_[i0 + k] += w * amp(t);
    }
}

void SynthBuilder::NoiseBurst(float start, float len, float level, float decay, float lowpass,
                              uint32_t seed) {
    Noise n(seed);
    float y = 0;
    size_t i0 = static_cast<size_t>(start * rate_), count = static_cast<size_t>(len * rate_);
    for (size_t k = 0; k < count && i0 + k < s_.size(); ++k) {
        float t = static_cast<float>(k) / rate_;
        // One-pole low-pass: y moves by the fraction lowpass towards each new noise value, so 1
        // passes the noise through and small values dull it.
        y += lowpass * (n.Next() - y);
        s_[i0 + k] += y * level * std::exp(-t * decay);
    }
}

// Four bars take 960 / bpm seconds, so at 120 bpm the builder needs 8 seconds to hold them all.
void SynthBuilder::Music(const int (&chords)[4][3], float bpm, bool drums, uint32_t seed) {
    float beat = 60.0f / bpm;
    float bar = beat * 4;
    for (int c = 0; c < 4; ++c) {
        float t0 = c * bar;
        for (int k = 0; k < 3; ++k) {
            float f = Note(chords[c][k]);
            Tone(
                t0, bar, [f](float) { return f; },
                [bar](float t) { return 0.06f * std::min(1.0f, t * 8) * std::min(1.0f, (bar - t) * 8); }, 3);
        }
        // Eight half-beat notes cycle through the three chord tones one octave up: 0 1 2 0 1 2 0
        // 1.
        for (int q = 0; q < 8; ++q) {
            float f = Note(chords[c][q % 3] + 12);
            Tone(
                t0 + q * beat / 2, beat / 2, [f](float) { return f; }, Decay(9.0f), 0);
        }
        float bass = Note(chords[c][0] - 24);
        for (int q = 0; q < 4; ++q)
            Tone(
                t0 + q * beat, beat * 0.9f, [bass](float) { return bass; },
                [](float t) { return 0.35f * std::exp(-t * 3); }, 3);
        if (drums) {
            for (int q = 0; q < 4; ++q) {
                Tone(
                    t0 + q * beat, 0.2f, [](float t) { return 120.0f * std::exp(-t * 20) + 45; },
                    [](float t) { return 0.6f * std::exp(-t * 14); });
                // The seed offsets differ for each hit, so no two hits share the same noise.
                NoiseBurst(t0 + q * beat + beat / 2, 0.08f, 0.15f, 50, 0.9f, seed + c * 8 + q);
                if (q % 2 == 1) NoiseBurst(t0 + q * beat, 0.18f, 0.3f, 18, 0.5f, seed + 99 + c * 4 + q);
            }
        }
    }
}

AudioClipPtr SynthBuilder::Build(std::string name, float peak) {
    float m = 0;
    for (float v : s_) m = std::max(m, std::abs(v));
    // A silent clip has no peak to scale by, and dividing by it would spread NaN through the
    // samples.
    if (m > 0)
        for (float& v : s_) v *= peak / m;
    // Short fades remove clicks at both ends.
    size_t fade = std::min<size_t>(s_.size() / 2, static_cast<size_t>(rate_ * 0.003f));
    // At 44100 Hz the fade is 132 samples. The cap at half the clip keeps the two fades from
    // overlapping in very short clips.
    for (size_t k = 0; k < fade; ++k) {
        float g = static_cast<float>(k) / fade;
        s_[k] *= g;
        s_[s_.size() - 1 - k] *= g;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = rate_;
    clip->samples = std::move(s_);
    s_.clear();
    return clip;
}

std::function<float(float)> Decay(float rate) {
    return [rate](float t) { return std::exp(-t * rate); };
}

float Note(int semitonesFromA4) {
    // 12 gives 880 Hz and -12 gives 220 Hz. The float divisor keeps the steps between octaves,
    // which integer division would drop.
    return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f);
}

void RegisterClip(std::string name, ClipRecipe recipe) {
    Recipes& r = Table();
    std::lock_guard lock(r.mutex);
    r.byName[std::move(name)] = std::move(recipe);
}

std::vector<std::string> StockClipNames() {
    Recipes& r = Table();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [name, recipe] : r.byName) names.push_back(name);
    return names;
}

AudioClipPtr SynthesizeClip(std::string_view name, int sampleRate) {
    ClipRecipe recipe;
    {
        Recipes& r = Table();
        std::lock_guard lock(r.mutex);
        auto it = r.byName.find(name);
        if (it == r.byName.end()) return nullptr;
        // The recipe is copied so that it runs unlocked: it may itself use the table, and
        // replacing it meanwhile doesn't affect this run.
        recipe = it->second;
    }
    return recipe(sampleRate);
}

}  // namespace engine
