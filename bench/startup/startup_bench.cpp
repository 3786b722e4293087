// Cold start of the client to "tap to start" for a guest with a save (no network): a new App,
// the start-up scene read and built, the sign-in and progress loaded. Frames run on a manual
// clock, so the fixed 2 s wait of the sequence costs only its frames: the time measured is the
// rest of the start-up cost, beside those 2 s.

#include <benchmark/benchmark.h>

#include "engine/temp_dir.h"
#include "persistence/game_data.h"
#include "startup/startup_client.h"

namespace {

std::vector<std::pair<std::string, std::string>> Offline() {
    return {{"api.server_host_url", "http://127.0.0.1:9/"}, {"api.key", "0123456789abcdef0123456789abcdef"}};
}

void BM_ColdStartToTapToStart(benchmark::State& state) {
    enginetest::TempDir data;
    {
        // A guest who has played once.
        rftest::StartupClient first(data.path(), Offline());
        first.Start();
        first.WaitFor("loading.guest");
        first.Tap("loading.guest");
        first.WaitFor("loading.tap_to_start");
    }
    long frames = 0;
    for (auto _ : state) {
        rftest::StartupClient c(data.path(), Offline());
        c.app->device().SetForcedOffline(true);
        c.Start();
        long n = 0;
        while (!c.Active("loading.tap_to_start") && n < 100000) {
            engine::AppScope s(*c.app);
            // As the headless client does: a frame waits for a scene file being read.
            while (c.app->scenes().isReading()) std::this_thread::yield();
            c.app->StepFrames(1, 1.0 / 60);
            ++n;
        }
        frames = n;
        if (!c.Active("loading.tap_to_start")) state.SkipWithError("tap to start never showed");
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["fixed_wait_s"] = 2.0;
}
BENCHMARK(BM_ColdStartToTapToStart)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
