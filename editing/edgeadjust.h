#pragma once
// Mode 27, Edge Adjust: one edge of the current section moved parallel to
// itself. On Regular and Dormer sections a low-area edge is set at a typed
// distance from a parallel reference edge, its ends sliding along their
// neighbouring edges; on Barrel and Barrel Dormer sections a side of the
// four-corner outline is dragged or set by its distance from the opposite
// side, and "A" sets the barrel's two elevation angles.
#include <array>
#include <cstdint>

#include "geometry/plangeom.h"
#include "model/sections.h"
#include "platform/win32.h"

inline constexpr int MODE_EAAREA = 27;
inline constexpr int EAAREA_COMMAND = 3101;

struct EAAREA_STATE {
    std::int32_t step = 0;       // 0 the edge, 1 the reference edge, 2 moving a barrel side
    std::int32_t list = 1;       // 1 low-area form, 0 barrel form
    std::int32_t walk_list = 0;  // the list of step 1's F2 walk
    POINT_REC edge_a, edge_b;    // the picked edge; edge_adjust makes edge_a its start
    POINT_REC ref_c, ref_d;      // the reference edge
    POINT_REC new_a, new_b;      // working copies with the new positions
    std::array<PNT2D, 4> corners{};  // barrel form: the first four outline points
    PNT2D c_pos, d_pos;
    PNT2D foot;                  // foot of the perpendicular, then the point at the new distance
    PNT2D c_copy;
    double slope_ab = 0.0;       // the edge's slope; barrel form: elevation angle 1
    double slope_cd = 0.0;
    double slope_perp = 0.0;
    double icpt_ab = 0.0;        // barrel form: elevation angle 2
    double icpt_cd = 0.0, icpt_perp = 0.0;
    double bearing_ab = 0.0;
    double angle_cd = 0.0;
    double bearing_perp = 0.0;   // from the reference edge towards the edge
    double distance = 0.0;       // world units; after the question the new distance
    double distance_ft = 0.0;
    std::int32_t side = 0;       // barrel form: side k runs from corner k to corner k + 1
};
const EAAREA_STATE* eaarea_state();

LRESULT cv_eaarea(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// Checks that the edges are parallel (within a degree, either way round)
// and asks "DISTANCE BETWEEN EDGES:": 1 with a new distance, 0 when not
// parallel, cancelled or unchanged (less than 0.1 ft off).
int edge_adjust(HWND window, EAAREA_STATE& state);
// Moves the edge to the new distance and stores it: 1 when stored; 0 when
// refused with nothing written (a neighbour collinear with the edge,
// message 502; a new position below 0, message 601).
int edge_adjust_apply(HDC hdc, EAAREA_STATE& state);
// Moves the picked barrel side through the input point (x, y), in whole
// snap steps unless attached.
void eaarea_dragside(EAAREA_STATE& state, double x, double y, int attached);
