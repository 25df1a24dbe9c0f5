// Timing of the plan view at screen size (1920 x 1080): the redraw of an
// empty project, then of the benchmarks' 999-section grid (section_grid.h),
// full (with the planes and the display list built again; the sections
// unchanged since the last full redraw give their kept records), full with
// every section drawn again (as before the records were kept), and
// replayed from the display list; full and replayed also with the list
// drawn each time rather than its kept pixels written ("_drawn"); the zoom
// to a view not shown before, the first redraw after opening the project
// and the redraw with every kept drawing dropped. What the drawing layer
// costs a redraw shows here, in the same run as a memset of the frame
// (1920 x 1080 x 4 bytes) and a zoom redraw, the units the redraws are
// measured in: each row gives its first call apart from the median of the
// rest, and both over the zoom and in memsets (zoom_ratio.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "planview/draw/dlist.h"
#include "planview/draw/redraw.h"
#include "estimating/coverdraw.h"
#include "bench/grid_planview.h"
#include "bench/section_grid.h"
#include "bench/temp_project.h"
#include "bench/zoom_ratio.h"
#include "model/dirs.h"
#include "model/lifecycle.h"

namespace {

constexpr int kScreenWidth = 1920, kScreenHeight = 1080;

// A project in a temporary folder shown in a plan view of screen size;
// the grid's sections are added when a benchmark first asks for them.
struct ScreenView {
    TempProject files{section_grid::kCorner};
    GridPlanView view{kScreenWidth, kScreenHeight};
    bool sections = false;

    ScreenView() { view.draw(); }

    void with_sections()
    {
        if (sections)
            return;
        section_grid::add_sections();
        view.draw();
        sections = true;
    }
};

ScreenView& view()
{
    static ScreenView v;
    return v;
}

// Each row's calls are timed alone and reported beside zoom redraws of the
// grid timed after them (zoom_ratio.h; a zoom between the calls would take
// away the kept pixels of the view the next call finds), in memsets too.
void report_row(benchmark::State& state, zoom_ratio::Row& row)
{
    row.memset_ms = zoom_ratio::frame_memset_ms(kScreenWidth, kScreenHeight);
    row.report(state);
}

void BM_screen_frame_memset(benchmark::State& state)
{
    std::vector<unsigned char> frame(static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 4);
    int value = 0;
    for (auto _ : state) {
        std::memset(frame.data(), ++value & 0xFF, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_screen_frame_memset)->Unit(benchmark::kMillisecond);

void BM_screen_empty_full_redraw(benchmark::State& state)
{
    view();
    std::vector<double> ms;
    for (auto _ : state)
        ms.push_back(zoom_ratio::timed_ms([] { planview_redraw(1, 0); }));
    // No grid to zoom yet: the memsets alone.
    state.counters["memsets"] = zoom_ratio::median(ms) / zoom_ratio::frame_memset_ms(kScreenWidth, kScreenHeight);
}
BENCHMARK(BM_screen_empty_full_redraw)->Unit(benchmark::kMillisecond);

void BM_screen_empty_replay_redraw(benchmark::State& state)
{
    view();
    std::vector<double> ms;
    for (auto _ : state)
        ms.push_back(zoom_ratio::timed_ms([] { planview_redraw(0, 0); }));
    state.counters["memsets"] = zoom_ratio::median(ms) / zoom_ratio::frame_memset_ms(kScreenWidth, kScreenHeight);
}
BENCHMARK(BM_screen_empty_replay_redraw)->Unit(benchmark::kMillisecond);

void BM_screen_999_replay_redraw(benchmark::State& state)
{
    view().with_sections();
    zoom_ratio::Row row;
    for (auto _ : state)
        row.time([] { planview_redraw(0, 0); });
    state.counters["records"] = static_cast<double>(dlist_nodes().size());
    state.counters["line_calls"] = static_cast<double>(dlist_replay_line_calls());
    state.counters["kept_ink"] = dlist_kept_ink_written();
    report_row(state, row);
}
BENCHMARK(BM_screen_999_replay_redraw)->Unit(benchmark::kMillisecond);

// The same replay drawn each time: the pixels of the last replay not kept.
void BM_screen_999_replay_redraw_drawn(benchmark::State& state)
{
    view().with_sections();
    set_dlist_kept_ink(0);
    zoom_ratio::Row row;
    for (auto _ : state)
        row.time([] { planview_redraw(0, 0); });
    set_dlist_kept_ink(1);
    state.counters["line_calls"] = static_cast<double>(dlist_replay_line_calls());
    report_row(state, row);
}
BENCHMARK(BM_screen_999_replay_redraw_drawn)->Unit(benchmark::kMillisecond);

// Replays while the user scrolls: the window moved by a few pixels each
// time, the whole plan (argument 1) or a quarter of its width (4, zoomed
// into the grid's middle; what lies outside is passed over).
void BM_screen_999_replay_scrolled(benchmark::State& state)
{
    view().with_sections();
    const WORLD_WINDOW whole = planview_window();
    const double zoom = static_cast<double>(state.range(0));
    const double w = (whole.xmax - whole.xmin) / zoom, h = (whole.ymax - whole.ymin) / zoom;
    const double cx = (whole.xmax + whole.xmin) / 2, cy = (whole.ymax + whole.ymin) / 2;
    const double step = 3 * w / kScreenWidth;
    int k = 0;
    zoom_ratio::Row row;
    for (auto _ : state) {
        const double dx = step * (k++ % 4);
        planview_window() = WORLD_WINDOW{cx + w / 2 + dx, cy + h / 2 + dx, cx - w / 2 + dx, cy - h / 2 + dx};
        row.time([] { planview_redraw(0, 0); });
    }
    planview_window() = whole;
    report_row(state, row);
}
BENCHMARK(BM_screen_999_replay_scrolled)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_screen_999_full_redraw(benchmark::State& state)
{
    view().with_sections();
    zoom_ratio::Row row;
    for (auto _ : state)
        row.time([] { planview_redraw(1, 0); });
    state.counters["sections_given"] = static_cast<double>(kept_plan_sections_given());
    state.counters["kept_ink"] = dlist_kept_ink_written();
    report_row(state, row);
}
BENCHMARK(BM_screen_999_full_redraw)->Unit(benchmark::kMillisecond);

// The same full redraw drawing the list each time: the pixels of the
// last replay not kept.
void BM_screen_999_full_redraw_drawn(benchmark::State& state)
{
    view().with_sections();
    set_dlist_kept_ink(0);
    zoom_ratio::Row row;
    for (auto _ : state)
        row.time([] { planview_redraw(1, 0); });
    set_dlist_kept_ink(1);
    report_row(state, row);
}
BENCHMARK(BM_screen_999_full_redraw_drawn)->Unit(benchmark::kMillisecond);

// The full redraw as it was before the sections' records were kept: every
// section drawn again.
void BM_screen_999_full_redraw_every_section(benchmark::State& state)
{
    view().with_sections();
    set_plan_record_keeping(0);
    zoom_ratio::Row row;
    for (auto _ : state)
        row.time([] { planview_redraw(1, 0); });
    set_plan_record_keeping(1);
    report_row(state, row);
}
BENCHMARK(BM_screen_999_full_redraw_every_section)->Unit(benchmark::kMillisecond);

// The redraws as the user meets them after opening the project, each
// beside a zoom redraw: the first full redraw after the project opened,
// then the same redraw again. The grid's project is saved once in a folder
// of its own; each run is a process of its own (this program started again
// with VANTREL_BENCH_OPEN_CHILD=open:FOLDER), so that nothing was drawn,
// kept or allocated before: the program's fonts, pens and empty plan view
// made, then the project opened (open_ms: reading it and building its
// planes). The counters are the medians over the runs
// (VANTREL_BENCH_OPEN_RUNS, 3 unless given) of each run's figures:
// first_ms is the first redraw after opening, median_ms the redraws after
// it; first_faults the pages of memory the first redraw touched for the
// first time (a fault each). A first run, not counted, makes what the
// program makes on its first start in a folder.
constexpr int kRedrawsAfterOpen = 7;

// VANTREL_BENCH_OPEN_CHILD=make:FOLDER: the grid's project saved as JOB in
// FOLDER (made anew).
int make_project_child(const std::filesystem::path& folder)
{
    {
        TempProject files{section_grid::kCorner};
        section_grid::add_sections();
        if (write_sections(1, -1) != 1)
            return 1;
        free_sectlist();
        free_inflist();
        clear_sect_stack();
        remove_bench_folder(files.dir / "JOB.TMP");
        remove_bench_folder(folder);
        std::filesystem::rename(files.dir, folder);
    }
    return 0;
}

int open_project_child(const std::filesystem::path& folder)
{
    using namespace zoom_ratio;
    remove_bench_folder(folder / "JOB.TMP");
    GridPlanView view{kScreenWidth, kScreenHeight};
    const WORLD_WINDOW window = planview_window();
    planview_redraw(1, 0);
    PROGRAM_DIRS& d = program_dirs();
    d.projects_dir = folder.string() + "/";
    d.auxfiles_dir = (folder / "AUX").string();
    d.project_name = "JOB";
    set_world_corner(section_grid::kCorner, section_grid::kCorner);
    const double open_ms = timed_ms([] { openproj(nullptr); });
    if (!project_flags().project_open)
        return 1;
    planview_window() = window;
    Row row;
    row.memset_ms = frame_memset_ms(kScreenWidth, kScreenHeight);
    // The pages of memory the first redraw touched first (each a fault).
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const double first = timed_ms([] { redraw_view(1, 0); });
    getrusage(RUSAGE_THREAD, &after);
    row.add_ms(first);
    for (int i = 1; i < kRedrawsAfterOpen; ++i)
        row.add([] { redraw_view(1, 0); });
    const Figures f = row.figures();
    std::printf("figures: %.6f %.6f %.6f %.6f %.6f %ld\n", open_ms, f.first, f.median, f.zoom, f.memset,
                after.ru_minflt - before.ru_minflt);
    return 0;
}

int run_child(const char* what)
{
    const std::string w = what;
    if (w.rfind("make:", 0) == 0)
        return make_project_child(w.substr(5));
    if (w.rfind("open:", 0) == 0)
        return open_project_child(w.substr(5));
    return 1;
}

// This program started again with VANTREL_BENCH_OPEN_CHILD=what; each
// "figures:" line it writes is given to `figures`. Whether it succeeded.
template <class F>
bool run_self(const std::string& what, F&& figures)
{
    char self[4096] = {};
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        return false;
    const std::string command =
        "VANTREL_BENCH_OPEN_CHILD='" + what + "' '" + std::string(self, static_cast<std::size_t>(len)) + "'";
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return false;
    char line[512];
    while (std::fgets(line, sizeof line, child))
        figures(line);
    return pclose(child) == 0;
}

// The saved project's folder, made on first use by a child, removed when
// this program ends.
struct SavedGrid {
    std::filesystem::path dir;
    bool made = false;
    SavedGrid()
    {
        char tmpl[] = "/tmp/vantrel-bench-open-XXXXXX";
        if (!mkdtemp(tmpl))
            return;
        dir = tmpl;
        made = run_self("make:" + (dir / "saved").string(), [](const char*) {}) &&
               run_self("open:" + (dir / "saved").string(), [](const char*) {});
    }
    ~SavedGrid()
    {
        if (!dir.empty())
            remove_bench_folder(dir);
    }
    SavedGrid(const SavedGrid&) = delete;
    SavedGrid& operator=(const SavedGrid&) = delete;
};

void BM_screen_999_redraw_after_open(benchmark::State& state)
{
    static SavedGrid saved;
    if (!saved.made) {
        state.SkipWithError("the project could not be saved and opened");
        return;
    }
    const char* n = std::getenv("VANTREL_BENCH_OPEN_RUNS");
    const long runs = n && std::strtol(n, nullptr, 10) > 0 ? std::strtol(n, nullptr, 10) : 3;
    std::vector<double> open, first, rest, zoom, memset, faults;
    for (auto _ : state) {
        for (long r = 0; r < runs; ++r) {
            bool read = false;
            const bool ran = run_self("open:" + (saved.dir / "saved").string(), [&](const char* line) {
                double v[5] = {};
                long touched = 0;
                if (std::sscanf(line, "figures: %lf %lf %lf %lf %lf %ld", &v[0], &v[1], &v[2], &v[3], &v[4],
                                &touched) != 6)
                    return;
                faults.push_back(static_cast<double>(touched));
                open.push_back(v[0]);
                first.push_back(v[1]);
                rest.push_back(v[2]);
                zoom.push_back(v[3]);
                memset.push_back(v[4]);
                read = true;
            });
            if (!ran || !read) {
                state.SkipWithError("the run after opening failed");
                return;
            }
        }
    }
    using zoom_ratio::median;
    zoom_ratio::report(state, {median(first), median(rest), median(zoom), median(memset)});
    state.counters["open_ms"] = median(open);
    state.counters["first_faults"] = median(faults);
}
BENCHMARK(BM_screen_999_redraw_after_open)->Unit(benchmark::kMillisecond)->Iterations(1);

// The zoom to a view never shown before (zoom_ratio.h), alone: the unit the
// rows above and below are measured in, in memsets of the frame.
void BM_screen_999_zoom_redraw(benchmark::State& state)
{
    view().with_sections();
    std::vector<double> ms;
    for (auto _ : state)
        ms.push_back(zoom_ratio::zoom_redraw_ms());
    const double memset = zoom_ratio::frame_memset_ms(kScreenWidth, kScreenHeight);
    const double zoom = zoom_ratio::median(ms);
    state.counters["zoom_ms"] = zoom;
    state.counters["memset_ms"] = memset;
    state.counters["zoom_memsets"] = memset > 0 ? zoom / memset : 0.0;
}
BENCHMARK(BM_screen_999_zoom_redraw)->Unit(benchmark::kMillisecond);

// A full redraw with every kept drawing dropped before it (the sections'
// kept records, the display list with its kept pixels and replay work),
// beside a zoom redraw; the first call is the first full redraw of this
// program's grid after the one that built its planes. first_faults and
// faults: the pages of memory the first redraw and the median one touched
// for the first time.
void BM_screen_999_redraw_caches_dropped(benchmark::State& state)
{
    view().with_sections();
    zoom_ratio::Row row;
    std::vector<double> faults;
    for (auto _ : state) {
        state.PauseTiming();
        forget_kept_plan_records();
        dlist_free();
        state.ResumeTiming();
        // The pages of memory the redraw touched first (a fault each).
        long touched = 0;
        row.add(state, [&] {
            rusage before{}, after{};
            getrusage(RUSAGE_THREAD, &before);
            planview_redraw(1, 0);
            getrusage(RUSAGE_THREAD, &after);
            touched = after.ru_minflt - before.ru_minflt;
        });
        faults.push_back(static_cast<double>(touched));
    }
    report_row(state, row);
    state.counters["first_faults"] = faults.empty() ? 0.0 : faults.front();
    state.counters["faults"] =
        zoom_ratio::median(std::vector<double>(faults.begin() + (faults.size() > 1 ? 1 : 0), faults.end()));
}
BENCHMARK(BM_screen_999_redraw_caches_dropped)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv)
{
    if (const char* child = std::getenv("VANTREL_BENCH_OPEN_CHILD"))
        return run_child(child);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
