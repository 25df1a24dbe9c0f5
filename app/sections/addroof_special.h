#pragma once
// The steps of Add Roof Section that serve the special section types: the
// last point of a cone or dome (3), the width of a barrel (4), the
// position of a multi hip roof (5), the wall's bottom or top edge (9) and
// the Tab walk over the wall's edges (10).
#include "geometry/plangeom.h"
#include "platform/win32.h"

struct ADDROOF_STATE;

// Every message of the steps 3, 4, 5, 9 and 10 but the right click (which
// abandons the section): mouse move, left click, key and UM_REDRAWTEMP.
void addroof_specialstep(HWND main, ADDROOF_STATE& state, UINT msg, WPARAM wparam, LPARAM lparam);
// After the second point of a cone or dome (step 3: the radius drawn, the
// cursor on the arc's start) or of a barrel (step 4: the cursor on the
// base's first point).
void addroof_special_enter(HWND main, ADDROOF_STATE& state);
// The multi hip roof positioned at the reference point (step 5).
void addroof_hiproof_start(HWND main, ADDROOF_STATE& state);

// Starts step 9 (choosing the wall's bottom edge) on the closed outline.
// Returns 1.
int addroof_walledge_start(HWND main, ADDROOF_STATE& state);
// The arrow across the chosen wall edge, pointing into the outline (away
// from it for the top edge); inverting, a second call erases it. 0 when no
// edge is chosen.
int draw_walledge(HDC dc, const ADDROOF_STATE& state);
// The Tab walk: action 0 next edge, 1 previous, 2 accept (the section is
// built), 3 quit (abandoned). Returns 1.
int addroof_walkedges(HWND main, ADDROOF_STATE& state, int action);

// The barrel's far side points[2], points[3]: the base points[0]-points[1]
// moved across itself through the cursor, by whole snap steps (whole feet
// with snap 0) unless snap is 0.
void barrel_farside(ADDROOF_STATE& state, const PNT2D& cursor, int snap);
// The dome angle of a dome of radius r and height h (feet): asin(d / (h +
// d)) in degrees with d = (r^2 - h^2) / (2 h), at most 85; h above r is
// taken as r (0, a hemisphere). h must be above 0.
double dome_angle(double r, double h);
