/*
 * Holds the drawing state of an open quote and hands out pens, text colours and fonts that suit
 * it. The render mode and monochrome flag choose between printing resources and screen ones at
 * each request. Pens and fonts are built from values stored earlier, so the print options must be
 * set before the pens are made, and the page metrics before the fonts. The handles belong to this
 * code, and callers only borrow them.
 */
#include "planview/hooks/quotestate.h"

#include <array>
#include <cmath>
#include <cstring>

#include "model/gdiobjects.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "model/settings.h"

namespace {

int g_mode = QUOTE_RENDER_NONE;
QUOTE_PAGE_METRICS g_metrics;
int g_monochrome = 0;
int g_line_size = 2;
std::array<HPEN, 16> g_pens{};
std::array<HFONT, 3> g_fonts{};

bool printing_black() { return g_mode == QUOTE_RENDER_PRINTING && g_monochrome == 1; }

// An index outside 0..15 becomes 0 rather than running past the pen array.
int clamp_index(int index) { return index >= 0 && index < 16 ? index : 0; }

}  // namespace

int get_quote_render_mode() { return g_mode; }
void set_quote_render_mode(int mode) { g_mode = mode; }

QUOTE_PAGE_METRICS& quote_page_metrics() { return g_metrics; }

int get_quote_page_metrics(QUOTE_PAGE_METRICS& out)
{
    if (g_mode == QUOTE_RENDER_NONE)
        return 0;
    out = g_metrics;
    return 1;
}

void set_quote_print_options(int monochrome, int line_size)
{
    g_monochrome = monochrome;
    g_line_size = line_size;
}

HGDIOBJ quote_select_pen(HDC hdc, int colour_index)
{
    int index = clamp_index(colour_index);
    if (g_mode == QUOTE_RENDER_PRINTING) {
        if (g_monochrome == 1)
            index = 0;
        // A null slot, as before create_quote_pens or after a failed CreatePen, falls through to
        // the screen pen of the same index.
        if (HPEN pen = g_pens[static_cast<std::size_t>(index)])
            return SelectObject(hdc, pen);
    }
    return SelectObject(hdc, line_pen(index));
}

int quote_set_textcolor(HDC hdc, int colour_index)
{
    SetTextColor(hdc, printing_black() ? RGB(0, 0, 0) : colorindex_torgb(clamp_index(colour_index)));
    return 1;
}

void create_quote_pens()
{
    // Frees the previous set first, so repeated calls leak no handles. The line size is fixed into
    // the pens here, and a later option change needs new ones.
    delete_quote_pens();
    for (int i = 0; i < 16; ++i)
        g_pens[static_cast<std::size_t>(i)] = CreatePen(PS_SOLID, g_line_size, colorindex_torgb(i));
}

void delete_quote_pens()
{
    for (HPEN& pen : g_pens) {
        if (pen)
            DeleteObject(pen);
        // Nulling the slot makes a second delete harmless. A pen must be out of every device
        // context by then, since DeleteObject fails on a selected one.
        pen = nullptr;
    }
}

void create_quote_fonts(int canvas_height)
{
    delete_quote_fonts();
    const int printer_ppi = g_metrics.ppi_y;
    const int label_size = program_settings().polygonlengths_fontsize;

    LOGFONTA f{};
    init_logfont(f);
    std::strcpy(f.lfFaceName, "MS Sans Serif");
    // A negative height asks for character height without internal leading: 12 points at 600
    // pixels per inch give -100.
    f.lfHeight = -MulDiv(12, printer_ppi, 72);
    g_fonts[0] = CreateFontIndirectA(&f);

    init_logfont(f);
    f.lfHeight = -MulDiv(label_size, printer_ppi, 72);
    g_fonts[1] = CreateFontIndirectA(&f);

    HDC screen = GetDC(nullptr);
    int screen_ppi = GetDeviceCaps(screen, LOGPIXELSY);
    int screen_rows = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    double factor = screen_rows == 0 ? 1.0 : static_cast<double>(canvas_height) / screen_rows;
    init_logfont(f);
    // Scales the screen size by canvas height over screen height: size 10 at 96 pixels per inch is
    // 13, and a 540 pixel canvas on a 1080 row screen makes -6.5, rounded to -7.
    f.lfHeight = static_cast<LONG>(std::lround(-MulDiv(label_size, screen_ppi, 72) * factor));
    g_fonts[2] = CreateFontIndirectA(&f);
}

void delete_quote_fonts()
{
    for (HFONT& font : g_fonts) {
        if (font)
            DeleteObject(font);
        font = nullptr;
    }
}

HFONT get_quote_font(int index) { return g_fonts[static_cast<std::size_t>(index == 0 ? 0 : index == 1 ? 1 : 2)]; }
