#pragma once
// Point transforms shared with the roof editing modes: the rotation of a
// point about a centre and the reflection about a line.
#include "geometry/plangeom.h"

// Puts p at its old distance from centre on the bearing from centre
// increased by angle (degrees, the sum normalised to [0, 360)).
void rotate_pnt(PNT2D& p, const PNT2D& centre, double angle);

// Reflects p in place about the line through a and b (every point; a
// result below 0 is the caller's to shift back).
void mir_pnt(PNT2D& p, const PNT2D& a, const PNT2D& b);
