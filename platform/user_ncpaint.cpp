// The non-client area the layer draws itself into a top-level window's
// surface: border, caption with its close box and menu bar (the scroll
// bars are the controls' own drawing). A desktop's window manager may
// show its own frame in place of border and caption; the menu bar is
// always ours.
#include <algorithm>

#include "platform/ctl_internal.h"
#include "platform/gdi.h"
#include "platform/user_internal.h"

namespace user {

// Draws window frames: the bands between the window edge and the client rectangle are filled
// first, and the outline, caption, close box and menu bar go on top. paint_nonclient serves
// top-level windows; it paints only into a surface that already has the window's size, then
// presents the bands to the backend. paint_child_frame serves child windows and draws through a
// window DC into the surface shared with the top-level window. Both take their geometry from
// client_rect_in_window and read the border width as the client's left edge.
void paint_fill(HDC dc, const RECT& r, COLORREF color)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// LineTo leaves out its end point, so a line from x 0 to x 9 colours 0 to 8. Callers choose their
// ends with that in mind.
void paint_line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    // The old pen goes back first, since GDI objects must not be deleted while a DC has them
    // selected.
    SelectObject(dc, old);
    DeleteObject(pen);
}

namespace {

// Each side starts on the corner the previous one left out, so the ring closes. For 10 by 6 the
// sides cover x 0-8, y 0-4, x 9-1 and y 5-1.
void outline(HDC dc, const RECT& r, COLORREF color)
{
    paint_line(dc, r.left, r.top, r.right - 1, r.top, color);
    paint_line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, color);
    paint_line(dc, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, color);
    paint_line(dc, r.left, r.bottom - 1, r.left, r.top, color);
}

}  // namespace

void paint_nonclient(HWND hwnd, int active)
{
    Window* w = find(hwnd);
    if (!w || w->parent || (w->style & WS_MINIMIZE))
        return;
    RECT c = client_rect_in_window(*w);
    int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    if (width <= 0 || height <= 0 || (c.left == 0 && c.top == 0 && c.right == width && c.bottom == height))
        return;
    // A window whose surface is not made yet (nothing drew into it, nobody
    // asked for it), or is made for another size, gets its frame painted
    // when its surface is made: nobody sees it before.
    if (!w->surface || w->surface->width != width || w->surface->height != height)
        return;
    // This hold keeps the surface alive for the DC even if the window is given another one
    // meanwhile.
    auto surface = w->surface;
    w = find(hwnd);
    // A negative active asks for the current state; 0 or more forces the inactive or active
    // colours.
    bool is_active = active >= 0 ? active != 0 : GetActiveWindow() == hwnd;
    DWORD style = w->style;
    std::string title = w->text;
    int menu_h = menubar_height(*w);
    HDC dc = gdi_create_window_dc(surface, POINT{0, 0}, RECT{0, 0, width, height});
    if (!dc)
        return;
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Top and bottom bands span the full width and the side bands fit between them, so nothing is
    // filled twice.
    RECT bands[] = {{0, 0, width, c.top}, {0, c.bottom, width, height}, {0, c.top, c.left, c.bottom},
                    {c.right, c.top, width, c.bottom}};
    for (const RECT& b : bands)
        paint_fill(dc, b, face);

    int border = c.left;
    if (border > 0) {
        outline(dc, RECT{0, 0, width, height}, GetSysColor(COLOR_WINDOWFRAME));
        if (border > 1) {
            paint_line(dc, 1, 1, width - 2, 1, RGB(255, 255, 255));
            paint_line(dc, 1, 1, 1, height - 2, RGB(255, 255, 255));
            paint_line(dc, width - 2, 1, width - 2, height - 2, GetSysColor(COLOR_BTNSHADOW));
            paint_line(dc, 1, height - 2, width - 2, height - 2, GetSysColor(COLOR_BTNSHADOW));
        }
    }
    int caption_top = border;
    // The menu bar lies between caption and client area. With border 4, caption 19 and menu 19,
    // c.top is 42 and caption_bottom 23.
    int caption_bottom = c.top - menu_h;
    // WS_CAPTION is made of two bits, so a plain non-zero test would also accept WS_BORDER alone.
    if ((style & WS_CAPTION) == WS_CAPTION && caption_bottom > caption_top) {
        RECT cap{border, caption_top, width - border, caption_bottom - 1};
        paint_fill(dc, cap, GetSysColor(is_active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(is_active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT text = cap;
        text.left += 4;
        if (style & WS_SYSMENU)
            text.right -= cap.bottom - cap.top;
        DrawTextA(dc, title.c_str(), static_cast<int>(title.size()), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, old_font);
        if (style & WS_SYSMENU) {
            int s = cap.bottom - cap.top;
            // With a caption strip 18 high, the box is 14 by 14, inset by 2.
            RECT box{cap.right - s + 2, cap.top + 2, cap.right - 2, cap.bottom - 2};
            paint_fill(dc, box, face);
            outline(dc, box, GetSysColor(COLOR_BTNSHADOW));
            COLORREF ink = GetSysColor(COLOR_BTNTEXT);
            paint_line(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4, ink);
            // Starts at right - 5 and ends at left + 3 because the end point is not drawn; both
            // strokes then cover the same columns.
            paint_line(dc, box.right - 5, box.top + 4, box.left + 3, box.bottom - 4, ink);
        }
    }
    if (menu_h) {
        paint_fill(dc, RECT{border, c.top - menu_h, width - border, c.top}, GetSysColor(COLOR_MENU));
        paint_menubar(hwnd, dc);
    }
    gdi_release_window_dc(dc);
    for (const RECT& b : bands)
        if (b.right > b.left && b.bottom > b.top)
            backend::current().present(hwnd, b);
    if (style & (WS_HSCROLL | WS_VSCROLL))
        controls::draw_window_scrollbars(hwnd);  // over the frame just filled
}

void paint_child_frame(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w || !w->parent || !(w->style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)))
        return;
    RECT c = client_rect_in_window(*w);
    int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    if (width <= 0 || height <= 0 || c.left <= 0)
        return;
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    if (c.left > 1) {
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        // These bands are as thick as the border on all four sides, so scroll bars inside the
        // frame are not filled over.
        RECT bands[] = {{0, 0, width, c.left}, {0, height - c.left, width, height}, {0, c.left, c.left, height - c.left},
                        {width - c.left, c.left, width, height - c.left}};
        for (const RECT& b : bands)
            paint_fill(dc, b, face);
    }
    outline(dc, RECT{0, 0, width, height}, GetSysColor(COLOR_WINDOWFRAME));
    ReleaseDC(hwnd, dc);
    present_window(hwnd);
}

}  // namespace user
