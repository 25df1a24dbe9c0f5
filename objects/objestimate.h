#pragma once
// What the estimate asks of a group object directly: its section-defaults
// equivalent and, for flat planes, the reference direction of a plane.
#include "geometry/kernel3d.h"
#include "geometry/plangeom.h"
#include "model/secinfo.h"

// Fills the section-defaults record from the group's coverage settings;
// 1 when the group exists, else 0 with the defaults.
int objects_group_to_secinfo(int group_id, INF_REC& rec);
// The unit vector in the 3-D frame along the plane's contour lines (z 0,
// w 1); (1, 0, 0, 1) and 0 when the plane does not exist.
int objects_plane_slopevector(int plane_id, V3D_POINT& vector);
// PARTIAL_PANEL code of a plane or group partial panel type.
int objects_partial_code(int type);

// The point lying farthest along the bearing (the largest projection of
// the point onto the bearing, measured from the world origin; the first of
// equals wins). 0 with out untouched when there are no points.
int polygon_farthest_point(double bearing, int count, const PNT2D* points, PNT2D& out);
// The rise in feet of (x, y) above the lowest point of a plane polygon
// falling towards slope_direction at slope inches in 12. 0 and rise 0 when
// there are no points or no world units per foot.
int objects_plane_rise_at(double x, double y, double slope, double slope_direction, int count,
                          const PNT2D* points, double& rise);
