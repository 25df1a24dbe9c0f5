#pragma once
// Picking on the plan view: what lies under the mouse cursor. Every test
// works in world coordinates against the pick box, a square of half side
// 2 x "selectboxsize" + 4 pixels around the cursor pixel; every comparison
// with the box is inclusive.
#include "geometry/plangeom.h"
#include "model/sections.h"

// PICK_FLAGS: what pick_point searches.
enum PICK_FLAGS : int {
    PICK_OUTLINE = 0x001,        // outline of the current section
    PICK_LOWAREA = 0x002,        // low area of the current section
    PICK_DETAILS = 0x004,        // detail runs of the current section
    PICK_OTHERSECTIONS = 0x008,  // the three lists of every other section
    PICK_DXF = 0x010,            // the DXF underlay
    PICK_HELPSNAP = 0x020,       // help points and crossings (point picks)
    PICK_PLANES = 0x040,         // vertices or edges of the generated roof planes
    PICK_OBJECTS = 0x080,        // plane, hole and detail objects
    PICK_HELPLINES = 0x100,      // help lines (edge picks)
    PICK_ANY = 0xFFFF,
};

// Half side of the pick box in pixels.
int pick_box_half();
// The pick box around a pixel as sorted world corners.
void pick_box(int px, int py, PNT2D& lo, PNT2D& hi);

int point_in_box(const PNT2D& p, const PNT2D& lo, const PNT2D& hi);
// 1 when the segment crosses a side of the box; with ends 1 also when an
// end lies in the box.
int segment_in_box(const PNT2D& a, const PNT2D& b, const PNT2D& lo, const PNT2D& hi, int ends);

// 1 when a lies in the box (edge 0) or the segment a-b meets it (edge 1).
int pick_pointoredge(int px, int py, const POINT_REC& a, const POINT_REC& b, int edge);
// 1 when the pixel lies inside the closed polygon (three or more points)
// or the box meets one of its points or edges.
int pick_polygon(int px, int py, const PNT2D* points, int count);

// The range first..last (point ids) of a list of the current section:
// mode 1 points, 2 edges (the range's last point back to its first, then
// each consecutive pair). On a hit r1 holds the later, r2 the earlier end.
int pick_listrange(int px, int py, int list, POINT_REC& r1, POINT_REC& r2, int mode, int first, int last);
// The current section's outline, low area and details (flag bits 0x001,
// 0x002, 0x004) in that order; edge 1 answers an edge r1-r2.
int pick_sectionlists(int px, int py, int flags, POINT_REC& r1, POINT_REC& r2, int edge);

// 1 and the existing point (edge 0, in a) or edge (edge 1, a to b) under
// the pixel, searched in a fixed order: the current section, the other
// sections, roof objects, the DXF underlay, help lines, roof planes. A hit
// on anything but a section's own list sets only x and y (z 0, angle -1,
// offset 0, end type 0). The current section is the same afterwards.
int pick_point(int px, int py, int flags, POINT_REC& a, POINT_REC& b, int edge);

// While pick_point asks the roof-plane hooks section by section: the pass
// (a new number for every pick_point call, 0 outside one) and the number
// of the section asked. A hook may keep an index of its sections by number
// for the length of one pass.
struct PICK_PLANES_ASK {
    unsigned pass = 0;
    int section = -1;
};
const PICK_PLANES_ASK& pick_planes_ask();

// On (the default), a pick passes over a point list or a roof plane whose
// bounds lie wholly outside the pick box, and over lists it has already
// searched, which keeps a miss over a large project cheap; off, every pick
// tests every point and edge in turn. The answer is the same either way
// (the tests compare the two).
void set_pick_bounds(int on);
int pick_bounds();

// Always 1: the name of the section under the pixel, "PROJECT" when none.
// Overlapping roofs are taken in turn: with advance 1 each call moves on
// to the next one under the pixel.
int pick_section(int px, int py, char* name, int advance);
// The counter of pick_section's turn.
int pick_cycle_reset();
int pick_cycle_next();
int pick_cycle_counter();
// 1 and the number of the (n mod k)-th of the k top-level roofs under the
// pixel; 0 when none.
int pick_sections_cycle(int px, int py, int n, int& number);
// 1 and the index of the first detail run of the current section under
// the pixel; 0 when none.
int pick_detail(int px, int py, int& index);
