/*
 * Moves a point in place, either through its distance and bearing from a centre or by reflection
 * across a line.
 */
#include "objects/editpoints.h"

#include <cmath>

void rotate_pnt(PNT2D& p, const PNT2D& centre, double angle)
{
    double d = pnt_distance(centre, p);
    // A point on the centre has no bearing and stays put.
    if (d == 0.0)
        return;
    double bearing = normalize_angle(pnt_bearing(centre, p) + angle);
    pnt_at_bearing(p, centre, d, bearing);
}

void mir_pnt(PNT2D& p, const PNT2D& a, const PNT2D& b)
{
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    double len = std::hypot(dx, dy);
    if (len > 0.0) {
        dx /= len;
        dy /= len;
    }
    if (std::fabs(dx) < 0.0001) {
        p.x = 2.0 * a.x - p.x;
    } else if (std::fabs(dy) < 0.0001) {
        p.y = 2.0 * a.y - p.y;
    } else {
        // Signed distance from the line; stepping back twice that along (dy, -dx) gives the mirror
        // image.
        double d = (p.x - a.x) * dy - (p.y - a.y) * dx;
        p.x -= 2.0 * d * dy;
        p.y += 2.0 * d * dx;
    }
}
