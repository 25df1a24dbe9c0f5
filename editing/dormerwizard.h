#pragma once
// Mode 33, the dormer wizards: the Dormer, Dutch Gable and Eave Extension
// wizards (sub-options 0, 1, 2). Each part asks for its values in
// "DORMERDLG"; a dormer or an eave extension is then slid along an eave of
// the current section under the mouse and built where it is clicked, a
// dutch gable is built on the hip end that is clicked. With a Dormer
// section current the Dormer command edits its overhangs instead.
#include <vector>

#include "editing/dormerstate.h"
#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int DORMERWIZARD_MODE = 33;

// The command of each wizard, by DORMER_KIND.
int dormerwizard_command(int kind);

// The mode procedure.
LRESULT cv_dormerwizard(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// Opens "DORMERDLG" with the reopen code (0 fresh, 1 a measured distance
// to put in, 2 the measurement was cancelled) and goes on by the answer:
// Cancel ends the mode, Specify... measures, OK starts choosing the eave or
// the plane. Returns 1.
int dormer_opendialog(HWND main, DORMER_STATE& state, int reopen);

// 1 when the current section's outline turns counter-clockwise on the
// plan, else 0; outline_orientation_of decides it for a closed polygon
// (0 for fewer than three points).
int outline_orientation();
int outline_orientation_of(const std::vector<PNT2D>& points);

// The placement figure, inverting: drawn twice it is gone.
void draw_dormerfigure(HDC dc, const DORMER_STATE& state);

// "DormerOverhangDlg": the overhangs (inches) of a dormer section. The
// creation parameter points to two doubles, side and front; OK (1) writes
// them back, a negative value as 0; Cancel and Esc end with 0.
INT_PTR DormerOverhangDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

void install_dormerwizard_mode();
