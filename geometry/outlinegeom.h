#pragma once
// Geometry of outline entry: the corners of a rectangle from two opposite
// corners, the closing point of an open outline where the perpendiculars at
// its ends meet, and circular arcs through three points replaced by chord
// points. World coordinates as in geometry/plangeom.h.
#include <vector>

#include "geometry/plangeom.h"

// The four corners of the axis-parallel rectangle with opposite corners
// (x1, y1) and (x2, y2), clockwise as seen on the plan from the first.
int rect_corners(double x1, double y1, double x2, double y2, PNT2D& c1, PNT2D& c2, PNT2D& c3, PNT2D& c4);

// The closing point of the open polyline points[0..count-1] where the
// perpendicular to the first edge at points[0] meets the perpendicular to
// the last edge at points[count-1]: 1 with out, 0 when there is none, it
// lies at a negative coordinate, coincides with an end, or one of its two
// joins would cross the polyline. limit: the caller's point capacity
// (count must stay below it).
int compute_rightangle_closepnt(const PNT2D* points, int count, PNT2D& out, int limit);

// The centre of the circle through a, t and e: 1 when it exists and is not
// t itself, else 0 (coinciding points, t on the chord's midpoint, the three
// on one line).
int circle_3pnts(PNT2D& centre, const PNT2D& a, const PNT2D& t, const PNT2D& e);

// 1 when the tip t lies on the left of the chord a->e as seen on the plan
// (its bearing from the chord's midpoint within 10 degrees of the chord's
// bearing plus 90), else 0.
int arc_tip_side(const PNT2D& a, const PNT2D& e, const PNT2D& t);

// The arc a->e through t as seen about its centre: radius, the bearings of
// a and e from the centre and the swept angle in [0, 360). 0 when there is
// no circle.
struct ARC_SPAN {
    PNT2D centre;
    double radius = 0.0;
    double start = 0.0;  // bearing of a from the centre
    double end = 0.0;    // bearing of e from the centre
    double sweep = 0.0;
    int side = 0;        // arc_tip_side
};
int arc_span(const PNT2D& a, const PNT2D& t, const PNT2D& e, ARC_SPAN& out);

// The number of chords of an arc: by_number 1 takes value truncated (at
// most limit, never below 0); else value is the longest chord in feet and
// units the world units per foot: the chord's angle about the centre
// is acos(1 - (value units)^2 / (2 r^2)) (a chord longer than the diameter
// gives one segment), and the count the smallest that covers the sweep,
// at most limit.
int arc_segment_count(const ARC_SPAN& span, int by_number, double value, double units, int limit);

// The n - 1 inner points of the arc split into n equal angles, from a
// towards e.
std::vector<PNT2D> arc_inner_points(const ARC_SPAN& span, int n);
