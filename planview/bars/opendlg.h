#pragma once
// "OpenDlg", the program's own file chooser: a directory, its
// subdirectories, the volumes, and the names of the files of one kind.
// Its callers (opening, saving as and deleting projects, the imports and
// the file pickers) pass an OPENDLG_MODE; the chosen name (upper case,
// without extension) and directory (with a trailing separator) are left in
// project_state().chosen_name and chosen_dir.
#include <ctime>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/user.h"

enum OPENDLG_MODE : int {
    OPENDLG_OPEN = 0,
    OPENDLG_SAVEAS = 1,
    OPENDLG_DELETE = 2,
    OPENDLG_DXF = 3,
    OPENDLG_GRAPHIC = 4,
    OPENDLG_REPORT = 5,
    OPENDLG_TEXT = 6,
    OPENDLG_PLAN = 7,
    OPENDLG_OBJECTS = 8,
};
inline constexpr int OPENDLG_MODES = 9;

// The start directory of the object import (mode 8), which the roof
// objects install: empty, or one that does not exist, leaves the usual
// projects directory.
void install_objects_startdir(std::string (*start_dir)());

// Runs the chooser; 1 with a name chosen, 0 otherwise. It starts in
// start_dir when that folder exists, else where the mode starts.
int run_opendlg_dialog(HWND owner, int mode, const std::string& start_dir);
int run_opendlg_dialog(HWND owner, int mode);
INT_PTR OpenDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

// The names the chooser lists for a mode in a directory, in the order of
// its sort flag (by name, or newest first with equal times by name).
std::vector<std::string> list_chooser_files(const std::string& dir, int mode, bool by_name);
void fill_file_list(HWND combo, const std::string& dir, int mode, HWND sort_combo);

// The extension (with its period) of the files a mode lists.
std::string chooser_extension(int mode);

// The sorted list fill_file_list builds.
void insert_sorted_file(const std::string& name, std::time_t created, bool by_name);
std::vector<std::string> take_file_list();
void free_file_list();

// The directory list: "[..]" first unless dir is the root, then "[NAME]"
// for each subdirectory (undo folders never, project folders only in the
// text-file mode).
std::vector<std::string> list_chooser_dirs(const std::string& dir, int mode);
void fill_dir_list(HWND listbox, const std::string& dir, int mode);
// "[..]" goes to the parent, "[NAME]" into the folder NAME as found on disk.
std::string change_dir_path(const std::string& dir, const std::string& entry);

// The volumes offered: "/", the home folder, and the folders under
// /media, /run/media/<user> and /mnt (each with a trailing separator).
std::vector<std::string> chooser_volumes();
void fill_drive_combo(HWND combo, const std::string& dir);
// The directory a chosen volume leads to: the projects directory itself
// when it lies on that volume.
std::string volume_start_dir(const std::string& volume, const std::string& projects_dir);

void draw_dirlist_item(const DRAWITEMSTRUCT& item);

// The seven "filelist_sortbyname_*" keys (1 by name, 0 by date).
int& filelist_sortbyname(int mode);
void load_filelist_sort();
void save_filelist_sort();
