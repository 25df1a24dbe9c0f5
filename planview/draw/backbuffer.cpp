/*
 * Keeps a table, indexed by surface kind, of each surface's window and back-buffer bitmap, and
 * lends out memory contexts that draw into those bitmaps. Opening a context fetches the bitmap,
 * running its maker if one is pending, and sets the drawing defaults. Closing takes the bitmap out
 * again, deletes the context and repaints the window, so every open is paired with a close for the
 * same kind. Painting copies the bitmap to the window and copes with a plan view or plot preview
 * context that is still open.
 */
#include "planview/draw/backbuffer.h"

#include <array>

#include "planview/draw/drawobjects.h"
#include "planview/draw/viewmap.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

// Nothing here deletes `bitmap`; the table only borrows it. The two setters leave at most one of
// `bitmap` and `make` set.
struct Surface {
    HWND window = nullptr;
    HBITMAP bitmap = nullptr;
    std::function<HBITMAP()> make;  // makes bitmap when first needed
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
    surfaces()[static_cast<std::size_t>(kind)].make = nullptr;
}

void set_backbuffer_maker(int kind, HWND window, std::function<HBITMAP()> make)
{
    if (!valid(kind))
        return;
    Surface& s = surfaces()[static_cast<std::size_t>(kind)];
    s.window = window;
    s.bitmap = nullptr;
    s.make = std::move(make);
}

HBITMAP backbuffer_bitmap(int kind)
{
    if (!valid(kind))
        return nullptr;
    Surface& s = surfaces()[static_cast<std::size_t>(kind)];
    if (!s.bitmap && s.make) {
        // The maker leaves the table before it runs, so a call back into this function from inside
        // it cannot start it again. It runs once: if it returns null, the surface stays without a
        // bitmap until a setter is called.
        auto make = std::move(s.make);
        s.make = nullptr;
        s.bitmap = make();
    }
    return s.bitmap;
}

HDC open_backbuffer_dc(int kind)
{
    if (!valid(kind))
        return nullptr;
    Surface& s = surfaces()[static_cast<std::size_t>(kind)];
    // A memory context compatible with the surface window's own context
    // (the screen's when the surface has no window).
    HDC window_dc = GetDC(s.window);
    HDC hdc = CreateCompatibleDC(window_dc);
    if (window_dc)
        ReleaseDC(s.window, window_dc);
    if (!hdc)
        return nullptr;
    HBITMAP bitmap = backbuffer_bitmap(kind);
    // With no bitmap the context keeps the 1 x 1 one it was created with, so drawing calls still
    // work but leave no picture.
    s.replaced = bitmap ? SelectObject(hdc, bitmap) : nullptr;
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
    // Stock objects push out the caller's pen, brush and font, which can then be deleted: GDI does
    // not delete a pen or brush that is selected in a context.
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
    // This comes after the context is gone, because the paint it triggers has to select the same
    // bitmap into a context of its own.
    repaint_backbuffer_surface(kind);
}

void repaint_backbuffer_surface(int kind)
{
    if (!valid(kind))
        return;
    const Surface& s = surfaces()[static_cast<std::size_t>(kind)];
    // Without a bitmap (the plot preview during a plot without its dialog,
    // a buffer not made yet) nothing was drawn that could show.
    if (!s.window || !s.bitmap || !IsWindow(s.window))
        return;
    if (kind == HDC_WORLDMAP) {
        // The world map's button strip (its bottom 24 pixels) is not part
        // of the picture.
        RECT r{};
        GetClientRect(s.window, &r);
        // A client area 300 high is invalidated down to 276. One only 20 high would give -4, so
        // the rectangle collapses to empty at its top instead.
        r.bottom = r.bottom - WORLDMAP_BUTTONSTRIP > r.top ? r.bottom - WORLDMAP_BUTTONSTRIP : r.top;
        InvalidateRect(s.window, &r, FALSE);
    } else {
        InvalidateRect(s.window, nullptr, FALSE);
    }
    UpdateWindow(s.window);
}

HDC remembered_mem_hdc(int kind)
{
    return (kind == HDC_PLANVIEW || kind == HDC_PLOTPREVIEW) ? surfaces()[static_cast<std::size_t>(kind)].open
                                                             : nullptr;
}

HBITMAP create_filled_bitmap(HWND window, int width, int height, HBRUSH brush)
{
    HDC dc = GetDC(window);
    // The bitmap is made from the window's context, not from `mem`: a new memory context holds a
    // monochrome bitmap, and one compatible with it would be monochrome too.
    HBITMAP fresh = CreateCompatibleBitmap(dc, width > 1 ? width : 1, height > 1 ? height : 1);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, fresh);
    RECT all{0, 0, width, height};
    FillRect(mem, &all, brush);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(window, dc);
    return fresh;
}

void paint_backbuffer(HWND hwnd, HBITMAP bitmap, int kind)
{
    PAINTSTRUCT ps{};
    // Begin and end run even without a bitmap, since they validate the update region; otherwise
    // Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(hwnd, &ps);
    if (bitmap) {
        HDC held = remembered_mem_hdc(kind);
        HBITMAP placeholder = nullptr;
        HGDIOBJ was = nullptr;
        if (held) {
            // GDI lets a bitmap be selected into one context at a time, so this placeholder takes
            // its place in the drawing context during the copy.
            placeholder = CreateCompatibleBitmap(dc, 1, 1);
            was = SelectObject(held, placeholder);
        }
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, bitmap);
        const RECT& r = ps.rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, r.left, r.top, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        if (held) {
            SelectObject(held, was);
            DeleteObject(placeholder);
        }
    }
    EndPaint(hwnd, &ps);
}
