// Timing of the rebuild of one roof section (generation, clipping to the
// outline) for 4, 20, 100 and 400 outline points, so that the growth of the
// cost with the outline size shows.
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/roofsection.h"

namespace {

// n points on circles of 50 and 46 ft in turn (a serrated outline whose
// corners stay well apart from straight), every edge at 6 in 12; 4 points
// make a 40 x 20 ft rectangle.
ROOF_SECTION_INPUT polygon_section(int n)
{
    ROOF_SECTION_INPUT s;
    s.id = 1;
    double slope = std::atan(0.5) * 57.29577951308232;
    for (int i = 0; i < n; ++i) {
        double a = 2.0 * M_PI * i / n + 0.1;
        double r = i % 2 ? 46.0 : 50.0;
        ROOF_GEN_POINT p;
        p.x = n == 4 ? (i == 1 || i == 2 ? 40.0 : 0.0) : r * std::cos(a);
        p.y = n == 4 ? (i >= 2 ? 20.0 : 0.0) : r * std::sin(a);
        p.slope = slope;
        s.low_area.push_back(p);
        s.outline.push_back({p.x, p.y, 0.0, 0.0});
    }
    return s;
}

void BM_rebuild_section(benchmark::State& state)
{
    ROOF_SECTION_INPUT s = polygon_section(static_cast<int>(state.range(0)));
    std::size_t planes = 0;
    for (auto _ : state) {
        PlaneList r = build_section_planes(s);
        planes = r.size();
        benchmark::DoNotOptimize(planes);
    }
    state.counters["planes"] = static_cast<double>(planes);
}
BENCHMARK(BM_rebuild_section)->Arg(4)->Arg(20)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
