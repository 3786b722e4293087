// Pooled particle effects: replayed with a new seed at each hand-out and returned once played;
// a team tint keeps each system's own alpha.

#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/render/particle_system.h"
#include "match/particle_color.h"
#include "match/pool_particle.h"
#include "util/pool_manager.h"

using namespace engine;
using namespace game;

namespace {

// The template carries two systems of different length and alpha, one on the root and one on a
// child, so a test can tell the whole effect from its root. Members are destroyed in reverse
// order, so the scope ends before the app it was made with.
struct Effects : ::testing::Test {
    Effects() {
        AppOptions o;
        o.clock = clock;
        app = std::make_unique<App>(o);
        app->log().SetEcho(false);
        scope = std::make_unique<AppScope>(*app);
        app->CreateObject("PoolManager")->AddComponent<PoolManager>();
        fx = app->CreateObject("FxHit");
        auto* main = fx->AddComponent<ParticleSystem>();
        main->duration = 0.4f;
        main->startColor = {1, 1, 1, 0.5f};
        GameObject* sparks = app->CreateObject("Sparks", &fx->transform());
        auto* second = sparks->AddComponent<ParticleSystem>();
        // The child outlasts the root's 0.4 s, so a delay taken from the root alone would give the
        // effect back too early.
        second->duration = 0.9f;
        second->startColor = {1, 1, 1, 1};
        fx->AddComponent<PoolParticle>();
        fx->AddComponent<ParticleColor>();
        fx->SetActive(false);
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<App> app;
    std::unique_ptr<AppScope> scope;
    GameObject* fx = nullptr;
};

}  // namespace

TEST_F(Effects, AnEffectPlaysWithAFreshSeedAndReturnsAfterItsLongestDuration) {
    GameObject* a = PoolManager::Spawn(fx, {0, 1, 0}, {1, 0, 0, 0});
    ASSERT_NE(a, nullptr);
    auto* pp = a->GetComponent<PoolParticle>();
    EXPECT_FLOAT_EQ(pp->delay, 0.9f) << "the longest duration among its systems";
    ASSERT_EQ(pp->pSystems.size(), 2u);
    for (auto* p : pp->pSystems) EXPECT_TRUE(p->isPlaying());
    uint32_t firstSeed = pp->pSystems[0]->randomSeed;
    // 48 / 60 = 0.8 s is still short of the 0.9 s delay; the 8 frames after it make 56 / 60 =
    // 0.933 s, just past it.
    app->StepFrames(48, 1.0 / 60);  // 0.8 s
    EXPECT_TRUE(a->activeSelf());
    app->StepFrames(8, 1.0 / 60);  // 0.93 s
    EXPECT_FALSE(a->activeSelf()) << "given back by itself";
    GameObject* again = PoolManager::Spawn(fx, {}, {1, 0, 0, 0});
    EXPECT_EQ(again, a) << "the same instance, reused";
    // pp was taken from a and still applies here because the second hand-out gives the same
    // instance, so both seeds come from one system.
    EXPECT_NE(pp->pSystems[0]->randomSeed, firstSeed);
}

TEST_F(Effects, TintKeepsEachSystemsAlpha) {
    GameObject* a = PoolManager::Spawn(fx, {}, {1, 0, 0, 0});
    a->GetComponent<ParticleColor>()->SetColor({0.2f, 0.4f, 0.6f, 1});
    auto systems = a->GetComponentsInChildren<ParticleSystem>();
    ASSERT_EQ(systems.size(), 2u);
    // The alpha of 1 passed to SetColor is not used: the root keeps its 0.5.
    EXPECT_EQ(systems[0]->startColor, (Color{0.2f, 0.4f, 0.6f, 0.5f}));
    EXPECT_EQ(systems[1]->startColor, (Color{0.2f, 0.4f, 0.6f, 1}));
}
