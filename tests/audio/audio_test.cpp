// Mixing, the silent device, stock clips and audio sources.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/mixer.h"
#include "engine/audio/synth.h"
#include "engine/core/app.h"
#include "engine/core/camera.h"
#include "engine/core/clock.h"

namespace engine {
namespace {

// Checks mixed sample values, how long voices last, clips built by the synthesiser and an
// AudioSource inside an App. Constant makes clips of one flat level, by default at 1000 samples a
// second, so one sample is a millisecond and the expected sums can be worked out by hand. Play
// returns an id with which the voice is asked about later, and a voice moves on only as Mix, the
// device's Pump or the App's frames carry it forward. Boom must be registered under its name
// before a test asks for the clip.
AudioClipPtr Constant(float value, int samples, int rate = 1000) {
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = rate;
    c->samples.assign(static_cast<size_t>(samples), value);
    return c;
}

TEST(MixerTest, OneShotsOverlapAndEnd) {
    Mixer m(1000);
    auto a = m.Play(Constant(0.25f, 10), 1);
    auto b = m.Play(Constant(0.25f, 20), 1);
    // Each frame takes two floats, left and right side by side, so frame i starts at out[2 * i].
    std::vector<float> out(2 * 15);
    m.Mix(out.data(), 15);
    EXPECT_NEAR(out[0], 0.5f, 1e-4);        // both voices, centre pan
    EXPECT_NEAR(out[2 * 12], 0.25f, 1e-4);  // the shorter one has ended
    EXPECT_FALSE(m.IsPlaying(a));
    // Fifteen frames were mixed, so five samples of the 20-sample clip remain.
    EXPECT_TRUE(m.IsPlaying(b));
    m.SetMasterVolume(0);
    m.Mix(out.data(), 2);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(m.Play(Constant(1, 0), 1), 0u);  // an empty clip starts nothing
}

TEST(MixerTest, PitchLoopAndClipping) {
    Mixer m(1000);
    // At double pitch the ten samples last five frames, so the 100 frames below run through the
    // loop about twenty times.
    auto v = m.Play(Constant(0.9f, 10), 1, 2.0f, true);
    std::vector<float> out(2 * 100);
    m.Mix(out.data(), 100);
    EXPECT_TRUE(m.IsPlaying(v));  // looping: never ends
    m.Play(Constant(0.9f, 100), 1);
    m.Mix(out.data(), 10);
    // The two voices add up to 0.9 + 0.9 = 1.8, which is limited to 1.
    EXPECT_EQ(out[0], 1.0f);  // clipped, not wrapped
    m.StopAll();
    EXPECT_EQ(m.voiceCount(), 0u);
}

TEST(SilentDeviceTest, AdvancesVoicesInRealTime) {
    Mixer m(1000);
    auto dev = MakeSilentAudioDevice(m);
    EXPECT_TRUE(dev->silent());
    auto v = m.Play(Constant(0.5f, 500), 1);  // half a second
    dev->Pump(0.3);
    EXPECT_TRUE(m.IsPlaying(v));
    EXPECT_NEAR(m.PlaybackTime(v), 0.3f, 0.01);
    // The two pumps add up to 0.6 s, past the clip's 0.5 s.
    dev->Pump(0.3);
    EXPECT_FALSE(m.IsPlaying(v));
}

// A 1.2 s test sound built with the synthesiser, as the game builds its own.
AudioClipPtr Boom(int rate) {
    SynthBuilder b(rate, 1.2f);
    b.NoiseBurst(0, 1.2f, 1.0f, 3.5f, 0.08f, 3);
    // The function starts at 80 + 30 = 110 and falls to about 37 by 0.8 s, so the tone sinks as it
    // fades.
    b.Tone(
        0, 0.8f, [](float t) { return 80.0f * std::exp(-t * 3) + 30; }, Decay(5), 0);
    return b.Build("test_boom", 0.9f);
}

TEST(SynthTest, RegisteredClipsAreBuiltByNameAndUnknownNamesGiveNothing) {
    RegisterClip("test_boom", Boom);
    auto names = StockClipNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "test_boom"), names.end());
    auto clip = SynthesizeClip("test_boom", 22050);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "test_boom");
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_NEAR(clip->length(), 1.2f, 0.001f);
    float peak = 0;
    // Samples swing both ways around zero, so the peak is taken from absolute values.
    for (float s : clip->samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.8f) << "scaled to the peak asked for";
    EXPECT_LE(peak, 0.9f + 1e-4f);
    EXPECT_EQ(clip->samples.front(), 0.0f) << "faded in";
    // The clip contains noise, so two builds match only if the noise starts over in the same way
    // for each build.
    EXPECT_EQ(SynthesizeClip("test_boom", 22050)->samples, clip->samples) << "the same samples every time";
    EXPECT_EQ(SynthesizeClip("no such clip"), nullptr);
}

TEST(AudioSourceTest, PlaysStopsAndAttenuatesWithDistance) {
    auto clock = std::make_shared<ManualClock>();
    AppOptions o;
    o.clock = clock;
    App app(o);
    AppScope scope(app);
    auto& audio = AudioSystem::Of(app);
    EXPECT_TRUE(audio.device().silent());
    GameObject* cam = app.CreateObject("Camera");
    cam->AddComponent<Camera>();
    GameObject* go = app.CreateObject("Speaker");
    auto* src = go->AddComponent<AudioSource>();
    RegisterClip("test_boom", Boom);
    src->clip = AudioSystem::StockClip("test_boom");
    src->spatialBlend = 1;
    src->minDistance = 2;
    src->maxDistance = 40;
    // Up to minDistance the volume is full. Beyond it the value fits minDistance / distance, here
    // 2 / 4 = 0.5, and past maxDistance it is 0.
    EXPECT_FLOAT_EQ(src->Attenuation(1), 1);
    EXPECT_FLOAT_EQ(src->Attenuation(4), 0.5f);
    EXPECT_FLOAT_EQ(src->Attenuation(50), 0);
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    app.StepFrames(30);  // half a second of a 1.2 s clip
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.5f, 0.05f);
    go->SetActive(false);  // disabling stops it
    EXPECT_FALSE(src->isPlaying());
    go->SetActive(true);
    src->loop = true;
    src->Play();
    // Two seconds of frames outlast the 1.2 s clip, so only looping can keep the source playing.
    app.StepFrames(120);
    EXPECT_TRUE(src->isPlaying());
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
}

}  // namespace
}  // namespace engine
