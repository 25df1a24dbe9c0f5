#pragma once
// The list of recently opened projects, held in the program settings
// (PROGRAM_SETTINGS::recent_projects and max_pp, loaded from "pp_1" ..
// "pp_<max_pp>" and "max_pp"). Each entry is a projects directory followed
// by a project name (no extension), the name upper case, or empty; max_pp
// (0..9) entries are kept and shown, 0 switching the list off. The File
// menu shows them as items 1501 .. 1509 after a separator.
#include <string>
#include <string_view>

#include "platform/win32.h"

inline constexpr int RECENT_TEXT_SIZE = 260;  // an entry and its NUL
inline constexpr int ID_RECENT_FIRST = 1501;

// The entry form of a projects directory and a project name.
std::string recent_entry_of(std::string_view projects_dir, std::string_view name);
// True when two entries name the same project: equal directories, names
// equal ignoring case.
bool same_recent_entry(std::string_view a, std::string_view b);

// Puts the open project first (nothing while the regression run is active
// or max_pp is 0).
void add_recent_project();
// Puts path first: an entry already in the list moves to the front, a new
// one pushes the last entry out.
void add_recent_path(std::string_view path);
// Drops the entry equal to path and closes the gap.
void remove_recent_project(std::string_view path);
// Moves the non-empty entries to the front in their order.
void compact_recent_list();

// The File menu's items of the list: built when the main window is made
// and after max_pp changed, removed before a rebuild; kept in step with
// the list after every change by sync_recent_menu.
void build_recent_menu(HWND main_window);
void remove_recent_menu(HWND main_window);
void sync_recent_menu();
// The label of entry i: "&<i + 1> <entry>" with every '&' of the entry
// doubled.
std::string recent_menu_label(int i);

// 1 while the planes regression run is active.
int is_regressionrun();
