// Timing of pick_point with Attach on as the number of sections grows: the
// benchmarks' grid of hipped 20-sided roofs (section_grid.h) cut to its
// first 50, 200 and 999 sections, the root current, the plan drawn (so
// the roof planes exist). A miss beside the grid searches every section's
// lists and every roof's planes; the cost should grow linearly.
#include <benchmark/benchmark.h>

#include <memory>

#include "planview/modes/picking.h"
#include "bench/grid_planview.h"
#include "bench/section_grid.h"
#include "bench/temp_project.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"

namespace {

using namespace section_grid;

struct SizedProject {
    int sections;
    TempProject files{kCorner};
    GridPlanView view;

    explicit SizedProject(int n) : sections(n)
    {
        for (int i = 0; i < n; ++i)
            add_section(i);
        start_sec(0, 0);
        view.draw();
    }
    ~SizedProject()
    {
        free_view3d_sections();
        free_sectlist();
        free_inflist();
        clear_sect_stack();
    }
    SizedProject(const SizedProject&) = delete;
    SizedProject& operator=(const SizedProject&) = delete;
};

// One project at a time: the one of the size asked, made anew when the
// size changes.
SizedProject& project(int sections)
{
    static std::unique_ptr<SizedProject> p;
    if (!p || p->sections != sections) {
        p.reset();
        p = std::make_unique<SizedProject>(sections);
    }
    return *p;
}

// Arguments: sections, edge (0 points, 1 edges).
void BM_pick_point_miss_sections(benchmark::State& state)
{
    project(static_cast<int>(state.range(0)));
    program_settings().attachmode = 1;
    const POINT p = grid_pixel(world(810), world(560));
    const int edge = static_cast<int>(state.range(1));
    POINT_REC a, b;
    int hits = 0;
    for (auto _ : state)
        hits += pick_point(p.x, p.y, PICK_ANY, a, b, edge);
    state.counters["hits"] = hits;
    state.counters["sections"] = static_cast<double>(sec_list().size() - 1);
    double planes = 0, vertices = 0;
    for (const V3D_SECTLIST& n : coverage_list())
        for (const V3D_POLYLIST& plane : n.planes) {
            ++planes;
            vertices += plane.polygon ? plane.polygon->count() : 0;
        }
    state.counters["planes"] = planes;
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_pick_point_miss_sections)
    ->ArgsProduct({{50, 200, 999}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
