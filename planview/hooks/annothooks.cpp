/*
 * Keeps one table of annotation callbacks and forwards the plan view's calls to it; an entry that
 * is null draws nothing or answers 0.
 */
#include "planview/hooks/annothooks.h"

namespace {
ANNOTATION_VIEW_HOOKS g_hooks;
}

// Replaces the whole table, so an entry left null in hooks also drops the one installed before.
void install_annotation_view_hooks(const ANNOTATION_VIEW_HOOKS& hooks) { g_hooks = hooks; }

int planview_pick_helpline(int px, int py, PNT2D& a, PNT2D& b, int mode)
{
    return g_hooks.pick_helpline ? g_hooks.pick_helpline(px, py, a, b, mode) : 0;
}

void planview_draw_helplines(HDC dc)
{
    if (g_hooks.draw_helplines)
        g_hooks.draw_helplines(dc);
}

void planview_draw_annotations(HDC dc)
{
    if (g_hooks.draw_annotations)
        g_hooks.draw_annotations(dc);
}

int planview_plan_extents(double& xmin, double& ymin, double& xmax, double& ymax)
{
    // The hook takes the maxima first, the wrapper the minima; all are doubles, so the compiler
    // would not catch a swap.
    return g_hooks.plan_getextents ? g_hooks.plan_getextents(&xmax, &ymax, &xmin, &ymin) : 0;
}

void planview_draw_planimage(HDC dc)
{
    if (g_hooks.draw_planimage)
        g_hooks.draw_planimage(dc);
}

void planview_paint_planbackground(HDC dc)
{
    if (g_hooks.paint_planbackground)
        g_hooks.paint_planbackground(dc);
}

int planview_paint_planpicture(HDC dc) { return g_hooks.paint_planpicture ? g_hooks.paint_planpicture(dc) : 0; }
