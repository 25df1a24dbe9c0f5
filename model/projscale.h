#pragma once
// The project scale (inches of drawing per foot of roof) and the values
// derived from it: world units per foot (a world unit is 0.01 inch of
// drawing) and the tolerance within which two plan points coincide.

// The open project's scale; 0.125 while no project is open.
double project_scale();
void set_project_scale(double scale);

// Recomputes the derived values from the project scale; a scale of 0 is
// reported ("ERROR(set_dpsqr): Project Scale is Zero") and becomes 0.125.
void set_dpsqr();

// Project scale x 100, and project scale x 8, as of the last set_dpsqr.
double world_units_per_foot();
double point_tolerance();
