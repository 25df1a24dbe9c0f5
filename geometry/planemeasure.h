#pragma once
// Slope and facing of a plane from its unit normal (normals point down).
#include "geometry/kernel3d.h"

// Rise per 12 of a plane with the unit normal n.
double get_plane_pitch(const V3D_POINT& normal);
// Plan direction in degrees 0..360 that a plane with this normal faces.
double get_plane_direction(const V3D_POINT& normal);
