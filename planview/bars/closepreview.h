#pragma once
// The close preview: while a mode asks how to close the polygon being
// drawn ("CLOSE:" on the command line), a small floating window shows the
// polygon closed each offered way, one labelled pane per choice. It is
// drawn from a copy of the points and goes when the choice is made.
#include <vector>

#include "geometry/plangeom.h"
#include "platform/win32.h"

// CLOSE_KIND: how a pane closes the polygon.
enum CLOSE_KIND : int {
    CK_SLOPED = 0,      // the points as they are (any other value too)
    CK_HORIZONTAL = 1,  // the first point's y becomes the last point's y
    CK_VERTICAL = 2,    // the first point's x becomes the last point's x
    CK_RIGHTANGLE = 3,  // a closing point where the perpendiculars meet
    CK_MANSARD = 4,     // the ends left open and marked
};
inline constexpr int CLOSEPREVIEW_MAX_PANES = 5;
inline constexpr int CLOSEPREVIEW_MAX_POINTS = 500;

// The settings "closepreview_show", "closepreview_x", "closepreview_y",
// "closepreview_width", "closepreview_height" (default: shown, 250 x 250
// at the plan area's lower-left corner).
void closepreview_read_settings();
void closepreview_write_settings();
void closepreview_setshow(int show);
int closepreview_getshow();

// Shows n panes (at most 5; nothing when n <= 0 or the preview is off) of
// the open polygon, closed by the kind of each pane; creates the window
// when needed and shows it without activating it. Returns 1.
int closepreview_update(int n, const int* kinds, int count, const PNT2D* points);
// Hides and destroys the window, keeping its placement.
void closepreview_destroy();
// The window, null when none.
HWND closepreview_window();

// The panes of n in a client area of width x height: left, top, right,
// bottom, edges inclusive.
std::vector<RECT> closepreview_panes(int n, int width, int height);
// The label of a close kind ("Sloped", "Horizontal", ...).
const char* closepreview_label(int kind);
