#pragma once
// Operations of other parts of the program that the drawing layer calls.
// Until their owners provide them, each stands here under its own name and
// does nothing (or answers the neutral value given). An owner in this
// library replaces its entry by the real operation; an owner above it
// (plot job, annotations, objects, quotes) turns its entry into a hook that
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

// ---- Quote pages drawn through the plan drawing -----------------------------------
// 0 normally; 1 while a quote page item is drawn on the screen, 2 while a
// quote is printed.
int get_quote_render_mode();
// The quote page's label font (1 or 2); null for none.
HFONT get_quote_font(int which);
// The vertical pixels per inch of the quote page being printed (0 for none).
int get_quote_page_vdpi();
// The quote page's own pen and text colour for a colour index.
void quote_select_pen(HDC hdc, int colour_index);
void quote_set_textcolor(HDC hdc, int colour_index);
