// Timing of the panel export on 999 hips' worth of panels (about 42,000):
// the collection through the layout's hooks with the production order,
// and the XML file, first written and written again over the same (in
// processor time). The roofs arrive in reverse name order, so every new
// roof sorts before all collected ones. And Export Panels as the user runs
// it (after the dialog) on the open project of 999 roof sections
// (section_grid.h), its plan drawn: the panels of every section collected
// through the coverage, ordered, and the XML file written (in processor
// time): the first export after the plan was drawn, and the export again
// with nothing changed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/grid_planview.h"
#include "estimating/exportpanels.h"
#include "model/dirs.h"
#include "model/message.h"

namespace {

constexpr int ROOFS = 999;

// One plane of strips 3 ft wide down a 6 in 12 slope: `count` panels.
void lay_plane(const std::string& name, int plane, int count)
{
    const V3D_POINT normal{0.0, -0.4472135955, -0.894427191, 1.0};
    const V3D_POINT run{1.0, 0.0, 0.0, 1.0};
    exportpanels_setplane(0, 3.0, 40.0, name, plane, normal, run, 0);
    for (int i = 0; i < count; ++i) {
        const double x = 3.0 * i;
        const double h = 10.0 - (i % 5);
        exportpanels_addpanel(std::vector<V3D_POINT>{{x, 0, 0, 1},
                                                     {x + 3.0, 0, 0, 1},
                                                     {x + 3.0, h, h / 2.0, 1},
                                                     {x, h, h / 2.0, 1}},
                              h * 1.118);
    }
}

void collect()
{
    exportpanels_free();
    exportpanels_set_active(1);
    for (int r = ROOFS; r >= 1; --r) {
        char name[21];
        std::snprintf(name, sizeof name, "HIP%04d", r);
        lay_plane(name, 1, 14);
        lay_plane(name, 2, 14);
        lay_plane(name, 3, 7);
        lay_plane(name, 4, 7);
    }
    exportpanels_compute_panelorder();
}

void BM_CollectAndOrder(benchmark::State& state)
{
    for (auto _ : state) {
        collect();
        benchmark::DoNotOptimize(exportpanels_list().size());
    }
    state.counters["panels"] = static_cast<double>(exportpanels_list().size());
    exportpanels_free();
}
BENCHMARK(BM_CollectAndOrder)->Unit(benchmark::kMillisecond);

void BM_WriteXml(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantrel_bench_exportpanels";
    std::filesystem::create_directories(dir);
    program_dirs().projects_dir = dir.string() + "/";
    program_dirs().project_name = "JOB";
    collect();
    // Arg 1: the file of an earlier export is in place (and holds the same);
    // 0: the first export, no file yet.
    const bool again = state.range(0) != 0;
    for (auto _ : state) {
        if (!again) {
            state.PauseTiming();
            std::filesystem::remove(exportpanels_xml_path());
            state.ResumeTiming();
        }
        HeldMessages held;
        benchmark::DoNotOptimize(exportpanels_write_xml());
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(exportpanels_xml_path()));
    exportpanels_free();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteXml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One export: collected and written.
void export_panels(benchmark::State& state)
{
    HeldMessages held;
    exportpanels_collect();
    if (!exportpanels_write_xml())
        state.SkipWithError("the export failed");
    state.counters["panels"] = static_cast<double>(exportpanels_list().size());
    exportpanels_free();
}

// The first export after the plan was drawn (the planes built).
void BM_ExportPanelsProject(benchmark::State& state)
{
    grid_project();
    for (auto _ : state) {
        state.PauseTiming();
        grid_project().view.draw();
        state.ResumeTiming();
        export_panels(state);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(exportpanels_xml_path()));
}
BENCHMARK(BM_ExportPanelsProject)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The export again, nothing changed since the last one: the panels each
// section's layout gave are taken again.
void BM_ExportPanelsAgain(benchmark::State& state)
{
    grid_project().view.draw();
    export_panels(state);
    for (auto _ : state)
        export_panels(state);
}
BENCHMARK(BM_ExportPanelsAgain)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
