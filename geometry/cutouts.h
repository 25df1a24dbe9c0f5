#pragma once
// Trimming roof planes to what is built: clipping to a section's or a
// dormer's outline, holes of cutout sections, planes a cutout covers, and
// dormers cut into the roof below them. Outline edges are projected
// vertically onto each plane as cut lines; cutout_polygon keeps the pieces
// to the right of them. Outlines that keep their inside run clockwise, those
// whose inside goes counter-clockwise.
#include <vector>

#include "geometry/kernel3d.h"

// Replaces the cut lines of every plane by the projections of the edges of
// every outline plane that fall on it.
void project_cutout_lines(PlaneList& planes, const PlaneList& outlines);

// The pieces into which the plane's cut lines split it; the plane itself
// (cut lines freed) when it has none or no piece forms. The plane is taken
// over.
PlaneList cutout_polygon(V3D_POLYLIST&& plane);

// cutout_polygon of copy_plane(plane) given the lines, in order, as its cut
// lines; the plane is left as it is (and no copy made where pieces form).
PlaneList cutout_copy(const V3D_POLYLIST& plane, const std::vector<CutSegment>& lines);

// Replaces the plane at `it` by its cutout pieces in place; returns the
// iterator past the pieces.
PlaneList::iterator cutout_in_place(PlaneList& planes, PlaneList::iterator it);

// 1 when a's polygon lies inside b's in plan.
int plane_within_plan(const V3D_POLYLIST& a, const V3D_POLYLIST& b);

// The planes trimmed to the first outline plane; the outline list is
// emptied. An empty outline list (or one without polygon) leaves the planes
// as they were, cut lines removed, and the outline list alone.
PlaneList clip_planes_to_outline(PlaneList& planes, PlaneList& outlines);

// The pieces of the plane on either side of the plane (normal, point).
PlaneList split_plane_by_plane(const V3D_POLYLIST& plane, const V3D_POINT& normal,
                               const V3D_POINT& point);

// Splits the plane at `it` along its fall line through the centre of the
// other plane's plan box: the first piece stays in place, the others follow
// it. 0 and no change when the other has no polygon.
int split_through_centre(PlaneList& planes, PlaneList::iterator it, const V3D_POLYLIST& other);

// Drops planes lying inside a cutout in plan; splits planes that contain a
// cutout through the cutout's centre.
void remove_covered_planes(PlaneList& planes, const PlaneList& cutouts);

// One dormer as cut_dormers_into_roof sees it: its planes and its side and
// front overhangs (inches) from its section defaults.
struct DORMER_CUT {
    PlaneList* planes = nullptr;
    double side_overhang = 0.0;
    double front_overhang = 0.0;
};

// Cuts the dormers' planes at the roof planes and splits the roof planes a
// dormer meets; returns the plan loops of all dormers (counter-clockwise
// outline planes) for the caller to cut out of the roof.
PlaneList cut_dormers_into_roof(PlaneList& roof, const std::vector<DORMER_CUT>& dormers);
