/*
 * Builds each stock clip by adding tones and noise bursts into one float buffer, which is then
 * scaled to a fixed peak and faded at both ends. Levels passed to the generators therefore only
 * matter relative to each other within a clip. Noise uses fixed seeds, so the same name and rate
 * give the same samples on each call. The two music clips go through a small four-chord sequencer
 * on top of the same generators.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {
namespace {

constexpr float kTau = 6.2831853f;

class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    float Next() {
        state_ = state_ * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly; dividing by 2^23 gives 0 to just under 2, and the
        // subtraction shifts that to -1 up to just under 1.
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

  private:
    uint32_t state_;
};

// Sample buffer that the generators add into, so sounds overlap by being summed. Parts that run
// past the end of the buffer are cut off.
struct Builder {
    int rate;
    std::vector<float> s;
    Builder(int r, float seconds) : rate(r), s(static_cast<size_t>(seconds * r), 0.0f) {}
    float T(size_t i) const { return static_cast<float>(i) / rate; }
    // Adds a tone whose frequency and level follow functions of time since `start`.
    void Tone(float start, float len, const std::function<float(float)>& freq,
              const std::function<float(float)>& amp, int shape = 0) {
        // Phase is summed step by step instead of computed as frequency times time, so a sweeping
        // frequency stays continuous. It counts whole cycles, and p below is the fraction of the
        // current one.
        double phase = 0;
        size_t i0 = static_cast<size_t>(start * rate), n = static_cast<size_t>(len * rate);
        for (size_t k = 0; k < n && i0 + k < s.size(); ++k) {
            float t = static_cast<float>(k) / rate;
            phase += freq(t) / rate;
            float p = static_cast<float>(phase - std::floor(phase));
            // Shape 0 is a sine, 1 a square and anything else a rising saw, which shape 3 then
            // replaces with a triangle: -1 at p = 0, 1 at p = 0.5.
            float w = shape == 0   ? std::sin(kTau * p)
                      : shape == 1 ? (p < 0.5f ? 1.0f : -1.0f)
                                   : 2.0f * p - 1.0f;
            if (shape == 3) w = 1.0f - 4.0f * std::abs(p - 0.5f);
            s[i0 + k] += w * amp(t);
        }
    }
    void NoiseBurst(float start, float len, float level, float decay, float lowpass, uint32_t seed) {
        Noise n(seed);
        float y = 0;
        size_t i0 = static_cast<size_t>(start * rate), count = static_cast<size_t>(len * rate);
        for (size_t k = 0; k < count && i0 + k < s.size(); ++k) {
            float t = static_cast<float>(k) / rate;
            // One-pole low-pass: y moves by the given share of the gap to the new noise value. At
            // 0.08 it follows slowly and leaves a dull rumble; near 1 the noise stays bright.
            y += lowpass * (n.Next() - y);
            s[i0 + k] += y * level * std::exp(-t * decay);
        }
    }
    void Normalize(float peak) {
        float m = 0;
        for (float v : s) m = std::max(m, std::abs(v));
        // A silent buffer has no peak to divide by and is left as it is.
        if (m > 0)
            for (float& v : s) v *= peak / m;
        // Short fades remove clicks at both ends.
        size_t fade = std::min<size_t>(s.size() / 2, static_cast<size_t>(rate * 0.003f));
        // At 44100 Hz the fade is 132 samples. The cap at half the buffer keeps the two ramps from
        // overlapping in very short clips.
        for (size_t k = 0; k < fade; ++k) {
            float g = static_cast<float>(k) / fade;
            s[k] *= g;
            s[s.size() - 1 - k] *= g;
        }
    }
};

auto Decay(float rate) {
    return [rate](float t) { return std::exp(-t * rate); };
}
float Note(int semitonesFromA4) {
    // Twelve semitones double the frequency: 0 gives 440 Hz, 12 gives 880 Hz and 3 about 523 Hz.
    return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f);
}

// Writes four bars of four beats, one chord per bar, as semitones from A4. The caller must size
// the buffer for 16 beats at the same bpm, otherwise the end is cut or left silent.
void Music(Builder& b, const int (&chords)[4][3], float bpm, bool drums, uint32_t seed) {
    float beat = 60.0f / bpm;
    float bar = beat * 4;
    for (int c = 0; c < 4; ++c) {
        float t0 = c * bar;
        for (int k = 0; k < 3; ++k) {
            float f = Note(chords[c][k]);
            // Sustained chord note that ramps up and down over an eighth of a second, so chord
            // changes do not click.
            b.Tone(
                t0, bar, [f](float) { return f; },
                [bar](float t) { return 0.06f * std::min(1.0f, t * 8) * std::min(1.0f, (bar - t) * 8); }, 3);
        }
        for (int q = 0; q < 8; ++q) {
            // Eight half-beat notes run through the chord an octave up, in the order 0, 1, 2, 0,
            // 1, 2, 0, 1.
            float f = Note(chords[c][q % 3] + 12);
            b.Tone(
                t0 + q * beat / 2, beat / 2, [f](float) { return f; }, Decay(9.0f), 0);
        }
        float bass = Note(chords[c][0] - 24);
        for (int q = 0; q < 4; ++q)
            b.Tone(
                t0 + q * beat, beat * 0.9f, [bass](float) { return bass; },
                [](float t) { return 0.35f * std::exp(-t * 3); }, 3);
        if (drums) {
            for (int q = 0; q < 4; ++q) {
                // Drum thump whose pitch falls from 165 Hz towards 45 Hz.
                b.Tone(
                    t0 + q * beat, 0.2f, [](float t) { return 120.0f * std::exp(-t * 20) + 45; },
                    [](float t) { return 0.6f * std::exp(-t * 14); });
                // Short burst halfway between beats. Bar and beat go into the seed, so repeated
                // hits do not share the same noise.
                b.NoiseBurst(t0 + q * beat + beat / 2, 0.08f, 0.15f, 50, 0.9f, seed + c * 8 + q);
                // A longer, duller burst on the second and fourth beat.
                if (q % 2 == 1) b.NoiseBurst(t0 + q * beat, 0.18f, 0.3f, 18, 0.5f, seed + 99 + c * 4 + q);
            }
        }
    }
}

}  // namespace

const std::vector<std::string_view>& StockClipNames() {
    static const std::vector<std::string_view> names = {
        "shot",       "hit",         "explosion",  "pickup", "button",     "buy_success",
        "buy_failed", "match_start", "wheel_tick", "win",    "music_menu", "music_match"};
    return names;
}

AudioClipPtr SynthesizeClip(std::string_view name, int rate) {
    std::unique_ptr<Builder> b;
    if (name == "shot") {
        b = std::make_unique<Builder>(rate, 0.3f);
        b->NoiseBurst(0, 0.3f, 0.8f, 22, 0.35f, 1);
        b->Tone(
            0, 0.25f, [](float t) { return 220.0f * std::exp(-t * 12) + 60; }, Decay(16), 0);
    } else if (name == "hit") {
        b = std::make_unique<Builder>(rate, 0.2f);
        b->Tone(
            0, 0.2f, [](float t) { return 900.0f * std::exp(-t * 18) + 200; }, Decay(22), 1);
        b->NoiseBurst(0, 0.12f, 0.4f, 40, 0.6f, 2);
    } else if (name == "explosion") {
        b = std::make_unique<Builder>(rate, 1.2f);
        b->NoiseBurst(0, 1.2f, 1.0f, 3.5f, 0.08f, 3);
        b->NoiseBurst(0, 0.3f, 0.5f, 12, 0.5f, 4);
        b->Tone(
            0, 0.8f, [](float t) { return 80.0f * std::exp(-t * 3) + 30; }, Decay(5), 0);
    } else if (name == "pickup") {
        b = std::make_unique<Builder>(rate, 0.35f);
        for (int k = 0; k < 3; ++k) {
            // Semitones 15, 19 and 23, each starting 0.07 s after the one before and ringing over
            // it.
            float f = Note(3 + k * 4 + 12);
            b->Tone(
                k * 0.07f, 0.2f, [f](float) { return f; }, Decay(14), 3);
        }
    } else if (name == "button") {
        b = std::make_unique<Builder>(rate, 0.08f);
        b->Tone(
            0, 0.08f, [](float t) { return 1400.0f - t * 6000; }, Decay(60), 0);
    } else if (name == "buy_success") {
        b = std::make_unique<Builder>(rate, 0.6f);
        // k sets both the pitch and the delay, so the chord is rolled upwards: the top note enters
        // at 0.24 s and is cut by the end of the 0.6 s buffer.
        for (int k : {0, 4, 7, 12}) {
            float f = Note(k + 3 + 12);
            b->Tone(
                k * 0.02f, 0.5f, [f](float) { return f; }, Decay(6), 3);
        }
        b->Tone(
            0.05f, 0.4f, [](float) { return Note(27 + 12); }, Decay(10), 0);
    } else if (name == "buy_failed") {
        b = std::make_unique<Builder>(rate, 0.45f);
        b->Tone(
            0, 0.2f, [](float) { return Note(-10); }, Decay(5), 1);
        b->Tone(
            0.2f, 0.25f, [](float) { return Note(-14); }, Decay(6), 1);
    } else if (name == "match_start") {
        b = std::make_unique<Builder>(rate, 1.1f);
        for (int k = 0; k < 3; ++k)
            b->Tone(
                k * 0.25f, 0.18f, [](float) { return Note(3); }, Decay(10), 3);
        b->Tone(
            0.75f, 0.35f, [](float) { return Note(15); }, Decay(4), 3);
    } else if (name == "wheel_tick") {
        b = std::make_unique<Builder>(rate, 0.03f);
        b->Tone(
            0, 0.03f, [](float) { return 2400.0f; }, Decay(150), 0);
        b->NoiseBurst(0, 0.02f, 0.3f, 200, 0.8f, 5);
    } else if (name == "win") {
        b = std::make_unique<Builder>(rate, 1.4f);
        const int melody[] = {3, 7, 10, 15, 10, 15};
        for (int k = 0; k < 6; ++k) {
            float f = Note(melody[k] + 12);
            // The sixth note starts at 0.6 s and is held for 0.7 s with a slower decay, ending
            // inside the 1.4 s buffer.
            b->Tone(
                k * 0.12f, k == 5 ? 0.7f : 0.2f, [f](float) { return f; }, Decay(k == 5 ? 3.0f : 10.0f), 3);
        }
    } else if (name == "music_menu") {
        // Four bars of four beats at 100 bpm make 9.6 s. The tempo here must match the one passed
        // to Music.
        b = std::make_unique<Builder>(rate, 4 * 4 * 60.0f / 100.0f);
        const int chords[4][3] = {{3, 7, 10}, {-2, 3, 7}, {0, 3, 8}, {-4, 0, 3}};
        Music(*b, chords, 100, false, 10);
    } else if (name == "music_match") {
        b = std::make_unique<Builder>(rate, 4 * 4 * 60.0f / 128.0f);
        const int chords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}, {-5, -2, 2}};
        Music(*b, chords, 128, true, 20);
    } else {
        return nullptr;
    }
    bool music = name.starts_with("music");
    // Music peaks lower than the effects, which leaves them room when both are mixed.
    b->Normalize(music ? 0.5f : 0.9f);
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::string(name);
    clip->sampleRate = rate;
    clip->samples = std::move(b->s);
    return clip;
}

}  // namespace engine
