// Join to first arena frame over the in-process relay: connect to the region, join a room (or
// create one), load the arena scene, create the own tank and step the frame it first stands in.
// Arg 0: the player creates the room; arg 1: it joins a room another player made.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "session/match_room_fixture.h"

static void BM_JoinToFirstArenaFrame(benchmark::State& state) {
    setenv("RF_SOURCE_DIR", RF_SOURCE_DIR, 0);
    const bool joinsExisting = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = std::make_unique<gametest::MatchRoom>();
        if (joinsExisting) {
            m->Add("host");
            if (!m->PlayAndSpawn(0)) {
                state.SkipWithError("the host did not get into the arena");
                return;
            }
        }
        const std::size_t me = m->room.size();
        m->Add("player");
        m->room.Frames(1);
        state.ResumeTiming();
        m->Play(me);
        int n = 0;
        while (!(m->MyTank(me) && m->Manager(me) && m->Manager(me)->localPlayer)) {
            m->room.Frames(1);
            if (++n > 100000) {
                state.SkipWithError("no tank");
                return;
            }
        }
        m->room.Frames(1);  // the first arena frame with the tank in it
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_JoinToFirstArenaFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
