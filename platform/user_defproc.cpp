// DefWindowProcA: what a window does with the messages its procedure
// leaves to the system.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/ctl_internal.h"
#include "platform/menu.h"
#include "platform/user_internal.h"

using namespace user;

// Supplies the default reaction to window messages. The window is looked up first, and an unknown
// handle answers 0. Many cases do little themselves but send a further message, so a window
// procedure can step in at each stage: a press on the close box or Alt+F4 becomes WM_SYSCOMMAND,
// then WM_CLOSE, then DestroyWindow. Menu keys likewise pass through SC_KEYMENU, while child
// windows offer cursor, activation and wheel messages to their parent. Messages without a case
// return 0.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    Window* w = find(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        // The name may be a small integer resource id packed into the pointer; reading that as a
        // string would access an invalid address.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            w->text = cs->lpszName;
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system, so they are masked
        // off before comparing: 0xF063 still matches SC_CLOSE, 0xF060.
        switch (wparam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        case SC_KEYMENU: {
            HWND top = top_level_of(hwnd);
            HMENU bar = GetMenu(top);
            if (!bar)
                return 0;
            // The character arrives in the low byte of lparam. Going through unsigned char keeps
            // the argument of toupper in its valid range.
            char key = static_cast<char>(std::toupper(static_cast<unsigned char>(lparam & 0xFF)));
            if (key == 0) {
                track_menubar(top, -1, true);  // Alt or F10 alone: the bar
                return 0;
            }
            int count = GetMenuItemCount(bar);
            for (int i = 0; i < count; ++i) {
                char text[256];
                GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
                const char* amp = std::strchr(text, '&');
                // Alt+f gives key 'F', which matches "&File". When '&' ends the text, amp[1] is
                // the terminator and cannot match, since key is nonzero here.
                if (amp && std::toupper(static_cast<unsigned char>(amp[1])) == key) {
                    track_menubar(top, i, true);
                    return 0;
                }
            }
            return 0;
        }
        default: return 0;
        }
    case WM_SYSCHAR:
        // Bit 29 is set while Alt is held. The character moves from wparam to lparam, where
        // SC_KEYMENU looks for it.
        if (lparam & (1 << 29))
            return SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wparam));
        return 0;
    case WM_SYSKEYDOWN:
        if (wparam == static_cast<WPARAM>(VK_F4) && (lparam & (1 << 29)))
            SendMessageA(top_level_of(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        // Any other key is reported as 0, so Alt+F4 or Alt+F is not taken for Alt alone when Alt
        // is released.
        menu_key_pressed(wparam == static_cast<WPARAM>(VK_MENU) || wparam == static_cast<WPARAM>(VK_F10) ? wparam : 0);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // Alt or F10 pressed and released with no other key or button
        // between: the menu bar, by keyboard.
        if ((wparam == static_cast<WPARAM>(VK_MENU) || wparam == static_cast<WPARAM>(VK_F10)) &&
            menu_key_released(wparam))
            SendMessageA(top_level_of(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SETTEXT:
        w->text = lparam ? reinterpret_cast<LPCSTR>(lparam) : "";
        notify_backend(hwnd);
        return TRUE;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<char*>(lparam);
        if (!buf || wparam == 0)
            return 0;
        // wparam counts the terminator too: with room for 6, "Settings" is cut to "Setti" and 5 is
        // returned.
        std::size_t n = std::min<std::size_t>(w->text.size(), wparam - 1);
        std::memcpy(buf, w->text.data(), n);
        buf[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETCURSOR: {
        if ((w->style & WS_CHILD) && w->parent) {
            if (SendMessageA(w->parent, WM_SETCURSOR, wparam, lparam))
                return TRUE;
            // The parent's handler can run arbitrary code, including destroying this window, so
            // the earlier pointer must not be reused.
            w = find(hwnd);
            if (!w)
                return 0;
        }
        if (static_cast<SHORT>(LOWORD(lparam)) == HTCLIENT) {
            if (w->cls->cursor) {
                SetCursor(w->cls->cursor);
                return TRUE;
            }
            return FALSE;
        }
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return FALSE;
    }
    case WM_ERASEBKGND:
        return paint_class_background(hwnd, reinterpret_cast<HDC>(wparam)) ? 1 : 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty paint pair validates the update region; without it WM_PAINT would keep coming
        // back.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCHITTEST: {
        // Screen coordinates can be negative, hence the signed casts: 0xFFF6 means -10, not 65526.
        POINT pt{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
        return nc_hit_test(*w, pt);
    }
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && w->parent) {
            LRESULT r = SendMessageA(w->parent, WM_MOUSEACTIVATE, wparam, lparam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // A window activated while minimized does not take the focus.
        if (LOWORD(wparam) != WA_INACTIVE && !(w->style & WS_MINIMIZE))
            SetFocus(hwnd);
        return 0;
    case WM_MOUSEWHEEL:
        if ((w->style & WS_CHILD) && w->parent)
            return SendMessageA(w->parent, msg, wparam, lparam);
        return 0;
    case WM_NCLBUTTONDOWN: {
        if (wparam == static_cast<WPARAM>(HTCLOSE)) {
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lparam);
            return 0;
        }
        if (wparam == static_cast<WPARAM>(HTVSCROLL) || wparam == static_cast<WPARAM>(HTHSCROLL)) {
            POINT pt{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
            controls::window_scrollbar_click(hwnd, wparam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ, pt);
            return 0;
        }
        if (wparam == static_cast<WPARAM>(HTMENU)) {
            POINT pt{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
            int count = GetMenuItemCount(GetMenu(hwnd));
            for (int i = 0; i < count; ++i) {
                RECT r;
                if (menubar_item_rect(hwnd, i, &r) && PtInRect(&r, pt)) {
                    track_menubar(hwnd, i);
                    break;
                }
            }
        }
        return 0;
    }
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONUP:
        if (wparam == static_cast<WPARAM>(HTVSCROLL) || wparam == static_cast<WPARAM>(HTHSCROLL)) {
            POINT pt{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
            // The last argument separates the button's release from a mere move.
            controls::window_scrollbar_track(hwnd, wparam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ, pt,
                                             msg == WM_NCLBUTTONUP);
        }
        return 0;
    case WM_NCACTIVATE:
        paint_nonclient(hwnd, wparam ? 1 : 0);
        return TRUE;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return -1;  // the list box does its default action
    default:
        return 0;
    }
}
