#pragma once
// The preview sketch of "DORMERDLG": a plan sketch (not to scale) of what
// the wizard builds, drawn on the dialog left of its fields, with the
// dimension that the focused field gives marked by a yellow box and a grey
// dimension line.
#include "platform/win32.h"

// Where the sketch goes in a dialog's client area (pixels): the frame c, t,
// r, b; the cell size x (the sketch is 2 cells wide and 3 high); the
// margins; the sketch's left top X0, Y0; the places of the vertical and
// horizontal dimension lines.
struct DORMPREVIEW_LAYOUT {
    int c = 0, t = 0, r = 0, b = 0;
    int x = 0;
    int margin_x = 0, margin_y = 0;
    int x0 = 0, y0 = 0;
    int vertical_at = 0, horizontal_at = 0;
};
// The layout for a client rectangle and the left edge of the style label.
DORMPREVIEW_LAYOUT dormpreview_layout(const RECT& client, int label_left);

// A dimension line between from and to at position (x of a vertical line,
// y of a horizontal one) with ticks and arrow heads; labelled: "on slope"
// beside it.
void draw_dimarrow(HDC dc, int vertical, int position, int from, int to, int labelled);

// Draws the frame, the highlight of the focused field and the sketch of the
// dialog's wizard and selections.
void draw_dormpreview(HWND dialog);
