/*
 * Drives a small popup that names the bar or tool window button under the mouse. The messages
 * UM_TIPHOVER and UM_TIPHIDE enter through SmartmouseWndProc; a hover is matched to a button, its
 * identity is recorded in one shared state, and smartmouse_show then reads that state to fetch,
 * measure and place the text. Painting uses the text stored there, so the state must be filled
 * before the window is shown. The popup must not keep the activation, so it is shown without it
 * and hands it back to the main window if it is activated.
 */
#include "app/viewing/smartmouse.h"

#include <cstdio>

#include "planview/bars/toolwindows.h"
#include "planview/modes/appmsg.h"
#include "planview/modes/modes.h"
#include "planview/bars/selbar.h"
#include "model/gdiobjects.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

SMARTMOUSE_STATE& state()
{
    static SMARTMOUSE_STATE s;
    return s;
}

// Forgets the button as well as hiding the window, so that the next hover over the same button
// counts as new and shows the hint again. The old text stays in the state until smartmouse_show
// replaces it.
void hide(HWND hwnd)
{
    SMARTMOUSE_STATE& s = state();
    s.source = HINT_NONE;
    s.index = -1;
    s.toolwindow = nullptr;
    s.command = -1;
    s.hidden = 1;
    if (hwnd && IsWindow(hwnd) && IsWindowVisible(hwnd))
        ShowWindow(hwnd, SW_HIDE);
}

void on_hover(HWND hwnd, HWND under, LPARAM lparam)
{
    SMARTMOUSE_STATE& s = state();
    if (current_mode() != 0 || !program_settings().smartmouse) {
        if (!s.hidden)
            hide(hwnd);
        return;
    }
    POINT p = lparam_point(lparam);
    if (under && under == giline_window()) {
        int i = giline_button_at(p);
        // The mouse is still on the button already named; returning here leaves the hint where it
        // first appeared instead of moving and repainting it with each mouse move.
        if (s.source == HINT_SELBAR && i == s.index && !s.hidden)
            return;
        if (i < 0) {
            hide(hwnd);
            return;
        }
        s.source = HINT_SELBAR;
        s.index = i;
        s.toolwindow = nullptr;
        s.command = -1;
        smartmouse_show(hwnd, under, p);
        return;
    }
    if (under && is_toolwindow(under)) {
        int command = -1;
        if (!toolwindow_hittest(under, p.x, p.y, command)) {
            hide(hwnd);
            return;
        }
        // Command numbers are compared together with their window, because two tool windows may
        // hold the same command.
        if (s.source == HINT_TOOLWINDOW && s.toolwindow == under && s.command == command && !s.hidden)
            return;
        s.source = HINT_TOOLWINDOW;
        s.index = -1;
        s.toolwindow = under;
        s.command = command;
        smartmouse_show(hwnd, under, p);
        return;
    }
    hide(hwnd);
}

}  // namespace

const SMARTMOUSE_STATE& smartmouse_state() { return state(); }

void smartmouse_show(HWND hint, HWND from, POINT cursor)
{
    SMARTMOUSE_STATE& s = state();
    char text[80] = {};
    if (s.source == HINT_TOOLWINDOW) {
        std::string tip;
        toolbar_tiptext(s.command, tip);
        s.text = tip.substr(0, 79);
    } else {
        if (s.source == HINT_SELBAR)
            giline_buttontext(text, HINT_SELBAR, s.index);
        text[79] = '\0';
        s.text = text;
    }

    // Measured with the font that WM_PAINT selects; a different one would make the window too
    // small or too large for its text.
    HDC dc = GetDC(hint);
    HGDIOBJ old = standard_font() ? SelectObject(dc, standard_font()) : nullptr;
    SIZE size{};
    GetTextExtentPoint32A(dc, s.text.c_str(), static_cast<int>(s.text.size()), &size);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(hint, dc);

    POINT p = cursor;
    ClientToScreen(from, &p);
    s.hidden = 0;
    RECT work{};
    get_workarea(work);
    int x = p.x + 20;
    int y = p.y + 20;
    // 26 is the 20 pixel offset plus 6 pixels of padding. With the cursor at 1000, text 13 high
    // and the work area ending at 1030, 1039 is past the end, so y becomes 961 and the 19 pixel
    // high hint ends at 980, 20 above the cursor.
    if (p.y + size.cy + 26 >= work.bottom)
        y = p.y - size.cy - 26;
    int width = size.cx + 6, height = size.cy + 6;
    fit_to_workarea(x, y, width, height);
    SetWindowPos(hint, nullptr, x, y, width, height, SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOZORDER);
    ShowWindow(hint, SW_SHOWNA);
    InvalidateRect(hint, nullptr, TRUE);
    UpdateWindow(hint);
    ++s.shows;
}

LRESULT SmartmouseWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    SMARTMOUSE_STATE& s = state();
    switch (msg) {
    case WM_CREATE:
        s = SMARTMOUSE_STATE{};
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HGDIOBJ old = standard_font() ? SelectObject(dc, standard_font()) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        TextOutA(dc, 2, 2, s.text.c_str(), static_cast<int>(s.text.size()));
        if (old)
            SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // The cursor has reached the hint itself, so it gets out of the way of what lies beneath.
    case WM_SETCURSOR:
        hide(hwnd);
        break;
    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE) {
            if (HWND main = main_window(); main && IsWindow(main))
                SetActiveWindow(main);
        }
        return 0;
    case UM_TIPHOVER:
        on_hover(hwnd, reinterpret_cast<HWND>(wparam), lparam);
        return 0;
    case UM_TIPHIDE:
        hide(hwnd);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}
