#pragma once
#include "model/winutil.h"
// The shared drawing objects of the program: the 16 colours settings,
// records and files refer to by number (COLOR_INDEX), one brush and two
// pens per colour and the shared fonts, built once and selected by all
// drawing code; the plan cursor by mode; the frames of bars and buttons;
// and keeping saved window positions on a monitor.
#include <string>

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
HFONT standard_font();    // "MS Sans Serif" 14 x 7
HFONT label_font();       // "MS Sans Serif" 22 x 11
HFONT largelabel_font();  // "MS Sans Serif" 30 x 14
HFONT fixed_font();       // "Courier New" 14 x 7
HFONT list_font();        // "Courier New" 16 x face width

// CURSOR_KIND: the plan cursor of set_modecursor.
enum CURSOR_KIND : int {
    CURSOR_ARROW = 0,
    CURSOR_CROSS = 2,
    CURSOR_SELECT = 3,
    CURSOR_CROSS2 = 4,
};
// The cursor resource of kind ("CrossCursor", "SelectCursor3_+", ...) for
// the plan background and cursor settings; empty for the system arrow.
std::string modecursor_name(int kind);
// Makes the cursor of kind the main window class's cursor and shows it at
// once when the mouse is over the main window's plan area (the pixel area
// of the view window, edges inclusive). The named cursor comes from the
// program's resources (resources/app_cursors.rc); other kinds get the
// system arrow. plan_cursor_name is the resource chosen (empty for the
// arrow).
void set_modecursor(int kind);
const std::string& plan_cursor_name();

// A read-out panel and a push-button face, drawn with the shared objects;
// the device context keeps the pen and brush it had.
void draw_sunkenframe(HDC hdc, int left, int top, int right, int bottom, int dx, int dy);
void draw_buttonframe(HDC hdc, int left, int top, int right, int bottom, int pressed);

