// Timing of the rebuild of one roof section (plane making, clipping to the
// outline) on stepped rectilinear and star-shaped outlines of 8, 32, 128 and
// 500 corners, beside the weighted straight skeleton alone (with its count
// of events, for the growth with the outline size) and, where CGAL is
// installed, CGAL's interior straight skeleton of the same outlines. A
// serrated circle (every corner at nearly one time at the centre) shows the
// cost of near ties. The joining of the cut lines (merge_plane_lines) is
// timed on every pair of the section's planes cut against each other and a
// plane over the whole section cut against each, as a dormer is cut in,
// and on one plane's line cut in up to 1,600 pieces. The skeleton with
// mixed pitches (each edge at one of 4, 6, 8 and 12 in 12, chosen at
// random) is timed on combs and stepped outlines of up to 2000 corners.
// Stepped, star, serrated and comb outlines from 8 corners are timed at one
// pitch and at mixed pitches beside CGAL's skeleton of the same outline,
// and the small ones again without the shortcuts of exact arithmetic.
// BM_roofgen_vs_cgal times ours and CGAL's in turn on each outline and
// gives the ratio of their medians, the figure to trust on a loaded machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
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

// A comb of corners / 4 teeth pointing up (corners a multiple of 4): teeth
// 6 ft wide and 20 ft long, gaps of 4 ft, on a back 10 ft deep.
OutlineXY comb_outline(int corners)
{
    const int teeth = std::max(corners / 4, 1);
    const double tooth = 6.0, gap = 4.0, length = 20.0, back = 10.0;
    const double width = teeth * tooth + (teeth - 1) * gap;
    OutlineXY pts{{0.0, 0.0}, {width, 0.0}};
    for (int t = teeth - 1; t >= 0; --t) {
        const double right = t * (tooth + gap) + tooth, left = t * (tooth + gap);
        pts.push_back({right, back + length});
        pts.push_back({left, back + length});
        if (t > 0) {
            pts.push_back({left, back});
            pts.push_back({left - gap, back});
        }
    }
    return pts;
}

// The speeds of 4, 6, 8 and 12 in 12 (an edge moves inward by run per rise).
std::vector<SkeletonEdge> mixed_pitch_loop(const OutlineXY& pts, unsigned seed)
{
    std::mt19937 rng(seed);
    const double speeds[] = {3.0, 2.0, 1.5, 1.0};
    std::vector<SkeletonEdge> loop;
    int face = 0;
    for (const auto& p : pts)
        loop.push_back({p.first, p.second, speeds[rng() % 4], face++});
    return loop;
}

// shape 0: a comb; 1: a stepped outline.
void BM_weighted_skeleton_mixed_pitch(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0)), corners = static_cast<int>(state.range(1));
    const std::vector<SkeletonEdge> loop =
        mixed_pitch_loop(shape == 0 ? comb_outline(corners) : outline(0, corners), 11u + static_cast<unsigned>(corners));
    int events = 0;
    std::size_t faces = 0;
    for (auto _ : state) {
        SkeletonResult r = weighted_skeleton({loop});
        if (r.status != SkeletonStatus::ok)
            state.SkipWithError("no skeleton");
        events = r.events;
        faces = r.faces.size();
        benchmark::DoNotOptimize(r.faces.data());
    }
    state.counters["events"] = events;
    state.counters["faces"] = static_cast<double>(faces);
}

// Any outline of the comparison with CGAL: shapes 0 to 2 as `outline`,
// 3 a comb.
OutlineXY compared_outline(int shape, int corners)
{
    return shape == 3 ? comb_outline(corners) : outline(shape, corners);
}

// The edges of a compared outline: every edge at one pitch, or at mixed
// pitches.
std::vector<SkeletonEdge> compared_loop(const OutlineXY& pts, int corners, bool mixed)
{
    if (mixed)
        return mixed_pitch_loop(pts, 11u + static_cast<unsigned>(corners));
    std::vector<SkeletonEdge> loop;
    int face = 0;
    for (const auto& p : pts)
        loop.push_back({p.first, p.second, 1.0, face++});
    return loop;
}

// The skeleton of the outlines compared with CGAL's, every edge at one
// pitch (mixed 0) or at mixed pitches (mixed 1).
void BM_skeleton_compared(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0)), corners = static_cast<int>(state.range(1));
    const OutlineXY pts = compared_outline(shape, corners);
    const std::vector<SkeletonEdge> loop = compared_loop(pts, corners, state.range(2) != 0);
    int events = 0;
    for (auto _ : state) {
        SkeletonResult r = weighted_skeleton({loop});
        if (r.status != SkeletonStatus::ok)
            state.SkipWithError("no skeleton");
        events = r.events;
        benchmark::DoNotOptimize(r.faces.data());
    }
    state.counters["events"] = events;
}

// The same with the shortcuts of exact arithmetic turned off: the general
// arithmetic alone, for their gain in the same run.
void BM_skeleton_compared_general(benchmark::State& state)
{
    skeleton_shortcuts(false);
    BM_skeleton_compared(state);
    skeleton_shortcuts(true);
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
// CGAL's equal-pitch skeleton of the outlines of BM_skeleton_compared.
void BM_cgal_compared(benchmark::State& state)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    CGAL::Polygon_2<K> poly;
    for (const auto& p : compared_outline(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))
        poly.push_back(K::Point_2(p.first, p.second));
    if (poly.is_clockwise_oriented())
        poly.reverse_orientation();
    std::size_t faces = 0;
    for (auto _ : state) {
        auto ss = CGAL::create_interior_straight_skeleton_2(poly.vertices_begin(), poly.vertices_end(), K());
        faces = ss ? ss->size_of_faces() : 0;
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = static_cast<double>(faces);
}

// The same on the outlines of the other benchmarks (shapes 0 to 2).
void BM_cgal_skeleton(benchmark::State& state) { BM_cgal_compared(state); }

// Processor time of this thread in microseconds: a batch is not charged for
// the time the thread waits while other programs run.
double thread_micros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

double median_of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Ours against CGAL's equal-pitch skeleton of the same outline, timed in
// turn: each iteration runs a batch of ours and then a batch of CGAL's
// (each batch about 200 us), so that a load on the machine falls on both
// alike. The counters are the medians of the time per run of the batches
// and "ratio", CGAL's median over ours.
void BM_roofgen_vs_cgal(benchmark::State& state)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    const int shape = static_cast<int>(state.range(0)), corners = static_cast<int>(state.range(1));
    const OutlineXY pts = compared_outline(shape, corners);
    const std::vector<SkeletonEdge> loop = compared_loop(pts, corners, state.range(2) != 0);
    CGAL::Polygon_2<K> poly;
    for (const auto& p : pts)
        poly.push_back(K::Point_2(p.first, p.second));
    if (poly.is_clockwise_oriented())
        poly.reverse_orientation();
    const std::vector<std::vector<SkeletonEdge>> loops{loop};
    const auto ours = [&] {
        SkeletonResult r = weighted_skeleton(loops);
        if (r.status != SkeletonStatus::ok)
            state.SkipWithError("no skeleton");
        benchmark::DoNotOptimize(r.faces.data());
    };
    const auto cgal = [&] {
        auto ss = CGAL::create_interior_straight_skeleton_2(poly.vertices_begin(), poly.vertices_end(), K());
        std::size_t faces = ss ? ss->size_of_faces() : 0;
        benchmark::DoNotOptimize(faces);
    };
    // Batch sizes from a first run of each (after one to warm up).
    const auto batch_for = [](const auto& run) {
        run();
        const double start = thread_micros();
        run();
        const double once = std::max(thread_micros() - start, 0.05);
        return std::max(1, static_cast<int>(200.0 / once));
    };
    const int our_batch = batch_for(ours), cgal_batch = batch_for(cgal);
    std::vector<double> our_times, cgal_times;
    for (auto _ : state) {
        double start = thread_micros();
        for (int k = 0; k < our_batch; ++k)
            ours();
        our_times.push_back((thread_micros() - start) / our_batch);
        start = thread_micros();
        for (int k = 0; k < cgal_batch; ++k)
            cgal();
        cgal_times.push_back((thread_micros() - start) / cgal_batch);
    }
    const double our_median = median_of(our_times), cgal_median = median_of(cgal_times);
    state.counters["ours_us"] = our_median;
    state.counters["cgal_us"] = cgal_median;
    state.counters["ratio"] = our_median > 0.0 ? cgal_median / our_median : 0.0;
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

// Shape, corners and (for ours) mixed pitches: stepped, star and comb
// outlines of 8 to 500 corners, the serrated circle of 20 to 400.
// Only the outlines of from_corners to to_corners.
void compared_sizes(benchmark::internal::Benchmark* b, bool pitches, int from_corners = 0, int to_corners = 500)
{
    b->ArgNames({"shape", "corners", "mixed"});
    for (int shape : {0, 1, 2, 3})
        for (int corners : shape == 2 ? std::vector<int>{20, 100, 400} : std::vector<int>{8, 16, 32, 128, 500})
            for (int mixed : pitches ? std::vector<int>{0, 1} : std::vector<int>{0})
                if (corners >= from_corners && corners <= to_corners)
                    b->Args({shape, corners, mixed});
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_skeleton_compared)->Apply([](benchmark::internal::Benchmark* b) { compared_sizes(b, true); });
BENCHMARK(BM_skeleton_compared_general)
    ->ArgNames({"shape", "corners", "mixed"})
    ->ArgsProduct({{0, 1, 3}, {8, 16, 32}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
#ifdef VANTREL_BENCH_WITH_CGAL
BENCHMARK(BM_cgal_compared)->Apply([](benchmark::internal::Benchmark* b) { compared_sizes(b, false); });
// Up to 32 corners in 60 turns; the larger outlines, where a single run of
// CGAL's takes milliseconds to seconds, in 5.
BENCHMARK(BM_roofgen_vs_cgal)
    ->Apply([](benchmark::internal::Benchmark* b) { compared_sizes(b, true, 0, 32); })
    ->Iterations(60);
BENCHMARK(BM_roofgen_vs_cgal)
    ->Apply([](benchmark::internal::Benchmark* b) { compared_sizes(b, true, 33, 500); })
    ->Iterations(5);
#endif
BENCHMARK(BM_rebuild_section)->Apply(sizes);
BENCHMARK(BM_weighted_skeleton)->Apply(sizes);
BENCHMARK(BM_weighted_skeleton_mixed_pitch)
    ->ArgNames({"shape", "corners"})
    ->ArgsProduct({{0, 1}, {250, 500, 1000, 2000}})
    ->Unit(benchmark::kMillisecond);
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
