#pragma once
// The inspection commands that change nothing: Measure Distance (mode 54),
// Inspect Elevation (mode 66) and Inspect Section Hierarchy, with the
// length texts their dialogs show in the dimension unit type.
#include <string>
#include <vector>

#include "geometry/kernel3d.h"
#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int MEASUREDIST_MODE = 54;
inline constexpr int INSPECTELEV_MODE = 66;
inline constexpr int MEASUREDIST_CMD = 6404;
inline constexpr int INSPECTELEV_CMD = 6405;
inline constexpr int HIERARCHY_CMD = 6406;

// A length in feet as the measuring dialogs show it in a dimension unit
// type: the exact text, the rounded text (feet and inches only), the unit
// label and whether the rounded row shows.
struct LENGTH_TEXTS {
    std::string exact;
    std::string rounded;
    std::string unit;
    bool show_rounded = false;
};
LENGTH_TEXTS length_texts(double feet, int dimen_unittype);

// The roof height at (x, y) in feet from the drawing corner on the planes
// of the named section: 1 with the point (x, y, height), 0 when no plane
// holds it.
int inspect_elevation_at(double x, double y, const char* section, V3D_POINT& out);

// ---- Measure Distance -----------------------------------------------------------
struct MEASUREDIST_STATE {
    int step = 0;  // 0 first point, 1 second point
    int list = 0;  // the walked list
    PNT2D first{};
    PNT2D second{};
};
const MEASUREDIST_STATE* measuredist_state();
LRESULT cv_measuredist(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
// "MeasureDistDlg" over the two points of lparam (a MEASUREDIST_STATE).
INT_PTR MeasureDistDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

// ---- Inspect Elevation -------------------------------------------------------------
LRESULT cv_inspectelev(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR InspectElevationDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// The values the dialog shows: the section height (-1 none) and the point
// height, feet.
double& inspectelev_section_height();
double& inspectelev_point_height();

// ---- Inspect Section Hierarchy ---------------------------------------------------------
// The lines of "HierarchyDlg"'s list.
std::vector<std::string> section_hierarchy_lines();
INT_PTR HierarchyDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// Command 6406.
int inspect_hierarchy_fn(HWND main);
