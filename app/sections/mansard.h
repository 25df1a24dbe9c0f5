#pragma once
// The mansard closing of Add Roof Section: the entered points are one side
// of a mansard band (its low or high edges); "MansardDlg" asks the band's
// width and side, and the polyline becomes the band's closed outline.
#include <vector>

#include "geometry/plangeom.h"
#include "platform/win32.h"

struct ADDROOF_STATE;

// "MansardDlg" (caption "Close Mansard"): the settings mansard_specify,
// mansard_width, mansard_direction, mansard_edgetype and addroof_slope.
// 1 OK (settings stored, a negative slope taken as 0), 0 Cancel.
INT_PTR MansardDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

// The band of the polyline pts (n points, n >= 2) of width w world units:
// the offset points appended in reverse order (2 n points). direction 0
// puts the band on the right of the polyline as seen on the plan, 1 on the
// left. A corner whose angle on the band's side is 10 degrees or less (or
// 350 or more) keeps its offset point on the corner.
std::vector<PNT2D> mansard_band(const std::vector<PNT2D>& pts, double w, int direction);

// Asks the dialog and replaces the state's points by the band (count
// doubled): 1; 0 when refused (too few points, more than 250) or
// cancelled, the points unchanged. A band reaching below 0 is shifted out
// of the negative coordinates, with a warning.
int close_mansard(HWND main, ADDROOF_STATE& state);
// What the entered edges were: 0 low edges, 1 high edges (the setting
// mansard_edgetype).
int mansard_entered();
