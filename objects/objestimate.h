#pragma once
// What the estimate asks of a group object directly: its section-defaults
// equivalent and, for flat planes, the reference direction of a plane.
#include "geometry/kernel3d.h"
#include "model/secinfo.h"

// Fills the section-defaults record from the group's coverage settings;
// 1 when the group exists, else 0 with the defaults.
int objects_group_to_secinfo(int group_id, INF_REC& rec);
// The unit vector in the 3-D frame along the plane's contour lines (z 0,
// w 1); (1, 0, 0, 1) and 0 when the plane does not exist.
int objects_plane_slopevector(int plane_id, V3D_POINT& vector);
// PARTIAL_PANEL code of a plane or group partial panel type.
int objects_partial_code(int type);
