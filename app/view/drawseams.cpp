#include "app/view/drawseams.h"

#include "app/view/drawobjects.h"

namespace {
PREVIEW_FEED* g_feed = nullptr;
void (*g_object_highlight)(HDC) = nullptr;
}

void install_preview_feed(PREVIEW_FEED* feed) { g_feed = feed; }

void pp_offsetpoint(double& x, double& y)
{
    if (g_feed)
        g_feed->offsetpoint(x, y);
}

void pp_setcurpos(double x, double y)
{
    if (g_feed)
        g_feed->setcurpos(x, y);
}

void pp_addline(double x, double y, int dashed)
{
    if (g_feed)
        g_feed->addline(x, y, dashed);
}

void pp_addarc(double cx, double cy, double radius, double start, double end)
{
    if (g_feed)
        g_feed->addarc(cx, cy, radius, start, end);
}

void pp_addtext(double x, double y, const char* text, double angle, int height, int width, const char* face)
{
    if (g_feed)
        g_feed->addtext(x, y, text, angle, height, width, face);
}

void pp_checkoverflow(std::int32_t x, std::int32_t y)
{
    if (g_feed)
        g_feed->checkoverflow(x, y);
}

std::unique_ptr<LOGFONTA> create_dimenfont(int)
{
    auto font = std::make_unique<LOGFONTA>();
    init_logfont(*font);
    return font;
}

void draw_planimage(HDC) {}

void install_object_highlight(void (*highlight)(HDC hdc)) { g_object_highlight = highlight; }

void planview_highlight_object(HDC hdc)
{
    if (g_object_highlight)
        g_object_highlight(hdc);
}

int is_winadjmode() { return 0; }
int connectmode_active() { return 0; }
int multisel_mode_active() { return 0; }

int get_quote_render_mode() { return 0; }
HFONT get_quote_font(int) { return nullptr; }
int get_quote_page_vdpi() { return 0; }
void quote_select_pen(HDC, int) {}
void quote_set_textcolor(HDC, int) {}
