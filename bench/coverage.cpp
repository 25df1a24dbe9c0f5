// Timing of the quantity count (calculate_quantities) and of the plan
// drawing in Grid & Lengths (mode 100) of a project of 200 roof sections:
// gables, hips and L-shapes of 40 x 20 ft at 6 in 12, every fourth in
// tiles, built through the project store in a temporary folder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "planview/draw/backbuffer.h"
#include "bench/temp_project.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/viewmap.h"
#include "estimating/coverdraw.h"
#include "estimating/panels.h"
#include "estimating/quantitycount.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"

namespace {

// Builds one project of 200 sections and times three things on it: the count with earlier layouts
// left in place, the count after they are forgotten, and the plan drawing. The benchmarks share
// that project and the global coverage list, so a count pass first empties the nodes' results,
// outside the timed part. The project is made at the first call of project() and lives until the
// program ends.
constexpr int kSections = 200;
constexpr double kCorner = 30000.0;

// Feet are counted down from the corner, on x and y alike: more feet give a smaller world
// coordinate.
double world(double feet) { return kCorner - world_units_per_foot() * feet; }

void add_section(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "S%03d", i);
    if (create_section(name, SK_REGULAR) != 1)
        std::abort();
    const int number = current_section()->rec.number;
    place_newsect(0, nullptr);
    // Twenty sections a row, 50 ft apart one way and 30 ft the other, so that even the L-shape (40
    // x 25 ft) leaves a gap: section 47 has column 7 and row 2, hence 350 and 60 ft.
    const double ox = 50.0 * (i % 20), oy = 30.0 * (i / 20);
    const double s = std::atan(0.5) * 57.29577951308232;
    std::vector<std::pair<double, double>> pts;
    std::vector<double> angles;
    switch (i % 3) {
    case 0:  // gable
        pts = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
        angles = {s, -1, s, -1};
        break;
    case 1:  // hip
        pts = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
        angles = {s, s, s, s};
        break;
    default:  // L-shape
        pts = {{0, 0}, {40, 0}, {40, 10}, {20, 10}, {20, 25}, {0, 25}};
        angles = {s, s, s, s, s, s};
        break;
    }
    // What add_pnt returns is the next call's prev, which chains the points; -1 starts a chain, so
    // prev is set back before the second list.
    int prev = -1;
    for (const auto& p : pts)
        prev = add_pnt(PL_OUTLINE, world(ox + p.first), world(oy + p.second), 0, -1, 0, 0, 1, prev, -1);
    prev = -1;
    for (std::size_t k = 0; k < pts.size(); ++k)
        prev = add_pnt(PL_LOWAREA, world(ox + pts[k].first), world(oy + pts[k].second), 0, angles[k], 0, 0, 1, prev,
                       -1);
    // S003, S007 and so on, 50 in all, spread over gables, hips and L-shapes since 3 and 4 share
    // no factor. Material 3 is the tile id the Project constructor writes.
    if (i % 4 == 3) {
        SECT_REC rec;
        s_get_rec(number, rec);
        INF_REC inf;
        i_get_rec(rec.info_index, inf);
        inf.coverage_type = 1;
        inf.tile_material = 3;
        i_put_rec(rec.info_index, inf);
    }
}

struct Project {
    // As a member it is made before the constructor's body runs and outlives the destructor's, so
    // the scene's sections are freed while the project is still there.
    TempProject files{kCorner};

    Project()
    {
        TILESHINGLE_REC tile;
        tile.id = 3;
        tileshingle_list().records = {tile};
        tileshingle_list().loaded = true;
        write_tileshingle_list();
        free_tileshingle_list();
        for (int i = 0; i < kSections; ++i)
            add_section(i);
        // The root is made current for the scene to hold the whole project rather than one
        // section's coverage.
        start_sec(0, 0);
        project_flags().planes_dirty = 1;
        metaldata_to_view3d(6);
    }
    ~Project() { free_view3d_sections(); }
};

Project& project()
{
    static Project p;
    return p;
}

// Every node's count let go, for the count to be made again.
void clear_counts()
{
    for (V3D_SECTLIST& node : coverage_list()) {
        node.results.clear();
        node.details.clear();
        node.details_aux.clear();
        node.net_area = 0.0;
    }
}

void BM_calculate_quantities(benchmark::State& state)
{
    project();
    int pieces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clear_counts();
        state.ResumeTiming();
        calculate_quantities();
    }
    // Summed after the loop from the last pass's results; a cut with a count of 3 adds 3 pieces.
    for (const V3D_SECTLIST& node : coverage_list())
        for (const PLANE_RESULT& r : node.results)
            for (const CUTLIST_NODE& c : r.cuts)
                pieces += c.count;
    state.counters["nodes"] = static_cast<double>(coverage_list().size());
    state.counters["pieces"] = pieces;
}
BENCHMARK(BM_calculate_quantities)->Unit(benchmark::kMillisecond);

// The count with every strip cut anew (nothing kept of an earlier one),
// on one thread (1) and on the kept helpers (0), in processor time.
void BM_count_anew(benchmark::State& state)
{
    project();
    if (state.range(0) > 0)
        set_panel_layout_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        forget_panel_layouts();
        forget_panel_strips();
        forget_panels_laid_ahead();
        clear_counts();
        state.ResumeTiming();
        calculate_quantities();
    }
    set_panel_layout_threads(0);  // the kept helpers' count again
}
// Processor time is taken for the whole process, as the main thread's alone would leave out the
// helpers' work.
BENCHMARK(BM_count_anew)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_draw_mode100(benchmark::State& state)
{
    project();
    create_fonts();
    create_thinpens();
    create_linepens();
    create_colorbrushes();
    HDC screen = gdi_create_screen_dc();
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1001, 751);
    set_backbuffer_surface(HDC_PLANVIEW, nullptr, bitmap);
    // 1000 x 750 ft on 1000 x 750 pixels makes one foot a pixel. The last column of sections ends
    // at 950 + 40 = 990 ft, so the whole grid is in view.
    set_worldwindow(kCorner, kCorner, kCorner - 1000 * world_units_per_foot(), kCorner - 750 * world_units_per_foot());
    set_pixelarea(0, 0, 1000, 750);
    set_outdev_kind(OUTDEV_SCREEN);
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    for (auto _ : state)
        benchmark::DoNotOptimize(draw_roofplan(dc, 1, 1, 0, COVERAGE_GRID_LENGTHS, PURPOSE_PLAN));
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
    set_backbuffer_surface(HDC_PLANVIEW, nullptr, nullptr);
    DeleteObject(bitmap);
    state.counters["nodes"] = static_cast<double>(coverage_list().size());
}
BENCHMARK(BM_draw_mode100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
