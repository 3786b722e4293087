// Per-frame cost of the engine's callback dispatch: one frame over many live components.

#include <benchmark/benchmark.h>

#include "engine/core/app.h"

namespace {

struct Spinner : engine::Component {
    float angle = 0;
    void Update() override { angle += 0.5f; }
};

void BM_FrameDispatch(benchmark::State& state) {
    auto clock = std::make_shared<engine::ManualClock>();
    engine::AppOptions o;
    o.clock = clock;
    engine::App app(o);
    app.log().SetEcho(false);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) app.CreateObject("o")->AddComponent<Spinner>();
    clock->Advance(0.001);
    app.Step();  // Start
    for (auto _ : state) {
        clock->Advance(1.0 / 60);  // one physics step and one frame
        app.Step();
    }
    // Seconds per component per frame (printed with an SI prefix: 5n = 5 ns).
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_FrameDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);
