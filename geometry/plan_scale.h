#pragma once
// The program-wide scale of the plan: world units per foot of roof (the
// project scale x 100, a world unit being 0.01 inch of drawing), the point
// coincidence tolerance in world units (project scale x 8) and the world
// corner of the digitizer area, from which model coordinates are measured.
// set_dpsqr (app/drawmath.h) derives the first two from the project scale;
// the corner follows the digitizer settings.

// World units per foot (12.5 with no project open).
double world_units_per_foot();
// Point coincidence tolerance in world units (1.0 with no project open).
double point_tolerance();
// Sets both values from a project scale in inches of drawing per foot,
// with no checking (set_dpsqr checks).
void set_plan_scale(double project_scale);
// Sets the values directly (used when a preview draws at its own scale).
void set_world_units_per_foot(double units);
// Sets the point coincidence tolerance alone (the title block editor works
// with 1 sheet unit while it is open).
void set_point_tolerance(double value);

// World corner of the digitizer area (digwidth x 100, digheight x 100;
// 6000, 4400 by default).
double world_corner_x();
double world_corner_y();
void set_world_corner(double x, double y);
