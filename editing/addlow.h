#pragma once
// Mode 35, Add Low Area (command 2104): the low area of the current
// Regular or Dormer section traced point by point, by typed distances and
// angles, or as a rectangle from two corners, then closed and stored.
#include "planview/modes/outline_entry.h"
#include "platform/win32.h"

inline constexpr int ADDLOW_MODE = 35;
inline constexpr int ADDLOW_COMMAND = 2104;

LRESULT cv_addlow(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
// The running mode's state (the digitizer writes its closing code); null
// while the mode does not run.
ADDLOW_STATE* addlow_state();
