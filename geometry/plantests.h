#pragma once
// Plan-point and edge tests shared by the roof geometry and the interactive
// code: meeting points of plan lines, point in polygon, plan to model
// coordinates, coincidence of 3-D points, level edges and the outside test
// of two planes.
#include "geometry/kernel3d.h"
#include "geometry/plangeom.h"

// Meeting point of the infinite plan lines p1 + t d1 and p2 + t d2 (x and y
// only): 1 with out = (x, y, 0, 1), 0 with out all zero when they do not
// meet in a well-conditioned way.
int line_intersect2d(const V3D_POINT& d1, const V3D_POINT& p1, const V3D_POINT& d2,
                     const V3D_POINT& p2, V3D_POINT& out);

// 1 when the first plane's polygon has a vertex whose w is exactly 0.
int has_untagged_edge(const PlaneList& planes);

// 1 inside or on the boundary (within the tolerance of an edge longer than
// the tolerance), 0 outside; by winding number, whatever the direction. The
// V3D_POINT form reads a plane polygon's x and y in place.
int pnt_in_polygon(double x, double y, const PNT2D* points, int n);
int pnt_in_polygon(double x, double y, const V3D_POINT* points, int n);
// The same test by the sum of the angles the edges turn through, for
// checking the winding number against it.
int angle_sum_in_polygon(double x, double y, const PNT2D* points, int n);

// Model feet of a world point, measured from the world corner; 0 with the
// outputs untouched when there are no world units per foot.
int plan_to_model(const PNT2D& p, double& x, double& y);

int pnts3_equal(double x1, double y1, double z1, double x2, double y2, double z2);

// 1 when a's polygon lies outside b's in plan.
int is_exterior2(const V3D_POLYLIST* a, const V3D_POLYLIST* b);
