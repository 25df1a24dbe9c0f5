// The memory and processor time the program takes, each case in a process
// of its own started from this one:
// - BM_open_headless/N: opening a saved project of N generated sections
//   (0: the root alone, an empty project) as the planes regression run
//   opens it, headless ("vantrel /rp FOLDER", regression_run.h): the
//   program started, the project opened, its planes and 3D scene built,
//   the planes written and compared, the project closed.
// - BM_open_one_processor/N: the same open run by turns on every processor
//   this benchmark may use and on the first of them alone (the child bound
//   to it before it starts): the processor time of the one over that of
//   the other (cpu_ratio); threads that pay for themselves keep it near 1.
// - BM_window_after_f11/N: the program's window on the headless back end
//   (the shell started as the program starts it, 1024 x 768), the same
//   saved project opened in it, the view fitted to the whole drawing and
//   every section drawn, then F11 pressed (the estimate drawn), in this
//   program started again (VANTREL_BENCH_MEMORY_CHILD="window FOLDER").
//   BM_window_grid_after_f11/N: the same over the first N sections of the
//   benchmarks' grid (section_grid.h) saved.
// - BM_planview_after_f11/N: the benchmarks' grid (section_grid.h, its
//   first N sections) in a plan view of screen size (1920 x 1080) with
//   every section drawn, then the estimate drawn, as the benchmarks of the
//   plan view build it (VANTREL_BENCH_MEMORY_CHILD="planview N").
// Counters (medians over VANTREL_BENCH_MEMORY_RUNS runs, 3 unless given):
// peak_mb, the most the child held in memory at once (its VmHWM); held_mb,
// what a window holds at the end (VmRSS); cpu_ms, the child's processor
// time over all its threads, user and system; wall_ms. A child's maxrss
// counts what it inherited from the process that forked it, so this
// process makes its projects in children of its own and stays small
// (forker_mb: its own peak, the least a headless figure can be).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sched.h>
#include <utility>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/grid_planview.h"
#include "bench/material_files.h"
#include "bench/regression_run.h"
#include "bench/section_grid.h"
#include "bench/zoom_ratio.h"
#include "app/shell/mainwnd.h"
#include "app/shell/winmain.h"
#include "estimating/coverdraw.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "planview/draw/navigate.h"
#include "platform/backend.h"
#include "platform/menu.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

namespace fs = std::filesystem;
using zoom_ratio::median;

constexpr int kScreenWidth = 1920, kScreenHeight = 1080;

int runs()
{
    const char* n = std::getenv("VANTREL_BENCH_MEMORY_RUNS");
    const long v = n ? std::strtol(n, nullptr, 10) : 0;
    return v > 0 ? static_cast<int>(v) : 3;
}

// A figure of this process's /proc/self/status ("VmHWM:", "VmRSS:") in MB.
double status_mb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtod(line.c_str() + std::strlen(key), nullptr) / 1024.0;
    return 0.0;
}

void print_figures()
{
    std::printf("figures: %.3f %.3f\n", status_mb("VmHWM:"), status_mb("VmRSS:"));
    std::fflush(stdout);
}

// In the child: the plan view's case, its figures written to standard
// output.
int planview_child(int sections)
{
    GridProject grid{sections, kScreenWidth, kScreenHeight};
    make_material_files();
    metaldata_to_view3d(2);
    print_figures();
    return 0;
}

// Every message waiting dispatched as the program's loop dispatches it
// (through the shortcuts), until none waits.
void pump()
{
    while (user::pump_one([](MSG& m) {
        HWND main = shell_state().main;
        return main && shell_accelerators() && TranslateAcceleratorA(main, shell_accelerators(), &m) != 0;
    })) {
    }
}

void press(int vk)
{
    for (auto kind : {backend::InputEvent::KeyDown, backend::InputEvent::KeyUp}) {
        backend::InputEvent e;
        e.kind = kind;
        e.vk = vk;
        user_push_input(e);
    }
    pump();
}

// In the child: the window's case over the saved project in `folder`
// (regression_run.h), its figures written to standard output.
int window_child(const fs::path& folder)
{
    setenv("VANTREL_HOME", (folder / "home").c_str(), 1);
    unsetenv("DISPLAY");
    fs::remove_all(folder / "projects" / "JOB.TMP");
    if (program_dir().empty() || !platform_init_backend() || !shell_startup(nullptr, ""))
        return 1;
    HWND main = shell_state().main;
    pump();
    program_dirs().projects_dir = (folder / "projects").string() + "/";
    program_dirs().project_name = "JOB";
    if (openproj(main) != 1)
        return 1;
    pump();
    zoomcurrent_fn(main, 1, 0);
    pump();
    press(VK_F11);
    print_figures();
    closeproj(main, CLOSE_DISCARD);
    SendMessageA(main, WM_CLOSE, 0, 0);
    pump();
    shell_shutdown();
    return 0;
}

// Runs work(fd) in a forked child, which ends with what work returns;
// what it wrote to fd is given in `out`, what it used in `use`. Whether
// it ended with 0.
bool forked(const std::function<int(int)>& work, std::string& out, rusage& use)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        _exit(work(fds[1]));
    }
    close(fds[1]);
    char buf[512];
    for (ssize_t n; child > 0 && (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    return child > 0 && wait4(child, &status, 0, &use) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A saved project of generated sections (regression_run.h), made in a
// child so that this process does not grow by it; removed when it goes.
struct ForkedProject {
    fs::path dir;
    bool started = false;  // the program ran once in its directory

    ForkedProject(int sections, regression_run::Sections kind)
    {
        std::string name;
        rusage use{};
        const bool ok = forked(
            [sections, kind](int fd) -> int {
                regression_run::SavedProject p{sections, kind};
                const std::string made = p.dir.string();
                const bool sent = write(fd, made.data(), made.size()) == static_cast<ssize_t>(made.size());
                // Left for the parent: the child ends without removing it.
                _exit(sent ? 0 : 1);
            },
            name, use);
        if (ok)
            dir = name;
    }
    ~ForkedProject()
    {
        if (!dir.empty())
            fs::remove_all(dir);
    }
    ForkedProject(const ForkedProject&) = delete;
    ForkedProject& operator=(const ForkedProject&) = delete;

    // Ready to be opened: made, and the program's first start in its
    // directory (which makes the material files, as a user's program
    // directory holds them) run, not counted. Else the row skipped.
    bool ready(benchmark::State& state)
    {
        regression_run::RunTimes t;
        if (dir.empty() || (!started && !regression_run::run_regression(dir, VANTREL_EXE, t))) {
            state.SkipWithError("the project could not be saved and opened");
            return false;
        }
        started = true;
        return true;
    }
};

// The benchmarks' grid (section_grid.h) as a saved project's sections.
const regression_run::Sections kGrid{[] { set_world_corner(section_grid::kCorner, section_grid::kCorner); },
                                     [](int count) {
                                         section_grid::add_sections(count);
                                         return 1;
                                     }};

// The saved project of `sections` generated sections, or of the grid's.
ForkedProject& project(int sections, bool grid = false)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<ForkedProject>> all;
    auto& p = all[{sections, grid}];
    if (!p)
        p = std::make_unique<ForkedProject>(sections, grid ? kGrid : regression_run::Sections{});
    return *p;
}

// The medians of a row's runs.
struct Runs {
    std::vector<double> peak, held, cpu, wall;
    void add(const regression_run::RunTimes& t)
    {
        peak.push_back(t.peak_mb);
        cpu.push_back(t.cpu * 1e3);
        wall.push_back(t.wall * 1e3);
    }
    void report(benchmark::State& state, const std::string& prefix = "") const
    {
        state.counters[prefix + "peak_mb"] = median(peak);
        if (!held.empty())
            state.counters[prefix + "held_mb"] = median(held);
        state.counters[prefix + "cpu_ms"] = median(cpu);
        state.counters[prefix + "wall_ms"] = median(wall);
    }
};

// run() runs() times over, the row skipped with `failure` when one
// fails; whether every run succeeded.
template <class Run>
bool run_all(benchmark::State& state, Run&& run, const char* failure)
{
    for (auto _ : state)
        for (int r = 0; r < runs(); ++r)
            if (!run()) {
                state.SkipWithError(failure);
                return false;
            }
    return true;
}

// One run of the program over the project into `all`, on `processors`
// when given.
bool open_run(const ForkedProject& p, Runs& all, const cpu_set_t* processors = nullptr)
{
    regression_run::RunTimes t;
    if (!regression_run::run_regression(p.dir, VANTREL_EXE, t, processors))
        return false;
    all.add(t);
    return true;
}

void BM_open_headless(benchmark::State& state)
{
    ForkedProject& p = project(static_cast<int>(state.range(0)));
    Runs all;
    if (!p.ready(state) || !run_all(state, [&] { return open_run(p, all); }, "the regression run failed"))
        return;
    all.report(state);
    state.counters["forker_mb"] = status_mb("VmHWM:");
}
BENCHMARK(BM_open_headless)->Arg(0)->Arg(1)->Arg(999)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_open_one_processor(benchmark::State& state)
{
    ForkedProject& p = project(static_cast<int>(state.range(0)));
    cpu_set_t one;
    if (!regression_run::first_processors(1, one)) {
        state.SkipWithError("no processor to bind the child to");
        return;
    }
    Runs every, alone;
    if (!p.ready(state) ||
        !run_all(state, [&] { return open_run(p, every) && open_run(p, alone, &one); }, "the regression run failed"))
        return;
    every.report(state);
    alone.report(state, "one_");
    const double one_cpu = median(alone.cpu);
    state.counters["cpu_ratio"] = one_cpu > 0 ? median(every.cpu) / one_cpu : 0.0;
    cpu_set_t allowed;
    state.counters["processors"] = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
}
BENCHMARK(BM_open_one_processor)->Arg(999)->Unit(benchmark::kMillisecond)->Iterations(1);

// This program started again for a case of its own ("window FOLDER",
// "planview N"); false when it failed.
bool run_child(const std::string& what, Runs& all)
{
    const auto started = std::chrono::steady_clock::now();
    std::string out;
    rusage use{};
    const bool ran = forked(
        [&what](int fd) {
            if (dup2(fd, STDOUT_FILENO) < 0)
                return 126;
            setenv("VANTREL_BENCH_MEMORY_CHILD", what.c_str(), 1);
            execl("/proc/self/exe", "bench_memory", static_cast<char*>(nullptr));
            return 127;
        },
        out, use);
    if (!ran)
        return false;
    double peak = 0, held = 0;
    const std::size_t at = out.find("figures: ");
    if (at == std::string::npos || std::sscanf(out.c_str() + at, "figures: %lf %lf", &peak, &held) != 2)
        return false;
    regression_run::RunTimes t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    t.cpu = regression_run::seconds(use.ru_utime) + regression_run::seconds(use.ru_stime);
    // The child's own high-water mark: what it held before its exec is not
    // in it.
    t.peak_mb = peak;
    all.add(t);
    all.held.push_back(held);
    return true;
}

void window_after_f11(benchmark::State& state, bool grid)
{
    ForkedProject& p = project(static_cast<int>(state.range(0)), grid);
    Runs all;
    if (p.ready(state) &&
        run_all(state, [&] { return run_child("window " + p.dir.string(), all); }, "the window's child failed"))
        all.report(state);
}

void BM_window_after_f11(benchmark::State& state) { window_after_f11(state, false); }
BENCHMARK(BM_window_after_f11)->Arg(1)->Arg(999)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same over the grid's sections saved.
void BM_window_grid_after_f11(benchmark::State& state) { window_after_f11(state, true); }
BENCHMARK(BM_window_grid_after_f11)->Arg(1)->Arg(999)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_planview_after_f11(benchmark::State& state)
{
    const std::string what = "planview " + std::to_string(state.range(0));
    Runs all;
    if (run_all(state, [&] { return run_child(what, all); }, "the plan view's child failed"))
        all.report(state);
}
BENCHMARK(BM_planview_after_f11)->Arg(1)->Arg(999)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (const char* child = std::getenv("VANTREL_BENCH_MEMORY_CHILD")) {
        const std::string what = child;
        if (what.rfind("window ", 0) == 0)
            return window_child(what.substr(7));
        if (what.rfind("planview ", 0) == 0)
            return planview_child(std::atoi(what.c_str() + 9));
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
