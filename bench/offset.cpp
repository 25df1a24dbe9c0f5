// Timing of Adjust Panel Offset on the section grid (999 roof sections):
// one arrow key, which writes the edge's point, rebuilds the planes and
// draws the layout again over the kept picture of the plan.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "planview/modes/appmsg.h"
#include "bench/grid_planview.h"
#include "bench/section_grid.h"
#include "editing/offset.h"
#include "model/points.h"
#include "model/sections.h"
#include "platform/user.h"

namespace {

using namespace section_grid;

LPARAM pixel_lparam(double x, double y)
{
    const POINT p = grid_pixel(x, y);
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

void BM_offset_arrow_key(benchmark::State& state)
{
    grid_project();
    // A section in the middle of the grid, its first low-area edge taken.
    const int index = 520;
    start_sec(0, index + 1);
    cv_offset(nullptr, UM_STARTMODE, static_cast<WPARAM>(OFFSET_MODE), 0);
    const double cx = 10 + 20.0 * (index % 40), cy = 10 + 20.0 * (index / 40);
    const double a0 = 0, a1 = 2 * M_PI / kPoints;
    const double mx = cx + 4 * (std::cos(a0) + std::cos(a1)), my = cy + 4 * (std::sin(a0) + std::sin(a1));
    cv_offset(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, pixel_lparam(world(mx), world(my)));
    const OFFSET_STATE* s = offset_state();
    if (!s || s->step != 1) {
        state.SkipWithError("no edge taken");
        return;
    }
    const int part = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (part == 0) {
            cv_offset(nullptr, WM_KEYDOWN, VK_LEFT, 0);
        } else if (part == 1) {
            project_flags().planes_dirty = 1;
            metaldata_to_view3d(9);
        } else {
            offset_restorescreen(*s);
        }
    }
    state.counters["offset_ft"] = offset_state()->point.panel_offset;
    cv_offset(nullptr, WM_RBUTTONDOWN, 0, 0);
    cv_offset(nullptr, UM_ENDMODE, 0, 0);
}
// 0 the whole key; its parts: 1 the rebuild of the planes, 2 the plan
// drawn over the kept picture.
BENCHMARK(BM_offset_arrow_key)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
