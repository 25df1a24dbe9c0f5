#pragma once
// Input helpers: every mode turns mouse positions into world input points
// through these, so that Attach, Ortho and Snap behave alike everywhere.
// With them: the reference point and its marker, and the multiple-section
// selection of Erase Multiple Sections and Connect Multiple Sections.
//
// Lengths are world units (0.01 inch of drawing); the snap value is the
// setting snapval in inches of roof (0: no snapping), so the snap step is
// snapval x world units per foot / 12. Bearings are degrees as
// geometry/plangeom.h has them.
#include <array>
#include <cstdint>

#include "geometry/plangeom.h"
#include "platform/win32.h"

// INPUT_SNAP: the option bits of get_inputpoint. Bit 2 wins over bit 4.
enum INPUT_SNAP : int {
    IS_ORTHO = 1,      // Ortho about the origin (while the Ortho option is on)
    IS_SNAP_XY = 2,    // snap the x and y distances from the origin
    IS_SNAP_POLAR = 4  // snap the bearing to whole degrees and the distance
};

// A world length rounded to the nearest multiple of the snap step, halves
// away from zero (unchanged with snap 0; message 502 for a zero step).
double snapto(double length);
// The point snapped in x and y relative to the origin.
void snap_point(double& x, double& y, double origin_x, double origin_y);
// Snapped along a bearing and across it; along and across are the snapped
// distances (for the axis bearings the x and y distances).
void snap_point_along(double& x, double& y, double origin_x, double origin_y, double bearing, double& along,
                      double& across);
// While the Ortho option is on: the point moved onto the vertical or the
// horizontal through the origin, whichever is nearer (ties horizontal).
void ortho_point(double& x, double& y, double origin_x, double origin_y);
// The world input point of a pixel: 1 when Attach took an existing point
// (exactly, never snapped), else 0.
int get_inputpoint(int px, int py, double& x, double& y, int pick_flags, int input_flags, double origin_x,
                   double origin_y);
// The same snapping along a bearing (input bit 2); along and across are
// the point's distances along and across the bearing.
int get_inputpoint_along(int px, int py, double& x, double& y, int pick_flags, int input_flags, double origin_x,
                         double origin_y, double bearing, double& along, double& across);
// The signed length of p->q projected on the bearing.
double dist_along_bearing(const PNT2D& p, const PNT2D& q, double bearing);
// b offset by fx and fy feet, away from a.
void offset_by_scaled(const PNT2D& a, const PNT2D& b, double fx, double fy, PNT2D& out);

// ---- The reference point ----------------------------------------------------
// REF_POINT: x -1 means none.
struct REF_POINT {
    double x = -1.0;
    double y = -1.0;
};
REF_POINT& ref_point();
// Two circles (radius 4 and 7 pixels) inverted around the point, when it
// exists, show_refpnt is on and it lies inside the view window; drawing
// again erases them.
void draw_refpoint(HDC dc);
// The first outline point of the current section (none for the root).
void reset_refpoint();
// Erase the marker, move the point, draw the marker.
void move_refpoint(HDC dc, double x, double y);
// The same on the plan view's back buffer.
void reset_refpoint_marked();
void move_refpoint_marked(double x, double y);

// ---- Multiple-section selection ------------------------------------------------
inline constexpr int MULTISEL_MAX = 1000;
struct MULTISEL_SET {
    std::array<std::int32_t, MULTISEL_MAX> ids{};
    std::int32_t count = 0;
    std::int16_t hovered = -1;
    std::int32_t active = 0;  // the plan drawing leaves the current section unmarked
    std::int32_t cycle = 0;   // which of overlapping sections the pick takes
};
MULTISEL_SET& multisel();
void multisel_clear();
void multisel_forget_hover();
void multisel_set_mode(int on);
int multisel_mode();
void multisel_add(int id);
void multisel_remove(int id);
int multisel_contains(int id);
// The highlight pen: solid yellow, line_thickness + 2 x hilite_thickness.
HPEN create_hilitepen();
// The T key: the next pick takes the next of the overlapping sections.
void multisel_refresh(HWND window);
void multisel_prompt();
// Inverts the selected outlines (and marks the hovered section's points);
// drawing twice erases.
void multisel_draw(HDC dc);
void multisel_hover(HWND window, int px, int py);
void multisel_toggle(HWND window, int px, int py);
