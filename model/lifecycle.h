#pragma once
// The project life cycle: opening (creating a new project, offering the
// auto backup after an unclean end), closing, Save As, Delete and Open.
// A project N in the projects directory P is the directory "P/N.DIR"; its
// undo snapshots live in "P/N.TMP" while it is open.
#include "platform/win32.h"

// Opens the project named by projects_dir and project_name, creating it
// when new; 1 when a project is open afterwards.
int openproj(HWND main_window);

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
