// One UI layout and draw-list pass over 500 elements: panels, labels with rich text, sprite
// images, a layout group and group alpha, as a busy menu screen has them.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "engine/core/app.h"
#include "engine/core/clock.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"

namespace {

using namespace engine;

struct Screen500 {
    Screen500() {
        AppOptions o;
        o.clock = std::make_shared<ManualClock>();
        app = std::make_unique<App>(o);
        scope = std::make_unique<AppScope>(*app);
        app->device().SetScreenSize(1920, 1080);
        ui = &UiSystem::Of(*app);
        GameObject* canvas = CreateCanvas(*app, "Canvas");
        // 100 rows of five elements: row panel, rank label, icon, name label, score label.
        GameObject* list = CreateUiObject(canvas->transform(), "List", {900, 1000});
        list->AddComponent<CanvasGroup>()->alpha = 0.9f;
        auto* layout = list->AddComponent<LayoutGroup>();
        layout->spacing = 4;
        layout->controlChildCrossSize = true;
        for (int i = 0; i < 100; ++i) {
            Image* row = CreatePanel(list->transform(), "Row", {900, 60}, {1, 1, 1, 1}, 12);
            CreateLabel(row->transform(), "Rank", std::to_string(i + 1), 28, {60, 50});
            CreateImage(row->transform(), "Icon", i < 3 ? "medal_1" : "icon_tank", {48, 48});
            CreateLabel(row->transform(), "Name", fmt::format("Player <color=#2F8BEB>{}</color>", i), 28,
                        {400, 50});
            CreateLabel(row->transform(), "Score",
                        fmt::format("{}<sprite=\"coin2\" index=0>", 10000 - i * 37), 28, {200, 50});
        }
        elements = 500;
    }
    std::unique_ptr<App> app;
    std::unique_ptr<AppScope> scope;
    UiSystem* ui = nullptr;
    int elements = 0;
};

void BM_UiLayoutAndDrawList500(benchmark::State& state) {
    Screen500 s;
    s.ui->Layout();  // first pass lays out text; later passes reuse it, as frames do
    for (auto _ : state) {
        s.ui->Layout();
        benchmark::DoNotOptimize(s.ui->drawList().vertices().data());
    }
    state.counters["elements"] = s.elements;
    state.counters["quads"] = static_cast<double>(s.ui->drawList().quadCount());
    state.SetItemsProcessed(state.iterations() * s.elements);
}
BENCHMARK(BM_UiLayoutAndDrawList500)->Unit(benchmark::kMicrosecond);

// The same pass when every label's text changes each frame (a counting scoreboard).
void BM_UiLayoutWithChangingText500(benchmark::State& state) {
    Screen500 s;
    auto labels = s.app->FindObject("Canvas")->GetComponentsInChildren<Label>();
    int n = 0;
    for (auto _ : state) {
        ++n;
        for (Label* l : labels) l->SetText(std::to_string(n));
        s.ui->Layout();
        benchmark::DoNotOptimize(s.ui->drawList().vertices().data());
    }
    state.SetItemsProcessed(state.iterations() * s.elements);
}
BENCHMARK(BM_UiLayoutWithChangingText500)->Unit(benchmark::kMicrosecond);

}  // namespace
