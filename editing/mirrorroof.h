#pragma once
// Mode 34, Mirror Roof Section (command 3009): the user gives a mirror
// axis (an edge or help line, a side of the section's box by an arrow key,
// or an angle); the section with its chain and subtrees is copied,
// reflected about it, and handed to Move Roof Section (sub-option 2) to be
// placed. The mode keeps no state.
#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int MIRRORROOF_MODE = 34;

LRESULT cv_mirrorroof(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// The axis for an arrow key or a typed angle from the current section's
// extents (xmin, ymin)-(xmax, ymax).
void mirrorroof_arrow_axis(int key, PNT2D& a, PNT2D& b);
void mirrorroof_angle_axis(double angle, PNT2D& a, PNT2D& b);
