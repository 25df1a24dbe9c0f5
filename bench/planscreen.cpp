// Timing of the plan view at screen size (1920 x 1080): the redraw of an
// empty project, then of the benchmarks' 999-section grid (section_grid.h),
// full (with the planes and the display list built again) and replayed from
// the display list. What the drawing layer costs a redraw shows here.
#include <benchmark/benchmark.h>

#include "planview/dlist.h"
#include "planview/redraw.h"
#include "bench/grid_planview.h"
#include "bench/section_grid.h"
#include "bench/temp_project.h"

namespace {

constexpr int kScreenWidth = 1920, kScreenHeight = 1080;

// A project in a temporary folder shown in a plan view of screen size;
// the grid's sections are added when a benchmark first asks for them.
struct ScreenView {
    TempProject files{section_grid::kCorner};
    GridPlanView view{kScreenWidth, kScreenHeight};
    bool sections = false;

    ScreenView() { view.draw(); }

    void with_sections()
    {
        if (sections)
            return;
        section_grid::add_sections();
        view.draw();
        sections = true;
    }
};

ScreenView& view()
{
    static ScreenView v;
    return v;
}

void BM_screen_empty_full_redraw(benchmark::State& state)
{
    view();
    for (auto _ : state)
        planview_redraw(1, 0);
}
BENCHMARK(BM_screen_empty_full_redraw)->Unit(benchmark::kMillisecond);

void BM_screen_empty_replay_redraw(benchmark::State& state)
{
    view();
    for (auto _ : state)
        planview_redraw(0, 0);
}
BENCHMARK(BM_screen_empty_replay_redraw)->Unit(benchmark::kMillisecond);

void BM_screen_999_replay_redraw(benchmark::State& state)
{
    view().with_sections();
    for (auto _ : state)
        planview_redraw(0, 0);
    state.counters["records"] = static_cast<double>(dlist_nodes().size());
}
BENCHMARK(BM_screen_999_replay_redraw)->Unit(benchmark::kMillisecond);

void BM_screen_999_full_redraw(benchmark::State& state)
{
    view().with_sections();
    for (auto _ : state)
        planview_redraw(1, 0);
}
BENCHMARK(BM_screen_999_full_redraw)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
