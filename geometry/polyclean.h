#pragma once
// Clean-up of plane polygons: short edges and collinear vertices, loops,
// the start at the lowest level edge, half-space clipping, copying, the
// inward offset of a plan outline and the split of self-touching polygons.
// An operation that builds a new vertex array writes w = 0 on every vertex
// unless its comment says that the tags stay.
#include <vector>

#include "geometry/kernel3d.h"

// Drops short edges and collinear vertices (spikes included), keeps attrs in
// step, orients the polygon (want_ccw) and recomputes the normal. A vertex
// is collinear when dropping it leaves every vertex dropped within EPS of
// the new edge, however little the outline turns there (a round tower
// traced with many points keeps its corners). Tags travel with their
// vertices. A polygon left with fewer than 3 vertices after a
// change is freed (the plane is left empty).
void clean_polygon(V3D_POLYLIST& plane, int want_ccw, AttrArray* attrs = nullptr);

// Replaces the plane's polygon by the points (every w set to 0), oriented
// clockwise, started at its lowest level edge, with its normal.
void set_clockwise_polygon(V3D_POLYLIST& plane, std::vector<V3D_POINT> points);

// Cuts out the loops of a self-crossing polygon; tags stay with vertices.
void untangle_polygon(V3D_POLYLIST& plane);

// Makes the first vertex of the lowest level edge the first vertex; when it
// moves, every tag is cleared.
void rotate_to_low_edge(V3D_POLYGON* poly);

// Drops vertices closer than 0.001 ft to their neighbours and collinear
// ones, then orients clockwise, rotates and recomputes the normal.
void prune_polygon(V3D_POLYLIST& plane);

// A new plane with a copy of the polygon (tags kept) and the plane's id,
// kind, group and placement attributes; no links and no cut lines.
V3D_POLYLIST copy_plane(const V3D_POLYLIST& plane);

// Keeps the part of the polygon on one side of the plane (n, p): side 1
// the points with n.v <= n.p, any other side those with n.v >= n.p.
void clip_plane_by_plane(V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p, int side);

// copy_plane of the plane, clipped by clip_plane_by_plane: the same bit for
// bit, without working out the copy's normal where the clip sets it anew.
V3D_POLYLIST clipped_copy(const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p, int side);
// clipped_copy made into copy (another plane than the one clipped), the
// room of its polygon kept: what copy held before is all written over.
void clipped_copy_into(const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p, int side,
                       V3D_POLYLIST& copy);
// clipped_copy_into(plane, n, p0, side0, copy) then
// clip_plane_by_plane(copy, n, p1, side1): the same bit for bit, the copy
// not made clockwise again where the second clip keeps it as it is.
void clipped_copy_between(const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p0, int side0,
                          const V3D_POINT& p1, int side1, V3D_POLYLIST& copy);

// Moves the edges of a plan outline (feet) inward by a or b inches, leaving
// the edges that lie on one of the segments in place.
void offset_outline_2d(V3D_POINT* outline, int count, const CutlineList* segments, double a,
                       double b);

// Splits every plane of more than 4 vertices that has a vertex on one of
// its own edges into two planes (new polygons untagged).
void split_self_touching(PlaneList& planes);

// The same split for planes of any size, keeping the tags and the group
// chain.
void split_self_touching_tagged(PlaneList& planes);
