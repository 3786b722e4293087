// One physics step of an arena in full play: 6 tanks and 60 bullets in flight, with trigger
// dispatch; and the queries the bullets and bots make.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/core/app.h"
#include "engine/nav/nav_kinds.h"
#include "engine/physics/data_block.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_kinds.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "match/match_kinds.h"

namespace {

using namespace engine;

// A loaded arena with its tanks and bullets, stepped by hand.
struct Match {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<App> app;
    // Declared after app, so it is destroyed first and the scope does not outlive the App it
    // refers to.
    std::unique_ptr<AppScope> scope;
    std::vector<Rigidbody*> bullets;
    PhysicsSystem* ps = nullptr;

    Match(int scene, int tanks, int bulletCount) {
        // The kinds are registered before the scene is loaded and the prefabs are instantiated.
        RegisterPhysicsKinds();
        RegisterNavKinds();
        RegisterDataBlockKind();
        game::RegisterMatchKinds();
        AppOptions o;
        o.contentDir = RF_CONTENT_DIR;
        o.clock = clock;
        app = std::make_unique<App>(o);
        app->log().SetEcho(false);
        scope = std::make_unique<AppScope>(*app);
        ps = &InstallPhysics(*app);
        InstallNavigation(*app);
        auto op = app->scenes().LoadScene(scene);
        // Loading advances with the frames, so the loop keeps stepping; the sleep keeps it from
        // spinning.
        while (!op->isDone()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            app->StepFrames(1);
        }
        for (int i = 0; i < tanks; ++i) {
            // Spreads the tanks evenly on a circle of radius 8: six tanks stand 60 degrees apart,
            // and tank 0 is at (8, 0, 0), where the overlap benchmark places its sphere.
            float a = 6.2831853f * i / tanks;
            app->content().Instantiate("Tank" + std::to_string(i % 6),
                                       glm::vec3(8 * std::cos(a), 0, 8 * std::sin(a)), glm::quat(1, 0, 0, 0));
        }
        for (int i = 0; i < bulletCount; ++i) {
            GameObject* b = app->content().Instantiate(i % 3 == 0 ? "BulletRed" : "BulletNormal", Spot(i),
                                                       glm::quat(1, 0, 0, 0));
            bullets.push_back(b->GetComponent<Rigidbody>());
        }
        app->StepFrames(2);
        for (std::size_t i = 0; i < bullets.size(); ++i) Launch(i);
    }
    // Scatters the bullets on whole steps from -15 to 14 on both axes: bullet 5 gives 35 % 30 = 5
    // and 65 % 30 = 5, so x = z = -10. The pattern repeats after 30, so bullet 30 starts where
    // bullet 0 does, but Launch gives it another heading.
    static glm::vec3 Spot(int i) { return {-15.0f + (i * 7) % 30, 0.8f, -15.0f + (i * 13) % 30}; }
    void Launch(std::size_t i) {
        float a = 0.37f * static_cast<float>(i);
        bullets[i]->SetVelocity(12.0f * glm::vec3(std::cos(a), 0, std::sin(a)));
    }
    // Bullets that leave the middle of the arena start again, as the pools relaunch them.
    void Recycle() {
        for (std::size_t i = 0; i < bullets.size(); ++i) {
            glm::vec3 p = bullets[i]->transform().position();
            // The limit of 17 lies outside the range of Spot, so a bullet put back is not recycled
            // again at once. At 12 units per second and steps of 0.02 s it moves about 0.24 per
            // step.
            if (std::abs(p.x) > 17 || std::abs(p.z) > 17) {
                bullets[i]->transform().SetPosition(Spot(static_cast<int>(i)));
                Launch(i);
            }
        }
    }
};

void BM_PhysicsStep_6Tanks60Bullets(benchmark::State& state) {
    Match m(static_cast<int>(state.range(0)), 6, 60);
    std::size_t events = 0;
    for (auto _ : state) {
        // Recycling is part of the timed step; it keeps the number of bullets in flight steady
        // over any number of iterations.
        m.Recycle();
        m.ps->Simulate(0.02f);
        events += m.ps->world().triggerEvents().size();
        m.ps->DispatchTriggers();
    }
    state.counters["bodies"] = static_cast<double>(m.ps->world().bodyCount());
    state.counters["triggerEventsPerStep"] =
        static_cast<double>(events) / static_cast<double>(state.iterations());
}
// The argument is the scene index handed to LoadScene, so each line measures another arena.
BENCHMARK(BM_PhysicsStep_6Tanks60Bullets)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_RicochetSphereCast(benchmark::State& state) {
    Match m(2, 6, 0);
    int hits = 0;
    for (auto _ : state) {
        auto h = Physics::SphereCast({-3, 0.8f, -3}, 0.15f, glm::vec3(1, 0, 0.4f), Physics::kInfinity, 1u);
        hits += h.has_value();
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_RicochetSphereCast);

void BM_BlastOverlapOnPlayerLayer(benchmark::State& state) {
    Match m(2, 6, 60);
    std::size_t found = 0;
    // The mask has only bit 8 set, while the sphere cast above uses bit 0.
    for (auto _ : state) found += Physics::OverlapSphere({8, 0.5f, 0}, 2.5f, 1u << 8).size();
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_BlastOverlapOnPlayerLayer);

}  // namespace
