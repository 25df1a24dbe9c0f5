#pragma once
// Window placement helpers that dialogs of every subsystem share: the work
// area of the main window's monitor, keeping windows on it, and centring.
#include <string>

#include "platform/win32.h"

// The main window (class "VANTREL:MAIN"); null before it exists.
HWND main_window();

// The work area of the monitor holding the main window (the primary one
// when it lies on none or does not exist yet). Returns 1.
int get_workarea(RECT& rect);
// Keeps a saved window position on a monitor: a window whose corner lies
// on no monitor, or with no monitor a tenth of the corner monitor's work
// area to the right of or below the corner, is centred on that monitor
// (the primary one when none holds the corner) at half the work area's
// size. Returns 1.
int fit_windowtomonitor(int& x, int& y, int& width, int& height);

// Keeps a window of that size inside the main window's work area.
void fit_to_workarea(int& x, int& y, int width, int height);
void keep_window_onscreen(HWND hwnd);
// A window's screen rectangle as place and size; false without one.
bool get_window_place(HWND hwnd, int& x, int& y, int& width, int& height);
// The main window made active again (tool windows give the activation
// back after a click).
void activate_main_window();

// Centres a window on the work area of the main window's monitor (of the
// primary monitor before the main window exists) and keeps it inside that
// area; its size is kept. Every dialog calls it at WM_INITDIALOG.
void center_window(HWND hwnd);

// The callback every property sheet of the program is created with: before
// the sheet is made it takes the context-help button off its frame
// (DS_CONTEXTHELP, 0x2000, cleared from the frame's template). Returns 0.
int propsheet_callback(HWND hwnd, UINT message, LPARAM lparam);

// One page of run_property_sheet: its template, tab title and procedure
// (the page's lParam is its index).
struct PROPSHEET_PAGE_DEF {
    const char* template_name;
    const char* title;
    INT_PTR (*proc)(HWND, UINT, WPARAM, LPARAM);
};
// Runs a modal property sheet of the pages with OK and Cancel, no Apply
// button and no context help, on start_page. PropertySheetA's result: 1
// after OK, 0 after Cancel, -1 when the sheet could not be made.
INT_PTR run_property_sheet(HWND parent, const char* caption, const PROPSHEET_PAGE_DEF* pages, int count,
                           int start_page);

// The text of entry index of a combo box or a list box ("" when there is
// no such entry).
std::string combo_item_text(HWND combo, int index);
std::string list_item_text(HWND list, int index);
// Empties a combo box, adds count texts and selects entry selected.
void combo_set_strings(HWND combo, const char* const* texts, int count, int selected);
// The whole text of a dialog's control.
std::string dlg_item_text(HWND dialog, int id);

// The OK and Cancel buttons of a dialog whose buttons carry their own ids
// (Enter and Esc come as IDOK and IDCANCEL): OK runs `accept` and ends the
// dialog with 1, Cancel runs `cancel` (when given) and ends it with 0.
// 1 when the command was one of them.
int dialog_okcancel(HWND dialog, int command, int ok_id, int cancel_id, void (*accept)(HWND),
                    void (*cancel)() = nullptr);

// The first checked radio button id in [first_id, end_id) of a dialog, or
// end_id when none is checked.
int get_checked_radio(HWND dialog, int first_id, int end_id);

// Runs the modal dialog of a resource template over owner: 1 when it ended
// with 1 (OK), else 0.
int run_dialog_ok(const char* template_name, HWND owner, INT_PTR (*proc)(HWND, UINT, WPARAM, LPARAM), LPARAM param);
// The same over the main window, with the world map and the plan-image
// window disabled while it is open.
int run_dialog_over_plan(const char* template_name, INT_PTR (*proc)(HWND, UINT, WPARAM, LPARAM), LPARAM param);
