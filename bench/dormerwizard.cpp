// Timing of the dormer wizard's placement at the section limit: one mouse
// move while a dormer is slid along an eave (the input point with Attach,
// Ortho and Snap, the figure and the snap marker erased and drawn again,
// the read-outs), on the plan of 999 roof sections. A frame at 60 Hz
// leaves 16 ms a move.
#include <benchmark/benchmark.h>

#include "planview/modes/appmsg.h"
#include "planview/modes/inputpnt.h"
#include "bench/grid_planview.h"
#include "bench/section_grid.h"
#include "bench/temp_project.h"
#include "editing/dormerstate.h"
#include "editing/dormerwizard.h"
#include "model/settings.h"
#include "platform/user.h"

namespace {

using namespace section_grid;

GridProject& project() { return grid_project(); }
POINT pixel(double x, double y) { return grid_pixel(x, y); }

void BM_dormer_placement_move(benchmark::State& state)
{
    project();
    PROGRAM_SETTINGS& s = program_settings();
    s.attachmode = 1;
    s.orthomode = 1;
    s.snapval = 12.0;
    // A dormer on the first eave of the last section, the grid's far end.
    SECT_NODE* last = sec_list().back().get();
    start_sec(0, last->rec.number);
    POINT_REC a, b;
    get_first_last_pnt(PL_LOWAREA, a, b);
    get_mem_rec(PL_LOWAREA, a.next_id, b);
    DORMER_STATE* st = new_dormer_state();
    st->kind = DK_DORMER;
    st->style = DS_HIP;
    st->slope = 12;
    st->value = 12;
    st->width = 4;
    st->side_overhang = 6;
    st->front_overhang = 6;
    st->edge_start = a;
    st->edge_end = b;
    st->bearing = pnt_bearing(PNT2D{a.x, a.y, 0}, PNT2D{b.x, b.y, 0});
    st->place_x = a.x;
    st->place_y = a.y;
    st->step = DORMER_STEP_PLACE;
    move_refpoint_marked(a.x, a.y);
    // Near the eave (Attach takes its point) or beside the grid, where
    // every list and every roof's planes are searched in vain.
    const POINT p = state.range(0) == 0 ? pixel(a.x, a.y) : pixel(world(810), world(560));
    int k = 0;
    for (auto _ : state) {
        ++k;
        cv_dormerwizard(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(p.x + 5 + (k & 7), p.y + 5 + ((k >> 3) & 7)));
    }
    state.counters["sections"] = static_cast<double>(sec_list().size() - 1);
    free_dormer_state();
}
BENCHMARK(BM_dormer_placement_move)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
