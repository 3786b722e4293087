// The audio manager's output as the mixer produces it (no sound card): positional one-shots
// pan towards the side they come from, follow the player's sound volume and go back to their
// pool; nothing plays at volume 0.
#include <gtest/gtest.h>

#include <cmath>

#include "app/client_setup.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/camera.h"
#include "engine/recorder.h"
#include "match/pool_manager.h"
#include "persistence/game_data.h"
#include "support/tank_room.h"
#include "util/audio_manager.h"

namespace {

using engine::AudioSystem;
using game::AudioManager;

// Runs the game's audio manager in a test app with a real mixer and no sound card, and measures
// what comes out. A test plays a sound through the manager, then Levels() pulls mixed samples
// straight from the mixer and returns the loudness of the left and right channels. The player's
// sound volume lives in GameData and playing voices stay in the mixer, so a test that measures
// several sounds stops the old ones first.
struct AudioApp : enginetest::TestApp {
    // Runs as the argument to the base constructor, so the kinds are registered before the app
    // exists. It has to be static, as no member may be relied on at that point.
    static engine::AppOptions Options() {
        app::RegisterAllKinds();
        engine::AppOptions o;
        o.contentDir = gametest::ContentDir();
        return o;
    }
    AudioApp() : TestApp(Options()) {
        app->AddSystem(std::make_unique<AudioSystem>(*app, false));  // silent output, real mixer
        engine::GameObject* cam = app->CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<engine::Camera>();  // at the origin, looking along +z: +x is its right
        manager = AudioManager::Create(*app);
        Frames(1);
    }
    // Root-mean-square level of each channel over the next `frames` mixed frames.
    std::pair<double, double> Levels(int frames = 4410) {
        // Samples are interleaved, two floats per frame: left at 2 * i, right at 2 * i + 1. Mixing
        // also moves playback on, so a second call hears the next stretch of the sound.
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        AudioSystem::Of(*app).mixer().Mix(out.data(), frames);
        double l = 0, r = 0;
        for (int i = 0; i < frames; ++i) l += out[2 * i] * out[2 * i], r += out[2 * i + 1] * out[2 * i + 1];
        return {std::sqrt(l / frames), std::sqrt(r / frames)};
    }
    AudioManager* manager = nullptr;
};

TEST(AudioManagerOutput, AShotOnTheListenersLeftIsLouderOnTheLeftAndTheRightMirrorsIt) {
    AudioApp t;
    game::GameData::Of(*t.app).SetSoundVolume(1);
    t.manager->Play3D("shot", {-6, 0, 0});
    auto [l, r] = t.Levels();
    EXPECT_GT(l, 0.01) << "audible";
    EXPECT_GT(l, 2 * r) << "left " << l << ", right " << r;
    // Without this the rest of the left shot would be mixed into the second measurement.
    AudioSystem::Of(*t.app).mixer().StopAll();
    t.manager->Play3D("shot", {6, 0, 0});
    auto [l2, r2] = t.Levels();
    EXPECT_GT(r2, 2 * l2);
    EXPECT_NEAR(r2, l, l * 0.01) << "the same shot, mirrored";
}

TEST(AudioManagerOutput, FollowsTheSoundVolumeAndDistanceAndIsSilentAtZero) {
    AudioApp t;
    // Stops what still sounds, sets the volume, plays one sound and returns the sum of both
    // channel levels. The volume is set before playing so that a sound refused at a low volume
    // never starts.
    auto level = [&t](float volume, glm::vec3 at, bool positional = true) {
        AudioSystem::Of(*t.app).mixer().StopAll();
        game::GameData::Of(*t.app).SetSoundVolume(volume);
        if (positional)
            t.manager->Play3D("explosion", at);
        else
            t.manager->Play2D(AudioSystem::StockClip("explosion"));
        auto [l, r] = t.Levels();
        return l + r;
    };
    double full = level(1, {0, 0, 2});
    EXPECT_GT(full, 0.01);
    EXPECT_NEAR(level(0.5f, {0, 0, 2}), full / 2, full * 0.01) << "half the sound volume, half the level";
    EXPECT_LT(level(1, {0, 0, 20}), full / 4) << "farther away, quieter";
    // Compared exactly: with no voice playing the mixed samples are true zeros, not merely quiet.
    EXPECT_EQ(level(0, {0, 0, 2}), 0.0);
    EXPECT_EQ(level(0.01f, {0, 0, 2}), 0.0) << "0.01 counts as off for positional sounds";
    EXPECT_EQ(level(0, {}, false), 0.0) << "plain one-shots too";
    EXPECT_GT(level(0.01f, {}, false), 0.0) << "a plain one-shot still plays at 0.01";
}

TEST(AudioManagerOutput, PositionalEmittersComeFromTheirPoolAndGoBackAfterTheClip) {
    AudioApp t;
    game::GameData::Of(*t.app).SetSoundVolume(1);
    for (int i = 0; i < 3; ++i) t.manager->Play3D("pickup", {0, 0, 1}, 0.1f);
    // The pool is looked up by the prefab its emitters are made from, after the first plays have
    // had reason to create it.
    game::Pool* pool = game::PoolManager::Pools().Find(t.manager->oneShotPrefab.get());
    ASSERT_NE(pool, nullptr);
    auto active = [&] {
        int n = 0;
        // The list can hold prefabs, resting emitters and other audio sources, so an object counts
        // when it is an active instance that belongs to this pool.
        for (engine::GameObject* g : t->AllObjects())
            if (!g->isPrefab() && g->activeSelf() && g->GetComponent<engine::AudioSource>() &&
                game::PoolManager::GetPool(g) == pool)
                ++n;
        return n;
    };
    EXPECT_EQ(active(), 3);
    float len = AudioSystem::StockClip("pickup")->length();
    // Allows for a clip played at 0.9 of its normal speed, at 60 frames a second, plus 3 spare
    // frames. A clip of 0.9 s would take 1 s, so 63 frames are run.
    t.Frames(static_cast<int>(len / 0.9f * 60) + 3);
    EXPECT_EQ(active(), 0) << "handed back once the clip has played";
    t.manager->Play3D("pickup", {0, 0, 1});
    EXPECT_EQ(active(), 1) << "a returned emitter is used again";
}

}  // namespace
