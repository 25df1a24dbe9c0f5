#include "app/view/drawseams.h"

#include "app/view/drawobjects.h"

namespace {
void (*g_object_highlight)(HDC) = nullptr;
}

void install_object_highlight(void (*highlight)(HDC hdc)) { g_object_highlight = highlight; }

void planview_highlight_object(HDC hdc)
{
    if (g_object_highlight)
        g_object_highlight(hdc);
}

int get_quote_render_mode() { return 0; }
HFONT get_quote_font(int) { return nullptr; }
int get_quote_page_vdpi() { return 0; }
void quote_select_pen(HDC, int) {}
void quote_set_textcolor(HDC, int) {}
