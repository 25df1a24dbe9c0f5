#pragma once
// What the drawing layer takes from an open quote template: whether a
// quote page is being drawn (on the editor's canvas or on paper), the
// page's printer metrics, and the pens, text colours and fonts that plan
// drawings, 3D views and labels use inside a quote. The quote code sets
// this state; the drawing layer only reads it.
#include <cstdint>

#include "platform/gdi.h"
#include "platform/win32.h"

enum QUOTE_RENDER_MODE : int {
    QUOTE_RENDER_NONE = 0,      // no quote template open
    QUOTE_RENDER_EDITOR = 1,    // the quote template editor is open
    QUOTE_RENDER_PRINTING = 2,  // a quote is being printed
};

// The report printer's page, in printer pixels.
struct QUOTE_PAGE_METRICS {
    std::int32_t physical_width = 0, physical_height = 0;
    std::int32_t printable_width = 0, printable_height = 0;
    std::int32_t ppi_x = 0, ppi_y = 0;
    std::int32_t offset_x = 0, offset_y = 0;
    std::int32_t right_margin = 0, bottom_margin = 0;
    std::int32_t zoom = 1;  // the canvas shows the page reduced by this
};

int get_quote_render_mode();
void set_quote_render_mode(int mode);

// The page metrics kept by the quote code (read from the printer when the
// editor opens and after Printer Setup).
QUOTE_PAGE_METRICS& quote_page_metrics();
// In mode 0: 0, nothing copied; else the metrics copied and 1.
int get_quote_page_metrics(QUOTE_PAGE_METRICS& out);

// Printing options of the quote settings: every line, pen and text in
// black, and the printed pen width in printer pixels.
void set_quote_print_options(int monochrome, int line_size);

// Selects the quote printing pen of a colour index while printing (pen 0,
// black, for every index when printing in monochrome), else the drawing
// layer's screen pen of the index; returns the pen selected before.
HGDIOBJ quote_select_pen(HDC hdc, int colour_index);
// Black while printing in monochrome, else the colour of the index.
int quote_set_textcolor(HDC hdc, int colour_index);
// 16 solid pens of the printed line size, one per colour index: made when
// a print job starts, deleted when it ends.
void create_quote_pens();
void delete_quote_pens();

// The three quote fonts: 0 "MS Sans Serif" 12 points on the printer; 1 the
// edge-length label font on the printer; 2 (any other index) that font as
// the canvas shows it. Made when the editor opens (and after Printer
// Setup) for the canvas window's height, deleted when it closes.
void create_quote_fonts(int canvas_height);
void delete_quote_fonts();
HFONT get_quote_font(int index);
