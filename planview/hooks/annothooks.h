#pragma once
// The annotations as the plan view sees them: the help lines drawn under
// the roof plan and picked as snap targets, the dimensions, notes and
// arrows drawn over it, and the plan image under it. They live in the annotations library above this
// one, which installs them at start; until then nothing is drawn or
// picked.
#include "geometry/plangeom.h"
#include "platform/win32.h"

struct ANNOTATION_VIEW_HOOKS {
    // While help lines are shown: mode 1 the help line under the pixel (a
    // to b), mode 0 the help-line snap point (in a).
    int (*pick_helpline)(int px, int py, PNT2D& a, PNT2D& b, int mode) = nullptr;
    // The help lines and points, when they are shown.
    void (*draw_helplines)(HDC dc) = nullptr;
    // The dimensions, notes and arrows of the shown kinds.
    void (*draw_annotations)(HDC dc) = nullptr;

    // The plan image: 1 with its world extents when one is loaded.
    int (*plan_getextents)(double* xmax, double* ymax, double* xmin, double* ymin) = nullptr;
    // The image under the plan, while the "Imported Plan Image" layer is
    // shown (the full redraw).
    int (*draw_planimage)(HDC dc) = nullptr;
    // The plan area's background from the image's cache (the quick redraw).
    void (*paint_planbackground)(HDC dc) = nullptr;
    // The full redraw's background up to the image from the same cache: 1
    // when copied, 0 when it must be drawn.
    int (*paint_planpicture)(HDC dc) = nullptr;
};
void install_annotation_view_hooks(const ANNOTATION_VIEW_HOOKS& hooks);

int planview_pick_helpline(int px, int py, PNT2D& a, PNT2D& b, int mode);
void planview_draw_helplines(HDC dc);
void planview_draw_annotations(HDC dc);
// 1 with the plan image's world extents; 0 (outputs untouched) when none
// is loaded.
int planview_plan_extents(double& xmin, double& ymin, double& xmax, double& ymax);
void planview_draw_planimage(HDC dc);
void planview_paint_planbackground(HDC dc);
// 1 when the background up to the plan image came from its cache.
int planview_paint_planpicture(HDC dc);
