// Timing of the whole-section edits on the section grid of the plan view
// benchmarks (999 roof sections of 20 points with their low areas), every
// section in one connection chain as Connect All leaves them: a mouse move
// of Move Roof Section and of Rotate Roof Section (the input point with
// Attach, the preview erased and drawn again), the apply of each (which
// rebuilds the roof planes of the project), and a Stretch over 1000 points.
#include <benchmark/benchmark.h>

#include "planview/modes/inputpnt.h"
#include "planview/modes/picking.h"
#include "planview/draw/viewmap.h"
#include "bench/grid_planview.h"
#include "bench/section_grid.h"
#include "editing/moveroof.h"
#include "editing/rotateroof.h"
#include "editing/sectmove.h"
#include "editing/stretch.h"
#include "model/sectnames.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"

namespace {

using namespace section_grid;

// The grid with every section chained in number order, the first current.
GridProject& chained()
{
    static bool linked = false;
    GridProject& p = grid_project();
    if (!linked) {
        auto& list = sec_list();
        for (std::size_t i = 1; i + 1 < list.size(); ++i) {
            list[i]->rec.next_connected = list[i + 1]->rec.number;
            list[i + 1]->rec.prev_connected = list[i]->rec.number;
        }
        linked = true;
    }
    set_current_section(sec_list()[1].get());
    return p;
}

// The same rebuild before the sections are chained, for comparison (runs
// first: the chain, once made, stays).
void BM_rebuild_unchained(benchmark::State& state)
{
    grid_project();
    for (auto _ : state) {
        project_flags().planes_dirty = 1;
        run_coverage_rebuild(6);
    }
}
BENCHMARK(BM_rebuild_unchained)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_moveroof_mousemove(benchmark::State& state)
{
    chained();
    program_settings().attachmode = 1;
    MOVEROOF_STATE s;
    s.section = current_section()->rec.number;
    s.preview = build_preview(moving_chain(s.section));
    s.locator = s.preview.front().outline.front();
    ref_point() = REF_POINT{s.locator.x, s.locator.y};
    const POINT px = grid_pixel(world(400), world(300));
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    for (auto _ : state) {
        double x = 0, y = 0;
        get_inputpoint(px.x, px.y, x, y, PICK_ANY, IS_ORTHO | IS_SNAP_XY, ref_point().x, ref_point().y);
        draw_movepreview(dc, s.preview, s.offset_x, s.offset_y, MP_RUBBER);
        s.offset_x = x - s.locator.x;
        s.offset_y = y - s.locator.y;
        draw_movepreview(dc, s.preview, s.offset_x, s.offset_y, MP_RUBBER);
    }
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
    state.counters["sections"] = static_cast<double>(s.preview.size());
}
BENCHMARK(BM_moveroof_mousemove)->Unit(benchmark::kMillisecond);

void BM_rotateroof_mousemove(benchmark::State& state)
{
    chained();
    program_settings().attachmode = 1;
    ROTATEROOF_STATE s;
    s.section = current_section()->rec.number;
    const MOVE_OUTLINES chain = build_preview(moving_chain(s.section));
    s.preview.assign(chain.rbegin(), chain.rend());
    s.locator = s.preview.front().outline.front();
    s.centre = PNT2D{world(400), world(300), 0};
    ref_point() = REF_POINT{s.centre.x, s.centre.y};
    const POINT px = grid_pixel(world(300), world(200));
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    for (auto _ : state) {
        double x = 0, y = 0;
        get_inputpoint(px.x, px.y, x, y, PICK_ANY, 0, s.centre.x, s.centre.y);
        draw_rotatepreview(dc, s);
        s.angle = s.angle == 30.0 ? 31.0 : 30.0;
        draw_rotatepreview(dc, s);
    }
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
    state.counters["sections"] = static_cast<double>(s.preview.size());
}
BENCHMARK(BM_rotateroof_mousemove)->Unit(benchmark::kMillisecond);

// The applies without the rebuild of the roof planes that project_changed
// asks for (timed on its own below): each iteration applies twice, there
// and back, so the grid stays where it is.
struct NoRebuild {
    NoRebuild() { set_coverage_rebuild(nullptr); }
    ~NoRebuild() { install_coverage_rebuild(); }
};

void BM_moveroof_apply_twice(benchmark::State& state)
{
    chained();
    NoRebuild quiet;
    MOVEROOF_STATE s;
    s.section = current_section()->rec.number;
    s.preview = build_preview(moving_chain(s.section));
    const double step = world_units_per_foot();
    for (auto _ : state)
        for (double dx : {step, -step}) {
            s.offset_x = dx;
            s.offset_y = 0;
            int in_place = 0;
            moveroof_apply(nullptr, s, in_place);
        }
}
BENCHMARK(BM_moveroof_apply_twice)->Unit(benchmark::kMillisecond);

void BM_rotateroof_apply_twice(benchmark::State& state)
{
    chained();
    NoRebuild quiet;
    ROTATEROOF_STATE s;
    s.section = current_section()->rec.number;
    s.preview = build_preview(moving_chain(s.section));
    ref_point() = REF_POINT{world(400), world(300)};
    s.angle = 180.0;
    for (auto _ : state) {
        rotateroof_apply(nullptr, s);
        rotateroof_apply(nullptr, s);
    }
}
BENCHMARK(BM_rotateroof_apply_twice)->Unit(benchmark::kMillisecond);

// A box over 25 sections: 500 outline and 500 low-area points, found and
// moved one foot, then found again and moved back.
void BM_stretch_1000_points_twice(benchmark::State& state)
{
    chained();
    NoRebuild quiet;
    STRETCH_STATE s;
    s.section = current_section()->rec.number;
    const double step = world_units_per_foot();
    std::size_t found = 0;
    for (auto _ : state)
        for (double dy : {step, -step}) {
            const double shift = dy < 0 ? step : 0;
            s.found.clear();
            for (std::size_t i = 1; i < sec_list().size(); ++i) {
                set_current_section(sec_list()[i].get());
                collect_stretchpnts(s.found, world(500), world(19.5) + shift, world(0), world(0) + shift);
            }
            set_current_section(sec_list()[1].get());
            found = s.found.size();
            s.locator = PNT2D{0, 0, 0};
            s.current = PNT2D{0, dy, 0};
            store_stretchpnts(nullptr, s);
        }
    state.counters["points"] = static_cast<double>(found);
}
BENCHMARK(BM_stretch_1000_points_twice)->Unit(benchmark::kMillisecond);

// The rebuild of every roof plane that follows each apply, on the chained
// grid (one run: it is long).
void BM_rebuild_after_apply(benchmark::State& state)
{
    chained();
    for (auto _ : state) {
        project_flags().planes_dirty = 1;
        run_coverage_rebuild(6);
    }
}
BENCHMARK(BM_rebuild_after_apply)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
