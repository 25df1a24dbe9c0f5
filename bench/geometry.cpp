// Timing of the plane cut and the half-space clip on plane polygons of
// 10, 100 and 500 vertices.
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/kernel3d.h"
#include "geometry/planecut.h"
#include "geometry/polyclean.h"

namespace {

// A plane polygon of n vertices on a circle of radius 10 ft, tilted about
// the x axis by the slope (rise per foot), clockwise from above.
PolygonPtr tilted_disc(int n, double slope, double shift)
{
    auto poly = std::make_unique<V3D_POLYGON>();
    for (int i = 0; i < n; ++i) {
        double a = -2.0 * M_PI * i / n;
        double x = 10.0 * std::cos(a) + shift;
        double y = 10.0 * std::sin(a);
        poly->vertices.push_back({x, y, 5.0 + slope * y, 0.0});
    }
    return poly;
}

void BM_cut_plane_pair(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    PlaneList list;
    V3D_POLYLIST& a = *create_polylist_node(list, tilted_disc(n, 0.5, 0.0), 1);
    V3D_POLYLIST& b = *create_polylist_node(list, tilted_disc(n, -0.5, 3.0), 2);
    if (cut_plane_pair(a, b, 1) != 1) {
        state.SkipWithError("the two discs do not cross");
        return;
    }
    a.cutlines.clear();
    b.cutlines.clear();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cut_plane_pair(a, b, 1));
        a.cutlines.clear();
        b.cutlines.clear();
    }
}

void BM_clip_plane_by_plane(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    PlaneList list;
    V3D_POLYLIST& source = *create_polylist_node(list, tilted_disc(n, 0.5, 0.0), 1);
    const V3D_POINT normal{0.6, 0.8, 0.0, 1.0};
    const V3D_POINT point{1.0, 1.0, 0.0, 1.0};
    for (auto _ : state) {
        V3D_POLYLIST plane = copy_plane(source);
        clip_plane_by_plane(plane, normal, point, 1);
        benchmark::DoNotOptimize(plane.polygon);
    }
}

}  // namespace

BENCHMARK(BM_cut_plane_pair)->Arg(10)->Arg(100)->Arg(500);
BENCHMARK(BM_clip_plane_by_plane)->Arg(10)->Arg(100)->Arg(500);
BENCHMARK_MAIN();
