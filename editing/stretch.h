#pragma once
// Mode 41, Stretch (command 3400): every point of the current section
// (and, when allowed, of the sections below it) inside a box moves by one
// offset while the points outside stay; "StretchDlg" chooses which kinds
// of point move.
#include <cstdint>
#include <vector>

#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int STRETCH_MODE = 41;
inline constexpr int STRETCH_COMMAND = 3400;

// One point found in the box.
struct STRETCH_PNT {
    std::int32_t colour = 0;  // detail points: the colour of their detail type
    double x = 0.0, y = 0.0;
    std::int32_t id = -1;
    std::int32_t list = 0;                 // POINT_LIST
    double prev_x = -1.0, prev_y = -1.0;   // prev_x -1: this entry draws no edge from before
    double next_x = -1.0, next_y = -1.0;   // next_x -1: no edge to after
    std::int32_t next_inside = 0;
    std::int32_t section = -1;
    double edge_angle = -1.0;  // low area: the edge to the next point
    double prev_angle = -1.0;  // low area: the edge from the previous point
};

struct STRETCH_STATE {
    std::int32_t stretch_outline = 1;
    std::int32_t stretch_lowarea = 1;
    std::int32_t stretch_details = 1;
    std::int32_t stretch_children = 1;
    std::int32_t step = 0;  // 0 first corner, 1 second, 2 stretching, 3 choosing the locator
    std::int32_t section = -1;
    // Every point found (no bound: a box holds as many as the sections do).
    std::vector<STRETCH_PNT> found;
    PNT2D corner1, corner2;
    PNT2D current;
    PNT2D locator;
};
// The running mode's state; null while mode 41 does not run.
STRETCH_STATE* stretch_state();

LRESULT cv_stretch(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// Appends the current section's points inside the box (bounds included).
void collect_stretchpnts(std::vector<STRETCH_PNT>& found, double xmin, double ymin, double xmax, double ymax);
// The same for the current section and every section below it but Barrel
// Dormers and what lies below them.
void collect_stretchtree(std::vector<STRETCH_PNT>& found, double xmin, double ymin, double xmax, double ymax);

// 1 when the entry moves under the state's options.
int stretch_applies(const STRETCH_STATE& state, const STRETCH_PNT& entry);
// The edges one applicable entry records, its point shifted by (dx, dy):
// colour 1 draws them in the pens of their list, else with the pen
// selected; once 1 draws each segment only the first time in a pass.
// 0 for an entry that does not apply.
int draw_stretchedge(HDC dc, const STRETCH_STATE& state, int index, double dx, double dy, int colour, int once);
// Every entry at the offset current - locator, inverting, each segment once.
void draw_stretchpreview(HDC dc, const STRETCH_STATE& state);
// The first entry in the pick box around the pixel: 1 with its point.
int pick_stretchpnt(int px, int py, const std::vector<STRETCH_PNT>& found, PNT2D& out);
// Moves every applicable entry by current - locator; 0 when refused
// (a point would leave the positive quadrant: message 601, nothing moves).
// The entries are freed either way.
int store_stretchpnts(HDC dc, STRETCH_STATE& state);

// "StretchDlg": the four options; 1 after OK.
INT_PTR StretchDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
