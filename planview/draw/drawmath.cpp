/*
 * Turns the difference of two points into a bearing in degrees and builds the arc test on it,
 * checking the distance first and then the bearings from the centre.
 */
#include "planview/draw/drawmath.h"

#include <cmath>

#include "geometry/conventions.h"
#include "geometry/plan_scale.h"
#include "model/message.h"

double vector_angle(const PNT2D& p, const PNT2D& q)
{
    double dx = p.x - q.x;
    double dy = p.y - q.y;
    // Two equal points give dx and dy both 0 and come out as 90.
    if (dx == 0.0)
        return dy >= 0.0 ? 90.0 : 270.0;
    if (dy == 0.0)
        return dx >= 0.0 ? 0.0 : 180.0;
    // Worked per quadrant from positive values.
    double ax = std::fabs(dx), ay = std::fabs(dy);
    double base = std::atan2(ay, ax) * geom::RAD_TO_DEG;
    if (dx > 0.0 && dy > 0.0)
        return base;
    if (dx < 0.0 && dy > 0.0)
        return 180.0 - base;
    if (dx < 0.0)
        return 180.0 + base;
    return 360.0 - base;
}

void set_dpsqr(double& project_scale)
{
    if (project_scale == 0.0) {
        show_message("ERROR(set_dpsqr): Project Scale is Zero");
        project_scale = 0.125;
    }
    set_plan_scale(project_scale);
}

int pnt_in_arc_sector(double x, double y, const PNT2D arc[3])
{
    const PNT2D& centre = arc[0];
    const PNT2D& start = arc[1];
    const PNT2D& end = arc[2];
    PNT2D p{x, y, 0};
    if (pnt_distance(centre, p) > pnt_distance(centre, start))
        return 0;
    double a1 = vector_angle(centre, start);
    double a2 = vector_angle(centre, end);
    double a = vector_angle(centre, p);
    // Ends less than one degree apart count as a full circle, so 10 and 10.5 accept every bearing.
    if (std::fabs(a1 - a2) < 1.0)
        return 1;
    if (a1 < a2)
        return a >= a1 && a <= a2;
    // The sector runs through 0 here: from 350 to 20 it takes 355 and 10 but not 180.
    return a >= a1 || a <= a2;
}
