// The "STATIC" class: labels, frames, rectangles, icons and bitmaps.
#include "platform/ctl_internal.h"

namespace controls {

namespace {

// One entry per window, made in WM_NCCREATE and dropped in WM_NCDESTROY. It holds bare handles and
// has no destructor, so erasing an entry deletes neither the font nor the image.
struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr;  // HICON or HBITMAP
};

Store<StaticState>& store()
{
    static Store<StaticState> s;
    return s;
}

void frame(HDC dc, RECT r, int colour)
{
    // The brush is made anew for each call, so it must be deleted here or every repaint would leak
    // a GDI object.
    HBRUSH b = CreateSolidBrush(GetSysColor(colour));
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

void paint(HWND hwnd, HDC dc)
{
    StaticState* st = store().get(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    // The type is one number in the low bits, not a set of flags: SS_ICON (3) equals SS_CENTER (1)
    // | SS_RIGHT (2), so it must be compared whole after masking.
    DWORD type = style & SS_TYPEMASK;
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    switch (type) {
    case SS_BLACKRECT: fill_sys(dc, r, COLOR_WINDOWFRAME); return;
    case SS_GRAYRECT: fill_sys(dc, r, COLOR_BTNSHADOW); return;
    case SS_WHITERECT: fill_sys(dc, r, COLOR_WINDOW); return;
    case SS_BLACKFRAME: frame(dc, r, COLOR_WINDOWFRAME); return;
    case SS_GRAYFRAME: frame(dc, r, COLOR_BTNSHADOW); return;
    case SS_WHITEFRAME: frame(dc, r, COLOR_WINDOW); return;
    case SS_ETCHEDFRAME:
        draw_sunken(dc, r);
        return;
    case SS_ETCHEDHORZ:
        // Only a two-pixel strip at the top is drawn, whatever the control's height: a 100 by 10
        // client area gives {0, 0, 100, 2}.
        draw_sunken(dc, RECT{r.left, r.top, r.right, r.top + 2});
        return;
    case SS_ETCHEDVERT:
        draw_sunken(dc, RECT{r.left, r.top, r.left + 2, r.bottom});
        return;
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_STATIC;
        di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = enabled ? 0 : ODS_DISABLED;
        di.hwndItem = hwnd;
        di.hDC = dc;
        di.rcItem = r;
        // SendMessageA returns only once the parent has drawn, so passing the address of a local
        // struct is enough.
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        return;
    }
    case SS_BITMAP: {
        // Filled before the null check, so a control without a bitmap still paints its background,
        // as does the area a small bitmap leaves uncovered.
        fill_sys(dc, r, COLOR_BTNFACE);
        auto bmp = static_cast<HBITMAP>(st ? st->image : nullptr);
        if (!bmp)
            return;
        BITMAP bm{};
        GetObjectA(bmp, sizeof bm, &bm);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC before the DC is deleted; it belongs to the
        // control's state and is selected again at the next paint.
        SelectObject(mem, old);
        DeleteDC(mem);
        return;
    }
    case SS_ICON:
        fill_sys(dc, r, COLOR_BTNFACE);
        return;
    default: break;
    }
    fill_sys(dc, r, COLOR_BTNFACE);
    char buf[2048];
    GetWindowTextA(hwnd, buf, sizeof buf);
    // SS_LEFT is 0 and matches none of the tests below, so it keeps these wrapping flags. The
    // simple and no-wrap types replace them instead of adding to them.
    UINT fmt = DT_WORDBREAK | DT_EXPANDTABS;
    if (type == SS_CENTER)
        fmt |= DT_CENTER;
    else if (type == SS_RIGHT)
        fmt |= DT_RIGHT;
    else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
        fmt = DT_SINGLELINE | DT_EXPANDTABS;
    if (style & SS_NOPREFIX)
        fmt |= DT_NOPREFIX;
    // DT_VCENTER works only on single-line text, so wrapping is taken out here even for types that
    // had it.
    if (style & SS_CENTERIMAGE)
        fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    draw_label(dc, hwnd, buf, r, fmt, enabled);
}

LRESULT CALLBACK_static(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Null while WM_NCCREATE runs, because the entry is made inside that case; the case therefore
    // looks it up again before storing the icon.
    StaticState* st = store().get(hwnd);
    switch (msg) {
    case WM_NCCREATE: {
        store().make(hwnd);
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
        // lpszName may be an integer id carried in a pointer. IS_INTRESOURCE catches that before
        // std::string would read the id as an address.
        if (cs && (static_cast<DWORD>(cs->style) & SS_TYPEMASK) == SS_ICON && cs->lpszName) {
            // The text names the icon resource; the window keeps no text.
            std::string name = IS_INTRESOURCE(cs->lpszName) ? std::string() : cs->lpszName;
            HICON icon = !name.empty() ? LoadIconA(nullptr, name.c_str()) : nullptr;
            if (StaticState* s = store().get(hwnd))
                s->image = icon;
        }
        return r;
    }
    case WM_NCDESTROY:
        store().erase(hwnd);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        if (GetWindowLongA(hwnd, GWL_STYLE) & SS_NOTIFY)
            notify_parent(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (GetWindowLongA(hwnd, GWL_STYLE) & SS_NOTIFY)
            notify_parent(hwnd, STN_DBLCLK);
        return 0;
    case STM_SETICON:
    case STM_SETIMAGE:
        // STM_SETICON carries its handle in wparam, STM_SETIMAGE in lparam.
        return swap_image(hwnd, st ? &st->image : nullptr,
                          reinterpret_cast<HANDLE>(msg == STM_SETICON ? static_cast<LPARAM>(wparam) : lparam));
    case STM_GETICON:
    case STM_GETIMAGE:
        return st ? reinterpret_cast<LRESULT>(st->image) : 0;
    default:
        if (auto r = standard_message(hwnd, msg, wparam, lparam, st ? &st->font : nullptr, [&](HDC dc) { paint(hwnd, dc); }))
            return *r;
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

}  // namespace

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive; without it STN_DBLCLK would not be sent.
void register_static_class() { register_system_class("STATIC", CALLBACK_static, CS_DBLCLKS, COLOR_BTNFACE); }

}  // namespace controls
