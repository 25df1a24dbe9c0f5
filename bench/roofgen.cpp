// Timing of the rebuild of one roof section (plane making, clipping to the
// outline) on stepped rectilinear and star-shaped outlines of 8, 32, 128 and
// 500 corners, beside the weighted straight skeleton alone (with its count
// of events, for the growth with the outline size) and, where CGAL is
// installed, CGAL's interior straight skeleton of the same outlines. A
// serrated circle (every corner at nearly one time at the centre) shows the
// cost of near ties.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "geometry/roofsection.h"
#include "geometry/skeleton.h"
#include "tests/geometry/outline_samples.h"

#ifdef VANTREL_BENCH_WITH_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_straight_skeleton_2.h>
#endif

namespace {

// Shape 0: stepped rectilinear, 1: star-shaped, 2: serrated circle.
OutlineXY outline(int shape, int corners)
{
    std::mt19937 rng(1000u + static_cast<unsigned>(corners));
    if (shape == 0)
        return stepped_outline(rng, corners);
    if (shape == 1)
        return star_outline(rng, corners);
    OutlineXY pts;
    for (int i = 0; i < corners; ++i) {
        double a = 2.0 * M_PI * i / corners + 0.1;
        double r = i % 2 ? 46.0 : 50.0;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return pts;
}

// A section at 6 in 12 on every edge whose outline is its low area.
ROOF_SECTION_INPUT section(int shape, int corners)
{
    ROOF_SECTION_INPUT s;
    s.id = 1;
    double slope = std::atan(0.5) * 57.29577951308232;
    for (const auto& p : outline(shape, corners)) {
        ROOF_GEN_POINT g;
        g.x = p.first;
        g.y = p.second;
        g.slope = slope;
        s.low_area.push_back(g);
        s.outline.push_back({g.x, g.y, 0.0, 0.0});
    }
    return s;
}

void BM_rebuild_section(benchmark::State& state)
{
    ROOF_SECTION_INPUT s = section(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t planes = 0;
    for (auto _ : state) {
        PlaneList r = build_section_planes(s);
        planes = r.size();
        benchmark::DoNotOptimize(planes);
    }
    state.counters["planes"] = static_cast<double>(planes);
}

void BM_weighted_skeleton(benchmark::State& state)
{
    std::vector<SkeletonEdge> loop;
    int face = 0;
    for (const auto& p : outline(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))
        loop.push_back({p.first, p.second, 1.0, face++});
    int events = 0;
    for (auto _ : state) {
        SkeletonResult r = weighted_skeleton({loop});
        events = r.events;
        benchmark::DoNotOptimize(r.faces.data());
    }
    state.counters["events"] = events;
}

#ifdef VANTREL_BENCH_WITH_CGAL
void BM_cgal_skeleton(benchmark::State& state)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    CGAL::Polygon_2<K> poly;
    for (const auto& p : outline(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))
        poly.push_back(K::Point_2(p.first, p.second));
    std::size_t faces = 0;
    for (auto _ : state) {
        auto ss = CGAL::create_interior_straight_skeleton_2(poly.vertices_begin(), poly.vertices_end(), K());
        faces = ss ? ss->size_of_faces() : 0;
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = static_cast<double>(faces);
}
#endif

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"shape", "corners"});
    for (int shape : {0, 1})
        for (int corners : {8, 32, 128, 500})
            b->Args({shape, corners});
    for (int corners : {20, 100, 400})
        b->Args({2, corners});
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_rebuild_section)->Apply(sizes);
BENCHMARK(BM_weighted_skeleton)->Apply(sizes);
#ifdef VANTREL_BENCH_WITH_CGAL
BENCHMARK(BM_cgal_skeleton)->Apply(sizes);
#endif

BENCHMARK_MAIN();
