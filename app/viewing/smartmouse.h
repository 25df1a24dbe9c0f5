#pragma once
// The hint window ("VANTREL:SMARTMOUSE"): while no mode runs and the
// setting "smartmouse" is on, resting the mouse on a selection bar button
// or a tool window button shows the button's name beside the cursor. Every
// bar, frame and tool window reports its mouse moves (UM_TIPHOVER) and asks
// it to go (UM_TIPHIDE).
#include <string>

#include "platform/win32.h"

LRESULT SmartmouseWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Hint sources.
inline constexpr int HINT_NONE = -1;
inline constexpr int HINT_SELBAR = -3;
inline constexpr int HINT_TOOLWINDOW = -4;

struct SMARTMOUSE_STATE {
    std::string text;
    int hidden = 1;
    int source = HINT_NONE;
    int index = -1;             // the selection bar button shown
    HWND toolwindow = nullptr;  // the tool window and command shown
    int command = -1;
    int shows = 0;  // times the hint was placed and painted anew
};
const SMARTMOUSE_STATE& smartmouse_state();

// Fills, places and shows the hint for the current source; the cursor is
// a client point of window `from`.
void smartmouse_show(HWND hint, HWND from, POINT cursor);
