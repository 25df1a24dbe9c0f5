#pragma once
// APP_MESSAGE: the program's private window messages.
#include "platform/win32.h"

enum APP_MESSAGE : UINT {
    UM_PROMPTPAINT = 0x8000,    // prompt line: repaint (wparam 1: busy marker)
    UM_COORDPAINT = 0x8001,     // a coordinate read-out: repaint
    UM_STARTMODE = 0x8002,      // main window: start mode LOWORD(wparam), sub-option HIWORD
    UM_ENDMODE = 0x8003,        // main window: end the current mode
    UM_GIBUTTONUP = 0x8004,     // selection bar: draw button HIWORD(wparam) released
    UM_GICANCEL = 0x8007,       // selection bar: cancel the combo edit, focus to lParam
    UM_GIACCEPT = 0x8008,       // selection bar: accept the combo edit, focus to lParam
    UM_RESETCURSOR = 0x8009,    // main window (to the mode): set the mode's cursor again
    UM_REFPOINTENTER = 0x800A,  // the running mode is about to be interrupted by mode 15
    UM_REFPOINTLEAVE = 0x800B,  // mode 15 ended; the running mode is current again
    UM_TIPHOVER = 0x8028,       // hover tip: the cursor moved over window wparam
    UM_TIPHIDE = 0x8029,        // hover tip: hide
    UM_WALKLIST = 0x803C,       // start the F2 walk through a list
    UM_WALKDONE = 0x803D,       // F2 walk finished: wparam 1 accepted, 0 cancelled
    UM_SELDETAIL = 0x8041,      // start the select-detail sub-mode
    UM_SELDONE = 0x8042,        // a sub-selection finished: wparam 1 chosen
    UM_SELDETAILEND = 0x8043,   // finish select-detail with the bar's detail
    UM_GIHOVEROFF = 0x8046,     // selection bar: clear the hover status text
    UM_DIGITIZER = 0x805A,      // a complete digitizer report is buffered (posted)
    // 0x8064 .. 0x806D: the grid's messages (materials/ssgrid.h).
    UM_REDRAWTEMP = 0x806E,     // the plan was redrawn: draw temporary figures again
};

// The mode command value of UM_STARTMODE: mode number and sub-option.
constexpr WPARAM mode_value(int mode, int sub = 0)
{
    return static_cast<WPARAM>(static_cast<UINT>(mode & 0xFFFF) | (static_cast<UINT>(sub & 0xFFFF) << 16));
}
