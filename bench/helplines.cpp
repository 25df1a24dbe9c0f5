// Timing of the help-line snap-point rebuild that follows every change of
// a project: 100 help lines over 200 sections of 20 outline points (with
// their roof planes) and 50 plane objects, in a temporary project.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "annotations/helplines.h"
#include "bench/temp_project.h"
#include "estimating/helplineplanes.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/sections.h"
#include "objects/objlists.h"

namespace {

// Adds a section outlined by 20 points, 18 degrees apart on a circle. Each add_pnt result is
// passed to the next call as prev, starting from -1, which chains the points in order. If the
// section can't be created, no points are added.
void add_section(int n, double cx, double cy, double radius)
{
    char name[32];
    std::snprintf(name, sizeof name, "S%d", n);
    if (create_section(name, SK_REGULAR) != 1)
        return;
    place_newsect(0, nullptr);
    int prev = -1;
    for (int i = 0; i < 20; ++i) {
        const double a = 2 * 3.14159265358979 * i / 20;
        prev = add_pnt(PL_OUTLINE, cx + radius * std::cos(a), cy + radius * std::sin(a), 0, 30, 0, 0, 1, prev, -1);
    }
}

void BM_RebuildHelplinePoints(benchmark::State& state)
{
    TempProject project(12000);
    set_plan_scale(0.125);
    install_coverage_rebuild();
    install_helpline_planes();
    // A fixed seed, so that runs of one build time the same layout.
    std::mt19937 rng(38);
    std::uniform_real_distribution<double> x(1000, 11000), y(1000, 9000);
    for (int n = 0; n < 200; ++n)
        add_section(n, x(rng), y(rng), 150 + 5 * (n % 20));
    start_sec(0, 0);
    for (int n = 0; n < 50; ++n) {
        PLANEOBJ_REC plane;
        plane.id = n + 1;
        plane.count = 4;
        const double ox = x(rng), oy = y(rng);
        plane.points[0] = PNT2D{ox, oy, 0};
        plane.points[1] = PNT2D{ox + 300, oy, 0};
        plane.points[2] = PNT2D{ox + 300, oy + 200, 0};
        plane.points[3] = PNT2D{ox, oy + 200, 0};
        object_lists().planes.push_back(plane);
    }
    free_helplist(nullptr, 0);
    std::uniform_real_distribution<double> bearing(0, 180);
    for (int n = 0; n < 100; ++n) {
        HLP_NODE line = helpline_through(PNT2D{x(rng), y(rng), 0}, bearing(rng));
        insert_helpline(line.p1.x, line.p1.y, line.p2.x, line.p2.y);
    }
    metaldata_to_view3d(6);
    // Freeing the old points is timed together with the rebuild; the sections, plane objects and
    // help lines are set up once, outside the loop.
    for (auto _ : state) {
        free_helplinepnts();
        rebuild_helplinepnts();
        benchmark::DoNotOptimize(helpline_points().size());
    }
    // Read before the cleanup below, while the points of the last rebuild are still there.
    state.counters["snap_points"] = static_cast<double>(helpline_points().size());
    free_helplist(nullptr, 0);
    // These lists are global and the library may call this function several times while it settles
    // the iteration count. Left in place, the 50 plane objects would become 100 on the second
    // call.
    object_lists() = OBJECT_LISTS{};
    free_sectlist();
}
BENCHMARK(BM_RebuildHelplinePoints)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
