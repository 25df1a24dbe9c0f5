#pragma once
// The annotations as the plan view sees them: the help lines drawn under
// the roof plan and picked as snap targets, and the dimensions, notes and
// arrows drawn over it. They live in the annotations library above this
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
};
void install_annotation_view_hooks(const ANNOTATION_VIEW_HOOKS& hooks);

int planview_pick_helpline(int px, int py, PNT2D& a, PNT2D& b, int mode);
void planview_draw_helplines(HDC dc);
void planview_draw_annotations(HDC dc);
