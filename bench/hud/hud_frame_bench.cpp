// Frame cost of the match screen with six tanks: one client's UI layout and draw list (the HUD
// with six scoreboard rows, four kill-feed lines, the system messages, power-ups and the bar,
// plus the name labels and bars over the six tanks), as the UI system builds it once a frame.
// The second case also changes what a busy frame changes: scores, the feed, a message.

#include <benchmark/benchmark.h>

#include "engine/render/block_binder.h"
#include "engine/render/presentation.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "hud/kill_feed.h"
#include "hud/leaderboard_ui.h"
#include "hud/ui_game.h"
#include "session/room_extensions.h"
#include "support/tank_match.h"

namespace {

struct HudOfSixTanks {
    HudOfSixTanks() : match(RF_CONTENT_DIR, 6, 2) {
        engine::App& app = match.room.app(0);
        engine::PresentationOptions po;
        po.headless = true;
        po.sound = false;
        engine::InstallPresentation(app, po);
        engine::AppScope s(app);
        app.device().SetScreenSize(1920, 1080);
        engine::BlockBinder::Of(app).BindAll();  // the camera and the labels and bars over the tanks
        match.room.client(0).SetRoomProperties(
            {{game::RoomExtensions::size, net::Value(std::vector<int32_t>(6, 1))}});
        for (int f = 0; f < 30; ++f) match.Frame();
        ui = game::UIGame::Of(app);
        for (int i = 0; i < 4; ++i)
            ui->killFeed->Add("tank1", {1, 0, 0, 1}, "ammo_red", "tank2", {0, 0, 1, 1});
        for (const char* m : {"tank3 joined the room", "tank4 joined the room"}) ui->ShowMessage(m);
        system = &engine::UiSystem::Of(app);
    }
    gametest::TankMatch match;
    game::UIGame* ui = nullptr;
    engine::UiSystem* system = nullptr;
};

void Report(benchmark::State& state, HudOfSixTanks& h) {
    state.counters["quads"] = static_cast<double>(h.system->drawList().quadCount());
    int world = 0;
    for (engine::GameObject* o : h.match.room.app(0).AllObjects())
        if (auto* c = o->GetComponent<engine::Canvas>();
            c && c->renderMode == engine::Canvas::RenderMode::World && o->activeInHierarchy())
            ++world;
    state.counters["tank_labels"] = world;  // world canvases over the tanks (names and bars)
    state.counters["rows"] = static_cast<double>(h.ui->leaderboardUI->shown().size());
}

void BM_HudLayoutAndDrawListSixTanks(benchmark::State& state) {
    HudOfSixTanks h;
    engine::AppScope s(h.match.room.app(0));
    for (auto _ : state) {
        h.system->Layout();
        benchmark::DoNotOptimize(h.system->drawList().vertices().data());
    }
    Report(state, h);
}
BENCHMARK(BM_HudLayoutAndDrawListSixTanks)->Unit(benchmark::kMicrosecond);

void BM_HudBusyFrameSixTanks(benchmark::State& state) {
    HudOfSixTanks h;
    engine::AppScope s(h.match.room.app(0));
    std::vector<int32_t> score(6, 0);
    int n = 0;
    for (auto _ : state) {
        ++n;
        score[static_cast<std::size_t>(n % 6)] += 1;
        h.ui->OnTeamScoreChanged(score);
        if (n % 10 == 0)
            h.ui->killFeed->Add("tank" + std::to_string(n % 6), {1, 0, 0, 1}, "icon_bullet", "tank0",
                                {0, 0, 1, 1});
        h.system->Layout();
        benchmark::DoNotOptimize(h.system->drawList().vertices().data());
    }
    Report(state, h);
}
BENCHMARK(BM_HudBusyFrameSixTanks)->Unit(benchmark::kMicrosecond);

}  // namespace
