#pragma once
// What the plan view needs of the DXF underlay, which lives above this
// library (annotations): its snap points, its extents and its drawing under
// the plan. The underlay installs them at start-up (dxf_install); until
// then the plan view has no underlay.
#include "geometry/plangeom.h"
#include "platform/win32.h"

struct DXF_VIEW_HOOKS {
    // 1 and the underlay point (edge 0, in a) or line (edge 1, a to b)
    // under the pixel.
    int (*pickpoint)(int px, int py, PNT2D& a, PNT2D& b, int edge) = nullptr;
    // 1 with the world box of the shown underlay.
    int (*extents)(double& xmin, double& ymin, double& xmax, double& ymax) = nullptr;
    // Draws the shown underlay (normal mode, recorded in the display list).
    int (*draw)(HDC hdc) = nullptr;
};
void install_dxf_view_hooks(const DXF_VIEW_HOOKS& hooks);

int planview_dxf_pickpoint(int px, int py, PNT2D& a, PNT2D& b, int edge);
int planview_dxf_extents(double& xmin, double& ymin, double& xmax, double& ymax);
// The underlay under the plan during a full drawing pass of the plan view
// (while the display list records); a replay of the display list draws it
// from its records.
void planview_draw_dxf(HDC hdc);
