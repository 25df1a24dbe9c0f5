/*
 * Builds the paths the program works with from one shared set of directory texts, and tests, lists
 * and removes directories on disk. The path builders read program_dirs() afresh at each call, so a
 * changed projects directory or project name shows in the next path asked for. get_projects_dir
 * and ensure_auxiliaryfilespath fall back on program_dir as it stands, so a value set by
 * get_program_dir reaches them only when that ran first. The list_dir_files overloads are layers
 * over the one that walks the folder.
 */
#include "model/dirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "model/message.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "model/strhelp.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sysfile.h"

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
    // projects_dir already ends in a separator, so plain joining is enough: "/jobs/" and "HOUSE"
    // give "/jobs/HOUSE.DIR".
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

std::string without_trailing_seps(std::string path)
{
    // Stopping at one character keeps a root directory from becoming an empty path.
    while (path.size() > 1 && path.back() == PATH_SEP)
        path.pop_back();
    return path;
}

}  // namespace

void ensure_auxiliaryfilespath()
{
    PROGRAM_DIRS& d = program_dirs();
    if (dir_exists(d.auxfiles_dir))
        return;
    d.auxfiles_dir = without_trailing_seps(d.program_dir);
    show_message("ERROR(ensure_auxiliaryfilespath): Auxiliary Files path doesn't exist; reset.");
}

void get_projects_dir()
{
    PROGRAM_DIRS& d = program_dirs();
    const PROGRAM_SETTINGS& s = program_settings();
    if (s.projects_usepath && dir_exists(s.projects_path))
        d.projects_dir = with_trailing_sep(s.projects_path);
    else
        d.projects_dir = d.program_dir;
}

int get_program_dir()
{
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    std::string dir = path_dir(std::string_view(buffer, n));
    fix_backslash(dir, 1);
    program_dirs().program_dir = dir;
    return static_cast<int>(dir.size());
}

bool dir_exists(std::string_view path)
{
    if (path.empty())
        return false;
    // A string_view need not end in a zero byte, so the path is copied into a string for the call.
    DWORD attributes = GetFileAttributesA(std::string(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool list_dir_files(std::string_view dir, std::vector<DIR_FILE>& files,
                    const std::function<bool(std::string_view name)>& with_size)
{
    files.clear();
    // The folder as FindFirstFileA takes it from the pattern "dir/*", listed
    // the same way, without asking the system about each entry whose kind
    // the listing tells: a project folder holds a thousand files.
    const std::string pattern = path_join(dir, "*");
    const std::size_t slash = pattern.rfind(PATH_SEP);
    const std::string folder =
        resolve_ci(slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash)));
    DIR* d = sysfile::opendir(folder);
    if (!d)
        return false;
    while (const dirent* e = ::readdir(d)) {
        bool is_dir = e->d_type == DT_DIR;
        // For these two kinds the entry doesn't say what it leads to. stat follows links, so a
        // link to a directory is left out, while a broken link is listed as a file.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            is_dir = ::stat(path_join(folder, e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (is_dir)
            continue;
        DIR_FILE& f = files.emplace_back(DIR_FILE{e->d_name, -1});
        struct stat st;
        // with_size is tested before it is called because the overload for names passes nullptr.
        if (with_size && with_size(f.name) && ::fstatat(dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
            f.size = st.st_size;
    }
    ::closedir(d);
    // readdir promises no order. The comparison is by bytes, so upper case sorts before lower
    // case.
    std::sort(files.begin(), files.end(), [](const DIR_FILE& a, const DIR_FILE& b) { return a.name < b.name; });
    return true;
}

bool list_dir_files(std::string_view dir, std::vector<std::string>& names)
{
    names.clear();
    std::vector<DIR_FILE> files;
    if (!list_dir_files(dir, files, nullptr))
        return false;
    names.reserve(files.size());
    for (DIR_FILE& f : files)
        names.push_back(std::move(f.name));
    return true;
}

std::vector<std::string> list_dir_files(std::string_view dir)
{
    std::vector<std::string> names;
    list_dir_files(dir, names);
    return names;
}

int delete_project_dir(std::string_view projects_dir, std::string_view name)
{
    std::string dir = std::string(projects_dir) + std::string(name) + ".DIR";
    // The listing leaves out subdirectories, so a directory that holds one can't be removed and
    // the result is 0.
    for (const std::string& file : list_dir_files(dir))
        retry_remove(path_join(dir, file).c_str());
    // Up to three tries. The result comes from dir_exists, so a directory that was never there
    // also gives 1.
    for (int i = 0; i < 3 && crt::rmdir(dir.c_str()) != 0; ++i) {
    }
    return dir_exists(dir) ? 0 : 1;
}
