#pragma once
// Rows reported beside a zoom redraw of the same run. A row times each call
// of what it measures (processor time of this thread) and, beside each, a
// redraw of the plan view zoomed to a scale not shown before in the run
// (what a user meets after a zoom), so that the load of the machine
// bears on both alike (or, where a zoom between the calls would change what
// the next call finds, after the row's calls). Its counters give the first
// call apart from the rest (the first after opening the project, or after
// the caches were dropped, pays for what the later ones find made):
//   first_ms, first_per_zoom   the first call, and over the zoom's median;
//   second_ms, second_per_zoom the call after it (which may pay for what
//                              the first left to be worked out);
//   median_ms, per_zoom        the median of the calls after the first;
//   zoom_ms                    the median of the zoom redraws.
// A row timed in wall time also gives what its first call cost this
// thread, the program's (first_thread_ms: its processor time, and
// first_thread_faults: the page faults it took): the rest of the first
// call's time is spent waiting, for the helpers or for the system.
// A row that also times the frame's memset (frame_memset_ms) gives the
// same in memsets (first_memsets, memsets, zoom_memsets).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <vector>

#include <sys/resource.h>

#include "model/shellhooks.h"
#include "planview/draw/viewmap.h"

namespace zoom_ratio {

// Processor time of this thread, in milliseconds.
inline double thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall time, in milliseconds (for calls that hand work to other threads,
// whose processor time is not this thread's).
inline double wall_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The milliseconds f takes: processor time of this thread, or wall time.
template <class F>
double timed_ms(F&& f, bool wall = false)
{
    const double at = wall ? wall_ms() : thread_cpu_ms();
    f();
    return (wall ? wall_ms() : thread_cpu_ms()) - at;
}

// The plan view zoomed about its middle to a scale no zoom of this run
// showed before (in by up to 4 %, a step of 1/100,000 each time) and
// redrawn as zooming in or out by a step redraws it (the display list
// replayed under the new window; drawn in full when the list no longer
// stands for the planes); the time of that redraw. The window is given
// back afterwards (not drawn again). In wall time when asked.
inline double zoom_redraw_ms(bool wall = false)
{
    static long zooms = 0;
    const double f = 1.0 + 1e-5 * static_cast<double>(++zooms % 4000 + 1);
    WORLD_WINDOW& w = planview_window();
    const WORLD_WINDOW kept = w;
    const double cx = (w.xmax + w.xmin) / 2, cy = (w.ymax + w.ymin) / 2;
    const double hw = (w.xmax - w.xmin) / (2 * f), hh = (w.ymax - w.ymin) / (2 * f);
    w = WORLD_WINDOW{cx + hw, cy + hh, cx - hw, cy - hh};
    const double ms = timed_ms([] { redraw_view(0, 0); }, wall);
    planview_window() = kept;
    return ms;
}

// The median of memsets of a frame of width x height pixels of 4 bytes.
inline double frame_memset_ms(int width, int height, int times = 31)
{
    std::vector<unsigned char> frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        ms.push_back(timed_ms([&] {
            std::memset(frame.data(), (i + 1) & 0xFF, frame.size());
            benchmark::DoNotOptimize(frame.data());
            benchmark::ClobberMemory();
        }));
    }
    return median(ms);
}

// What a row reports: its first call, the median of the calls after it,
// the median of the zoom redraws beside them and (when timed) the memset of
// the frame.
struct Figures {
    double first = 0.0, median = 0.0, zoom = 0.0, memset = 0.0;
    double second = 0.0;  // the call after the first (0: none)
    // Of a row timed in wall time, the first call on this thread: its
    // processor time and page faults (-1: not measured).
    double first_thread = -1.0, first_faults = -1.0;
};

// The page faults this thread has taken.
inline long thread_faults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}

inline void report(benchmark::State& state, const Figures& f)
{
    auto per = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    state.counters["first_ms"] = f.first;
    state.counters["median_ms"] = f.median;
    state.counters["zoom_ms"] = f.zoom;
    state.counters["first_per_zoom"] = per(f.first, f.zoom);
    state.counters["per_zoom"] = per(f.median, f.zoom);
    if (f.second > 0) {
        state.counters["second_ms"] = f.second;
        state.counters["second_per_zoom"] = per(f.second, f.zoom);
    }
    if (f.first_thread >= 0) {
        state.counters["first_thread_ms"] = f.first_thread;
        state.counters["first_thread_faults"] = f.first_faults;
    }
    if (f.memset > 0) {
        state.counters["first_memsets"] = per(f.first, f.memset);
        state.counters["memsets"] = per(f.median, f.memset);
        state.counters["zoom_memsets"] = per(f.zoom, f.memset);
    }
}

// The calls of a row in order and the zoom redraws timed beside them.
struct Row {
    std::vector<double> calls, zooms;
    double memset_ms = 0.0;  // 0: not given
    // The calls and the zoom redraws timed in wall time (a row whose calls
    // hand work to other threads), else in processor time of this thread.
    bool wall = false;
    // Of the first call timed in wall time, this thread's share (Figures).
    double first_thread_ms = -1.0, first_faults = -1.0;

    // One call of the row (timed) and a zoom redraw beside it.
    template <class F>
    double add(F&& f)
    {
        const double ms = timed_ms(f);
        add_ms(ms);
        return ms;
    }
    // One call timed alone: where a zoom between the calls would change
    // what the next one finds (the kept pixels of the view, the list), the
    // zoom redraws are timed after the row's loop, when it reports.
    template <class F>
    double time(F&& f)
    {
        const bool first = wall && calls.empty();
        const double cpu = first ? thread_cpu_ms() : 0.0;
        const long faults = first ? thread_faults() : 0;
        const double ms = timed_ms(f, wall);
        if (first) {
            first_thread_ms = thread_cpu_ms() - cpu;
            first_faults = static_cast<double>(thread_faults() - faults);
        }
        calls.push_back(ms);
        return ms;
    }
    // The zoom redraws (9) after the calls, when none was timed beside them.
    void zoom_after()
    {
        if (!zooms.empty())
            return;
        for (int i = 0; i < 9; ++i)
            zooms.push_back(zoom_redraw_ms(wall));
    }
    // A call timed by the caller, and a zoom redraw after it.
    void add_ms(double ms)
    {
        calls.push_back(ms);
        zooms.push_back(zoom_redraw_ms());
    }
    // The same within a benchmark's loop: the zoom redraw is left out of
    // the benchmark's own time.
    template <class F>
    double add(benchmark::State& state, F&& f)
    {
        const double ms = timed_ms(f);
        calls.push_back(ms);
        state.PauseTiming();
        zooms.push_back(zoom_redraw_ms());
        state.ResumeTiming();
        return ms;
    }

    Figures figures() const
    {
        Figures f;
        if (calls.empty())
            return f;
        f.first = calls.front();
        if (calls.size() > 1)
            f.second = calls[1];
        f.median = calls.size() > 1 ? median(std::vector<double>(calls.begin() + 1, calls.end())) : f.first;
        f.zoom = median(zooms);
        f.memset = memset_ms;
        f.first_thread = first_thread_ms;
        f.first_faults = first_faults;
        return f;
    }
    // The figures as counters; the zoom redraws (9) timed now when none
    // was timed beside the calls.
    void report(benchmark::State& state)
    {
        if (calls.empty())
            return;
        zoom_after();
        zoom_ratio::report(state, figures());
    }
};

}  // namespace zoom_ratio
