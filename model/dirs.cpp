#include "model/dirs.h"

#include "platform/paths.h"

PROGRAM_DIRS& program_dirs()
{
    static PROGRAM_DIRS dirs = [] {
        PROGRAM_DIRS d;
        d.program_dir = program_dir();
        d.projects_dir = d.program_dir;
        d.auxfiles_dir = without_trailing_sep(d.program_dir);
        return d;
    }();
    return dirs;
}

std::string project_dir_path()
{
    const PROGRAM_DIRS& d = program_dirs();
    return d.projects_dir + d.project_name + ".DIR";
}

std::string project_tmp_path()
{
    const PROGRAM_DIRS& d = program_dirs();
    return d.projects_dir + d.project_name + ".TMP";
}

std::string project_file_path(std::string_view name) { return path_join(project_dir_path(), name); }

std::string auxfiles_path(std::string_view name) { return path_join(program_dirs().auxfiles_dir, name); }
