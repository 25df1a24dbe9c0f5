#include "app/view/drawseams.h"

#include "app/view/drawobjects.h"

namespace {
void (*g_object_highlight)(HDC) = nullptr;
int (*g_planimage_draw)(HDC) = nullptr;
}

void install_planimage_draw(int (*draw)(HDC hdc)) { g_planimage_draw = draw; }

void planview_draw_planimage(HDC hdc)
{
    if (g_planimage_draw)
        g_planimage_draw(hdc);
}

void install_object_highlight(void (*highlight)(HDC hdc)) { g_object_highlight = highlight; }

void planview_highlight_object(HDC hdc)
{
    if (g_object_highlight)
        g_object_highlight(hdc);
}

int multisel_mode_active() { return 0; }

int get_quote_render_mode() { return 0; }
HFONT get_quote_font(int) { return nullptr; }
int get_quote_page_vdpi() { return 0; }
void quote_select_pen(HDC, int) {}
void quote_set_textcolor(HDC, int) {}
