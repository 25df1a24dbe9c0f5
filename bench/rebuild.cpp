// Timing of the whole roof-plane rebuild (metaldata_to_view3d: every
// section's planes, the passes over the section list, the offset planes) of
// generated projects of 50, 200 and 999 sections (the store's limit: 1000
// with its root), children and chain members counted: hips, gables and
// L-shapes of 20 to 40 ft, every fifth with a skylight, dormers on some
// gables and connected chains, built through the project store in a
// temporary folder. The counter per_section is the processor time of one
// section's share of the rebuild; it should not grow with the project.
// Beside them, the rebuild of one section of a stepped outline of 128 and
// 480 corners.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_folder.h"
#include "bench/temp_project.h"
#include "estimating/sectlist.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "tests/geometry/generated_project.h"
#include "tests/geometry/outline_samples.h"

namespace {

struct Project {
    std::filesystem::path dir;

    // sections > 0: a generated project of that many; < 0: one section of
    // a stepped outline of -sections corners.
    explicit Project(int sections)
    {
        char tmpl[] = "/tmp/vantrel-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        PROGRAM_DIRS& d = program_dirs();
        d.projects_dir = dir.string() + "/";
        d.auxfiles_dir = (dir / "AUX").string();
        d.project_name = "JOB";
        std::filesystem::create_directories(dir / "JOB.DIR");
        std::filesystem::create_directories(dir / "JOB.TMP");
        std::filesystem::create_directories(dir / "AUX");
        project_flags().project_open = 1;
        generated::use_generated_world();
        start_bench_stores();
        if (sections > 0 && generated::add_generated_sections(sections) != 1)
            std::abort();
        if (sections < 0) {
            std::mt19937 rng(1000u + static_cast<unsigned>(-sections));
            generated::Outline pts = stepped_outline(rng, -sections);
            const double s = generated::six_in_twelve();
            if (store_roof_section("BIG", SK_REGULAR, generated::shifted(pts, 500, 500),
                                   std::vector<double>(pts.size(), s)) == -1)
                std::abort();
        }
        start_sec(0, 0);
    }
    ~Project()
    {
        free_view3d_sections();
        free_sectlist();
        free_inflist();
        clear_sect_stack();
        remove_bench_folder(dir);
    }
};

void BM_rebuild_project(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    Project project(sections);
    for (auto _ : state) {
        project_flags().planes_dirty = 1;
        if (metaldata_to_view3d(0) != 1)
            state.SkipWithError("rebuild failed");
    }
    state.counters["nodes"] = static_cast<double>(coverage_list().size());
    state.counters["per_section"] =
        benchmark::Counter(static_cast<double>(sections), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_rebuild_project)->Arg(50)->Arg(200)->Arg(999)->Unit(benchmark::kMillisecond);

// One section of a stepped outline of 128 and 480 corners: the passes over
// one node of many planes.
void BM_rebuild_large_section(benchmark::State& state)
{
    Project project(-static_cast<int>(state.range(0)));
    for (auto _ : state) {
        project_flags().planes_dirty = 1;
        if (metaldata_to_view3d(0) != 1)
            state.SkipWithError("rebuild failed");
    }
    std::size_t planes = 0;
    for (const V3D_SECTLIST& n : coverage_list())
        planes += n.planes.size();
    state.counters["planes"] = static_cast<double>(planes);
}
BENCHMARK(BM_rebuild_large_section)->Arg(128)->Arg(480)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
