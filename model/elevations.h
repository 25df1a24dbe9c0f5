#pragma once
// Section elevations: the z of the points of a section's governing list
// (the low area of Regular and Dormer sections, the outline of Cone,
// Barrel, Dome and Barrel Dormer sections; other kinds have none).

// The governing point list of a section kind, -1 for none.
int elevation_list(char kind);
// Adds dz to the z of every point of list `list` of the current section.
void shift_list_elevation(int list, double dz);
// When any section's first governing point lies below 0, every section is
// raised by the same amount so that the lowest stands at exactly 0, with a
// warning; the current section is kept. 1 when raised, 0 otherwise.
int fix_negative_elevations();
