#pragma once
// The plan outline of a set of planes: their unshared edges chained into
// loops, each returned as a flat counter-clockwise outline plane.
#include "geometry/kernel3d.h"

// Loops of the planes' unshared edges (z 0, id -1), each at the head of the
// result. With a > 0 or b > 0 (inches) the loops are moved inward, except
// their edges lying on one of the segments.
PlaneList outline_from_planes(const PlaneList& planes, const CutlineList* segments, double a,
                              double b);
