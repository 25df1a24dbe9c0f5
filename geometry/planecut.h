#pragma once
// Where roof planes meet: the crossing test of two planes, the cuts of a
// polygon by a plane, the common segment of two planes (a cut line stored on
// both as partners), the two passes that cut planes back along their cut
// lines, a plane from a closed chain of cut lines, and the list of a
// section's distinct 3-D edges.
#include <list>
#include <vector>

#include "geometry/kernel3d.h"

// A node of a section's list of distinct 3-D edges.
struct THREED_LINE {
    V3D_POINT p0;
    V3D_POINT p1;
};
// The front is the head of the list.
using ThreedLineList = std::list<THREED_LINE>;

// 1 when each polygon straddles the other's plane and their convex-case cut
// segments overlap.
int planes_cross(const V3D_POLYLIST& a, const V3D_POLYLIST& b);

// The segments in which the plane (n, p) cuts the plane node's polygon,
// concave polygons included; with drop_edges 1 the segments that coincide
// with a polygon edge are left out.
CutlineList make_cutlines(const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p,
                          int drop_edges);
// make_cutlines' segments added to found in the order they are found (the
// list holds them the other way round: the last found at its head).
void find_cutlines(const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p, int drop_edges,
                   std::vector<CutSegment>& found);

// Stores the common segment of a and b at the head of a's cut lines and,
// with both 1, at the head of b's as its partner. 1 when one was stored.
int cut_plane_pair(V3D_POLYLIST& a, V3D_POLYLIST& b, int both);

// Cuts every plane back along its cut lines that cross it from boundary to
// boundary, keeping the eave side.
void trim_at_plane_lines(PlaneList& planes);

// Rebuilds a plane's outline from its boundary and chains of cut lines,
// clips it by the lines left over and frees all its cut lines.
void rebuild_from_plane_lines(V3D_POLYLIST& plane);

// Replaces the plane's polygon by the closed chain of its cut lines (when
// that gives at least 3 points); the plane's group links are cleared and its
// cut lines freed in any case. Returns the plane.
V3D_POLYLIST* plane_from_line_loop(V3D_POLYLIST& plane);

// Copies of every cut line of every plane (partners cleared), in reverse
// order of visiting.
CutlineList gather_plane_lines(const PlaneList& planes);

// Adds a 3-D edge to the list, merging it with collinear overlapping
// entries; 1 when a node was added.
int addto_threed_linelist(double x0, double y0, double z0, double x1, double y1, double z1,
                          ThreedLineList& list);

// The distinct 3-D edges of a section's roof planes (every edge not tagged
// hidden); the list starts empty. Returns 1.
int make_threed_linelist(const PlaneList& roof_planes, ThreedLineList& list);
