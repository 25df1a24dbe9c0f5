#pragma once
// The title block editor's canvas: one plot size's sheet with its borders
// and headers (output/titleblock/titleblock.h), the map between sheet units and canvas
// pixels with zoom, scrolling and panning, the editing states and the
// mouse. Sheet x grows to the left and y downward, so the canvas shows x
// reversed.
#include <string>
#include <vector>

#include "output/titleblock/titleblock.h"
#include "platform/win32.h"

// TBE_STATE: what the next click does.
enum TBE_STATE : int {
    TBE_SELECT = 0,        // select, pick a handle, or start a rectangle
    TBE_SELECTRECT = 1,    // second corner of the selection rectangle
    TBE_BORDERFIRST = 2,   // first point of a new border
    TBE_BORDERSECOND = 3,  // second point of a new border
    TBE_HEADERPOINT = 4,   // place of a new header
    TBE_MOVEFIRST = 5,     // initial point of a move
    TBE_MOVESECOND = 6,    // offset point of a move (or a handle drag)
};

// Selection bits of a node and the drag bits of a border.
inline constexpr int TBE_SEL_BORDER = 1, TBE_SEL_NAME = 2, TBE_SEL_VALUE = 4;
inline constexpr int TBE_DRAG_FIRST = 1, TBE_DRAG_SECOND = 2, TBE_DRAG_LINE = 4;
// Drag bits of a header.
inline constexpr int TBE_DRAG_NAME = 1, TBE_DRAG_VALUE = 2;

// A window on the sheet in sheet units.
struct TBE_WINDOW {
    double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
};

struct TBE_CANVAS {
    HWND hwnd = nullptr;
    HWND dialog = nullptr;
    HBITMAP buffer = nullptr;
    int width = 0, height = 0;  // client size
    TBE_WINDOW full, view;
    int zoom = 100;   // percent of the full extents, 10..100
    int wheel = 0;    // wheel deltas not yet taken
    int state = TBE_SELECT;
    double sx = 0, sy = 0, ex = 0, ey = 0;  // start and end point
    double attach_x = 0, attach_y = 0;
    int attached = 0;
    int panning = 0;
    POINT pan_cursor{};
    TBE_WINDOW pan_view;
    int logpixels = 96;     // the screen's logical pixels per inch
    HPEN dotted = nullptr;  // one-pixel dotted pen of selections
};
TBE_CANVAS& tbe_canvas();

// ---- The map ----
// The full extents of a plot size fitted to a canvas of width x height.
TBE_WINDOW tbe_full_extents(int plot_size, int width, int height);
// Sheet point to pixel (rounded half away from zero) and back (exact).
POINT tbe_to_pixel(const TBE_WINDOW& w, int width, int height, double x, double y);
void tbe_to_sheet(const TBE_WINDOW& w, int width, int height, double px, double py, double& x, double& y);
// The window moved back inside the full extents (the full extents when it
// is larger on an axis).
TBE_WINDOW tbe_keep_inside(TBE_WINDOW v, const TBE_WINDOW& full);
// The scroll bars of a view: each axis's visible span in percent of the
// full span and the thumb position (both rounded).
struct TBE_SCROLL {
    int h_page = 100, h_pos = 0, v_page = 100, v_pos = 0;
};
TBE_SCROLL tbe_scroll_metrics(const TBE_WINDOW& view, const TBE_WINDOW& full);

// ---- Snapping ----
double tbe_snap(double length, int snap);
double tbe_snap_from(double from, double value, int snap);
// The point put on the start point's horizontal or vertical line.
void tbe_ortho(double sx, double sy, double& x, double& y);

// ---- The header parts drawn for a plot size ----
struct TBE_PART {
    int bit = TBE_SEL_VALUE;  // TBE_SEL_NAME or TBE_SEL_VALUE
    double x = 0, y = 0;      // position (and handle)
    std::string text;
    bool label_font = false;  // Times New Roman 10, angle 0
};
std::vector<TBE_PART> tbe_header_parts(const TBE_NODE& node, int plot_size);

// ---- The window ----
// Registers "VANTREL:TBE" (once) and creates the canvas in the dialog.
HWND tbe_create_canvas(HWND dialog, const RECT& area);
void tbe_destroy_canvas();
LRESULT TbeWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// ---- States and drawing ----
void tbe_paint();
void tbe_prompt();
void tbe_show_coords(double x, double y);
void tbe_set_state(int state);
void tbe_reset_state();
void tbe_reset_view();
void tbe_scrollbars();
void tbe_wheelzoom(int delta, int px, int py);

// ---- The mouse ----
void tbe_mouseproc(UINT message, int px, int py);
// The pick box around a pixel in sheet units (sorted corners).
void tbe_pick_box(int px, int py, double& xlo, double& ylo, double& xhi, double& yhi);
// With Attach on: the first border end of the plot size in the pick box
// replaces the point; 1 when attached.
int tbe_attach_point(int px, int py, double& x, double& y);
// A handle of the selection under the pixel starts a drag: 1 with its
// position, 0 none, -1 the header picker was cancelled.
int tbe_pick_handle(int px, int py, double& x, double& y);
// Toggles the first part or border under the pick box; 1 when one was.
int tbe_click_select(int px, int py);
void tbe_select_rect(double x1, double y1, double x2, double y2);
void tbe_set_dragflags();
void tbe_apply_move(double dx, double dy);
