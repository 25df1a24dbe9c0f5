#pragma once
// The command dispatcher: every command id (menu, tool-window button,
// popup, quick menu, accelerator, digitizer button) arrives here as the
// main window's WM_COMMAND and reaches its handler or starts its mode.
#include "platform/win32.h"

// Dispatches one command (the low word of wparam); unknown ids do nothing.
void open_pp(HWND main, WPARAM wparam);

// What the command table says of a command id.
struct COMMAND_INFO {
    int topic = -1;     // help topic set while it runs, -1 none
    bool recent = false;  // entered in the recent drawing commands
    bool undo = false;    // undo checkpoint after the handler
    int mode = 0;         // mode started (0: a handler runs)
    int sub = 0;          // the mode's sub-option
};
// False for an id the table does not hold.
bool command_info(int id, COMMAND_INFO& info);

// Handlers of the main menu's own commands.
int save_project_cmd(HWND main);
int backup_project_cmd(HWND main);
int draw_cmd(HWND main);
int estimate_cmd(HWND main);
int unzoom_cmd(HWND main);
void toggle_ortho();
void toggle_attach();
// Says how this copy of the program is updated: it looks for no updates
// and fetches nothing over the network.
int check_for_updates(HWND main);
inline constexpr const char* UPDATES_TEXT =
    "Vantrel does not check for updates: it fetches nothing over the network and sends nothing. A newer "
    "version comes as a newer copy of the program's source, built and started with scripts/run.sh; your "
    "projects, settings and materials database stay in the program directory and are kept.";
