#pragma once
// Drawing one page of the open quote template, on the editor's canvas (the
// back buffer of HDC_QUOTECANVAS, reduced by the zoom divisor) or on a
// printer page at full resolution; the measuring of text and graphic items;
// the variable and header texts of a quote.
#include <string>

#include "planview/hooks/quotestate.h"
#include "estimating/quote/quote.h"
#include "platform/win32.h"

// ---- Texts ---------------------------------------------------------------------------
// QUOTE_VARIABLE codes 0..11: company name, three date forms, time, page
// number, and the project, address and architect titles and names (records
// 4, 5 and 6 of the project's MULT.HDR).
inline constexpr int QUOTE_VARIABLES = 12;
inline constexpr int QUOTE_TEXT_LABEL = 0;   // in lists: value and suffix
inline constexpr int QUOTE_TEXT_CANVAS = 1;  // value, else the fallback
inline constexpr int QUOTE_TEXT_PAPER = 2;   // the value alone
// The text ("" for none: empty, or a code outside 0..11).
std::string quote_variable_text(int code, int purpose);
// The page number variable 5 shows, and the time variable 4 shows on a
// page being drawn ("" outside a page: the time now).
void set_quote_page_number(int page);
void set_quote_page_time(const std::string& time);
// A header item's text: its name on the canvas; on paper the company name
// for "%COMPANYNAME", the project's name for "%FILENAME", else the value of
// the live header record of that name.
std::string quote_header_text(const QUOTE_HEADER& header, bool on_screen);

// ---- The printer -----------------------------------------------------------------------
// The report printer's device context (the shell's GetMyPrinterDC),
// installed at start-up; without it no metrics can be read.
using QuotePrinterDc = HDC (*)(int landscape, int which);
void install_quote_printer(QuotePrinterDc printer);
HDC quote_printer_dc();
// Reads the page metrics from the report printer; 0 after message 510
// when no printer context can be made (the metrics are kept).
int quote_read_page_metrics();

// The editor's start: page metrics, the template as new, snapping on, the
// [QUOTE] keys and recent list; the render mode becomes 1.
void quote_init();
// The editor's close: the keys written, the render mode back to 0.
void quote_close();

// ---- Device coordinates ------------------------------------------------------------
// A page point in inches to pixels: on the canvas reduced by the zoom
// divisor, on paper at the printer's resolution; truncated toward zero.
POINT quote_to_device(double x, double y, bool on_screen);
// The item rectangle: left x1, top y2, right x2, bottom y1.
RECT quote_item_rect(const QUOTE_ITEM& item, bool on_screen);
// A text item's LOGFONT height for its point size.
LONG quote_font_height(int size, bool on_screen);

// ---- Drawing --------------------------------------------------------------------------
// Draws the current page: on_screen 1 into the canvas back buffer (client
// size given by canvas), 0 into a printer page of a running print job.
void draw_quote_page(HWND canvas, HDC dc, int on_screen);
// The placed item types; each returns 1 when the item was drawn completely.
int draw_quote_line(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen);
int draw_quote_fixtext(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen);
int draw_quote_vartext(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen);
int draw_quote_header(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen);
int draw_quote_graphic(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen);
int draw_quote_view3d(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen);
// Lets go of the 3D view a quote page last drew on the screen (the next
// one is drawn whole).
void forget_quote_scene_picture();
int draw_quote_view2d(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen);
int draw_quote_multi_outline(HDC dc, QUOTE_ITEM& item, const RECT& r);
// The line a multi object's outline shows for a nested item.
std::string quote_item_description(const QUOTE_ITEM& item);

// Width and height of an image file in pixels (0, 0 when unreadable), and
// the image stretched to factor times its size with its top-left corner at
// (x, y); false when unreadable.
SIZE quote_image_size(const char* path);
bool quote_draw_image(HDC dc, const char* path, int x, int y, double factor);

// The second corner of every text and graphic item of every page, from its
// content as the canvas measures it.
void quote_update_extents();
// The canvas device context the extents are measured on (the back buffer
// while the editor is open, a screen-compatible one otherwise).
void set_quote_canvas(HWND canvas);
