#pragma once
// Operations of other parts of the program that the drawing layer calls.
// Until their owners provide them, each stands here under its own name and
// does nothing (or answers the neutral value given). An owner in this
// library replaces its entry by the real operation; an owner above it
// (plot job, annotations, objects) turns its entry into a hook that
// the shell installs, as the preview feed (previewfeed.h) is.
#include <memory>

#include "geometry/plangeom.h"
#include "platform/gdi.h"
#include "platform/win32.h"

// ---- Roof objects ------------------------------------------------------------------
// The current object drawn highlighted (inverting): the roof objects'
// highlight_currentobject, which the shell installs at start; nothing
// until then.
void install_object_highlight(void (*highlight)(HDC hdc));
void planview_highlight_object(HDC hdc);

// ---- Modes whose running hides the current-section highlight ----------------------
int multisel_mode_active();  // the multiple-section selection
