#pragma once
// The project life cycle: opening (creating a new project, offering the
// auto backup after an unclean end), closing, Save As, Delete and Open.
// A project N in the projects directory P is the directory "P/N.DIR"; its
// undo snapshots live in "P/N.TMP" while it is open.
#include <cstddef>
#include <string>

#include "platform/win32.h"

// Opens the project named by projects_dir and project_name, creating it
// when new; 1 when a project is open afterwards.
int openproj(HWND main_window);
// 1 when the directory holds a saved project (its main shape file); 0 for
// a missing, empty or never-saved directory and for one holding other files.
int is_saved_project_dir(const std::string& dir);

// Close modes.
inline constexpr int CLOSE_ASK = 0;      // ask whether to save a modified project
inline constexpr int CLOSE_SAVE = 1;     // save without asking
inline constexpr int CLOSE_DISCARD = 2;  // discard changes
// Closes the open project; 0 when a save it made failed (the changes are
// then kept in the undo directory, offered for restore at the next open),
// else 1.
int closeproj(HWND main_window, int mode);

// The Save Project As, Delete Project and Open Project commands. The
// chooser's result is read from project_state().chosen_dir/chosen_name.
void saveasproj_cmd(HWND main_window);
void deleteproj_cmd(HWND main_window);
void openproj_cmd(HWND main_window, int ask);

// Opens recent project entry command - 1501 (commands 1501..1509); an
// entry whose directory has gone is dropped from the list after a message.
void open_recent_project(HWND main_window, int command);

// The life-cycle part of the Backup Project command (its handler asks for
// the confirmation): saves the project, copies its directory to
// "<backup_dir>/<name>.DIR" and opens it again.
void backup_project(HWND main_window, const std::string& backup_dir);
