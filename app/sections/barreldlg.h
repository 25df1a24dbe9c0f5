#pragma once
// "BarrelDlg" ("Close Barrel"): the curved edge of a barrel or barrel
// dormer as two elevation angles, typed or derived from a barrel height
// over its width.
#include "platform/win32.h"

// The dialog's inputs and results: the barrel width W in feet (the span
// from the base edge to the far side), set before the dialog opens, and
// the two elevation angles in degrees it leaves.
struct BARREL_VALUES {
    double width = 0.0;
    double angle1 = 0.0;
    double angle2 = 180.0;
};
BARREL_VALUES& barrel_values();

// The angles of a barrel of width w and rise h (feet): the circle through
// both base ends with that rise, angle1 = acos((w / 2) / R), angle2 =
// 180 - angle1. false (and 0 and 180) when h is 0 or less or above w / 2.
bool barrel_height_angles(double w, double h, double& angle1, double& angle2);

// 1 OK, 0 Cancel; sets both angles either way (Cancel: 0 and 180). OK
// stores the choice in the setting barrel_specify; a bad height shows
// "WARNING: Bad Height; ..." and keeps 0 and 180.
INT_PTR BarrelDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
int barrel_dialog(HWND main, double width);
