#pragma once
// The two small modes of the plan view itself: mode 14 chooses the current
// section, detail or object by a click on the plan (the selection bar's
// pick buttons), mode 15 moves the reference point onto an existing point
// and then gives the plan back to the mode it interrupted.
#include "platform/win32.h"

inline constexpr int MODE_GISELECT = 14;
inline constexpr int REFPOINT_COMMAND = 10703;

LRESULT cv_giselect(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_refpoint(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// Registers modes 14 and 15 and the walk sub-modes with the mode router.
void install_shellmodes();
