/*
 * Keeps one table of DXF underlay callbacks and forwards the plan view's calls to it; a null entry
 * answers 0 or draws nothing, and drawing also needs a recording display list.
 */
#include "planview/hooks/dxfhooks.h"

#include "planview/draw/dlist.h"

namespace {
DXF_VIEW_HOOKS g_hooks;
}

void install_dxf_view_hooks(const DXF_VIEW_HOOKS& hooks) { g_hooks = hooks; }

int planview_dxf_pickpoint(int px, int py, PNT2D& a, PNT2D& b, int edge)
{
    return g_hooks.pickpoint ? g_hooks.pickpoint(px, py, a, b, edge) : 0;
}

int planview_dxf_extents(double& xmin, double& ymin, double& xmax, double& ymax)
{
    return g_hooks.extents ? g_hooks.extents(xmin, ymin, xmax, ymax) : 0;
}

void planview_draw_dxf(HDC hdc)
{
    if (g_hooks.draw && dlist_recording())
        g_hooks.draw(hdc);
}
