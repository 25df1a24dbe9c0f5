// The up-down control ("msctls_updown32") with its buddy window, and the
// tab strip the property sheet frame shows its page titles in.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/commctrl.h"
#include "platform/ctl_internal.h"

namespace controls {

namespace {

// min may exceed max, as it does by default, so code that needs ordered bounds sorts them first.
// pos is the last known position; the buddy's text may be newer until read_buddy runs.
struct UpDown {
    HWND buddy = nullptr;
    int min = 100, max = 0;  // the Windows default range
    int pos = 0;
    bool pressed = false;
};

Store<UpDown>& store()
{
    static Store<UpDown> s;
    return s;
}

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

// Maps each subclassed buddy to the window procedure it had before; buddy_proc forwards to it and
// drops the entry when the buddy is destroyed.
std::map<HWND, WNDPROC>& buddy_procs()
{
    static std::map<HWND, WNDPROC> m;
    return m;
}

void show_in_buddy(HWND hwnd, const UpDown& ud)
{
    if (!ud.buddy || !(style_of(hwnd) & UDS_SETBUDDYINT))
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%d", ud.pos);
    SetWindowTextA(ud.buddy, text);
}

// Reads the position back from the buddy's text; false when it is not a number.
bool read_buddy(HWND hwnd, UpDown& ud)
{
    // With no buddy text to consult, pos itself is the truth, so this counts as success.
    if (!ud.buddy || !(style_of(hwnd) & UDS_SETBUDDYINT))
        return true;
    char text[64];
    GetWindowTextA(ud.buddy, text, sizeof text);
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Fails on text without digits and on trailing characters: "12" is accepted, "12a" is not. On
    // failure pos keeps its last value.
    if (end == text || *end)
        return false;
    ud.pos = static_cast<int>(v);
    return true;
}

int clamp_pos(const UpDown& ud, int v)
{
    // std::clamp requires lo <= hi, which the default range of 100 to 0 would break if passed
    // unsorted.
    int lo = std::min(ud.min, ud.max), hi = std::max(ud.min, ud.max);
    return std::clamp(v, lo, hi);
}

// Shared by mouse clicks and the buddy's arrow keys; direction is 1 for up and -1 for down. With
// the default range, up from 50 gives 49, since max is 0.
void step(HWND hwnd, int direction)
{
    UpDown* ud = store().get(hwnd);
    if (!ud)
        return;
    // The result is ignored on purpose of the fallback: unreadable text leaves the last known pos
    // to step from.
    read_buddy(hwnd, *ud);
    // "Up" moves towards max.
    int delta = ud->max >= ud->min ? direction : -direction;
    // The parent sees the position and the proposed change before anything moves. It may rewrite
    // iDelta, or return nonzero to cancel the step.
    NMUPDOWN nm{{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), UDN_DELTAPOS}, ud->pos, delta};
    HWND parent = GetParent(hwnd);
    if (SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)))
        return;
    // The parent's handler may have destroyed the control, so the old pointer can't be used until
    // it is looked up again.
    if (!(ud = store().get(hwnd)))
        return;
    int next = ud->pos + nm.iDelta;
    int lo = std::min(ud->min, ud->max), hi = std::max(ud->min, ud->max);
    // In a range of 0 to 10, stepping up from 10 gives 11, which becomes 0 with UDS_WRAP and 10
    // without it.
    if (next < lo || next > hi)
        next = (style_of(hwnd) & UDS_WRAP) ? (next < lo ? hi : lo) : clamp_pos(*ud, next);
    if (next != ud->pos) {
        ud->pos = next;
        show_in_buddy(hwnd, *ud);
    }
    // Sent even when the position stayed put at a limit. Only 16 bits of it fit: -1 travels as
    // 0xFFFF.
    SendMessageA(parent, (style_of(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(next)), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT buddy_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto it = buddy_procs().find(hwnd);
    // Copied before the erase below, so WM_NCDESTROY still reaches the buddy's own procedure.
    WNDPROC old = it == buddy_procs().end() ? DefWindowProcA : it->second;
    if (msg == WM_KEYDOWN && (wparam == static_cast<WPARAM>(VK_UP) || wparam == static_cast<WPARAM>(VK_DOWN))) {
        HWND updown = GetPropA(hwnd, "UpDownOfBuddy") ? static_cast<HWND>(GetPropA(hwnd, "UpDownOfBuddy")) : nullptr;
        // The property can outlast the up-down control, hence the IsWindow test. A handled arrow
        // key is not passed on to the buddy.
        if (updown && IsWindow(updown)) {
            step(updown, wparam == static_cast<WPARAM>(VK_UP) ? 1 : -1);
            return 0;
        }
    }
    if (msg == WM_NCDESTROY)
        buddy_procs().erase(hwnd);
    return CallWindowProcA(old, hwnd, msg, wparam, lparam);
}

void attach(HWND hwnd, UpDown& ud, HWND buddy)
{
    ud.buddy = buddy;
    if (!buddy)
        return;
    DWORD style = style_of(hwnd);
    if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        RECT b;
        GetWindowRect(buddy, &b);
        POINT tl{b.left, b.top};
        // MoveWindow takes coordinates relative to the parent's client area, while GetWindowRect
        // gives screen ones.
        ScreenToClient(GetParent(buddy), &tl);
        RECT me;
        GetWindowRect(hwnd, &me);
        // The control takes its width out of the buddy. With a buddy 100 wide at x = 10 and a
        // control 16 wide, right alignment leaves the buddy 84 wide and puts the control at x =
        // 94.
        int w = std::max<int>(12, me.right - me.left);
        int bw = b.right - b.left, bh = b.bottom - b.top;
        if (style & UDS_ALIGNRIGHT) {
            MoveWindow(buddy, tl.x, tl.y, std::max(0, bw - w), bh, TRUE);
            MoveWindow(hwnd, tl.x + bw - w, tl.y, w, bh, TRUE);
        } else {
            MoveWindow(buddy, tl.x + w, tl.y, std::max(0, bw - w), bh, TRUE);
            MoveWindow(hwnd, tl.x, tl.y, w, bh, TRUE);
        }
    }
    // Subclassing a buddy twice would save buddy_proc as its own predecessor, and forwarding would
    // then recurse without end.
    if ((style & UDS_ARROWKEYS) && !buddy_procs().count(buddy)) {
        buddy_procs()[buddy] = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(buddy, GWLP_WNDPROC));
        SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buddy_proc));
    }
    SetPropA(buddy, "UpDownOfBuddy", hwnd);
}

void paint(HWND hwnd, HDC dc)
{
    RECT r;
    GetClientRect(hwnd, &r);
    bool horz = (style_of(hwnd) & UDS_HORZ) != 0;
    // The halves must match the hit test in WM_LBUTTONDOWN. An odd width of 17 splits into 8 and
    // 9.
    RECT a = horz ? RECT{0, 0, r.right / 2, r.bottom} : RECT{0, 0, r.right, r.bottom / 2};
    RECT b = horz ? RECT{r.right / 2, 0, r.right, r.bottom} : RECT{0, r.bottom / 2, r.right, r.bottom};
    fill_sys(dc, r, COLOR_BTNFACE);
    draw_raised(dc, a);
    draw_raised(dc, b);
}

LRESULT CALLBACK_updown(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    UpDown* ud = store().get(hwnd);
    // From here on ud is non-null in every case but WM_NCCREATE, which creates the entry.
    if (!ud && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_NCCREATE:
        store().make(hwnd);
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_CREATE:
        if (style_of(hwnd) & UDS_AUTOBUDDY) {
            // The buddy is the control made just before this one.
            HWND prev = GetWindow(hwnd, GW_HWNDNEXT);
            attach(hwnd, *ud, prev);
        }
        return 0;
    case WM_NCDESTROY:
        store().erase(hwnd);
        return 0;
    case WM_LBUTTONDOWN: {
        if (!IsWindowEnabled(hwnd))
            return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        bool horz = (style_of(hwnd) & UDS_HORZ) != 0;
        int x = static_cast<SHORT>(LOWORD(lparam)), y = static_cast<SHORT>(HIWORD(lparam));
        bool up = horz ? x >= r.right / 2 : y < r.bottom / 2;
        // Set before step, whose notification may destroy the control and leave ud dangling.
        ud->pressed = true;
        step(hwnd, up ? 1 : -1);
        return 0;
    }
    case WM_LBUTTONUP:
        if (ud->pressed) {
            // Cleared before the message goes out, since the parent's handler may destroy the
            // control.
            ud->pressed = false;
            SendMessageA(GetParent(hwnd), (style_of(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                         MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(ud->pos)), reinterpret_cast<LPARAM>(hwnd));
        }
        return 0;
    case UDM_SETRANGE:
        // max is in the low word and min in the high word, both signed 16-bit: MAKELONG(100, 0)
        // means 0 to 100. The current pos is not adjusted to the new range.
        ud->max = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lparam)));
        ud->min = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lparam)));
        return 0;
    case UDM_SETRANGE32:
        ud->min = static_cast<int>(static_cast<std::intptr_t>(wparam));
        ud->max = static_cast<int>(lparam);
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(static_cast<WORD>(ud->max), static_cast<WORD>(ud->min));
    case UDM_GETRANGE32:
        if (wparam)
            *reinterpret_cast<int*>(wparam) = ud->min;
        if (lparam)
            *reinterpret_cast<int*>(lparam) = ud->max;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = ud->pos;
        int v = msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lparam))) : static_cast<int>(lparam);
        ud->pos = clamp_pos(*ud, v);
        show_in_buddy(hwnd, *ud);
        return old;
    }
    case UDM_GETPOS: {
        bool ok = read_buddy(hwnd, *ud);
        // A nonzero high word tells the caller that the buddy's text was not a number; the low
        // word then holds the last known position.
        return MAKELONG(static_cast<WORD>(ud->pos), ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
        bool ok = read_buddy(hwnd, *ud);
        // The flag reports an error, so it is the inverse of ok.
        if (lparam)
            *reinterpret_cast<BOOL*>(lparam) = ok ? FALSE : TRUE;
        return ud->pos;
    }
    case UDM_SETBUDDY: {
        // Saved first, because attach overwrites ud->buddy.
        HWND old = ud->buddy;
        attach(hwnd, *ud, reinterpret_cast<HWND>(wparam));
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(ud->buddy);
    default:
        if (auto r = standard_message(hwnd, msg, wparam, lparam, nullptr, [&](HDC dc) { paint(hwnd, dc); }))
            return *r;
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

}  // namespace

// Without CS_DBLCLKS the second of two quick clicks is another WM_LBUTTONDOWN, so rapid clicking
// steps once per click.
void register_updown_class() { register_system_class(UPDOWN_CLASSA, CALLBACK_updown, 0, COLOR_BTNFACE); }

}  // namespace controls

void InitCommonControls() { controls::ensure_classes(); }
