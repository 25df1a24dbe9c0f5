#pragma once
// The directories the program works with and the open project's name.
// Directory texts keep the case they came with (user and system paths are
// never upper-cased on Linux); names the program makes are upper case.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct PROGRAM_DIRS {
    std::string program_dir;   // with a trailing separator
    std::string projects_dir;  // with a trailing separator
    std::string auxfiles_dir;  // without a trailing separator
    std::string project_name;  // the open project, no directory or extension
};

// The one set of directories; at first use all three are the program
// directory and no project is named.
PROGRAM_DIRS& program_dirs();

// "<projects_dir><project_name>.DIR" and "....TMP".
std::string project_dir_path();
std::string project_tmp_path();
// A file in the open project's directory, and in the auxiliary-files one.
std::string project_file_path(std::string_view name);
std::string auxfiles_path(std::string_view name);

// When the auxiliary-files directory does not exist, falls back to the
// program directory (without its trailing separator) and says so.
void ensure_auxiliaryfilespath();
// The projects directory: the setting "projects_path" when
// "projects_usepath" is set and the directory exists, else the program
// directory; kept with a trailing separator.
void get_projects_dir();

// Sets program_dir from the program file's directory (trailing separator
// added); returns its length.
int get_program_dir();

// True when path names an existing directory.
bool dir_exists(std::string_view path);
// Names of the files (not directories) of dir, in name order.
std::vector<std::string> list_dir_files(std::string_view dir);
// The same into names; false when the directory could not be listed.
bool list_dir_files(std::string_view dir, std::vector<std::string>& names);
// A file as its folder's listing gives it: the name as the folder holds it
// and, when the listing was asked for it, the size in bytes of a regular
// file (-1 when not asked, not a regular file or not known).
struct DIR_FILE {
    std::string name;
    std::int64_t size = -1;
};
// The same as entries; the files whose names with_size accepts have their
// size asked of the folder as it is listed (no other lookup of the name).
bool list_dir_files(std::string_view dir, std::vector<DIR_FILE>& files,
                    const std::function<bool(std::string_view name)>& with_size);

// Removes every file of "<projects_dir><name>.DIR" and then the directory;
// 1 when the directory is gone afterwards.
int delete_project_dir(std::string_view projects_dir, std::string_view name);
