#pragma once
// The true 3-D length of every visible edge of a section's roof planes,
// written on the plan: on the screen placed along each edge by the label
// placement (labels.h); on a plot device beside the edge's middle, on the
// side away from the planes for an edge on the roof's boundary.
#include "geometry/kernel3d.h"
#include "platform/win32.h"

// Labels every distinct edge (make_threed_linelist: not tagged hidden,
// collinear overlaps merged) of the planes of one coverage node (its roof
// planes, V3D_SECTLIST::planes); nothing for null. Returns 1.
int draw_polygonlengths(HDC hdc, const PlaneList* planes);

// The alignment code (print_ltr) of a plot label of an edge of bearing B
// whose side test point lies outside (1) or inside (0) the planes.
int polygonlength_alignment(double bearing, int outside);
