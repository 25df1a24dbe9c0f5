#include "app/backbuffer.h"

#include <array>

#include "app/drawobjects.h"
#include "app/viewmap.h"
#include "platform/gdi.h"

namespace {

struct Surface {
    HWND window = nullptr;
    HBITMAP bitmap = nullptr;
    HDC open = nullptr;
    HGDIOBJ replaced = nullptr;  // the bitmap the open context held before
};

std::array<Surface, HDC_QUOTECANVAS + 1>& surfaces()
{
    static std::array<Surface, HDC_QUOTECANVAS + 1> s;
    return s;
}

bool valid(int kind) { return kind >= HDC_PLANVIEW && kind <= HDC_QUOTECANVAS; }

}  // namespace

void set_backbuffer_surface(int kind, HWND window, HBITMAP bitmap)
{
    if (!valid(kind))
        return;
    surfaces()[static_cast<std::size_t>(kind)].window = window;
    surfaces()[static_cast<std::size_t>(kind)].bitmap = bitmap;
}

HDC open_backbuffer_dc(int kind)
{
    if (!valid(kind))
        return nullptr;
    Surface& s = surfaces()[static_cast<std::size_t>(kind)];
    // A memory context like the screen's; the surface window's own context
    // has the same format.
    HDC hdc = CreateCompatibleDC(nullptr);
    if (!hdc)
        return nullptr;
    s.replaced = s.bitmap ? SelectObject(hdc, s.bitmap) : nullptr;
    s.open = hdc;
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    SelectObject(hdc, GetStockObject(NULL_BRUSH));
    if (standard_font())
        SelectObject(hdc, standard_font());
    SetBkMode(hdc, TRANSPARENT);
    SetROP2(hdc, R2_COPYPEN);
    SetTextAlign(hdc, TA_LEFT | TA_BOTTOM);
    return hdc;
}

void close_backbuffer_dc(HDC hdc, int kind)
{
    if (hdc) {
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        SelectObject(hdc, GetStockObject(NULL_BRUSH));
        SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    }
    if (!valid(kind))
        return;
    Surface& s = surfaces()[static_cast<std::size_t>(kind)];
    if (hdc) {
        if (s.replaced)
            SelectObject(hdc, s.replaced);
        DeleteDC(hdc);
    }
    if (s.open == hdc) {
        s.open = nullptr;
        s.replaced = nullptr;
    }
    repaint_backbuffer_surface(kind);
}

void repaint_backbuffer_surface(int kind)
{
    // Invalidating the surface window (without erasing; the world map less
    // its 24-pixel button strip) and updating it at once belong to the
    // window manager; nothing to repaint until it is in place.
    (void)kind;
}

HDC remembered_mem_hdc(int kind)
{
    return (kind == HDC_PLANVIEW || kind == HDC_PLOTPREVIEW) ? surfaces()[static_cast<std::size_t>(kind)].open
                                                             : nullptr;
}
