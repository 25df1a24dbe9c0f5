#pragma once
// Detail runs around cutouts: for a plain cutout, a door cutout and a
// window cutout (CUTOUT_KIND 0, 1, 2) an "add" flag and a detail material
// for the sides, the top and the bottom. The program keeps defaults in
// section "VANTREL" of the settings file ("cutoutdetails_..." keys, with a
// prompt flag per kind); each project keeps its own values in its
// SETTINGS.G80 ("cutout_<kind>_<edge>add" and "..matid"), a missing key
// taking the program default. A plain cutout has no bottom values of its
// own: its bottom uses the top's.
//
// "AddCutoutDlg" shows and edits the project's values when a cutout is
// added (unless the kind's prompt flag is off).
#include <array>

#include "platform/win32.h"

// CUTOUT_EDGE: the rows of the dialogs.
enum CUTOUT_EDGE : int {
    CUTOUT_SIDE = 0,    // sidewall (plain cutout), jamb (door, window)
    CUTOUT_TOP = 1,     // headwall, header
    CUTOUT_BOTTOM = 2,  // sill; a plain cutout takes the top's values
};

struct CUTOUTDETAIL_ROW {
    int add = 0;        // 1: detail runs along that edge
    int material = -1;  // detail material number, -1 none
};

// The program-wide defaults: rows[kind][edge] (a plain cutout's bottom row
// is not kept) and the prompt flag of each kind.
struct CUTOUTDETAIL_SETTINGS {
    std::array<std::array<CUTOUTDETAIL_ROW, 3>, 3> rows{};
    std::array<int, 3> prompt{1, 1, 1};
};
CUTOUTDETAIL_SETTINGS& cutoutdetail_settings();
// A detail material number as the cutout values keep it: one outside
// -1 .. 999 becomes -1 (none).
int valid_cutout_material(int material);

// The 19 program keys, read at start-up and written at shutdown with the
// other program settings (install_cutoutdetails hooks them in).
void cutoutdetails_read_settings();
void cutoutdetails_write_settings();
void install_cutoutdetails();

// The project's values of a kind (1 door, 2 window, any other a plain
// cutout, whose bottom copies its top). Returns 1.
int cutoutdetails_get(int kind, int& side, int& side_material, int& top, int& top_material, int& bottom,
                      int& bottom_material);
// Writes the project's values of a kind (a plain cutout: side and top
// only). Returns 1.
int cutoutdetails_put(int kind, int side, int side_material, int top, int top_material, int bottom,
                      int bottom_material);

// Opens "AddCutoutDlg" for the current CUTOUT_KIND when that kind's prompt
// flag is on: 1 OK (the values stored), 0 Cancel. 1 at once with the
// prompt off. disable 1: the world map and the plan-image window are
// disabled while the dialog is open.
int addcutout_dialog(HWND main, int disable);
INT_PTR AddCutoutDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
