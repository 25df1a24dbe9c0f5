#pragma once
// The multi hip roof of Add Roof Section: the regular polygon of equal
// eaves (optionally with a cutout of the same shape in its middle) given in
// "HipRoofDlg", computed as corners relative to the first one, previewed
// while the user positions it and placed as world points.
#include "platform/win32.h"

struct ADDROOF_STATE;

// The dialog's values, kept while the program runs (not saved).
struct HIPROOF_VALUES {
    int eaves = 4;
    double eave_length = 20.0;  // feet
    int add_cutout = 0;
    int specify = 0;            // 0 cutout edge length, 1 distance to cutout, 2 on slope distance
    double cutout_value = 10.0; // feet
};
HIPROOF_VALUES& hiproof_values();

// "HipRoofDlg" (caption "Add Multi Hip Roof"): also shows and sets the
// setting addroof_slope and the zero relative elevation of the running
// Add Roof Section. 1 OK, 0 Cancel (nothing changed).
INT_PTR HipRoofDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
int hiproof_dialog(HWND main);

// The corners: count := the number of eaves, points[0] = (0, 0) and
// points[i] the offsets of the other corners from it (world units), the
// cutout's corners in cutout_points when asked; locator := 0. 0 when the
// roof is refused (too few or too many eaves, no eave length); a refused
// cutout only turns the cutout off (with its message).
int compute_hiproofpnts(ADDROOF_STATE& state);
// The number of cutout corners when the cutout is on, else 0.
int hiproof_cutout_count(const ADDROOF_STATE& state);
// The roof (and cutout) polygon with its locator corner on points[0], in
// the pen and raster operation the caller selected.
void draw_hiproofpreview(HDC dc, const ADDROOF_STATE& state);
// The relative corners made world points at points[0]: 1, or 0 after
// message 601 when a corner would be negative.
int place_hiproof(ADDROOF_STATE& state);
