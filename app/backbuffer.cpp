#include "app/backbuffer.h"

#include <array>

#include "app/viewmap.h"

namespace {

struct Surface {
    HWND window = nullptr;
    HBITMAP bitmap = nullptr;
    HDC open = nullptr;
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
    // Needs the GDI layer (compatible memory contexts, bitmap selection);
    // until it is in place no context is opened.
    (void)kind;
    return nullptr;
}

void close_backbuffer_dc(HDC hdc, int kind)
{
    (void)hdc;
    if (valid(kind))
        surfaces()[static_cast<std::size_t>(kind)].open = nullptr;
}

HDC remembered_mem_hdc(int kind)
{
    return (kind == HDC_PLANVIEW || kind == HDC_PLOTPREVIEW) ? surfaces()[static_cast<std::size_t>(kind)].open
                                                             : nullptr;
}
