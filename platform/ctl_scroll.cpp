// Scroll bars: the "SCROLLBAR" control and the window scroll bars of
// WS_HSCROLL / WS_VSCROLL windows (kept here, answered to clicks on the
// window frame's bars).
#include <algorithm>

#include "platform/ctl_internal.h"
#include "platform/user_internal.h"

namespace controls {

namespace {

// Holds the range, page and position of scroll bars, draws them and turns mouse and key input into
// WM_HSCROLL and WM_VSCROLL. A scroll bar control keeps its Bar in one store and a window's frame
// bars are a pair in another, but both share the same arithmetic, press, drag and paint_bar. A
// press or a drag just reports to the owner; pos changes when the owner answers with SetScrollInfo
// or a similar call, which goes through apply. A thumb drag runs from press, which sets tracking,
// through repeated calls of drag, to the one with release set.
struct Bar {
    // Both ends are positions, so the default range has 101 of them.
    int min = 0, max = 100;
    // 0 means no page was given, and the thumb gets a fixed size.
    UINT page = 0;
    // apply holds it between min and max_pos.
    int pos = 0;
    // Position last reported during a drag; GetScrollInfo hands it out for SIF_TRACKPOS.
    int track = 0;
    bool tracking = false;  // the thumb is being dragged (drawn at track)
    int grab = 0;           // where on the thumb it was taken
    // ESB_ flags; input and drawing test for ESB_DISABLE_BOTH.
    UINT disabled = ESB_ENABLE_BOTH;
};

struct WindowBars {
    Bar h, v;
};

// Entries are made on demand by window_bar; those of destroyed windows go when make next sweeps
// the store.
Store<WindowBars>& window_bars()
{
    static Store<WindowBars> s;
    return s;
}

struct ScrollCtl {
    Bar bar;
};

Store<ScrollCtl>& controls_store()
{
    static Store<ScrollCtl> s;
    return s;
}

constexpr int kArrow = 16;

// The highest position pos may take, where the last page ends at max: range 0..100 with page 10
// stops at 91, and with page 0 or 1 at 100. It is never below min, which the clamps rely on.
int max_pos(const Bar& b) { return std::max(b.min, b.max - std::max(0, static_cast<int>(b.page) - 1)); }

// Takes over the fields named in fMask and answers the resulting position. The order matters: the
// page is capped by the new range, and the position is clamped by both. Range 0..9 with page 20
// gives page 10 and leaves 0 as the one position.
int apply(Bar& b, const SCROLLINFO& si)
{
    if (si.fMask & SIF_RANGE) {
        b.min = si.nMin;
        b.max = std::max(si.nMin, si.nMax);
    }
    if (si.fMask & SIF_PAGE)
        b.page = std::min<UINT>(si.nPage, static_cast<UINT>(b.max - b.min + 1));
    if (si.fMask & SIF_POS)
        b.pos = si.nPos;
    // Runs even when SIF_POS is absent, since a new range or page can leave the old position
    // outside.
    b.pos = std::clamp(b.pos, b.min, max_pos(b));
    return b.pos;
}

// Writes just the fields the mask asks for; the rest of the caller's structure stays as it was.
void fill(const Bar& b, SCROLLINFO& si)
{
    if (si.fMask & SIF_RANGE) {
        si.nMin = b.min;
        si.nMax = b.max;
    }
    if (si.fMask & SIF_PAGE)
        si.nPage = b.page;
    if (si.fMask & SIF_POS)
        si.nPos = b.pos;
    if (si.fMask & SIF_TRACKPOS)
        si.nTrackPos = b.track;
}

bool vertical_ctl(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & SBS_VERT) != 0; }

// Thumb position along a bar of the given length (pixels) whose arrows
// are arrow pixels long, [start, end).
std::pair<int, int> thumb(const Bar& b, int length, int arrow = kArrow)
{
    // Length 132 with 16-pixel arrows leaves a track of 100. Range 0..99 and page 10 give a
    // 10-pixel thumb and a span of 90, so position 45 puts it at 16 + 90 * 45 / 90 = 61, ending at
    // 71.
    int track = std::max(0, length - 2 * arrow);
    int range = b.max - b.min + 1;
    // In proportion to the page but at least 8 pixels, or 16 pixels when there is no page; the
    // next line keeps it inside a short track.
    int size = b.page ? std::max(8, track * static_cast<int>(b.page) / std::max(1, range)) : 16;
    size = std::min(size, track);
    int span = max_pos(b) - b.min;
    // While dragged, the thumb shows the drag position even if the owner has not moved pos.
    int at = b.tracking ? b.track : b.pos;
    // A span of 0 puts the thumb at the start of the track and avoids the division.
    int start = arrow + (span > 0 ? (track - size) * (at - b.min) / span : 0);
    return {start, start + size};
}

// Which part of a bar an offset falls on.
WORD part_at(const Bar& b, int length, int offset, int arrow = kArrow)
{
    // In the example of thumb, offsets below 16 are the first arrow, 16..60 page up, 61..70 the
    // thumb, 71..115 page down, and 116 onwards the last arrow.
    if (offset < arrow)
        return SB_LINEUP;
    if (offset >= length - arrow)
        return SB_LINEDOWN;
    auto [a, e] = thumb(b, length, arrow);
    if (offset < a)
        return SB_PAGEUP;
    if (offset >= e)
        return SB_PAGEDOWN;
    return SB_THUMBTRACK;
}

// The position a thumb dragged to offset (its leading edge) stands for.
int drag_position(const Bar& b, int length, int offset, int arrow = kArrow)
{
    auto [s, e] = thumb(b, length, arrow);
    // Pixels the thumb can move; the minimum of 1 covers a thumb that fills its track.
    int travel = std::max(1, length - 2 * arrow - (e - s));
    int span = max_pos(b) - b.min;
    // The reverse of thumb: a leading edge at 61 gives (61 - 16) * 90 / 90 = 45. Dragging beyond
    // either end stops at the limit.
    return std::clamp(b.min + (offset - arrow) * span / travel, b.min, max_pos(b));
}

bool shows_thumb(const Bar& b, bool enabled)
{
    return b.disabled != ESB_DISABLE_BOTH && enabled && b.max > b.min;
}

// Draws a bar: arrows at both ends, the thumb between.
void paint_bar(HDC dc, RECT r, bool vert, const Bar& b, bool enabled)
{
    fill_sys(dc, r, COLOR_SCROLLBAR);
    int length = vert ? r.bottom - r.top : r.right - r.left;
    // Arrows are square, but on a short bar they shrink to half its length so that they do not
    // overlap.
    int arrow = std::min(vert ? r.right - r.left : r.bottom - r.top, length / 2);
    RECT a1 = vert ? RECT{r.left, r.top, r.right, r.top + arrow} : RECT{r.left, r.top, r.left + arrow, r.bottom};
    RECT a2 = vert ? RECT{r.left, r.bottom - arrow, r.right, r.bottom} : RECT{r.right - arrow, r.top, r.right, r.bottom};
    fill_sys(dc, a1, COLOR_BTNFACE);
    fill_sys(dc, a2, COLOR_BTNFACE);
    draw_raised(dc, a1);
    draw_raised(dc, a2);
    if (!shows_thumb(b, enabled))
        return;
    auto [s, e] = thumb(b, length, arrow);
    // thumb counts from the start of the bar, so the rectangle's own corner is added.
    RECT t = vert ? RECT{r.left, r.top + s, r.right, r.top + e} : RECT{r.left + s, r.top, r.left + e, r.bottom};
    fill_sys(dc, t, COLOR_BTNFACE);
    draw_raised(dc, t);
}

void paint_ctl(HWND hwnd, HDC dc, const ScrollCtl& sc)
{
    RECT r;
    GetClientRect(hwnd, &r);
    paint_bar(dc, r, vertical_ctl(hwnd), sc.bar, IsWindowEnabled(hwnd) != FALSE);
}

// The position travels in 16 bits, so 70000 arrives as 4464; an owner with larger ranges reads it
// by GetScrollInfo with SIF_TRACKPOS. The handle is null for a window's own bar.
void send_scroll(HWND target, bool vert, WORD code, int pos, HWND ctl)
{
    SendMessageA(target, vert ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(ctl));
}

// The owner of a bar's WM_HSCROLL / WM_VSCROLL and the handle it passes.
HWND scroll_target(HWND hwnd, bool control) { return control ? GetParent(hwnd) : hwnd; }

// A press on a bar at offset: a step or a page at once, or the start of a
// thumb drag (true: the caller captures the mouse).
bool press(HWND hwnd, Bar& b, bool vert, bool control, int length, int offset, int arrow)
{
    WORD part = part_at(b, length, offset, arrow);
    if (part == SB_THUMBTRACK) {
        b.tracking = true;
        b.grab = offset - thumb(b, length, arrow).first;
        b.track = b.pos;
        return true;
    }
    HWND target = scroll_target(hwnd, control);
    HWND ctl = control ? hwnd : nullptr;
    // The bar does not move itself: the owner works out the step and sets the new position.
    // SB_ENDSCROLL tells it that the action is over.
    send_scroll(target, vert, part, 0, ctl);
    send_scroll(target, vert, SB_ENDSCROLL, 0, ctl);
    return false;
}

// The thumb dragged to offset (SB_THUMBTRACK), or let go there
// (SB_THUMBPOSITION, SB_ENDSCROLL).
void drag(HWND hwnd, Bar& b, bool vert, bool control, int length, int offset, int arrow, bool release)
{
    HWND target = scroll_target(hwnd, control);
    HWND ctl = control ? hwnd : nullptr;
    // The grab distance comes off first because drag_position expects the thumb's leading edge,
    // not the mouse.
    int pos = drag_position(b, length, offset - b.grab, arrow);
    if (release) {
        // Cleared before the messages, so a repaint the owner causes while handling them shows its
        // pos and not the drag position.
        b.tracking = false;
        b.track = pos;
        send_scroll(target, vert, SB_THUMBPOSITION, pos, ctl);
        send_scroll(target, vert, SB_ENDSCROLL, 0, ctl);
    } else if (pos != b.track) {
        b.track = pos;
        send_scroll(target, vert, SB_THUMBTRACK, pos, ctl);
    }
    if (control)
        InvalidateRect(hwnd, nullptr, TRUE);
    else
        draw_window_scrollbars(hwnd);
}

LRESULT CALLBACK_scrollbar(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    ScrollCtl* sc = controls_store().get(hwnd);
    // Without state, before WM_NCCREATE or after WM_NCDESTROY, default handling applies.
    if (!sc && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_NCCREATE:
        controls_store().make(hwnd);
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_NCDESTROY:
        controls_store().erase(hwnd);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        if (sc->bar.disabled == ESB_DISABLE_BOTH)
            return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        bool vert = vertical_ctl(hwnd);
        // The sign is kept because a captured mouse can lie before the start of the bar.
        int offset = vert ? static_cast<SHORT>(HIWORD(lparam)) : static_cast<SHORT>(LOWORD(lparam));
        // Only a press on the thumb starts a drag and needs the mouse captured; arrows and page
        // areas are finished at once.
        if (press(hwnd, sc->bar, vert, true, vert ? r.bottom : r.right, offset, kArrow))
            SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        // Such a drag ends without SB_THUMBPOSITION or SB_ENDSCROLL.
        if (sc->bar.tracking && GetCapture() != hwnd)
            sc->bar.tracking = false;  // the capture was taken away
        if (!sc->bar.tracking)
            return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        bool vert = vertical_ctl(hwnd);
        int offset = vert ? static_cast<SHORT>(HIWORD(lparam)) : static_cast<SHORT>(LOWORD(lparam));
        drag(hwnd, sc->bar, vert, true, vert ? r.bottom : r.right, offset, kArrow, msg == WM_LBUTTONUP);
        if (msg == WM_LBUTTONUP)
            ReleaseCapture();
        return 0;
    }
    case WM_KEYDOWN: {
        bool vert = vertical_ctl(hwnd);
        WORD code;
        switch (static_cast<int>(wparam)) {
        // Both arrow pairs work whichever way the bar lies.
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
        }
        send_scroll(GetParent(hwnd), vert, code, 0, hwnd);
        send_scroll(GetParent(hwnd), vert, SB_ENDSCROLL, 0, hwnd);
        return 0;
    }
    case SBM_SETSCROLLINFO: {
        // The answer is the position after clamping, which may differ from the one asked for.
        int pos = apply(sc->bar, *reinterpret_cast<const SCROLLINFO*>(lparam));
        if (wparam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return pos;
    }
    case SBM_GETSCROLLINFO:
        fill(sc->bar, *reinterpret_cast<SCROLLINFO*>(lparam));
        return TRUE;
    case SBM_SETPOS: {
        // Read before apply, since this message answers the previous position.
        int old = sc->bar.pos;
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(static_cast<std::intptr_t>(wparam)), 0};
        apply(sc->bar, si);
        if (lparam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS:
        return sc->bar.pos;
    case SBM_SETRANGE: {
        SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(static_cast<std::intptr_t>(wparam)), static_cast<int>(lparam), 0, 0, 0};
        // The page stays, and the position is clamped to the new range.
        apply(sc->bar, si);
        InvalidateRect(hwnd, nullptr, TRUE);
        return sc->bar.pos;
    }
    case SBM_GETRANGE:
        // Either pointer may be null when the caller wants one end.
        if (wparam)
            *reinterpret_cast<int*>(wparam) = sc->bar.min;
        if (lparam)
            *reinterpret_cast<int*>(lparam) = sc->bar.max;
        return 0;
    case SBM_ENABLE_ARROWS:
        sc->bar.disabled = static_cast<UINT>(wparam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    default:
        // The null font slot leaves WM_SETFONT and WM_GETFONT to default handling.
        if (auto r = standard_message(hwnd, msg, wparam, lparam, nullptr, [&](HDC dc) { paint_ctl(hwnd, dc, *sc); }))
            return *r;
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

// Finds a frame bar and makes the window's pair with default values at first use. Null for a dead
// window and for codes other than SB_HORZ and SB_VERT, so callers must handle SB_CTL and SB_BOTH
// first.
Bar* window_bar(HWND hwnd, int bar)
{
    if (!IsWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT))
        return nullptr;
    WindowBars* wb = window_bars().get(hwnd);
    if (!wb)
        wb = &window_bars().make(hwnd);
    return bar == SB_HORZ ? &wb->h : &wb->v;
}

// Where a window's frame bar lies, in window coordinates, and the offset
// of a screen point along it.
struct FrameBar {
    RECT rect;
    // The client area's extent along the bar, which leaves out the corner between two bars.
    int length;
    // System metric across the bar, also used as the arrow length for hit tests.
    int thickness;
};

FrameBar frame_bar(HWND hwnd, bool vert)
{
    RECT wr, cr;
    GetWindowRect(hwnd, &wr);
    GetClientRect(hwnd, &cr);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // Client origin relative to the window's corner. A window at 100,100 with its client origin at
    // 104,123, client size 200 by 150 and 16-pixel bars gets its vertical bar at x 204..220 and y
    // 23..173.
    int left = origin.x - wr.left, top = origin.y - wr.top;
    int thick = GetSystemMetrics(vert ? SM_CXVSCROLL : SM_CYHSCROLL);
    RECT r = vert ? RECT{left + cr.right, top, left + cr.right + thick, top + cr.bottom}
                  : RECT{left, top + cr.bottom, left + cr.right, top + cr.bottom + thick};
    return {r, vert ? cr.bottom : cr.right, thick};
}

// Measures from the client origin because frame_bar starts each bar level with the client area.
int offset_along(HWND hwnd, bool vert, POINT screen)
{
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    return vert ? screen.y - origin.y : screen.x - origin.x;
}

}  // namespace

// Handles a press on a frame bar; a disabled bar ignores it. Steps and pages are complete when
// press returns false, and a thumb press goes on through window_scrollbar_track.
void window_scrollbar_click(HWND hwnd, int bar, POINT screen)
{
    Bar* b = window_bar(hwnd, bar);
    if (!b || b->disabled == ESB_DISABLE_BOTH)
        return;
    bool vert = bar == SB_VERT;
    FrameBar fb = frame_bar(hwnd, vert);
    if (press(hwnd, *b, vert, false, fb.length, offset_along(hwnd, vert, screen), fb.thickness)) {
        // The hit code passed on tells which of the two bars is being dragged.
        user::set_frame_capture(hwnd, vert ? HTVSCROLL : HTHSCROLL);
        draw_window_scrollbars(hwnd);
    }
}

void window_scrollbar_track(HWND hwnd, int bar, POINT screen, bool release)
{
    Bar* b = window_bar(hwnd, bar);
    if (b && b->tracking && GetCapture() != hwnd)
        b->tracking = false;  // the capture was taken away
    if (!b || !b->tracking)
        return;
    bool vert = bar == SB_VERT;
    FrameBar fb = frame_bar(hwnd, vert);
    // Released before drag, so the owner handles the final messages with the mouse already free.
    if (release)
        ReleaseCapture();
    drag(hwnd, *b, vert, false, fb.length, offset_along(hwnd, vert, screen), fb.thickness, release);
}

void draw_window_scrollbars(HWND hwnd)
{
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    if (!(style & (WS_HSCROLL | WS_VSCROLL)) || !IsWindowVisible(hwnd))
        return;
    // The bars lie outside the client area, so a DC for the whole window is needed.
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    for (bool vert : {true, false}) {
        if (!(style & (vert ? WS_VSCROLL : WS_HSCROLL)))
            continue;
        FrameBar fb = frame_bar(hwnd, vert);
        paint_bar(dc, fb.rect, vert, *window_bar(hwnd, vert ? SB_VERT : SB_HORZ), enabled);
    }
    // Neither bar covers this square, so it is filled separately when both are shown.
    if ((style & WS_HSCROLL) && (style & WS_VSCROLL)) {
        // The corner between the two bars.
        RECT v = frame_bar(hwnd, true).rect, h = frame_bar(hwnd, false).rect;
        fill_sys(dc, RECT{v.left, h.top, v.right, h.bottom}, COLOR_BTNFACE);
    }
    ReleaseDC(hwnd, dc);
    user::present_window(hwnd);
}

void register_scrollbar_class() { register_system_class("SCROLLBAR", CALLBACK_scrollbar, CS_DBLCLKS, COLOR_SCROLLBAR); }

}  // namespace controls

using namespace controls;

// For SB_CTL hwnd is the scroll bar control itself; for the other codes it is the window that
// carries the bar. Answers the clamped position, or 0 without info or a bar.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    if (!info)
        return 0;
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
    Bar* b = window_bar(hwnd, bar);
    if (!b)
        return 0;
    // Must come before the test below, which uses the adjusted values. Three items with room for
    // ten give range 0..2 and a page capped at 3; 3 is more than 2, so the bar is disabled.
    int pos = apply(*b, *info);
    // A bar with nothing to scroll is shown disabled when asked so.
    if (info->fMask & SIF_DISABLENOSCROLL)
        b->disabled = (b->max <= b->min || (b->page && static_cast<int>(b->page) > b->max - b->min)) ? ESB_DISABLE_BOTH
                                                                                                      : ESB_ENABLE_BOTH;
    if (redraw)
        draw_window_scrollbars(hwnd);
    return pos;
}

// Fills the fields named in info's mask; a window without bar settings yet answers the defaults.
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    if (!info)
        return FALSE;
    if (bar == SB_CTL)
        return static_cast<BOOL>(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    Bar* b = window_bar(hwnd, bar);
    if (!b)
        return FALSE;
    fill(*b, *info);
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    // The old position is fetched first because SetScrollInfo answers the new one; the zero start
    // value is returned if there is no bar.
    SCROLLINFO old{sizeof old, SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, bar, &old);
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw)
{
    // Page and position are not in the mask, but apply still clamps the position to the new range.
    SCROLLINFO si{sizeof si, SIF_RANGE, min, max, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max)
{
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    // On failure the caller's variables are left untouched.
    if (!GetScrollInfo(hwnd, bar, &si))
        return FALSE;
    if (min)
        *min = si.nMin;
    if (max)
        *max = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (bar == SB_CTL)
        return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    // A code other than SB_HORZ and SB_VERT, such as SB_BOTH, stands for both bars.
    LONG bits = (bar == SB_HORZ ? static_cast<LONG>(WS_HSCROLL) : bar == SB_VERT ? static_cast<LONG>(WS_VSCROLL)
                                                                                 : static_cast<LONG>(WS_HSCROLL | WS_VSCROLL));
    LONG next = show ? (style | bits) : (style & ~bits);
    // Stops here when nothing changes. This also ends the recursion when a WM_SIZE handler calls
    // ShowScrollBar again with the same wish.
    if (next == style)
        return TRUE;
    SetWindowLongA(hwnd, GWL_STYLE, next);
    // The client area changed: tell the window as a frame change would.
    RECT r;
    // Read after the style change, so that WM_SIZE reports the new client size.
    GetClientRect(hwnd, &r);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(r.right), static_cast<WORD>(r.bottom)));
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// Sets which arrows are disabled: by message for a control, directly for a frame bar. For SB_BOTH
// the answer is that of the vertical bar.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows)
{
    if (bar == static_cast<UINT>(SB_CTL))
        return static_cast<BOOL>(SendMessageA(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    if (bar == static_cast<UINT>(SB_BOTH)) {
        EnableScrollBar(hwnd, SB_HORZ, arrows);
        return EnableScrollBar(hwnd, SB_VERT, arrows);
    }
    Bar* b = window_bar(hwnd, static_cast<int>(bar));
    if (!b)
        return FALSE;
    // A later SetScrollInfo with SIF_DISABLENOSCROLL overwrites this setting.
    b->disabled = arrows;
    draw_window_scrollbars(hwnd);
    return TRUE;
}
