/*
 * Holds the plan's scale, point tolerance and world corner as plain shared state; set_plan_scale
 * overwrites both scale values, so a units or tolerance value set singly lasts only until the next
 * call of it.
 */
#include "geometry/plan_scale.h"

namespace {

double units_per_foot = 0.125 * 100.0;
double tolerance = 0.125 * 8.0;
double corner_x = 60.0 * 100.0;
double corner_y = 44.0 * 100.0;

}  // namespace

double world_units_per_foot() { return units_per_foot; }
double point_tolerance() { return tolerance; }

void set_plan_scale(double project_scale)
{
    units_per_foot = project_scale * 100.0;
    tolerance = project_scale * 8.0;
}

void set_world_units_per_foot(double units) { units_per_foot = units; }

void set_point_tolerance(double value) { tolerance = value; }

double world_corner_x() { return corner_x; }
double world_corner_y() { return corner_y; }

void set_world_corner(double x, double y)
{
    corner_x = x;
    corner_y = y;
}
