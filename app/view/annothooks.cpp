/*
 * Holds one table of annotation callbacks, replaced whole by each install, and passes the plan
 * view's calls on; a null entry picks 0 or draws nothing.
 */
#include "app/view/annothooks.h"

namespace {
ANNOTATION_VIEW_HOOKS g_hooks;
}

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
