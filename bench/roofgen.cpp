// Timing of the rebuild of one roof section (plane making, clipping to the
// outline) on stepped rectilinear and star-shaped outlines of 8, 32, 128 and
// 500 corners, beside the weighted straight skeleton alone (with its count
// of events, for the growth with the outline size) and, where CGAL is
// installed, CGAL's interior straight skeleton of the same outlines. A
// serrated circle (every corner at nearly one time at the centre) shows the
// cost of near ties. The joining of the cut lines (merge_plane_lines) is
// timed on every pair of the section's planes cut against each other and a
// plane over the whole section cut against each, as a dormer is cut in,
// and on one plane's line cut in up to 1,600 pieces.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/kernel3d.h"
#include "geometry/roofsection.h"
#include "geometry/skeleton.h"
#include "tests/geometry/cutline_samples.h"

#ifdef VANTREL_BENCH_WITH_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_straight_skeleton_2.h>
#endif

namespace {

using cutline_samples::outline;
using cutline_samples::section_input;

void BM_rebuild_section(benchmark::State& state)
{
    ROOF_SECTION_INPUT s =
        section_input(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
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

void BM_merge_plane_lines(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0)), corners = static_cast<int>(state.range(1));
    std::size_t lines = 0, left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PlaneList planes = cutline_samples::section_cut_lines(shape, corners);
        state.ResumeTiming();
        merge_plane_lines(planes);
        state.PauseTiming();
        lines = left = 0;
        for (const V3D_POLYLIST& p : planes)
            for (const V3D_CUTLINE& l : p.cutlines) {
                ++lines;
                left += l.done ? 0 : 1;
            }
        planes.clear();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["left"] = static_cast<double>(left);
}

// One line of a plane cut in n pieces in shuffled order, beside as many
// pieces of a parallel line: every piece is joined. The pieces run one way
// (as orient_plane_lines leaves them) or, with mixed 1, either way at
// random, where the lines are turned one by one as a pass that scanned
// every pair would turn them.
void BM_merge_collinear_pieces(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool mixed = state.range(1) != 0;
    std::mt19937 rng(7);
    std::vector<V3D_CUTLINE> pieces;
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < n; ++k) {
            const V3D_POINT a{k * 3.0, k * 1.0 + row, 2.0, 0.0};
            const V3D_POINT b{(k + 1) * 3.0, (k + 1) * 1.0 + row, 2.0, 0.0};
            const bool reversed = mixed && rng() % 2;
            pieces.emplace_back(reversed ? b : a, reversed ? a : b);
        }
    std::shuffle(pieces.begin(), pieces.end(), rng);
    for (auto _ : state) {
        state.PauseTiming();
        PlaneList planes;
        V3D_POLYLIST& plane = planes.emplace_front();
        plane.cutlines.assign(pieces.begin(), pieces.end());
        state.ResumeTiming();
        merge_plane_lines(planes);
        benchmark::DoNotOptimize(plane.cutlines.front().done);
    }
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
BENCHMARK(BM_merge_plane_lines)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_merge_collinear_pieces)
    ->ArgNames({"pieces", "mixed"})
    ->Args({100, 0})
    ->Args({400, 0})
    ->Args({1600, 0})
    ->Args({6400, 0})
    ->Args({100, 1})
    ->Args({400, 1})
    ->Args({1600, 1})
    ->Unit(benchmark::kMillisecond);
#ifdef VANTREL_BENCH_WITH_CGAL
BENCHMARK(BM_cgal_skeleton)->Apply(sizes);
#endif

BENCHMARK_MAIN();
