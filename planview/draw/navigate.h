#pragma once
// Moving about the plan: the scroll bars' ranges and thumbs, scrolling,
// zooming by steps, around the current section and back to the project's
// home window, the view keys of the idle mode, and the Window Adjust flag.
//
// The bars' scale runs 0..99 over the range. World x grows to the left, so
// the horizontal bar runs against it: position 0 shows the largest x.
#include <cstdint>

#include "platform/win32.h"

struct SCROLL_STATE {
    // The drawing's extent and what the bars cover (world units).
    double extent_x = 0.0, extent_y = 0.0;
    double range_x = 1.0, range_y = 1.0;
    // Thumb positions and the pages kept for scrolling (at least 1).
    int hpos = 0, hpage = 1;
    int vpos = 0, vpage = 1;
    // Set while no project is open: bars disabled, zoom and map buttons
    // greyed.
    int hgreyed = 1, vgreyed = 1;
    // Set while no plan image is loaded.
    int plan_greyed = 1;
    // 0 none, else the mouse button (1 left, 2 right) holding the zoom
    // button; presses on the plan and map buttons.
    int zoom_held = 0;
    int plan_held = 0, map_held = 0;
    // The two frames and their bars (set by the frames as they are made).
    HWND hframe = nullptr, vframe = nullptr;
    HWND hbar = nullptr, vbar = nullptr;
};
SCROLL_STATE& scroll_state();

// The real update_scrollbars (model/planview_hooks.h): on 0 (or no project)
// disables both bars; else recomputes extent, ranges, pages and positions.
// notify 1 has the world map redraw its figures; a wanted but missing map
// is created.
void compute_scrollbars(int on, int notify);
// The drawing's extent from the sections, the objects, the home window,
// the digitizer area and the underlays (no bars touched).
void compute_extent(double& extent_x, double& extent_y);

// Scroll request (LOWORD: SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN or
// SB_THUMBTRACK with HIWORD the position) on the horizontal or vertical
// bar (the window whose handle is scroll_state().hbar or .vbar).
void scroll_view(WPARAM request, HWND bar);

// One zoom step: in 1 shrinks the window by 10 % a side, 0 widens it (kept
// inside the range); about_cursor 1 keeps the world point under pixel
// (px, py) in place. The bars and the plan follow when the window changed.
void zoom_step(int in, int about_cursor, int px, int py);
// Fits the window around the current section with its children, the
// current object, or the whole drawing, with 3.2 feet of margin; redraw 1
// redraws and updates the bars; extents_only 1 leaves the underlays out
// and does not keep the window away from 0. 1 when the window changed.
int zoomcurrent_fn(HWND window, int redraw, int extents_only);
// How many low areas the fitting has walked through their sections' lists
// so far (a section whose low-area list did not change since is not walked
// again).
std::size_t zoomcurrent_lowareas_walked();
// Lets go of the low areas kept for the fitting.
void forget_zoomcurrent_lowareas();
// The window becomes the project's home window (the root's corners).
void restore_view();
// Unzoom's view half: restore_view.
void unzoom_fn();

// The idle mode's keys: PgUp/PgDn scroll (with Shift horizontally), Home
// and End zoom, the arrows scroll by a line, Ctrl+Up/Down change the line
// width, Ctrl+H the highlight.
void idle_viewkeys(int key);
// "line_thickness" one up (at most 10) or down (at least 1).
void change_linewidth(int up);
// Flips "hilitecurrentsection".
void toggle_highlight();
// The plan button is live only with a plan image loaded.
void planbutton_update(int loaded);

// Moves a window (its size kept) to a corner of the plan area: 0 upper
// right, 1 lower right, 2 upper left, 3 lower left.
void move_to_plancorner(HWND window, int corner);
// The corner menu of the tool windows over the plan: 100 "Upper-&Right",
// 101 "L&ower-Right", 102 "Upper-&Left", 103 "Lo&wer-Left" (corner id - 100
// of move_to_plancorner) and 104 "&Close".
HMENU create_plancorner_menu();
// The plan area in screen coordinates.
RECT plan_area_screen();

// The Window Adjust mode's flag.
int is_winadjmode();
void set_winadjmode(int on);

// Outlines a world window (the plan view's on the world map, the home
// window in Window Adjust): its four sides dotted and inverting, white on a
// black background and black otherwise; over a shown plan image a yellow
// rectangle with not-XOR-pen.
void mark_window_outline(HDC hdc, double xmax, double ymax, double xmin, double ymin);
// Whether a plan image is loaded and shown.
int planimage_shown();
