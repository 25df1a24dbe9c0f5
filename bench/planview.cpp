// Timing of the plan view at the section limit: 999 roof sections (and the
// root: 1000 sections) with
// outlines of 20 points (each a hipped 20-sided roof, 16 ft across, in a
// grid of 40 x 25), built through the project store in a temporary folder.
// pick_point with Attach on, as every mouse move of a drawing mode runs it
// (a miss, the worst case, searches everything; a hit on the last section),
// and the replay of the display list that zooming and scrolling redraw.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/viewing/plandrawing.h"
#include "planview/draw/backbuffer.h"
#include "bench/grid_planview.h"
#include "bench/section_grid.h"
#include "bench/temp_project.h"
#include "planview/draw/dlist.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/picking.h"
#include "planview/hooks/plotstate.h"
#include "planview/modes/outline_entry.h"
#include "planview/bars/prompt.h"
#include "planview/draw/redraw.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "editing/erase.h"
#include "estimating/planepick.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "materials/metpan.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"

namespace {

using namespace section_grid;

GridProject& project() { return grid_project(); }
POINT pixel(double x, double y) { return grid_pixel(x, y); }

void BM_pick_point_miss(benchmark::State& state)
{
    project();
    program_settings().attachmode = 1;
    // Beside the grid of roofs: nothing under the box, every list and
    // every roof's planes searched.
    const POINT p = pixel(world(810), world(560));
    POINT_REC a, b;
    int hits = 0;
    for (auto _ : state)
        hits += pick_point(p.x, p.y, static_cast<int>(state.range(1)), a, b, static_cast<int>(state.range(0)));
    state.counters["hits"] = hits;
    state.counters["sections"] = static_cast<double>(sec_list().size() - 1);
}
// Points and edges; everything, and everything but the roof planes.
BENCHMARK(BM_pick_point_miss)
    ->Args({0, PICK_ANY})
    ->Args({1, PICK_ANY})
    ->Args({0, PICK_ANY & ~PICK_PLANES})
    ->Unit(benchmark::kMicrosecond);

void BM_inputpoint_attach_last_section(benchmark::State& state)
{
    project();
    program_settings().attachmode = 1;
    // An outline point of the last section (998: column 38, row 24), the
    // root being current.
    const POINT p = pixel(world(10 + 20.0 * 38 + 8), world(10 + 20.0 * 24));
    double x = 0, y = 0;
    int hits = 0;
    for (auto _ : state)
        hits += get_inputpoint(p.x, p.y, x, y, PICK_ANY, IS_SNAP_XY, 0, 0);
    state.counters["hits"] = hits;
}
BENCHMARK(BM_inputpoint_attach_last_section)->Unit(benchmark::kMicrosecond);

void BM_replay_redraw(benchmark::State& state)
{
    project();
    for (auto _ : state)
        planview_redraw(0, 0);
    state.counters["records"] = static_cast<double>(dlist_nodes().size());
}
BENCHMARK(BM_replay_redraw)->Unit(benchmark::kMillisecond);

void BM_full_redraw(benchmark::State& state)
{
    project();
    for (auto _ : state)
        planview_redraw(1, 0);
}
BENCHMARK(BM_full_redraw)->Unit(benchmark::kMillisecond)->Iterations(3);

// A mouse move of Add Detail's second point with Attach on: the input
// point against the reference point, the rubber band from the first point
// and the snap marker erased and drawn again, the two read-outs.
void BM_adddetail_second_point_move(benchmark::State& state)
{
    project();
    program_settings().attachmode = 1;
    ref_point() = REF_POINT{world(10), world(10)};
    const PNT2D first{world(12), world(12), 0};
    const POINT p = pixel(world(10 + 20.0 * 38 + 8), world(10 + 20.0 * 24));
    PNT2D second = first;
    create_dottedpen();
    snapmarker_set(1, second.x, second.y);
    int hits = 0;
    for (auto _ : state) {
        double x = 0, y = 0;
        hits += get_inputpoint(p.x, p.y, x, y, PICK_ANY, IS_ORTHO | IS_SNAP_XY, ref_point().x, ref_point().y);
        {
            RubberDC dc;
            rubber_line(dc.get(), first, second, 1);
            snapmarker_draw(dc.get());
            second = PNT2D{x, y, 0};
            snapmarker_set(1, x, y);
            rubber_line(dc.get(), first, second, 0);
            snapmarker_draw(dc.get());
        }
        coorddisp_points(x, y, ref_point().x, ref_point().y, 0);
        coorddisp_points(x, y, first.x, first.y, 1);
    }
    delete_rubberpens();
    snapmarker_off();
    state.counters["hits"] = hits;
}
BENCHMARK(BM_adddetail_second_point_move)->Unit(benchmark::kMicrosecond);

// Erase Multiple Sections with every section ticked, as the dialog's OK
// erases them. Runs last: the project is gone afterwards.
void BM_erase_multiple_every_section(benchmark::State& state)
{
    project();
    for (auto _ : state) {
        std::vector<std::string> names;
        for (std::size_t i = 1; i < sec_list().size(); ++i)
            names.emplace_back(sec_list()[i]->rec.name);
        state.counters["erased"] = erase_sections_named(names);
    }
    state.counters["left"] = static_cast<double>(sec_list().size());
}
BENCHMARK(BM_erase_multiple_every_section)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
