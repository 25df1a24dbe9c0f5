#pragma once
// Runs a command-line tool once per benchmark iteration, so that a read
// of the program can be set beside the library's own tool on the same
// file in the same run, process against process, start-up included.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench_tool {

// Runs a program with its arguments, its output thrown away, adding its
// processor time to cpu_ms; false when it could not be run or failed.
inline bool run(std::vector<std::string> args, double& cpu_ms)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    cpu_ms += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool installed(const char* name)
{
    const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// Runs the tool of args[0] once per iteration, its picture written to out
// (removed afterwards; empty: the tool writes to standard output, thrown
// away); skipped with missing when it is not installed. The tool's
// processor time (user and system) is the counter child_cpu_ms.
inline void time_tool(benchmark::State& state, const std::vector<std::string>& args, const std::string& out,
                      const char* missing)
{
    if (!installed(args[0].c_str())) {
        state.SkipWithError(missing);
        return;
    }
    double cpu_ms = 0;
    for (auto _ : state)
        if (!run(args, cpu_ms))
            state.SkipWithError((args[0] + " failed").c_str());
    if (!out.empty())
        std::remove(out.c_str());
    state.counters["child_cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
}

}  // namespace bench_tool
