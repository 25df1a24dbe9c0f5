#pragma once
// Plan tests against the current section's stored outline.
#include "geometry/plangeom.h"

// 1 as soon as one of the given points lies inside the outline (point
// list 0) of the current section; 0 when none does or the outline is empty.
int any_pnt_in_outline(const PNT2D* points, int count);
