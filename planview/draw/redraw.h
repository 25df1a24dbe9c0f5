#pragma once
// Bringing the plan view's back buffer up to date after an edit, zoom,
// scroll, option change or mode end.
#include "platform/win32.h"

// full 1 recomputes and draws the whole plan (recording the display list
// anew); 0 repaints the background and replays the display list under the
// current world window, unless the planes are out of date or were built
// anew since the list was recorded. notify 1 tells the running mode and the
// sub-modes (UM_REDRAWTEMP) to draw their temporary figures again; the
// world map is told either way. Answers what the last message sent
// answered.
LRESULT planview_redraw(int full, int notify);
// Whether a light redraw may replay the display list: a full redraw
// recorded it from the planes as they are now, and they are not dirty.
bool planview_dlist_current();

// Installs planview_redraw as the redraw the project store and everything
// below this library call (redraw_view), and starts the font engine the
// plan's labels are written with. Called by the shell at start.
void install_planview_redraw();
