#include "model/dirs.h"

#include "model/message.h"
#include "model/settings.h"
#include "platform/files.h"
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

namespace {

bool is_directory(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string without_trailing_seps(std::string path)
{
    while (path.size() > 1 && path.back() == PATH_SEP)
        path.pop_back();
    return path;
}

}  // namespace

void ensure_auxiliaryfilespath()
{
    PROGRAM_DIRS& d = program_dirs();
    if (is_directory(d.auxfiles_dir))
        return;
    d.auxfiles_dir = without_trailing_seps(d.program_dir);
    show_message("ERROR(ensure_auxiliaryfilespath): Auxiliary Files path doesn't exist; reset.");
}

void get_projects_dir()
{
    PROGRAM_DIRS& d = program_dirs();
    const PROGRAM_SETTINGS& s = program_settings();
    if (s.projects_usepath && is_directory(s.projects_path))
        d.projects_dir = with_trailing_sep(s.projects_path);
    else
        d.projects_dir = d.program_dir;
}
