// The "BUTTON" class: push buttons, check boxes, radio buttons, group
// boxes and owner-drawn buttons.
#include "platform/ctl_internal.h"

namespace controls {

namespace {

// Holds what the window itself does not keep for one button, from WM_NCCREATE to WM_NCDESTROY. The
// button type is left out on purpose: it is read from the window style each time, so a BM_SETSTYLE
// takes effect at the next message.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    // Drawn down. While the mouse is tracked this follows the pointer in and out of the button,
    // and its value at release decides whether a click happens.
    bool pushed = false;
    bool focused = false;
    // Set from a left press until the release or the loss of the capture.
    bool tracking = false;
    bool space_down = false;
    HFONT font = nullptr;
    HANDLE image = nullptr;
};

Store<ButtonState>& store()
{
    static Store<ButtonState> s;
    return s;
}

// The type is a number in the low four style bits, not a set of flags, so compare it with == and
// never test it with &.
DWORD type_of(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool is_check(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool is_radio(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// Common end of a mouse click, a space press and BM_CLICK: first the automatic change of the check
// mark, then BN_CLICKED. The non-automatic types keep their mark here, and changing it is left to
// the parent.
void click(HWND hwnd)
{
    ButtonState* st = store().get(hwnd);
    if (!st)
        return;
    DWORD t = type_of(hwnd);
    if (t == BS_AUTOCHECKBOX) {
        st->check = st->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        InvalidateRect(hwnd, nullptr, TRUE);
    } else if (t == BS_AUTO3STATE) {
        // Steps through unchecked (0), checked (1) and indeterminate (2), then back: (2 + 1) % 3
        // is 0.
        st->check = (st->check + 1) % 3;
        InvalidateRect(hwnd, nullptr, TRUE);
    } else if (t == BS_AUTORADIOBUTTON) {
        // Only one auto radio button of a group is checked.
        HWND parent = GetParent(hwnd);
        if (parent) {
            HWND h = hwnd;
            // The walk ends when it comes round to the clicked button. The limit of 512 steps
            // stops it if it never gets back there.
            for (int guard = 0; guard < 512; ++guard) {
                h = GetNextDlgGroupItem(parent, h, FALSE);
                if (!h || h == hwnd)
                    break;
                if (class_of(h) == Button && type_of(h) == BS_AUTORADIOBUTTON)
                    SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        // Goes through the message rather than setting the field, so that BM_SETCHECK also
        // repaints and moves the tab stop.
        SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
    }
    // Sent last: the parent's handler can already read the new check state, and it may destroy the
    // button, so st must not be used after this.
    notify_parent(hwnd, BN_CLICKED);
}

// Draws by type, each special type returning early; what falls through to the end is drawn as a
// push button.
void paint(HWND hwnd, HDC dc)
{
    ButtonState* st = store().get(hwnd);
    if (!st)
        return;
    RECT r;
    GetClientRect(hwnd, &r);
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    DWORD t = style & BS_TYPEMASK;
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    // A caption longer than 511 characters is cut to fit.
    char buf[512];
    GetWindowTextA(hwnd, buf, sizeof buf);
    std::string text = buf;
    if (t == BS_OWNERDRAW) {
        // The parent draws the whole button. SendMessageA returns only after that, so a structure
        // on the stack and the borrowed dc are enough.
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_BUTTON;
        di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = (st->pushed ? ODS_SELECTED : 0) | (st->focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        di.hwndItem = hwnd;
        di.hDC = dc;
        di.rcItem = r;
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        return;
    }
    if (t != BS_GROUPBOX)
        fill_sys(dc, r, COLOR_BTNFACE);
    if (t == BS_GROUPBOX) {
        // Only the frame and the caption: the controls the group holds
        // show through, whichever is painted last.
        int h = line_height(hwnd);
        // The top edge runs through the middle of the caption line: with a line height of 16 the
        // frame starts at 8, and the label fill from 0 to 16 then cuts a gap in it.
        RECT frame{r.left, r.top + h / 2, r.right, r.bottom};
        draw_sunken(dc, RECT{frame.left, frame.top, frame.right, frame.bottom});
        if (!text.empty()) {
            // Leaves two pixels on each side of the text: a 40 pixel caption clears x from 6 to 50
            // and is drawn from 8.
            int w = text_width(hwnd, text) + 4;
            RECT label{r.left + 6, r.top, r.left + 6 + w, r.top + h};
            fill_sys(dc, label, COLOR_BTNFACE);
            label.left += 2;
            draw_label(dc, hwnd, text, label, DT_LEFT | DT_SINGLELINE, enabled);
        }
        return;
    }
    if (is_check(t) || is_radio(t)) {
        int box = 13;
        // Centres the box vertically: in a button 21 high it starts at (21 - 13) / 2 = 4.
        int top = (r.bottom - r.top - box) / 2;
        bool left_text = (style & BS_LEFTTEXT) != 0;
        RECT b{left_text ? r.right - box : r.left, top, left_text ? r.right : r.left + box, top + box};
        const int face = enabled && !st->pushed ? COLOR_WINDOW : COLOR_BTNFACE;
        if (is_radio(t)) {
            draw_sunken_round(dc, b, face);
        } else {
            fill_sys(dc, b, face);
            draw_sunken(dc, b);
        }
        if (st->check != BST_UNCHECKED) {
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(st->check == BST_INDETERMINATE || !enabled ? COLOR_GRAYTEXT
                                                                                                     : COLOR_WINDOWTEXT));
            HGDIOBJ old = SelectObject(dc, pen);
            if (is_radio(t)) {
                HBRUSH br = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
                HGDIOBJ ob = SelectObject(dc, br);
                Ellipse(dc, b.left + 4, b.top + 4, b.right - 4, b.bottom - 4);
                SelectObject(dc, ob);
                DeleteObject(br);
            } else {
                // The tick is drawn three times, each one pixel lower, which makes the one pixel
                // pen look three pixels thick.
                for (int i = 0; i < 3; ++i) {
                    MoveToEx(dc, b.left + 3, b.top + 5 + i, nullptr);
                    LineTo(dc, b.left + 5, b.top + 7 + i);
                    LineTo(dc, b.left + 10, b.top + 2 + i);
                }
            }
            // The old pen goes back first, because a pen must not be deleted while it is selected
            // into a device context.
            SelectObject(dc, old);
            DeleteObject(pen);
        }
        RECT label{left_text ? r.left : r.left + box + 4, r.top, left_text ? r.right - box - 4 : r.right, r.bottom};
        UINT fmt = DT_VCENTER | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
        draw_label(dc, hwnd, text, label, fmt, enabled);
        if (st->focused) {
            RECT f = label;
            // The focus rectangle hugs the text but never passes the end of the label area.
            f.right = std::min<LONG>(f.right, f.left + text_width(hwnd, text) + 2);
            DrawFocusRect(dc, &f);
        }
        return;
    }
    // Push buttons.
    bool def = t == BS_DEFPUSHBUTTON;
    RECT face = r;
    // The dark frame of the default button takes one pixel on each side, so the face shrinks by as
    // much before its edge is drawn.
    if (def) {
        HBRUSH black = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
        FrameRect(dc, &face, black);
        DeleteObject(black);
        InflateRect(&face, -1, -1);
    }
    // A push button given a check mark by BM_SETCHECK stays sunken, but its label moves only while
    // it is really pushed.
    if (st->pushed || st->check == BST_CHECKED)
        draw_sunken(dc, face);
    else
        draw_raised(dc, face);
    RECT label = face;
    if (st->pushed)
        OffsetRect(&label, 1, 1);
    draw_label(dc, hwnd, text, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
    if (st->focused) {
        RECT f = face;
        InflateRect(&f, -4, -4);
        DrawFocusRect(dc, &f);
    }
}

LRESULT CALLBACK_button(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Null before WM_NCCREATE has made the state and after WM_NCDESTROY has erased it, hence the
    // tests of st below.
    ButtonState* st = store().get(hwnd);
    switch (msg) {
    case WM_NCCREATE:
        store().make(hwnd);
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_NCDESTROY:
        store().erase(hwnd);
        return 0;
    case WM_ERASEBKGND:
        if (type_of(hwnd) == BS_GROUPBOX)
            return 1;  // the dialog's background shows inside
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_GETDLGCODE: {
        DWORD t = type_of(hwnd);
        if (t == BS_GROUPBOX)
            return DLGC_STATIC;
        if (is_radio(t))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (t == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (t == BS_PUSHBUTTON || t == BS_OWNERDRAW)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    }
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second press of a quick pair arrives as a double click. Handling it as a
    // press lets fast clicking count each time.
    case WM_LBUTTONDBLCLK:
        if (!st || type_of(hwnd) == BS_GROUPBOX)
            return 0;
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // SetFocus sends messages whose handlers may destroy this button, so the state is looked
        // up again.
        if (!(st = store().get(hwnd)))
            return 0;
        st->pushed = true;
        st->tracking = true;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        if (st && st->tracking) {
            RECT r;
            GetClientRect(hwnd, &r);
            // The casts keep the sign: with the capture held, a pointer left of or above the
            // button gives negative values, and 0xFFFB must read as -5, not 65531.
            POINT p{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
            bool inside = PtInRect(&r, p) != FALSE;
            if (inside != st->pushed) {
                st->pushed = inside;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (st && st->tracking) {
            // Saved and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with
            // tracking already false that handler does nothing. A release outside the button has
            // pushed false and does not click.
            bool fire = st->pushed;
            st->tracking = false;
            st->pushed = false;
            ReleaseCapture();
            InvalidateRect(hwnd, nullptr, TRUE);
            if (fire)
                click(hwnd);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture in the middle of a press: the press is dropped without a
        // click.
        if (st && st->tracking) {
            st->tracking = false;
            st->pushed = false;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_KEYDOWN:
        // Bit 30 is set when the key was already down, so auto-repeat does not start the press
        // again.
        if (st && wparam == static_cast<WPARAM>(VK_SPACE) && !(lparam & (1 << 30))) {
            st->pushed = true;
            st->space_down = true;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_KEYUP:
        // The click comes on release, and only if the press began here. WM_KILLFOCUS clears
        // space_down, so moving the focus away while space is held cancels it.
        if (st && wparam == static_cast<WPARAM>(VK_SPACE) && st->space_down) {
            st->space_down = false;
            st->pushed = false;
            InvalidateRect(hwnd, nullptr, TRUE);
            click(hwnd);
        }
        return 0;
    case WM_CHAR:
        return 0;
    case WM_SETFOCUS:
        if (st) {
            st->focused = true;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY)
            notify_parent(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (st) {
            st->focused = false;
            st->pushed = false;
            st->space_down = false;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY)
            notify_parent(hwnd, BN_KILLFOCUS);
        return 0;
    case BM_CLICK:
        if (IsWindowEnabled(hwnd) && IsWindowVisible(hwnd))
            click(hwnd);
        return 0;
    case BM_GETCHECK:
        return st ? static_cast<LRESULT>(st->check) : 0;
    case BM_SETCHECK:
        if (st) {
            DWORD t = type_of(hwnd);
            if (is_check(t) || is_radio(t) || t == BS_PUSHBUTTON) {
                UINT v = static_cast<UINT>(wparam);
                // Keeps the mark within what the type can show: 5 becomes checked, and so does 2
                // (indeterminate) unless the button has three states.
                if (v > BST_INDETERMINATE || (v == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE))
                    v = BST_CHECKED;
                if (st->check != v) {
                    st->check = v;
                    InvalidateRect(hwnd, nullptr, TRUE);
                }
                // A checked radio button is reached by Tab.
                if (is_radio(t)) {
                    // Done even if the mark did not change. An unchecked button loses WS_TABSTOP,
                    // so when click() clears the rest of a group, Tab leads to the checked one.
                    LONG s = GetWindowLongA(hwnd, GWL_STYLE);
                    SetWindowLongA(hwnd, GWL_STYLE, v ? (s | static_cast<LONG>(WS_TABSTOP)) : (s & ~static_cast<LONG>(WS_TABSTOP)));
                }
            }
        }
        return 0;
    case BM_GETSTATE:
        // The check value fills the low two bits and the flags lie above: checked with the focus
        // is 1 | 8 = 9.
        return st ? static_cast<LRESULT>(st->check | (st->pushed ? BST_PUSHED : 0) | (st->focused ? BST_FOCUS : 0)) : 0;
    case BM_SETSTATE:
        if (st) {
            // Changes the look only; no click follows.
            st->pushed = wparam != 0;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case BM_SETSTYLE: {
        LONG s = GetWindowLongA(hwnd, GWL_STYLE);
        // Replaces the type bits alone, so flags such as BS_LEFTTEXT and BS_NOTIFY survive.
        s = (s & ~static_cast<LONG>(BS_TYPEMASK)) | static_cast<LONG>(wparam & BS_TYPEMASK);
        SetWindowLongA(hwnd, GWL_STYLE, s);
        if (lparam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case BM_SETIMAGE:
        return swap_image(hwnd, st ? &st->image : nullptr, reinterpret_cast<HANDLE>(lparam));
    case BM_GETIMAGE:
        return st ? reinterpret_cast<LRESULT>(st->image) : 0;
    default:
        if (auto r = standard_message(hwnd, msg, wparam, lparam, st ? &st->font : nullptr, [&](HDC dc) { paint(hwnd, dc); }))
            return *r;
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

}  // namespace

void register_button_class() { register_system_class("BUTTON", CALLBACK_button, CS_DBLCLKS, COLOR_BTNFACE); }

}  // namespace controls
