#pragma once
// Small drawing arithmetic of the plan view: the direction of a world
// vector, the derived scale values of the project and the arc-sector test
// used when picking arcs.
#include "geometry/plangeom.h"

// Direction in degrees [0, 360) from dx = p.x - q.x and dy = p.y - q.y:
// exactly 90 or 270 for dx 0, 0 or 180 for dy 0. Because world x grows
// leftward and y downward, vector_angle(centre, q) is the screen bearing of
// q seen from the centre.
double vector_angle(const PNT2D& p, const PNT2D& q);

// Recomputes the world units per foot (scale x 100) and the point tolerance
// (scale x 8) from the project scale. A zero scale shows "ERROR(set_dpsqr):
// Project Scale is Zero" and becomes 0.125.
void set_dpsqr(double& project_scale);

// 1 when the world point lies within the arc's radius and angular range;
// arc = centre, start point, end point. An arc whose ends lie at the same
// angle is a full circle. (Callers picking with the mouse convert the pixel
// with screentoworld first.)
int pnt_in_arc_sector(double x, double y, const PNT2D arc[3]);
