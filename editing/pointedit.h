#pragma once
// What the point and edge editing modes (Point Adjust, Add Point, Remove
// Point, Edge Adjust, Expand) share: the pixel of a mouse message, the
// input point against the reference point, the test that keeps a new
// position out of the negative range (x = -2 closes a run, so a point
// there would read as one), wiping an edge off the plan and finding the
// other list's point on a spot.
#include <functional>

#include "geometry/plangeom.h"
#include "model/sections.h"
#include "platform/mousepos.h"
#include "platform/win32.h"


// 1 when Shift is held at a mouse message (its key flags or the keyboard).
int shift_held(WPARAM wparam);

// The input point of a pixel with Ortho and Snap against the reference
// point (INPUT_SNAP 1 and 2), Attach on any point; attached is
// get_inputpoint's answer.
PNT2D input_from_ref(int px, int py, int& attached);
PNT2D input_from_ref(int px, int py);

// The world point under the mouse cursor, made orthogonal and snapped
// relative to the reference point (for a pick outside the plan area).
PNT2D cursor_point_from_ref(HWND window);

// One mouse move of a placing step: the input point (input_from_ref);
// the figure and the snap marker erased, the drag position moved there
// (move), both drawn again (draw draws the figure in the inverting way);
// the plan-image marker follows. Returns the input point.
PNT2D follow_input(int px, int py, const std::function<void(HDC)>& draw, const std::function<void(const PNT2D&)>& move);

// One mouse move of a point mode: outside its placing step (placing false)
// the plan-image marker follows the cursor; in it, follow_input moves the
// drag position (drag_x, drag_y) to the input point. True when it placed.
bool follow_drag(bool placing, LPARAM lparam, const std::function<void(HDC)>& draw, double& drag_x, double& drag_y);

// The "A" key of a placing step: the snap marker erased and forgotten, the
// arrow cursor, "HORIZONTAL:" and "VERTICAL:" in feet proposing the drag
// position's distances from the reference point. 1 with out := the
// reference point offset by the typed values towards the drag position's
// side; 0 when cancelled.
int ask_offset_from_ref(HWND window, const PNT2D& drag, PNT2D& out);

// The other keys of a placing step: "R" runs the Reference Point mode
// over the mode, the rest the default keys about the reference point.
void placing_key(HWND window, int key);
// The other keys of a picking step: the default keys about the cursor.
void picking_key(HWND window, int key, POINT cursor);

// A position a point list cannot hold: x or y below 0.
bool negative_position(const PNT2D& p);

// The edge p-q drawn in the screen colour (wiped off the plan).
void wipe_edge(HDC hdc, const PNT2D& p, const PNT2D& q);

// The plan view's back buffer in copy mode for final drawing and wiping;
// released at the end of scope.
class PlanDC {
public:
    PlanDC();
    ~PlanDC();
    PlanDC(const PlanDC&) = delete;
    PlanDC& operator=(const PlanDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_ = nullptr;
};

// The first point of the list, in list order, on p's spot (pnts_equal);
// run-closing points never count.
bool find_on_spot(int list, const PNT2D& p, POINT_REC& out);

inline PNT2D pnt_of(const POINT_REC& r) { return PNT2D{r.x, r.y, 0}; }
