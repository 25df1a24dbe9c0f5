// Timing of opening a saved project as the planes regression run does it
// ("vantrel /rp FOLDER" over a folder of one project): the program started
// headless, the project opened, its planes and 3D scene rebuilt, the planes
// written and compared, the project closed. Generated projects of 1, 50,
// 200 and 999 sections (tests/geometry/generated_project.h) are saved once
// per size. The run over one section is the program's start-up and
// closing: take it away from the others for what the opening costs.
//
// BM_open_project_rp: the row's time is the child's processor time over
// all its threads (user and system, from its rusage); wall_ms beside it is
// the median wall time of the runs, on the processors this benchmark may
// use. BM_open_project_rp_4cores: the child runs on 4 processors only (the
// first 4 this benchmark may use, as taskset -c would pin it): the row's
// time is the wall time, cpu_ms beside it the median processor time;
// min_wall_ms is the least wall time (the run least disturbed by the
// machine's load).
// VANTREL_BENCH_EXE names another build of the program (an older one),
// run by the rows ..._other beside this build's: run with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// for the two side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sched.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/zoom_ratio.h"
#include "estimating/sectlist.h"
#include "geometry/roofstore.h"
#include "materials/metpan.h"
#include "model/dirs.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "tests/geometry/generated_project.h"

namespace {

namespace fs = std::filesystem;

// A folder holding one saved project JOB of the given number of sections,
// and a program directory for the child.
struct SavedProject {
    fs::path dir;
    // Whether the program ran once in its directory.
    bool started = false;

    explicit SavedProject(int sections)
    {
        char tmpl[] = "/tmp/vantrel-bench-open-XXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        dir = tmpl;
        PROGRAM_DIRS& d = program_dirs();
        d.projects_dir = (dir / "projects").string() + "/";
        d.auxfiles_dir = (dir / "AUX").string();
        d.project_name = "JOB";
        fs::create_directories(dir / "projects" / "JOB.DIR");
        fs::create_directories(dir / "projects" / "JOB.TMP");
        fs::create_directories(dir / "AUX");
        fs::create_directories(dir / "home");
        project_flags().project_open = 1;
        generated::use_generated_world();
        s_crt();
        i_crt();
        metpan_list().records = {default_metpan_rec()};
        metpan_list().loaded = true;
        write_metpanlist();
        free_metpan_list();
        if (generated::add_generated_sections(sections) != 1 || write_sections(1, -1) != 1)
            std::abort();
        free_view3d_sections();
        free_sectlist();
        free_inflist();
        clear_sect_stack();
        project_flags().project_open = 0;
        remove_bench_folder(dir / "projects" / "JOB.TMP");
    }
    ~SavedProject() { remove_bench_folder(dir); }
    SavedProject(const SavedProject&) = delete;
    SavedProject& operator=(const SavedProject&) = delete;
};

SavedProject& saved(int sections)
{
    static std::map<int, std::unique_ptr<SavedProject>> all;
    auto& p = all[sections];
    if (!p)
        p = std::make_unique<SavedProject>(sections);
    return *p;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

// The first `count` processors this process may run on; false when it may
// run on fewer.
bool first_processors(int count, cpu_set_t& set)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &set);
            ++taken;
        }
    return taken == count;
}

struct RunTimes {
    double cpu = 0;   // the child's processor seconds, user and system, all threads
    double wall = 0;  // seconds from its start to its end
};

// Runs the regression over the folder, on the given processors when
// `processors` is set; false when it failed.
bool run_regression(const SavedProject& p, const char* exe, RunTimes& times, const cpu_set_t* processors = nullptr)
{
    const std::string folder = (p.dir / "projects").string() + "/";
    // Each run starts without the files of the last.
    for (const auto& e : fs::directory_iterator(p.dir / "projects"))
        if (e.path().filename().string().find("PLANES_REGRESSIONTEST") != std::string::npos)
            fs::remove(e.path());
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (processors && sched_setaffinity(0, sizeof *processors, processors) != 0)
            _exit(126);
        setenv("VANTREL_HOME", (p.dir / "home").c_str(), 1);
        unsetenv("DISPLAY");
        const std::string arg = "/rp " + folder;
        execl(exe, exe, arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage use{};
    if (child < 0 || wait4(child, &status, 0, &use) != child || !WIFEXITED(status))
        return false;
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    times.cpu = seconds(use.ru_utime) + seconds(use.ru_stime);
    // The run must have opened and rebuilt the project.
    std::ifstream summary(folder + "PLANES_REGRESSIONTEST_SUMMARY.txt");
    const std::string text((std::istreambuf_iterator<char>(summary)), std::istreambuf_iterator<char>());
    return text.find("[INITIAL") != std::string::npos || text.find("[PASS") != std::string::npos;
}

// The runs of one row; with `cores`, the child runs on that many
// processors and the row's time is its wall time, else its processor time.
void open_project(benchmark::State& state, const char* exe, int cores = 0)
{
    cpu_set_t processors;
    if (cores > 0 && !first_processors(cores, processors)) {
        state.SkipWithError("this benchmark may run on too few processors");
        return;
    }
    const cpu_set_t* pinned = cores > 0 ? &processors : nullptr;
    SavedProject& p = saved(static_cast<int>(state.range(0)));
    // The program's first start in its directory makes the material files
    // (and says so): not timed, as a user opens projects with a program
    // directory in use.
    RunTimes times;
    if (!p.started && !run_regression(p, exe, times, pinned)) {
        state.SkipWithError("the regression run failed");
        return;
    }
    p.started = true;
    std::vector<double> cpu, wall;
    for (auto _ : state) {
        if (!run_regression(p, exe, times, pinned)) {
            state.SkipWithError("the regression run failed");
            break;
        }
        state.SetIterationTime(pinned ? times.wall : times.cpu);
        cpu.push_back(times.cpu * 1e3);
        wall.push_back(times.wall * 1e3);
    }
    if (wall.empty())
        return;
    if (pinned) {
        state.counters["cpu_ms"] = zoom_ratio::median(cpu);
        state.counters["min_wall_ms"] = *std::min_element(wall.begin(), wall.end());
    } else {
        state.counters["wall_ms"] = zoom_ratio::median(wall);
    }
}

void BM_open_project_rp(benchmark::State& state) { open_project(state, VANTREL_EXE); }
BENCHMARK(BM_open_project_rp)->Arg(1)->Arg(50)->Arg(200)->Arg(999)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_open_project_rp_4cores(benchmark::State& state) { open_project(state, VANTREL_EXE, 4); }
BENCHMARK(BM_open_project_rp_4cores)->Arg(1)->Arg(999)->UseManualTime()->Unit(benchmark::kMillisecond);

const char* other_exe(benchmark::State& state)
{
    const char* exe = std::getenv("VANTREL_BENCH_EXE");
    if (!exe || !*exe) {
        state.SkipWithError("VANTREL_BENCH_EXE names no other build");
        return nullptr;
    }
    return exe;
}

void BM_open_project_rp_other(benchmark::State& state)
{
    if (const char* exe = other_exe(state))
        open_project(state, exe);
}
BENCHMARK(BM_open_project_rp_other)->Arg(1)->Arg(999)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_open_project_rp_4cores_other(benchmark::State& state)
{
    if (const char* exe = other_exe(state))
        open_project(state, exe, 4);
}
BENCHMARK(BM_open_project_rp_4cores_other)->Arg(1)->Arg(999)->UseManualTime()->Unit(benchmark::kMillisecond);

// The planes build of opening alone, in this process: the whole rebuild of
// the generated project of 999 sections on 1 thread and on 4 (the
// argument). The row's time is the wall time; cpu_ms is the processor
// time of the whole process (every thread) and min_wall_ms the least wall
// time of the iterations (the least disturbed by the machine's load).
void BM_planes_build(benchmark::State& state)
{
    static std::unique_ptr<SavedProject> project;
    if (!project) {
        project = std::make_unique<SavedProject>(1);
        project_flags().project_open = 1;
        s_crt();
        i_crt();
        if (generated::add_generated_sections(999) != 1)
            std::abort();
    }
    set_roof_build_threads(static_cast<int>(state.range(0)));
    auto process_ms = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    std::vector<double> cpu, wall;
    for (auto _ : state) {
        project_flags().planes_dirty = 1;
        const double at = process_ms();
        const auto started = std::chrono::steady_clock::now();
        metaldata_to_view3d(6);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        cpu.push_back(process_ms() - at);
        state.SetIterationTime(wall.back() / 1e3);
    }
    std::sort(cpu.begin(), cpu.end());
    state.counters["cpu_ms"] = cpu[cpu.size() / 2];
    state.counters["min_wall_ms"] = *std::min_element(wall.begin(), wall.end());
    state.counters["roofs"] = static_cast<double>(last_coverage_rebuild().roofs);
    state.counters["whole"] = last_coverage_rebuild().whole ? 1 : 0;
    set_roof_build_threads(0);
}
BENCHMARK(BM_planes_build)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
