// Timing of saving a project of 200 roof sections (12 outline points each,
// 20 dimensions): a save after one section changed (its shape file and
// FILE00.SEC change), a save after every section changed, an undo
// checkpoint after one change, and a save with nothing changed (also at
// 999 sections); and the first save of a new project of 999 sections (the
// store's limit with the root), every file written anew, in wall time: the
// save alone, and the whole Save command as the user gives it (the save,
// then the undo history started again from a snapshot of the saved
// project).
// The project lies in a fresh directory under $TMPDIR (else /tmp): measure
// on the disk the projects live on.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_folder.h"
#include "app/shell/commands.h"
#include "model/dimen.h"
#include "model/dirs.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/undo.h"
#include "objects/objfile.h"

namespace {

constexpr int SECTIONS = 200;
constexpr int POINTS = 12;

struct BenchProject {
    std::filesystem::path root;

    // sections: how many roof sections; saved: whether the project is saved
    // once before the benchmark's own saves.
    explicit BenchProject(int sections = SECTIONS, bool saved = true)
    {
        const char* tmp = std::getenv("TMPDIR");
        root = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
               ("vantrel_bench_save_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "BENCH.DIR");
        std::filesystem::create_directories(root / "BENCH.TMP");
        std::filesystem::create_directories(root / "AUX");
        PROGRAM_DIRS& d = program_dirs();
        d.projects_dir = root.string() + "/";
        d.auxfiles_dir = (root / "AUX").string();
        d.project_name = "BENCH";
        project_flags().project_open = 1;
        objects_install();
        s_crt();
        i_crt();
        for (int s = 0; s < sections; ++s) {
            char name[32];
            std::snprintf(name, sizeof name, "ROOF%03d", s);
            create_section(name, SK_REGULAR);
            place_newsect(0, nullptr);
            int prev = -1;
            double cx = (s % 20) * 60.0, cy = (s / 20) * 60.0;
            for (int i = 0; i < POINTS; ++i) {
                double a = 2.0 * M_PI * i / POINTS;
                prev = add_pnt(PL_OUTLINE, cx + 25.0 * std::cos(a), cy + 25.0 * std::sin(a), 0, 45, 0, 0, 1, prev,
                               -1);
            }
        }
        for (int i = 0; i < 20; ++i) {
            DIMEN_REC d;
            d.kind = DK_DIMENSION;
            d.x1 = i;
            d.y1 = 0;
            d.x2 = i;
            d.y2 = 10;
            dimen_list().push_back(d);
        }
        if (saved)
            project_checkpoint(0);
    }
    ~BenchProject()
    {
        free_sectlist();
        free_dimenlist();
        remove_bench_folder(root);
    }
};

// Moves the first outline point of section number s (1-based) a little,
// as an edit does: the section's extents change with it.
void nudge_section(int s, double step)
{
    SECT_NODE* node = sec_list()[static_cast<std::size_t>(s)].get();
    set_current_section(node);
    POINT_REC p;
    int id = get_mem_list(PL_OUTLINE);
    if (id >= 0 && get_mem_rec(PL_OUTLINE, id, p) >= 0) {
        p.x += step;
        put_mem_rec(PL_OUTLINE, id, p);
    }
    update_sect_extents();
}

void BM_save_after_one_change(benchmark::State& state)
{
    BenchProject project;
    int k = 0;
    for (auto _ : state) {
        nudge_section(1 + k % SECTIONS, (k & 1) ? 0.5 : -0.5);
        ++k;
        benchmark::DoNotOptimize(project_checkpoint(0));
    }
}
BENCHMARK(BM_save_after_one_change)->Unit(benchmark::kMillisecond);

void BM_save_after_every_section_changed(benchmark::State& state)
{
    BenchProject project;
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int s = 1; s <= SECTIONS; ++s)
            nudge_section(s, (k & 1) ? 0.5 : -0.5);
        ++k;
        state.ResumeTiming();
        benchmark::DoNotOptimize(project_checkpoint(0));
    }
}
BENCHMARK(BM_save_after_every_section_changed)->Unit(benchmark::kMillisecond);

void BM_undo_checkpoint(benchmark::State& state)
{
    BenchProject project;
    reset_undo_list();
    project_checkpoint(-1);
    int k = 0;
    for (auto _ : state) {
        nudge_section(1 + k % SECTIONS, (k & 1) ? 0.5 : -0.5);
        ++k;
        benchmark::DoNotOptimize(project_checkpoint(2000));
    }
    reset_undo_list();
}
BENCHMARK(BM_undo_checkpoint)->Unit(benchmark::kMillisecond);

// A save with nothing changed: every file is made anew in memory and found
// to hold what the file in place holds, so nothing is written.
void BM_save_unchanged(benchmark::State& state)
{
    BenchProject project(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (project_checkpoint(0) != 1)
            state.SkipWithError("save failed");
}
BENCHMARK(BM_save_unchanged)->Arg(200)->Arg(999)->Unit(benchmark::kMillisecond);

// The first save of a new project: every file (a shape file per section,
// the section and info stores, the rest) is made.
void BM_first_save_new_project(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchProject project(sections, false);
            state.ResumeTiming();
            if (project_checkpoint(0) != 1)
                state.SkipWithError("save failed");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_first_save_new_project)->Arg(200)->Arg(999)->Unit(benchmark::kMillisecond)->UseRealTime();

// File > Save on a new project: the first save and the new undo base.
void BM_first_save_command(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchProject project(sections, false);
            reset_undo_list();
            state.ResumeTiming();
            if (save_project_cmd(nullptr) != 1)
                state.SkipWithError("save failed");
            state.PauseTiming();
            reset_undo_list();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_first_save_command)->Arg(999)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
