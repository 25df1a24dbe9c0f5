// Timing of the plan view at screen size (1920 x 1080): the redraw of an
// empty project, then of the benchmarks' 999-section grid (section_grid.h),
// full (with the planes and the display list built again; the sections
// unchanged since the last full redraw give their kept records), full with
// every section drawn again (as before the records were kept), and
// replayed from the display list; full and replayed also with the list
// drawn each time rather than its kept pixels written ("_drawn"). What the
// drawing layer costs a redraw shows here, in the same run as a memset of
// the frame (1920 x 1080 x 4 bytes), the unit the redraws are measured in.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "planview/dlist.h"
#include "planview/redraw.h"
#include "estimating/coverdraw.h"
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

void BM_screen_frame_memset(benchmark::State& state)
{
    std::vector<unsigned char> frame(static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 4);
    int value = 0;
    for (auto _ : state) {
        std::memset(frame.data(), ++value & 0xFF, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_screen_frame_memset)->Unit(benchmark::kMillisecond);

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
    state.counters["line_calls"] = static_cast<double>(dlist_replay_line_calls());
    state.counters["kept_ink"] = dlist_kept_ink_written();
}
BENCHMARK(BM_screen_999_replay_redraw)->Unit(benchmark::kMillisecond);

// The same replay drawn each time: the pixels of the last replay not kept.
void BM_screen_999_replay_redraw_drawn(benchmark::State& state)
{
    view().with_sections();
    set_dlist_kept_ink(0);
    for (auto _ : state)
        planview_redraw(0, 0);
    set_dlist_kept_ink(1);
    state.counters["line_calls"] = static_cast<double>(dlist_replay_line_calls());
}
BENCHMARK(BM_screen_999_replay_redraw_drawn)->Unit(benchmark::kMillisecond);

// Replays while the user scrolls: the window moved by a few pixels each
// time, the whole plan (argument 1) or a quarter of its width (4, zoomed
// into the grid's middle; what lies outside is passed over).
void BM_screen_999_replay_scrolled(benchmark::State& state)
{
    view().with_sections();
    const WORLD_WINDOW whole = planview_window();
    const double zoom = static_cast<double>(state.range(0));
    const double w = (whole.xmax - whole.xmin) / zoom, h = (whole.ymax - whole.ymin) / zoom;
    const double cx = (whole.xmax + whole.xmin) / 2, cy = (whole.ymax + whole.ymin) / 2;
    const double step = 3 * w / kScreenWidth;
    int k = 0;
    for (auto _ : state) {
        const double dx = step * (k++ % 4);
        planview_window() = WORLD_WINDOW{cx + w / 2 + dx, cy + h / 2 + dx, cx - w / 2 + dx, cy - h / 2 + dx};
        planview_redraw(0, 0);
    }
    planview_window() = whole;
}
BENCHMARK(BM_screen_999_replay_scrolled)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_screen_999_full_redraw(benchmark::State& state)
{
    view().with_sections();
    for (auto _ : state)
        planview_redraw(1, 0);
    state.counters["sections_given"] = static_cast<double>(kept_plan_sections_given());
    state.counters["kept_ink"] = dlist_kept_ink_written();
}
BENCHMARK(BM_screen_999_full_redraw)->Unit(benchmark::kMillisecond);

// The same full redraw drawing the list each time: the pixels of the
// last replay not kept.
void BM_screen_999_full_redraw_drawn(benchmark::State& state)
{
    view().with_sections();
    set_dlist_kept_ink(0);
    for (auto _ : state)
        planview_redraw(1, 0);
    set_dlist_kept_ink(1);
}
BENCHMARK(BM_screen_999_full_redraw_drawn)->Unit(benchmark::kMillisecond);

// The full redraw as it was before the sections' records were kept: every
// section drawn again.
void BM_screen_999_full_redraw_every_section(benchmark::State& state)
{
    view().with_sections();
    set_plan_record_keeping(0);
    for (auto _ : state)
        planview_redraw(1, 0);
    set_plan_record_keeping(1);
}
BENCHMARK(BM_screen_999_full_redraw_every_section)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
