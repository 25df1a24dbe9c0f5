#pragma once
// Elevation Adjust (command 3011): the current roof moves up or down to a
// typed elevation, with the sections connected to it and their dormers.
#include "platform/win32.h"

// 1 when the elevations were changed, 0 otherwise (no project, cancelled,
// no elevation to change).
int change_elevation(HWND main);
// "ChngHeightDlg": edits the elevation held by change_elevation_value().
INT_PTR ChngHeightDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
double& change_elevation_value();
