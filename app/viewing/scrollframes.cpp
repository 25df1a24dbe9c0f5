/*
 * Runs the two frames that hold the plan view's scroll bars: the horizontal one has a bar and the
 * two-part zoom button, the vertical one a bar below the plan and map buttons. Both window
 * procedures keep their handles and held buttons in the shared scroll state. A press captures the
 * mouse and marks a button held, moves switch its pressed look, and the release acts if the cursor
 * is still on it. The rectangle functions serve painting and hit testing alike, so both agree on
 * where a button is. Scroll messages go on to scroll_view.
 */
#include "app/viewing/scrollframes.h"

#include <algorithm>

#include "planview/modes/appmsg.h"
#include "model/winutil.h"
#include "planview/modes/modes.h"
#include "planview/draw/navigate.h"
#include "planview/bars/prompt.h"
#include "planview/bars/selbar.h"
#include "planview/bars/subclass.h"
#include "annotations/planwindow.h"
#include "app/viewing/worldmap.h"
#include "model/planview_hooks.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// The zoom button is drawn pressed (the cursor is on it during a press);
// the plan or map button likewise.
int g_zoom_down = 0;
// One flag serves both buttons, because a press is ignored while either is held.
int g_vbutton_down = 0;

SubclassTable& bars()
{
    static SubclassTable t;
    return t;
}

void send_if(HWND hwnd, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0)
{
    if (hwnd && IsWindow(hwnd))
        SendMessageA(hwnd, msg, wparam, lparam);
}

void hover(HWND hwnd, LPARAM lparam)
{
    send_if(hovertip_window(), UM_TIPHOVER, reinterpret_cast<WPARAM>(hwnd), lparam);
    send_if(giline_window(), UM_GIHOVEROFF);
}

// Every message still reaches the bar's previous procedure, so the bar works as usual while
// presses are also reported to the giline window.
LRESULT bar_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WNDPROC previous = bars().previous(hwnd, msg);
    switch (msg) {
    case WM_MOUSEMOVE: hover(hwnd, lparam); break;
    case WM_LBUTTONDOWN: send_if(giline_window(), UM_GIACCEPT, 0, reinterpret_cast<LPARAM>(main_window())); break;
    case WM_RBUTTONDOWN: send_if(giline_window(), UM_GICANCEL, 0, reinterpret_cast<LPARAM>(main_window())); break;
    default: break;
    }
    return SubclassTable::pass(previous, hwnd, msg, wparam, lparam);
}

// The bar is created with no size; the frame's WM_SIZE places it. It starts with both arrows
// disabled.
HWND make_bar(HWND frame, DWORD style)
{
    HWND bar = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, frame, nullptr,
                               nullptr, nullptr);
    if (bar) {
        EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
        bars().install(bar, bar_proc);
    }
    return bar;
}

// Right and bottom edges are outside, so a point on the border between the plan and map buttons
// belongs to one of them only.
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The tip lies one pixel further from the centre than the base: half 4 around (10, 10) pointing up
// gives a base from (6, 12) to (14, 12) and the tip at (10, 7).
void triangle(HDC dc, int cx, int cy, int half, bool up, COLORREF colour)
{
    POINT pts[3];
    if (up) {
        pts[0] = POINT{cx - half, cy + half / 2};
        pts[1] = POINT{cx + half, cy + half / 2};
        pts[2] = POINT{cx, cy - half / 2 - 1};
    } else {
        pts[0] = POINT{cx - half, cy - half / 2};
        pts[1] = POINT{cx + half, cy - half / 2};
        pts[2] = POINT{cx, cy + half / 2 + 1};
    }
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ ob = SelectObject(dc, brush);
    HGDIOBJ op = SelectObject(dc, pen);
    Polygon(dc, pts, 3);
    // A pen or brush still selected in a context cannot be deleted, so the old ones go back first.
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(brush);
    DeleteObject(pen);
}

// A square button face: raised, or sunken when pressed (a greyed face's
// mark is drawn grey with a white shadow by its caller).
void face(HDC dc, RECT r, bool pressed)
{
    HBRUSH f = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &r, f);
    DeleteObject(f);
    RECT e = r;
    DrawEdge(dc, &e, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

COLORREF mark_colour(bool greyed) { return greyed ? GetSysColor(COLOR_BTNSHADOW) : RGB(0, 0, 0); }

void paint_zoom(HWND hwnd, HDC dc)
{
    const SCROLL_STATE& s = scroll_state();
    RECT r = zoombutton_rect(hwnd);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    bool greyed = s.hgreyed != 0;
    int mid = (r.top + r.bottom) / 2;
    RECT upper{r.left, r.top, r.right, mid};
    RECT lower{r.left, mid, r.right, r.bottom};
    // The face looks pressed only while the cursor is on the button, though the hold itself lasts
    // until the release.
    bool down = !greyed && g_zoom_down;
    face(dc, upper, down && s.zoom_held == 1);
    face(dc, lower, down && s.zoom_held == 2);
    int cx = (r.left + r.right) / 2;
    int half = std::max(2, (r.right - r.left) / 4);
    int shift_up = down && s.zoom_held == 1 ? 1 : 0;
    int shift_dn = down && s.zoom_held == 2 ? 1 : 0;
    if (greyed) {
        // The white copy one pixel right and down goes first, so that the grey mark covers all but
        // its shadow edge.
        triangle(dc, cx + 1, (upper.top + upper.bottom) / 2 + 1, half, true, RGB(255, 255, 255));
        triangle(dc, cx + 1, (lower.top + lower.bottom) / 2 + 1, half, false, RGB(255, 255, 255));
    }
    triangle(dc, cx + shift_up, (upper.top + upper.bottom) / 2 + shift_up, half, true, mark_colour(greyed));
    triangle(dc, cx + shift_dn, (lower.top + lower.bottom) / 2 + shift_dn, half, false, mark_colour(greyed));
}

// The plan button's mark: a small framed sheet; the map button's: a frame
// with the view's rectangle in it.
void paint_vbutton(HDC dc, RECT r, bool pressed, bool greyed, bool map)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    face(dc, r, pressed);
    int d = pressed ? 1 : 0;
    int w = r.right - r.left;
    // The mark sits a quarter of the button's width inside each edge: a 16 pixel square gives 4 to
    // 12, or 5 to 13 when pressed.
    RECT inner{r.left + w / 4 + d, r.top + w / 4 + d, r.right - w / 4 + d, r.bottom - w / 4 + d};
    auto frame = [&](RECT q, COLORREF c) {
        HPEN pen = CreatePen(PS_SOLID, 1, c);
        HGDIOBJ op = SelectObject(dc, pen);
        HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, q.left, q.top, q.right, q.bottom);
        if (map) {
            // For a mark from 4 to 12 the inner rectangle is drawn with the bounds 6 and 9, in the
            // upper left quarter.
            int mx = (q.left + q.right) / 2, my = (q.top + q.bottom) / 2;
            Rectangle(dc, q.left + 2, q.top + 2, mx + 1, my + 1);
        } else {
            MoveToEx(dc, q.left + 2, (q.top + q.bottom) / 2, nullptr);
            LineTo(dc, q.right - 2, (q.top + q.bottom) / 2);
        }
        SelectObject(dc, ob);
        SelectObject(dc, op);
        DeleteObject(pen);
    };
    if (greyed) {
        RECT sh{inner.left + 1, inner.top + 1, inner.right + 1, inner.bottom + 1};
        frame(sh, RGB(255, 255, 255));
    }
    frame(inner, mark_colour(greyed));
}

void redraw_frame(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

void zoom_release(HWND hwnd, LPARAM lparam, int button)
{
    SCROLL_STATE& s = scroll_state();
    // Only the mouse button that started the hold ends it; a stray release finds 0 or the other
    // number here.
    if (s.zoom_held != button)
        return;
    // The hold is cleared before the redraw, so that the button is painted raised again before the
    // zoom step runs.
    s.zoom_held = 0;
    g_zoom_down = 0;
    ReleaseCapture();
    redraw_frame(hwnd);
    if (inside(zoombutton_rect(hwnd), lparam_point(lparam))) {
        zoom_step(button == 1 ? 1 : 0, 0, 0, 0);
        refresh_mousemove(main_window());
    }
}

}  // namespace

RECT zoombutton_rect(HWND hframe)
{
    RECT c{};
    GetClientRect(hframe, &c);
    int sv = GetSystemMetrics(SM_CXVSCROLL);
    // With a 300 pixel frame and 17 pixel scroll bars the button covers 283 to 300; a frame
    // narrower than the button gives it the whole width.
    return RECT{std::max(0, c.right - sv), 0, c.right, c.bottom};
}

RECT planbutton_rect(HWND vframe)
{
    RECT c{};
    GetClientRect(vframe, &c);
    int b = GetSystemMetrics(SM_CXVSCROLL);
    return RECT{0, 0, c.right, std::min<LONG>(b, c.bottom)};
}

RECT mapbutton_rect(HWND vframe)
{
    RECT c{};
    GetClientRect(vframe, &c);
    int b = GetSystemMetrics(SM_CXVSCROLL);
    // The button starts where the plan button ends. In a frame 10 high with b 17 both bounds are
    // 10, so it is empty: not painted and never hit.
    return RECT{0, std::min<LONG>(b, c.bottom), c.right, std::min<LONG>(2 * b, c.bottom)};
}

int zoombutton_drawn_pressed() { return g_zoom_down; }

LRESULT HscrollbackWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    SCROLL_STATE& s = scroll_state();
    switch (msg) {
    case WM_CREATE:
        s.hframe = hwnd;
        s.hbar = make_bar(hwnd, SBS_HORZ);
        return 0;
    case WM_SIZE: {
        int width = static_cast<short>(LOWORD(lparam));
        int sv = GetSystemMetrics(SM_CXVSCROLL);
        if (s.hbar)
            MoveWindow(s.hbar, 0, 0, std::max(0, width - sv), GetSystemMetrics(SM_CYHSCROLL), TRUE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paint_zoom(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        int button = msg == WM_LBUTTONDOWN ? 1 : 2;
        // Any press in the frame ends the edit first, even beside the button or on a greyed one.
        giline_finish_edit(button == 1 ? 0 : 1);
        // A second mouse button is ignored during a hold, so zoom_held keeps naming the one that
        // began it.
        if (!s.hgreyed && !s.zoom_held && inside(zoombutton_rect(hwnd), lparam_point(lparam))) {
            s.zoom_held = button;
            g_zoom_down = 1;
            redraw_frame(hwnd);
            // With the capture the moves and the release arrive even when the cursor leaves the
            // frame.
            SetCapture(hwnd);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        hover(hwnd, lparam);
        if (s.zoom_held) {
            int down = inside(zoombutton_rect(hwnd), lparam_point(lparam)) ? 1 : 0;
            if (down != g_zoom_down) {
                g_zoom_down = down;
                redraw_frame(hwnd);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        zoom_release(hwnd, lparam, 1);
        return 0;
    case WM_RBUTTONUP:
        zoom_release(hwnd, lparam, 2);
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        scroll_view(wparam, reinterpret_cast<HWND>(lparam));
        return 0;
    case WM_DESTROY:
        // The shared state must not keep handles of destroyed windows, and a frame created later
        // must start without a hold.
        s.hframe = nullptr;
        s.hbar = nullptr;
        s.zoom_held = 0;
        g_zoom_down = 0;
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

LRESULT VscrollbackWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    SCROLL_STATE& s = scroll_state();
    switch (msg) {
    case WM_CREATE:
        s.vframe = hwnd;
        s.vbar = make_bar(hwnd, SBS_VERT);
        return 0;
    case WM_SIZE: {
        int width = static_cast<short>(LOWORD(lparam));
        int height = static_cast<short>(HIWORD(lparam));
        int b = GetSystemMetrics(SM_CXVSCROLL);
        // The two buttons take 2 * b above the bar: with b 17 a frame 200 high leaves 166 from 34
        // on, and one 20 high leaves nothing.
        int top = height < b ? 0 : 2 * b;
        if (s.vbar)
            MoveWindow(s.vbar, 0, top, width, std::max(0, height - top), TRUE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paint_vbutton(dc, planbutton_rect(hwnd), s.plan_held && g_vbutton_down, s.plan_greyed != 0, false);
        paint_vbutton(dc, mapbutton_rect(hwnd), s.map_held && g_vbutton_down, s.vgreyed != 0, true);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        giline_finish_edit(0);
        if (s.plan_held || s.map_held)
            return 0;
        POINT p = lparam_point(lparam);
        if (!s.plan_greyed && inside(planbutton_rect(hwnd), p))
            s.plan_held = 1;
        else if (!s.hgreyed && inside(mapbutton_rect(hwnd), p))
            s.map_held = 1;
        else
            return 0;
        g_vbutton_down = 1;
        redraw_frame(hwnd);
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        hover(hwnd, lparam);
        if (s.plan_held || s.map_held) {
            RECT r = s.plan_held ? planbutton_rect(hwnd) : mapbutton_rect(hwnd);
            int down = inside(r, lparam_point(lparam)) ? 1 : 0;
            if (down != g_vbutton_down) {
                g_vbutton_down = down;
                redraw_frame(hwnd);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!s.plan_held && !s.map_held)
            return 0;
        // Which button was held is read before both marks are cleared.
        bool plan = s.plan_held != 0;
        RECT r = plan ? planbutton_rect(hwnd) : mapbutton_rect(hwnd);
        s.plan_held = s.map_held = 0;
        g_vbutton_down = 0;
        ReleaseCapture();
        redraw_frame(hwnd);
        if (!inside(r, lparam_point(lparam)))
            return 0;
        // The plan button follows the setting, the map button the window itself: a map closed by
        // other means is opened again by the next click, whatever worldmap_show says.
        WINDOW_SETTINGS& w = program_settings().windows;
        if (plan) {
            w.planwindow_show = w.planwindow_show ? 0 : 1;
            show_planwindow(w.planwindow_show);
        } else if (worldmap_exists()) {
            worldmap_destroy();
            w.worldmap_show = 0;
        } else {
            w.worldmap_show = 1;
            worldmap_create();
        }
        return 0;
    }
    case WM_RBUTTONDOWN:
        // The buttons here answer the left mouse button only; the right one just ends the edit.
        giline_finish_edit(1);
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        scroll_view(wparam, reinterpret_cast<HWND>(lparam));
        return 0;
    case WM_DESTROY:
        s.vframe = nullptr;
        s.vbar = nullptr;
        s.plan_held = s.map_held = 0;
        g_vbutton_down = 0;
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}
