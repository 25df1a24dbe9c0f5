#pragma once
// The object edges a help line crosses: for every plane, then every hole,
// then every detail object whose bounding box the line's box meets, each
// crossing of the line with an edge from point i to point (i + 1) mod count
// is handed to add.
#include <functional>

#include "geometry/plangeom.h"

void objects_helpline_points(const PNT2D& a, const PNT2D& b, const std::function<void(const PNT2D&)>& add);
