#pragma once
// The directories the program works with and the open project's name.
// Directory texts keep the case they came with (user and system paths are
// never upper-cased on Linux); names the program makes are upper case.
#include <string>
#include <string_view>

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
