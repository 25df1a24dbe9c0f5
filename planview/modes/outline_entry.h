#pragma once
// Outline entry shared by the drawing modes: points placed by typed
// distances and angles, closing an open outline, arcs replaced by chord
// points (with the dialog "AddArcDlg"), and the arrow across a chosen edge.
// Add Roof Section and Add Low Area keep their own state blocks; the low
// area's is here, as the operations of its outline are.
//
// Point arrays hold 501 PNT2D entries: entries 0..count-1 are fixed, entry
// count is the floating end of the rubber band (the input point under the
// cursor). At most 500 points are taken.
#include <cstdint>
#include <vector>

#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int OUTLINE_MAX_PNTS = 500;

// ---- Typed points ---------------------------------------------------------------
// The point a typed code gives from the last fixed point `last` with the
// floating point `floating` towards which sided distances go (feet, and
// degrees or slope in 12, by code):
//   'A' distance and bearing; 'C' and 'S' horizontal and vertical towards
//   the floating point; 'U', 'D', 'L', 'R' up, down, left, right; 'H', 'V'
//   horizontal or vertical (with the setting horizvert_input the magnitude
//   towards the floating point, else signed: positive right or up); 'W',
//   'X', 'Y', 'Z' a distance on a slope (v2, rise in 12, never below 0) up,
//   down, right or left, its plan run taken.
// 1 with out, 0 for an unknown code.
int typed_outline_point(int code, const PNT2D& last, const PNT2D& floating, double v1, double v2, PNT2D& out);

// ---- Drawing ----------------------------------------------------------------------
// The plan view's back buffer open for temporary figures: inverting raster
// operation and a solid black pen (the rubber bands select their dotted
// pen themselves); released, and the plan repainted, at the end of scope.
class RubberDC {
public:
    RubberDC();
    ~RubberDC();
    RubberDC(const RubberDC&) = delete;
    RubberDC& operator=(const RubberDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_ = nullptr;
    int rop_ = 0;
    HGDIOBJ pen_ = nullptr;
};
// A fixed edge in copy mode in the pen of colour index (a COLOR_INDEX), with
// its length label when label is 1.
void draw_fixed_edge(HDC hdc, const PNT2D& p, const PNT2D& q, int colour_index, int label);
// The entered edges points[0]..points[count-1] drawn again in the
// background colour (the outline is wiped from the plan).
void erase_polyline(HDC hdc, int count, const PNT2D* points);

// ---- Closing ------------------------------------------------------------------------
// The closing choices asked under "CLOSE:" and what they do to the points
// (CLOSE_KIND of planview/bars/closepreview.h).
struct CLOSE_OFFER {
    std::vector<const char*> labels;
    std::vector<int> kinds;
};
// The offers of an outline of count points: Sloped, Horizontal, Vertical,
// then Right Angle when possible, then Mansard when allowed.
CLOSE_OFFER close_offers(int rightangle, int mansard);
// Horizontal: the first point's y becomes the last's; vertical: its x.
// Right angle: the point appended (count grows). Others change nothing.
void apply_closing(int kind, int& count, PNT2D* points, const PNT2D& rightangle_pnt);
// Draws the closing in copy mode in the colour index: the closing edge, or
// the two edges through the right-angle point; horizontal and vertical
// first wipe the old first edge (old_first to points[1]).
void draw_closing(HDC hdc, int kind, int count, const PNT2D* points, const PNT2D& old_first, int colour_index);

// ---- Add Low Area ----------------------------------------------------------------------
struct ADDLOW_STATE {
    std::int32_t step = 0;        // 0 start point, 1 further points, 8 rectangle
    std::int32_t list = 1;        // the point list that receives the low area
    std::int32_t count = 0;
    double edge_angle = 0.0;      // stored with every point (degrees)
    std::int32_t close_code = -1; // digitizer preset: 0 sloped, 1 horizontal, 2 vertical, 4 right angle
    std::vector<PNT2D> points = std::vector<PNT2D>(OUTLINE_MAX_PNTS + 1);
};
// The typed point of Add Low Area (codes 'A', 'D', 'H', 'L', 'R', 'S', 'U',
// 'V'): a point at a negative coordinate is refused with message 601 (the
// points and step stay); the 500th point closes and stores the low area
// and ends the mode.
void addlow_typedpnt(HWND window, int code, ADDLOW_STATE& state, double value1, double value2);
// Closes the low area (asking how unless preset or a rectangle) and
// appends it to the current section's list: 1 when stored; 0 when
// cancelled (the entered lines are wiped; nothing stored).
int addlow_close(HWND window, ADDLOW_STATE& state);

// ---- Arcs --------------------------------------------------------------------------------
// The tip of the arc a->e for a cursor position: the chord's midpoint moved
// across the chord by the cursor's distance from the chord's line (snapped
// with snap 1).
void compute_arctip(const PNT2D& a, const PNT2D& e, const PNT2D& cursor, int snap, PNT2D& out);
// The arc preview (inverting: twice erases it): the arc through the three
// points with its rise line from the chord's midpoint to the tip and the
// rise's label (erase 1 removes the label); a straight chord when there is
// no circle.
void draw_arcpreview(HDC hdc, const PNT2D& a, const PNT2D& e, const PNT2D& tip, int erase);
// AddArcDlg, then the chord points[count-2]..points[count-1] (tip at
// points[count]) replaced by the arc's points; the arc end lands in the
// floating slot points[count] (count is one less), which the caller fixes.
// Cancel drops the arc end (count two less). source: where the dialog's
// maximum length comes from (0 the PROJECT section's defaults, 1 the
// defaults governing the current section, 2 the stored value). Returns 1.
int addarc_tosegments(int source, int& count, PNT2D* points, int max);
// The dialog's settings are the program settings addarc_knownumsegments and
// addarc_numberorlength; its source is set by addarc_tosegments.
void set_addarc_source(int source);
INT_PTR AddArcDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

// ---- Edge arrow ------------------------------------------------------------------------------
// The arrow beside the edge a-b on the side of the bearing (degrees as on
// the plan), pointing at the edge (flip 1: away from it), with a circle
// marker at both ends; inverting, so a second call erases it. Returns 1.
int draw_edgearrow(HDC hdc, const PNT2D& a, const PNT2D& b, double bearing, int flip);
// The arrow's outline: tip, barb, shaft corner, far corner, far corner,
// shaft corner, barb, tip (world points for the current view scale).
std::vector<PNT2D> edgearrow_outline(const PNT2D& a, const PNT2D& b, double bearing, int flip);
