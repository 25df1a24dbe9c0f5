#pragma once
// The slopes of low-area edges: Edge Toggle (mode 64) switches an edge
// between sloped and not sloped, Adjust Slope and Adjust All Slope (mode
// 65) give edges, or the whole section, a slope typed or worked out from
// picked points. An edge's slope is an angle in degrees stored on its
// start point, -1 for not sloped.
#include <array>
#include <cstdint>

#include "geometry/plangeom.h"
#include "model/sections.h"
#include "platform/win32.h"

inline constexpr int EDGETOGGLE_MODE = 64;
inline constexpr int EDGEANGLE_MODE = 65;
inline constexpr int EDGETOGGLE_CMD = 3112;
inline constexpr int ADJUSTSLOPE_CMD = 3113;
inline constexpr int ADJUSTALLSLOPE_CMD = 3114;
inline constexpr int EDGEANGLE_MAX_EDGES = 500;

// Rise in 12 <-> angle in degrees.
double slope_to_angle(double slope);
double angle_to_slope(double angle);

// Mode 64.
LRESULT cv_edgetoggle(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

struct EDGEANGLE_STATE {
    POINT_REC first, last;  // the pick range
    POINT_REC edge_end;
    POINT_REC edge_start;   // its angle is the edge's
    std::int32_t step = 0;  // 0 low-area edges, 1 barrel outline edge, 2 dialog,
                            // 3 a point, 4 and 5 the points of Specify Length
    double eave_z = 0;
    std::int32_t sub = 0;   // 0 Adjust Slope, 1 Adjust All Slope
    char kind = SK_REGULAR;
    std::int16_t info_index = 0;
    PNT2D pt1{}, pt2{};
    std::int32_t specify = 0;  // 0 Specify Point, 1 Specify Elevation
    std::int32_t multiple = 0;
    std::int32_t count = 0;
    std::array<std::int32_t, EDGEANGLE_MAX_EDGES> edge_ids{};
    std::array<PNT2D, EDGEANGLE_MAX_EDGES> marks{};
};
const EDGEANGLE_STATE* edgeangle_state();

// Mode 65 (sub-option 0 Adjust Slope, 1 Adjust All Slope).
LRESULT cv_edgeangle(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// "AdjustSlopeDlg" (lparam 1: Adjust All Slope). Ends with 0 OK, 1 Cancel,
// 2 Specify Point, 3 Specify Length, 4 Specify Elevation.
INT_PTR AdjustSlopeDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// The slope text of the dialog and CR LF onto the clipboard; 1 or 0.
int adjustslope_toclipboard(HWND dialog);
// The dialog's program-wide values.
double& adjustslope_value();
int& adjustslope_clipboard_choice();

void edgeangle_slopedialog(HWND main, EDGEANGLE_STATE& s, int has_value, double slope);
int edgeangle_toggleedge(EDGEANGLE_STATE& s, int id);
void edgeangle_drawmarks(const EDGEANGLE_STATE& s);
int edgeangle_slopebylength(HWND main, EDGEANGLE_STATE& s, double& slope);
int edgeangle_slopebypoint(HWND main, EDGEANGLE_STATE& s, int px, int py, double& slope);
void edgeangle_allslope(HWND main, EDGEANGLE_STATE& s);
