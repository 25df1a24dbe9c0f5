#pragma once
// Rows measured in a process of their own, so that each row's first call is
// the first after opening the project whatever rows ran before: the
// benchmark runs this program again (VANTREL_BENCH_CHILD="k fd" in its
// environment), whose main hands row set k to the caller's function before
// Google Benchmark starts; that opens the project, times its rows
// (zoom_ratio.h) and their figures come back through a pipe.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/zoom_ratio.h"

namespace child_rows {

inline constexpr int kMaxRows = 4;

// The figures of a child's rows.
struct Report {
    zoom_ratio::Figures rows[kMaxRows];
};

// In the benchmark: row set k measured in a new process of this program.
// False (the benchmark skipped with the reason) when the child failed.
inline bool run(benchmark::State& state, int k, Report& r)
{
    int fds[2];
    if (pipe(fds) != 0) {
        state.SkipWithError("no pipe");
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const std::string arg = std::to_string(k) + " " + std::to_string(fds[1]);
        setenv("VANTREL_BENCH_CHILD", arg.c_str(), 1);
        execl("/proc/self/exe", "bench_child", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    const ssize_t n = child < 0 ? -1 : read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || n != static_cast<ssize_t>(sizeof r) ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        state.SkipWithError("the child failed");
        return false;
    }
    return true;
}

// A row's figures as counters named <name>_first_ms, <name>_median_ms,
// <name>_first_per_zoom and <name>_per_zoom (and <name>_second_ms,
// <name>_first_thread_ms and <name>_first_thread_faults where measured).
inline void report_named(benchmark::State& state, const std::string& name, const zoom_ratio::Figures& f)
{
    auto per = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    state.counters[name + "_first_ms"] = f.first;
    state.counters[name + "_median_ms"] = f.median;
    state.counters[name + "_first_per_zoom"] = per(f.first, f.zoom);
    state.counters[name + "_per_zoom"] = per(f.median, f.zoom);
    if (f.second > 0)
        state.counters[name + "_second_ms"] = f.second;
    if (f.first_thread >= 0) {
        state.counters[name + "_first_thread_ms"] = f.first_thread;
        state.counters[name + "_first_thread_faults"] = f.first_faults;
    }
}

// In main, before Google Benchmark: in a child, rows(k) measured and
// written to the parent; returns the child's exit code, else -1 (not a
// child).
template <class Rows>
int child_main(Rows&& rows)
{
    const char* child = std::getenv("VANTREL_BENCH_CHILD");
    if (!child)
        return -1;
    int k = 0, fd = -1;
    if (std::sscanf(child, "%d %d", &k, &fd) != 2)
        return 2;
    const Report r = rows(k);
    return write(fd, &r, sizeof r) == static_cast<ssize_t>(sizeof r) ? 0 : 1;
}

}  // namespace child_rows
