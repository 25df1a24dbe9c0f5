/*
 * Derives a plane's slope from its normal's angle to straight down, and its facing from the
 * normal's horizontal part.
 */
#include "geometry/planemeasure.h"

#include <cmath>

#include "geometry/conventions.h"
#include "geometry/plangeom.h"

using geom::EPS;

double get_plane_pitch(const V3D_POINT& normal)
{
    double c = vec_dot(normal, V3D_POINT{0.0, 0.0, -1.0, 1.0});
    // Rounding can push the cosine past 1, where acos gives NaN. A 45-degree tilt gives 12.
    c = std::fmax(-1.0, std::fmin(1.0, c));
    return 12.0 * std::tan(std::acos(c));
}

double get_plane_direction(const V3D_POINT& normal)
{
    V3D_POINT h;
    horizontal_dir(normal, h);
    if (std::fabs(h.x) < EPS)
        return h.y > 0.0 ? 180.0 : 0.0;
    if (std::fabs(h.y) < EPS)
        return h.x > 0.0 ? 90.0 : 270.0;
    return normalize_angle(std::atan2(h.y, h.x) * geom::RAD_TO_DEG + 90.0);
}

