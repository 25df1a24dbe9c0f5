#pragma once
// The shared drawing objects of the program: the 16 colours settings,
// records and files refer to by number (COLOR_INDEX), one brush and two
// pens per colour and the shared fonts, built once at start-up and selected
// by the drawing code of every library (plan, grids, lists).
#include "platform/gdi.h"
#include "platform/win32.h"

// COLOR_INDEX: the colour numbers stored in settings and files.
enum COLOR_INDEX : int {
    CI_BLACK = 0,
    CI_WHITE = 1,
    CI_LIGHTGRAY = 2,
    CI_DARKGRAY = 3,
    CI_RED = 4,
    CI_DARKRED = 5,
    CI_GREEN = 6,
    CI_DARKGREEN = 7,
    CI_BLUE = 8,
    CI_DARKBLUE = 9,
    CI_MAGENTA = 10,
    CI_DARKMAGENTA = 11,
    CI_CYAN = 12,
    CI_DARKCYAN = 13,
    CI_YELLOW = 14,
    CI_BROWN = 15,
};
inline constexpr int COLOR_COUNT = 16;

// The colour value of an index; anything outside 1..15 gives black.
COLORREF colorindex_torgb(int index);
// The index whose colour equals colour exactly; any other colour gives 0.
int rgb_tocolorindex(COLORREF colour);
// The name colour lists show ("Black" ...); "" outside 0..15.
const char* colorindex_name(int index);

// The shared brushes and pens, by COLOR_INDEX (null before they are built
// and for indices outside 0..15). Thin pens are 1 pixel wide, line pens
// as wide as the "line_thickness" setting.
void create_colorbrushes();
void delete_colorbrushes();
void create_thinpens();
void delete_thinpens();
void create_linepens();
void delete_linepens();
HBRUSH color_brush(int index);
HPEN thin_pen(int index);
HPEN line_pen(int index);

// Clears a font description, weight 400, face "Courier New".
void init_logfont(LOGFONTA& font);

// The five shared fonts.
void create_fonts();
void delete_fonts();
// Starts the font engine and opens in it the faces of the shared fonts and
// of init_logfont, so that the first texts drawn in them (the plan's labels
// after a project opens) do not match and open their faces. What they
// draw is the same either way; a face asked for later is opened then.
void load_fonts_ahead();
// The interface font: the grids, their in-place edits and the list
// controls draw their texts with it.
HFONT standard_font();    // "MS Sans Serif" 14 x 7
HFONT label_font();       // "MS Sans Serif" 22 x 11
HFONT largelabel_font();  // "MS Sans Serif" 30 x 14
HFONT fixed_font();       // "Courier New" 14 x 7
HFONT list_font();        // "Courier New" 16 x face width
