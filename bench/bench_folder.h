#pragma once
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "model/dirs.h"
#include "model/jobthreads.h"
#include "model/savetx.h"

// Removes a benchmark's project folder as closing the project leaves it:
// the links of its last undo checkpoint made (a job of the helpers'), no
// helper left, then the folder removed. A folder that cannot be removed is
// reported on standard error, never thrown (a removal at the program's end
// would end it by std::terminate).
inline void remove_bench_folder(const std::filesystem::path& dir)
{
    finish_snapshot_links(project_tmp_path());
    job_threads::stop_helpers();
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    if (error)
        std::fprintf(stderr, "The benchmark's folder %s could not be removed: %s\n", dir.c_str(),
                     error.message().c_str());
}
