#pragma once
// The owner-drawn material lists of every dialog: entries "%d %s" (a
// material number, a blank and its text) drawn as a number column and the
// text, for combo boxes and list boxes alike.
#include "platform/controls.h"

// WM_MEASUREITEM: every item is 15 pixels high. Returns TRUE.
BOOL measure_matlist_item(MEASUREITEMSTRUCT* measure);
// WM_DRAWITEM of a material list. plain 1 draws the whole text at x = 4;
// otherwise the part before the first blank goes into a number column as
// wide as "99999" (black on light grey, grey on the button face when the
// item is disabled) and the rest follows. An item number of -1 (no item)
// draws empty texts. Returns TRUE.
BOOL draw_matlist_item(const DRAWITEMSTRUCT* draw, int plain);

// WM_DRAWITEM of a colour list: the 16 colours in COLOR_INDEX order (after
// a "Default" entry when with_default), each its name at x = 18 in the
// system colours of a selected or plain item and a swatch from x 5 to 16,
// 2 pixels inside the item's top and bottom, framed black; a focus
// rectangle on the focused item.
void draw_color_item(const DRAWITEMSTRUCT& d, bool with_default);
