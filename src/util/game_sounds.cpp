/*
 * Makes the game's effects and its two music tracks out of synthesised tones and noise.
 * RegisterGameSounds hands the engine one recipe per clip name; a recipe takes the sample rate,
 * fills a SynthBuilder of fixed length and returns the built clip. AudioManager::Awake registers
 * the set before it looks clips up, and those lookups go by name, so a name changed here must
 * change there too.
 */
#include "util/game_sounds.h"

#include <cmath>
#include <mutex>

#include "engine/audio/synth.h"

namespace game {

using engine::Decay;
using engine::Note;

namespace {

void Register() {
    // Noise gives the crack, and under it a tone falls from 280 at the start to about 71 after
    // 0.25 s, approaching 60.
    engine::RegisterClip("shot", [](int rate) {
        engine::SynthBuilder b(rate, 0.3f);
        b.NoiseBurst(0, 0.3f, 0.8f, 22, 0.35f, 1);
        b.Tone(
            0, 0.25f, [](float t) { return 220.0f * std::exp(-t * 12) + 60; }, Decay(16), 0);
        return b.Build("shot", 0.9f);
    });
    engine::RegisterClip("hit", [](int rate) {
        engine::SynthBuilder b(rate, 0.2f);
        b.Tone(
            0, 0.2f, [](float t) { return 900.0f * std::exp(-t * 18) + 200; }, Decay(22), 1);
        b.NoiseBurst(0, 0.12f, 0.4f, 40, 0.6f, 2);
        return b.Build("hit", 0.9f);
    });
    engine::RegisterClip("explosion", [](int rate) {
        engine::SynthBuilder b(rate, 1.2f);
        b.NoiseBurst(0, 1.2f, 1.0f, 3.5f, 0.08f, 3);
        b.NoiseBurst(0, 0.3f, 0.5f, 12, 0.5f, 4);
        b.Tone(
            0, 0.8f, [](float t) { return 80.0f * std::exp(-t * 3) + 30; }, Decay(5), 0);
        return b.Build("explosion", 0.9f);
    });
    // Three rising notes, 15, 19 and 23, start 0.07 s apart. The last begins at 0.14 s and ends at
    // 0.34 s, just inside the 0.35 s clip.
    engine::RegisterClip("pickup", [](int rate) {
        engine::SynthBuilder b(rate, 0.35f);
        for (int k = 0; k < 3; ++k) {
            float f = Note(3 + k * 4 + 12);
            b.Tone(
                k * 0.07f, 0.2f, [f](float) { return f; }, Decay(14), 3);
        }
        return b.Build("pickup", 0.9f);
    });
    engine::RegisterClip("button", [](int rate) {
        engine::SynthBuilder b(rate, 0.08f);
        // The tone drops in a straight line from 1400 to 920 over the 0.08 s. A much longer clip
        // would need a gentler slope, as the line reaches zero after about 0.23 s.
        b.Tone(
            0, 0.08f, [](float t) { return 1400.0f - t * 6000; }, Decay(60), 0);
        return b.Build("button", 0.9f);
    });
    engine::RegisterClip("buy_success", [](int rate) {
        engine::SynthBuilder b(rate, 0.6f);
        // Each k sets both the note and its delay, so the chord is spread out: its notes start at
        // 0, 0.08, 0.14 and 0.24 s.
        for (int k : {0, 4, 7, 12}) {
            float f = Note(k + 3 + 12);
            b.Tone(
                k * 0.02f, 0.5f, [f](float) { return f; }, Decay(6), 3);
        }
        b.Tone(
            0.05f, 0.4f, [](float) { return Note(27 + 12); }, Decay(10), 0);
        return b.Build("buy_success", 0.9f);
    });
    engine::RegisterClip("buy_failed", [](int rate) {
        engine::SynthBuilder b(rate, 0.45f);
        b.Tone(
            0, 0.2f, [](float) { return Note(-10); }, Decay(5), 1);
        b.Tone(
            0.2f, 0.25f, [](float) { return Note(-14); }, Decay(6), 1);
        return b.Build("buy_failed", 0.9f);
    });
    // Three equal notes start at 0, 0.25 and 0.5 s, then a higher, longer one at 0.75 s, which
    // ends exactly with the clip at 1.1 s.
    engine::RegisterClip("match_start", [](int rate) {
        engine::SynthBuilder b(rate, 1.1f);
        for (int k = 0; k < 3; ++k)
            b.Tone(
                k * 0.25f, 0.18f, [](float) { return Note(3); }, Decay(10), 3);
        b.Tone(
            0.75f, 0.35f, [](float) { return Note(15); }, Decay(4), 3);
        return b.Build("match_start", 0.9f);
    });
    engine::RegisterClip("wheel_tick", [](int rate) {
        engine::SynthBuilder b(rate, 0.03f);
        b.Tone(
            0, 0.03f, [](float) { return 2400.0f; }, Decay(150), 0);
        b.NoiseBurst(0, 0.02f, 0.3f, 200, 0.8f, 5);
        return b.Build("wheel_tick", 0.9f);
    });
    engine::RegisterClip("win", [](int rate) {
        engine::SynthBuilder b(rate, 1.4f);
        const int melody[] = {3, 7, 10, 15, 10, 15};
        // The bound is the length of melody and must follow it. The last note starts at 0.6 s and
        // is held for 0.7 s with a slower decay, which ends it at 1.3 s of 1.4.
        for (int k = 0; k < 6; ++k) {
            float f = Note(melody[k] + 12);
            b.Tone(
                k * 0.12f, k == 5 ? 0.7f : 0.2f, [f](float) { return f; }, Decay(k == 5 ? 3.0f : 10.0f), 3);
        }
        return b.Build("win", 0.9f);
    });
    engine::RegisterClip("music_menu", [](int rate) {
        // Sixteen beats at 100 a minute make 9.6 s. The same 100 goes to Music below, so a new
        // tempo has to be set in both places.
        engine::SynthBuilder b(rate, 4 * 4 * 60.0f / 100.0f);
        const int chords[4][3] = {{3, 7, 10}, {-2, 3, 7}, {0, 3, 8}, {-4, 0, 3}};
        b.Music(chords, 100, false, 10);
        return b.Build("music_menu", 0.5f);
    });
    engine::RegisterClip("music_match", [](int rate) {
        // The same sixteen beats at 128 a minute last 7.5 s.
        engine::SynthBuilder b(rate, 4 * 4 * 60.0f / 128.0f);
        const int chords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}, {-5, -2, 2}};
        b.Music(chords, 128, true, 20);
        return b.Build("music_match", 0.5f);
    });
}

}  // namespace

void RegisterGameSounds() {
    // The flag is shared by the whole process, so a second AudioManager, even one of another App,
    // does not register the clips again.
    static std::once_flag once;
    std::call_once(once, Register);
}

}  // namespace game
