#pragma once
// The two frames below and right of the plan: "VANTREL:HSCROLLBACK" holds
// the horizontal scroll bar and the zoom button (left click zooms in, right
// click out); "VANTREL:VSCROLLBACK" holds the plan image button, the world
// map button and the vertical scroll bar. The bars' state and the
// scrolling are in planview/draw/navigate.h.
#include "platform/win32.h"

LRESULT HscrollbackWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT VscrollbackWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// The buttons' rectangles in their frame's client area.
RECT zoombutton_rect(HWND hframe);
RECT planbutton_rect(HWND vframe);
RECT mapbutton_rect(HWND vframe);
// Whether the zoom button is drawn pressed now (a press with the cursor on
// it).
int zoombutton_drawn_pressed();
