// Particle systems, stock meshes, material tweens and the desktop device, without a GL context.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/core/clock.h"
#include "engine/render/material_tweens.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/particle_system.h"
#include "engine/window/sdl_device.h"
#include "support/mesh_checks.h"

namespace engine {
namespace {

// Checks effects, meshes, tweens and address filtering through their state, with no picture drawn.
// Tests that need an App build their own with a ManualClock, and move time on by Simulate or
// StepFrames, so results don't depend on the speed of the machine. Meshes are looked up by name
// without an App, so a name registered by one test is not tied to that test's objects.
TEST(Particles, SeededPlayStopAndClear) {
    AppOptions o;
    o.clock = std::make_shared<ManualClock>();
    App app(o);
    AppScope scope(app);
    auto make = [&] {
        auto* ps = app.CreateObject("FX")->AddComponent<ParticleSystem>();
        ps->randomSeed = 42;
        ps->burstCount = 10;
        ps->emissionRate = 50;
        ps->duration = 0.5f;
        return ps;
    };
    ParticleSystem* a = make();
    ParticleSystem* b = make();
    a->Play();
    b->Play();
    // The burst gives 10 and 50 a second over 0.1 s gives 5, hence the 15 expected below.
    a->Simulate(0.1f);
    b->Simulate(0.1f);
    // Fatal on a mismatch, because the same index is read from both lists below.
    ASSERT_EQ(a->particleCount(), b->particleCount());
    EXPECT_EQ(a->particleCount(), 15u);                                 // the burst and 0.1 s of emission
    EXPECT_EQ(a->particles()[3].position, b->particles()[3].position);  // same seed, same effect

    // Brings the total to 0.6 s, beyond the 0.5 s duration.
    a->Simulate(0.5f);  // past its duration: emission stops, particles live on
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(a->IsAlive());
    a->Simulate(2.0f);  // every particle has outlived its lifetime
    EXPECT_FALSE(a->IsAlive());

    // b has run for only 0.1 s and still holds its particles. With false as the second argument
    // Stop leaves them in place, so it takes Clear to remove them.
    b->Stop(true, false);
    EXPECT_GT(b->particleCount(), 0u);
    b->Clear();
    EXPECT_EQ(b->particleCount(), 0u);
}

TEST(Particles, PlayAndStopReachChildren) {
    AppOptions o;
    o.clock = std::make_shared<ManualClock>();
    App app(o);
    AppScope scope(app);
    GameObject* parent = app.CreateObject("Gift");
    auto* outer = parent->AddComponent<ParticleSystem>();
    auto* inner = app.CreateObject("Sparkle", &parent->transform())->AddComponent<ParticleSystem>();
    outer->Play();
    EXPECT_TRUE(inner->isPlaying());
    outer->Stop(false);
    EXPECT_TRUE(inner->isPlaying());
    // outer is already stopped here, yet the call must still reach the child.
    outer->Stop(true, true);
    EXPECT_FALSE(inner->isPlaying());
}

TEST(StockMeshes, EveryMeshIsFiniteTrianglesWithUnitNormals) {
    meshtest::ExpectWellFormedMeshes({"Wall", "FloorTile", "Crate", "Sphere"});
    EXPECT_EQ(meshes::ByName("Teapot"), nullptr);
    EXPECT_EQ(meshes::ByName("Wall"), meshes::ByName("Wall"));  // built once, shared
}

TEST(StockMeshes, ARegisteredMeshIsBuiltByNameAndReplacedWhenRegisteredAgain) {
    meshes::Register("TestPebble", [] {
        MeshBuilder b("TestPebble");
        b.Box({0, 0, 0}, {0.2f, 0.2f, 0.2f}, {1, 1, 1, 1});
        return b.Build();
    });
    MeshPtr pebble = meshes::ByName("TestPebble");
    ASSERT_NE(pebble, nullptr);
    EXPECT_EQ(pebble->name, "TestPebble");
    // This builder adds no box, so the empty vertex list below proves that the second registration
    // is the one in use.
    meshes::Register("TestPebble", [] { return MeshBuilder("TestPebble").Build(); });
    EXPECT_NE(meshes::ByName("TestPebble"), pebble);
    EXPECT_TRUE(meshes::ByName("TestPebble")->vertices.empty());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(MaterialTweens, FadeAFloatAndEndWithTheMaterial) {
    AppOptions o;
    auto clock = std::make_shared<ManualClock>();
    o.clock = clock;
    App app(o);
    AppScope scope(app);
    auto m = MakeMaterial("Shop Background", {1, 1, 1, 1});
    DoFloat(app, m, "_Lerp_Fade_1", 1, 0.25f).SetEase(Ease::Linear);
    // At 60 frames a second, 15 frames make up the 0.25 s of the fade; one more is added for the
    // start.
    app.StepFrames(1 + 15);
    EXPECT_NEAR(m->GetFloat("_Lerp_Fade_1"), 1, 1e-4);
    // Killed by the material as its target; a tween of a dropped material just ends.
    DoFloat(app, m, "_Lerp_Fade_1", 0, 0.25f);
    // Counts just the second tween: the first has run its time and is no longer there to kill.
    EXPECT_EQ(Tweens::Of(app).Kill(m.get()), 1);
    auto gone = MakeMaterial("Gone", {1, 1, 1, 1});
    DoColor(app, gone, {0, 0, 0, 1}, 1);
    gone.reset();
    // Three frames are far short of the tween's one second, so a count of zero shows that it ended
    // early with its material.
    app.StepFrames(3);
    EXPECT_EQ(Tweens::Of(app).activeCount(), 0u);
}

TEST(DesktopDevice, OpensOnlyWebAndMailAddresses) {
    struct Case {
        const char* url;
        bool ok;
    };
    // The scheme alone doesn't decide: capitals in HTTP are accepted, while an https address with
    // a line break in it is refused, as is an empty one.
    for (Case c : {Case{"https://play.example/store?id=1", true}, Case{"HTTP://example.org", true},
                   Case{"mailto:help@example.org", true}, Case{"file:///etc/passwd", false},
                   Case{"javascript:alert(1)", false}, Case{"https://x\n--flag", false}, Case{"", false}})
        EXPECT_EQ(SdlDevice::IsOpenableUrl(c.url), c.ok) << c.url;
}

}  // namespace
}  // namespace engine
