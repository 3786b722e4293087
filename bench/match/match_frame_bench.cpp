// Frame cost of a six-tank match on one arena over the in-process relay: one iteration is one
// frame of every client (script input, relay traffic, physics, tanks, bullets); the counter
// "per_client_frame" is the time of one client's frame. 3600 iterations are 60 s of game time.

#include <benchmark/benchmark.h>

#include "support/tank_match.h"

static void BM_SixTankMatchFrame(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    gametest::TankMatch match(RF_CONTENT_DIR, clients, 2);
    if (!match.ok) {
        state.SkipWithError("the arena or the tanks did not load");
        return;
    }
    for (auto _ : state) match.Frame();
    int vanished = 0;
    for (auto& list : match.held)
        for (auto& t : list) vanished += !t;
    state.counters["tanks_lost"] = vanished;  // copies gone: a client dropped out of the room
    state.counters["per_client_frame"] =
        benchmark::Counter(static_cast<double>(clients),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SixTankMatchFrame)->Arg(6)->Iterations(3600)->Unit(benchmark::kMicrosecond);
