#pragma once
// Mode 26, Expand: every edge of the current section's outline, low area
// or both moved out (in, for a negative distance) parallel to itself, by a
// distance typed in "ExpandDlg" on the plan or on the slope, or measured
// on the plan with the two-point pick.
#include <cstdint>

#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int MODE_EXPAND = 26;
inline constexpr int EXPAND_COMMAND = 3005;
// The step while the two-point pick measures the distance.
inline constexpr int EXPAND_MEASURING = 1031;
// The points a work buffer holds (a list holds no more).
inline constexpr int EXPAND_MAX_PNTS = 500;

// EXPAND_APPLYTO
enum EXPAND_APPLYTO : int {
    EXPAND_OUTLINE = 0,  // "Roof Section"
    EXPAND_LOWAREA = 1,  // "Low Area"
    EXPAND_BOTH = 2,     // "Roof Section and Low Area"
};

// ExpandDlg's controls.
enum EXPANDDLG_ID : int {
    EXD_APPLYTO = 100,
    EXD_DISTTYPE = 101,
    EXD_DISTANCE = 102,
    EXD_SPECIFY = 103,
    EXD_SLOPE = 104,
    EXD_OK = 105,
    EXD_CANCEL = 106,
    EXD_DISTANCE_UNIT = 200,
    EXD_SLOPE_UNIT = 201,
    EXD_DISTANCE_LABEL = 300,
    EXD_SLOPE_LABEL = 301,
};

struct EXPAND_STATE {
    std::int32_t step = 0;           // 0 the dialog, EXPAND_MEASURING
    std::int32_t apply_to = 0;       // EXPAND_APPLYTO
    std::int32_t distance_type = 0;  // 0 on the plan, 1 on the slope
    double distance = 0.0;           // feet, may be negative
    double slope = 6.0;              // rise in 12 for the distance on the slope
};
const EXPAND_STATE* expand_state();

// The remembered values: the next dialog's defaults, read at start-up and
// written at exit (keys "expand_applyto", "expand_distancetype",
// "expand_distance", "expand_slope").
EXPAND_STATE& expand_settings();
void expand_read_settings();
void expand_write_settings();

LRESULT cv_expand(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

INT_PTR ExpandDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

// Moves the chosen lists of the current section by the state's distance:
// 1 when stored; 0 when nothing changed (no section, no memory, or a point
// that would come out below 0: message 601).
int expand_apply(const EXPAND_STATE& state);

// The points of a closed outline P offset by d world units outward (R).
void offset_outline(int count, const PNT2D* points, PNT2D* result, double d);
// The bearing from point index to the next (direction 1) or previous
// (-1) point that does not coincide with it, wrapping; 0 when all do.
double neighbour_bearing(int count, const PNT2D* points, int index, int direction);
