/*
 * Forwards the highlight call to a hook installed at run time; without one, the call does nothing.
 */
#include "app/view/drawseams.h"

#include "app/view/drawobjects.h"

namespace {
void (*g_object_highlight)(HDC) = nullptr;
}

void install_object_highlight(void (*highlight)(HDC hdc)) { g_object_highlight = highlight; }

void planview_highlight_object(HDC hdc)
{
    if (g_object_highlight)
        g_object_highlight(hdc);
}

int multisel_mode_active() { return 0; }
