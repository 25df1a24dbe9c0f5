#pragma once
// An empty open project in a temporary folder for the benchmarks: the
// project, temporary and auxiliary folders, the section and info stores,
// the default metal panel, and the digitizer corner given. Removed again
// when it goes, the program's folders and open flag as they were before.
#include <cstdlib>
#include <filesystem>

#include "bench/bench_folder.h"
#include "geometry/plan_scale.h"
#include "materials/metpan.h"
#include "model/dirs.h"
#include "model/secinfo.h"
#include "model/sections.h"

// The section and info stores made anew, and the default metal panel
// written as the project's only one: what every benchmark project starts
// from once its folders and world are set.
inline void start_bench_stores()
{
    s_crt();
    i_crt();
    metpan_list().records = {default_metpan_rec()};
    metpan_list().loaded = true;
    write_metpanlist();
    free_metpan_list();
}

struct TempProject {
    std::filesystem::path dir;
    PROGRAM_DIRS kept_dirs = program_dirs();
    int kept_open = project_flags().project_open;

    explicit TempProject(double corner)
    {
        char tmpl[] = "/tmp/vantrel-bench-XXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        dir = tmpl;
        PROGRAM_DIRS& d = program_dirs();
        d.projects_dir = dir.string() + "/";
        d.auxfiles_dir = (dir / "AUX").string();
        d.project_name = "JOB";
        std::filesystem::create_directories(dir / "JOB.DIR");
        std::filesystem::create_directories(dir / "JOB.TMP");
        std::filesystem::create_directories(dir / "AUX");
        project_flags().project_open = 1;
        set_world_corner(corner, corner);
        start_bench_stores();
    }
    ~TempProject()
    {
        remove_bench_folder(dir);
        program_dirs() = kept_dirs;
        project_flags().project_open = kept_open;
    }
    TempProject(const TempProject&) = delete;
    TempProject& operator=(const TempProject&) = delete;
};
