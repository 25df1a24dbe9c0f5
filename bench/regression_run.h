#pragma once
// The program run from outside as the planes regression run runs it
// ("vantrel /rp FOLDER" over a folder of one project, headless): a saved
// project of generated sections (tests/geometry/generated_project.h) in a
// folder with its own program directory, and one run of the program over
// it, optionally on given processors, with what it cost the child.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_folder.h"
#include "bench/temp_project.h"
#include "estimating/sectlist.h"
#include "geometry/roofstore.h"
#include "materials/metpan.h"
#include "model/dirs.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "tests/geometry/generated_project.h"

namespace regression_run {

namespace fs = std::filesystem;

// What a saved project holds: the world its sections are placed in (set
// before its stores are made) and `count` sections added to the open
// project (1 when all were made); the generated sections unless given.
struct Sections {
    void (*world)() = generated::use_generated_world;
    int (*add)(int count) = generated::add_generated_sections;
};

// A folder holding one saved project JOB of the given number of sections,
// and a program directory for the child.
struct SavedProject {
    fs::path dir;
    // Whether the program ran once in its directory.
    bool started = false;

    explicit SavedProject(int sections, Sections kind = {})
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
        kind.world();
        start_bench_stores();
        if (kind.add(sections) != 1 || write_sections(1, -1) != 1)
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

inline SavedProject& saved(int sections)
{
    static std::map<int, std::unique_ptr<SavedProject>> all;
    auto& p = all[sections];
    if (!p)
        p = std::make_unique<SavedProject>(sections);
    return *p;
}

inline double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

// The first `count` processors this process may run on; false when it may
// run on fewer.
inline bool first_processors(int count, cpu_set_t& set)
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
    double cpu = 0;      // the child's processor seconds, user and system, all threads
    double wall = 0;     // seconds from its start to its end
    double peak_mb = 0;  // the most it held in memory at once (its maxrss), in MB
};

// Runs the regression over the folder of a saved project (SavedProject's
// dir), on the given processors when `processors` is set; false when it
// failed.
inline bool run_regression(const fs::path& dir, const char* exe, RunTimes& times,
                           const cpu_set_t* processors = nullptr)
{
    const std::string folder = (dir / "projects").string() + "/";
    // Each run starts without the files of the last.
    for (const auto& e : fs::directory_iterator(dir / "projects"))
        if (e.path().filename().string().find("PLANES_REGRESSIONTEST") != std::string::npos)
            fs::remove(e.path());
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (processors && sched_setaffinity(0, sizeof *processors, processors) != 0)
            _exit(126);
        setenv("VANTREL_HOME", (dir / "home").c_str(), 1);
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
    times.peak_mb = static_cast<double>(use.ru_maxrss) / 1024.0;
    // The run must have opened and rebuilt the project.
    std::ifstream summary(folder + "PLANES_REGRESSIONTEST_SUMMARY.txt");
    const std::string text((std::istreambuf_iterator<char>(summary)), std::istreambuf_iterator<char>());
    return text.find("[INITIAL") != std::string::npos || text.find("[PASS") != std::string::npos;
}

}  // namespace regression_run
