#pragma once
// The "Title Block Editor": its command, its dialog around the canvas
// (app/titleblock/tbecanvas.h) and the Options menu with the editor's commands.
#include "platform/win32.h"

// The whole editor run (menu 9202): settings, borders and headers read,
// the dialog, the files written on OK, the settings written in every case.
// guard 1 disables the plan image window and the world map meanwhile.
// Always 1.
int titleblockeditor_fn(HWND parent, int guard);
INT_PTR TitleBlockEditorDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The Options menu of the run (built by titleblockeditor_fn; null outside
// a run).
HMENU tbe_build_options_menu();
HMENU tbe_options_menu();
// What is selected among the nodes: borders of the current plot size,
// headers with a selected part, and selected header parts (a header with
// both parts selected counts twice).
struct TBE_SELECTION {
    int borders = 0;
    int headers = 0;
    int header_parts = 0;
    bool any() const { return borders > 0 || header_parts > 0; }
};
TBE_SELECTION tbe_selection_summary();
// Enabling, check marks and the Undo and Redo texts of the menu.
void tbe_options_state(HMENU menu);
// Carries out the Options menu command id (500..513).
void tbe_options_command(int id);
