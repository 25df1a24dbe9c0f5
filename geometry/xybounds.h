#pragma once
// The bounds of a set of points in x and y, for passing over what lies
// wholly outside a box. A coordinate that is not a number makes the
// bounds unknown: they then never rule anything out.
#include <algorithm>
#include <cmath>

struct XY_BOUNDS {
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    bool unknown = false;

    void add(double x, double y)
    {
        if (std::isnan(x) || std::isnan(y)) {
            unknown = true;
            return;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    // True when every point lies outside the box (sides inclusive); always
    // for no points.
    bool misses(double lo_x, double hi_x, double lo_y, double hi_y) const
    {
        return !unknown && (x1 < lo_x || x0 > hi_x || y1 < lo_y || y0 > hi_y);
    }
};
