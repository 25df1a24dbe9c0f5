// Timing of Point Adjust's drag and Add Point's placing: one mouse move
// each with Attach on, in the project of 999 roof sections (section_grid.h)
// with the last section current. A move finds the point to attach to among
// every section and generated roof plane, erases the rubber band and the
// snap marker and draws them again. The budget is 16 ms a move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "planview/modes/appmsg.h"
#include "planview/draw/viewmap.h"
#include "bench/grid_planview.h"
#include "bench/section_grid.h"
#include "bench/temp_project.h"
#include "editing/addpoint.h"
#include "editing/pointadjust.h"
#include "model/settings.h"
#include "platform/user.h"

namespace {

using namespace section_grid;

struct Project {
    TempProject files{kCorner};
    GridPlanView view;

    Project()
    {
        add_sections();
        start_sec(0, kSections);
        view.draw();
    }
};

Project& project()
{
    static Project p;
    return p;
}

// Corner k of the last section.
PNT2D corner(int k) { return grid_corner(kSections - 1, k); }

LPARAM pixel(const PNT2D& p)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(p.x, p.y, sx, sy);
    return MAKELPARAM(static_cast<WORD>(sx), static_cast<WORD>(sy));
}

// Moves between a miss beside the grid (every list searched) and a
// section corner to attach to.
const LPARAM* targets()
{
    static const LPARAM at[2] = {pixel(PNT2D{world(810), world(560), 0}), pixel(PNT2D{world(10 + 8), world(10), 0})};
    return at;
}

void attach_on()
{
    PROGRAM_SETTINGS& s = program_settings();
    s.snapval = 0;
    s.attachmode = 1;
}

void BM_pointadjust_drag_attach(benchmark::State& state)
{
    project();
    attach_on();
    cv_adjust(nullptr, UM_STARTMODE, MODE_ADJUST, 0);
    cv_adjust(nullptr, WM_LBUTTONDOWN, 0, pixel(corner(0)));
    const ADJUST_STATE* st = adjust_state();
    if (!st || st->step != 1)
        std::abort();
    const LPARAM* at = targets();
    int i = 0;
    for (auto _ : state)
        cv_adjust(nullptr, WM_MOUSEMOVE, 0, at[i++ & 1]);
    cv_adjust(nullptr, WM_RBUTTONDOWN, 0, 0);
    cv_adjust(nullptr, UM_ENDMODE, 0, 0);
}
BENCHMARK(BM_pointadjust_drag_attach)->Unit(benchmark::kMillisecond);

void BM_addpoint_place_attach(benchmark::State& state)
{
    project();
    attach_on();
    cv_addpnt(nullptr, UM_STARTMODE, MODE_ADDPNT, 0);
    const PNT2D a = corner(0), b = corner(1);
    cv_addpnt(nullptr, WM_LBUTTONDOWN, 0, pixel(PNT2D{(a.x + b.x) / 2, (a.y + b.y) / 2, 0}));
    const ADDPNT_STATE* st = addpnt_state();
    if (!st || st->step != 1)
        std::abort();
    const LPARAM* at = targets();
    int i = 0;
    for (auto _ : state)
        cv_addpnt(nullptr, WM_MOUSEMOVE, 0, at[i++ & 1]);
    cv_addpnt(nullptr, WM_RBUTTONDOWN, 0, 0);
    cv_addpnt(nullptr, UM_ENDMODE, 0, 0);
}
BENCHMARK(BM_addpoint_place_attach)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
