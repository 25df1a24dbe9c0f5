// Modal property sheets: a frame dialog with a tab strip, OK / Cancel /
// Apply, and pages made from their templates on first display.
#include <algorithm>

#include "platform/commctrl.h"
#include "platform/ctl_internal.h"

namespace {

struct Page {
    // Copy of the caller's page description. Its address is passed to the page procedure with
    // WM_INITDIALOG, so the pages vector must not grow or shrink once pages have been made.
    PROPSHEETPAGEA psp{};
    std::string title;
    // Points into the template store and is not owned.
    const dialog::Template* tpl = nullptr;
    // Null until set_page first shows the page. A page that was not visited has no window and gets
    // no notifications.
    HWND hwnd = nullptr;
};

struct Sheet {
    std::vector<Page> pages;
    int tab_rows = 1;  // the tabs wrap into rows when they do not fit side by side
    // -1 until the first page is selected, so the first set_page has no old page to ask.
    int current = -1;
    DWORD flags = 0;
    INT_PTR result = 0;
    bool applied = false;
};

controls::Store<Sheet>& sheets()
{
    static controls::Store<Sheet> s;
    return s;
}

// Where the pages go, in frame client pixels.
constexpr int kMargin = 7;     // pixels
constexpr int kTabHeight = 22;
constexpr int kButtonW = 75;
constexpr int kButtonH = 23;

// ---- Tab strip -------------------------------------------------------------------------

struct Tabs {
    // The strip's own copy of the selection, used for painting. set_page keeps it in step with
    // Sheet::current through TCM_SETCURSEL.
    int current = 0;
    HFONT font = nullptr;
};

controls::Store<Tabs>& tabs()
{
    static controls::Store<Tabs> s;
    return s;
}

// One row of tabs is this high; the strip above the pages is 2 pixels more
// than its rows.
constexpr int kTabRowHeight = kTabHeight - 2;
// One row gives 22 pixels, the same as kTabHeight, and two rows give 42.
int strip_height(int rows) { return 2 + rows * kTabRowHeight; }

// The tabs side by side from the left, a tab that would cross the strip's
// right edge starting a new row below (as a multi-line tab control does).
std::vector<RECT> layout_tabs(HWND tab, const std::vector<Page>& pages, int width)
{
    std::vector<RECT> out;
    int x = 2, row = 0;
    for (const Page& p : pages) {
        int w = controls::text_width(tab, p.title) + 12;
        // The test on x keeps a tab that is too wide for any row from starting another one. In a
        // width of 200 with tabs of 80 pixels, two end at 162, and the third would reach 242, past
        // 198, so it starts the second row.
        if (x > 2 && x + w > width - 2) {
            x = 2;
            ++row;
        }
        out.push_back(RECT{x, 2 + row * kTabRowHeight, x + w, strip_height(row + 1)});
        x += w;
    }
    return out;
}

std::vector<RECT> tab_rects(HWND tab, HWND frame)
{
    // Until the frame has its Sheet entry the strip has no tabs, and painting draws just the empty
    // body.
    Sheet* sh = sheets().get(frame);
    if (!sh)
        return {};
    RECT c;
    GetClientRect(tab, &c);
    return layout_tabs(tab, sh->pages, c.right);
}

int tab_rows(const std::vector<RECT>& rects)
{
    // Recovers the row from the last tab's top: 22 gives (22 - 2) / 20 + 1 = 2. An empty list
    // counts as one row.
    return rects.empty() ? 1 : (rects.back().top - 2) / kTabRowHeight + 1;
}

// Declared early because the strip's window procedure switches pages.
bool set_page(HWND frame, int index);

// The strip: one raised tab a page, the current one larger and open to
// the frame below.
void paint_tabs(HWND hwnd, HDC dc, const Tabs& t)
{
    RECT r;
    GetClientRect(hwnd, &r);
    controls::fill_sys(dc, r, COLOR_BTNFACE);
    std::vector<RECT> rects = tab_rects(hwnd, GetParent(hwnd));
    // The body starts one pixel above the end of the last tab row, so the tabs painted afterwards
    // overlap its upper edge.
    controls::draw_raised(dc, RECT{0, strip_height(tab_rows(rects)) - 1, r.right, r.bottom});
    Sheet* sh = sheets().get(GetParent(hwnd));
    for (std::size_t i = 0; sh && i < rects.size(); ++i) {
        RECT tr = rects[i];
        bool cur = static_cast<int>(i) == t.current;
        // The current tab grows by 2 pixels on every side. In the last row its fill then covers
        // the body's upper edge beneath it.
        if (cur)
            InflateRect(&tr, 2, 2);
        controls::fill_sys(dc, tr, COLOR_BTNFACE);
        controls::draw_raised(dc, RECT{tr.left, tr.top, tr.right, tr.bottom + (cur ? 1 : 0)});
        // Titles are shown as given, blanks included.
        controls::draw_label(dc, hwnd, sh->pages[i].title, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, true);
    }
}

LRESULT CALLBACK_tab(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    Tabs* t = tabs().get(hwnd);
    // Messages can arrive before WM_NCCREATE has made the entry or after WM_NCDESTROY has erased
    // it. Past this check t is valid except in WM_NCCREATE, which does not use it.
    if (!t && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_NCCREATE:
        tabs().make(hwnd);
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_NCDESTROY:
        tabs().erase(hwnd);
        return 0;
    case WM_GETDLGCODE:
        // Without this IsDialogMessageA would use the arrow keys to move the focus, and WM_KEYDOWN
        // below would not see them.
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        // The casts keep the sign, so positions left of or above the strip stay negative.
        POINT p{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
        std::vector<RECT> rects = tab_rects(hwnd, GetParent(hwnd));
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (PtInRect(&rects[i], p)) {
                set_page(GetParent(hwnd), static_cast<int>(i));
                break;
            }
        return 0;
    }
    case WM_KEYDOWN: {
        Sheet* sh = sheets().get(GetParent(hwnd));
        if (!sh)
            return 0;
        int n = static_cast<int>(sh->pages.size());
        // Adding n before the remainder wraps the first page to the last: with 3 pages, 0 goes to
        // (0 + 3 - 1) % 3 = 2.
        if (wparam == static_cast<WPARAM>(VK_LEFT))
            set_page(GetParent(hwnd), (sh->current + n - 1) % n);
        else if (wparam == static_cast<WPARAM>(VK_RIGHT))
            set_page(GetParent(hwnd), (sh->current + 1) % n);
        return 0;
    }
    case TCM_GETCURSEL:
        return t->current;
    // Just moves the highlight and returns the old index; the pages themselves are switched by
    // set_page, which sends this message.
    case TCM_SETCURSEL: {
        int old = t->current;
        t->current = static_cast<int>(wparam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case TCM_GETITEMCOUNT: {
        Sheet* sh = sheets().get(GetParent(hwnd));
        return sh ? static_cast<LRESULT>(sh->pages.size()) : 0;
    }
    default:
        // Shared handling of font and painting; an empty result means the message was not handled
        // there and goes to the default procedure.
        if (auto r = controls::standard_message(hwnd, msg, wparam, lparam, &t->font, [&](HDC dc) { paint_tabs(hwnd, dc, *t); }))
            return *r;
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

// ---- The sheet ----------------------------------------------------------------------------

LRESULT notify_page(HWND page, UINT code)
{
    // A page not made yet answers 0, which agrees to PSN_KILLACTIVE and reports no error for
    // PSN_APPLY.
    if (!page)
        return 0;
    PSHNOTIFY n{{GetParent(page), 0, code}, 0};
    // Cleared first, so that a page which ignores the notification does not leave an older answer
    // to be read.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
    SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    // The handler may have closed the sheet; a destroyed page counts as having answered 0.
    return IsWindow(page) ? GetWindowLongPtrA(page, DWLP_MSGRESULT) : 0;
}

RECT page_area(HWND frame)
{
    RECT c;
    GetClientRect(frame, &c);
    Sheet* sh = sheets().get(frame);
    const int strip = strip_height(sh ? sh->tab_rows : 1);
    // Must match the frame height worked out in PropertySheetA. With one tab row the page starts
    // at 7 + 22 + 3 = 32 and 40 pixels remain below it, together the 72 pixels added there to the
    // page height.
    return RECT{kMargin + 3, kMargin + strip + 3, c.right - kMargin - 3, c.bottom - kMargin - kButtonH - kMargin - 3};
}

// Asks the old page, makes the new one if needed and shows it. False means a bad index, a refusal
// by the old page or a sheet that has gone; selecting the current page again is a success without
// any notification.
bool set_page(HWND frame, int index)
{
    Sheet* sh = sheets().get(frame);
    if (!sh || index < 0 || index >= static_cast<int>(sh->pages.size()))
        return false;
    if (index == sh->current)
        return true;
    if (sh->current >= 0) {
        HWND old = sh->pages[static_cast<std::size_t>(sh->current)].hwnd;
        if (notify_page(old, PSN_KILLACTIVE))
            return false;  // the page keeps the focus (invalid data)
        // The notification runs page code that may destroy the frame, so the entry is fetched
        // again before it is used.
        if (!(sh = sheets().get(frame)))
            return false;
        ShowWindow(old, SW_HIDE);
    }
    Page& p = sh->pages[static_cast<std::size_t>(index)];
    if (!p.hwnd) {
        dialog::Template tpl = *p.tpl;
        // The page's frame and popup styles give way to a plain child. DS_CONTROL puts its
        // controls into the frame's tab order.
        tpl.style = (tpl.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | WS_BORDER | WS_DLGFRAME |
                                   DS_MODALFRAME)) |
                    WS_CHILD | DS_CONTROL;
        tpl.ex_style |= WS_EX_CONTROLPARENT;
        RECT area = page_area(frame);
        // The template's own position is dropped; SetWindowPos places the page in pixels below.
        tpl.x = tpl.y = 0;
        HWND page = dialog::create_from_template(tpl, frame, p.psp.pfnDlgProc, reinterpret_cast<LPARAM>(&p.psp));
        // The page's WM_INITDIALOG has run by now, so sh and p may be out of date and are not used
        // without a new lookup.
        if (!(sh = sheets().get(frame)))
            return false;
        // Stays null when the page could not be made, so a later switch to it tries again.
        sh->pages[static_cast<std::size_t>(index)].hwnd = page;
        if (page)
            SetWindowPos(page, nullptr, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Set before PSN_SETACTIVE, so a handler asking for the current page already gets the new one.
    sh->current = index;
    HWND page = sh->pages[static_cast<std::size_t>(index)].hwnd;
    SendMessageA(GetDlgItem(frame, propsheet::kTabId), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Sent while the page is still hidden, so it can fill its controls before they are seen.
    notify_page(page, PSN_SETACTIVE);
    if (IsWindow(page)) {
        ShowWindow(page, SW_SHOW);
        if (HWND first = GetNextDlgTabItem(page, nullptr, FALSE))
            controls::set_dialog_focus(first);
    }
    return true;
}

// Ends the sheet for OK or Cancel. With OK any page can refuse and so keep the sheet open; with
// Cancel the answers are ignored.
void finish(HWND frame, bool ok)
{
    Sheet* sh = sheets().get(frame);
    if (!sh)
        return;
    if (ok) {
        // The current page must agree to be left before any page is told to apply.
        if (sh->current >= 0 && notify_page(sh->pages[static_cast<std::size_t>(sh->current)].hwnd, PSN_KILLACTIVE))
            return;
        // Every page made so far applies its changes.
        for (std::size_t i = 0; (sh = sheets().get(frame)) && i < sh->pages.size(); ++i) {
            HWND page = sh->pages[i].hwnd;
            if (!page)
                continue;
            LRESULT r = notify_page(page, PSN_APPLY);
            // Both answers stop the closing, and PSNRET_INVALID also brings the refusing page to
            // the front. Pages earlier in the order have applied their changes by then.
            if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
                if (r == PSNRET_INVALID)
                    set_page(frame, static_cast<int>(i));
                return;
            }
        }
        if (sh)
            sh->result = 1;
    } else {
        // The entry is looked up on each turn because a handler may close the sheet. Pages not
        // made yet are passed over by notify_page.
        for (std::size_t i = 0; (sh = sheets().get(frame)) && i < sh->pages.size(); ++i)
            notify_page(sh->pages[i].hwnd, PSN_RESET);
        if (sh)
            sh->result = 0;
    }
    // Ends the loop; PropertySheetA destroys the frame after that.
    if ((sh = sheets().get(frame)))
        EndDialog(frame, sh->result);
}

INT_PTR CALLBACK_frame(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_INITDIALOG:
        // Leaves the focus alone at creation, when no page exists; set_page sets it later.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK: finish(hwnd, true); return TRUE;
        case IDCANCEL: finish(hwnd, false); return TRUE;
        case propsheet::kApplyId: {
            Sheet* sh = sheets().get(hwnd);
            for (std::size_t i = 0; sh && i < sh->pages.size(); ++i) {
                notify_page(sh->pages[i].hwnd, PSN_APPLY);
                // Refreshed after every notification, since the loop condition must not use an
                // entry whose window has gone.
                sh = sheets().get(hwnd);
            }
            EnableWindow(GetDlgItem(hwnd, propsheet::kApplyId), FALSE);
            return TRUE;
        }
        default: return FALSE;
        }
    case PSM_PRESSBUTTON:
        switch (wparam) {
        // Posted, not sent, so the page handler that asked for it can return before the sheet acts
        // on the button.
        case PSBTN_OK: PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); break;
        case PSBTN_CANCEL: PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); break;
        case PSBTN_APPLYNOW: PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(propsheet::kApplyId, BN_CLICKED), 0); break;
        default: break;
        }
        return TRUE;
    case PSM_SETCURSEL:
        // DefDlgProcA returns DWLP_MSGRESULT when this procedure answers TRUE, so results travel
        // through that slot. The queries below do the same.
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, set_page(hwnd, static_cast<int>(wparam)) ? TRUE : FALSE);
        return TRUE;
    case PSM_SETTITLEA: {
        // A resource id in place of a string is not loaded and gives an empty title.
        std::string title = lparam && !IS_INTRESOURCE(reinterpret_cast<LPCSTR>(lparam)) ? reinterpret_cast<LPCSTR>(lparam) : "";
        if (wparam & PSH_PROPTITLE)
            title = "Properties for " + title;
        SetWindowTextA(hwnd, title.c_str());
        return TRUE;
    }
    case PSM_CHANGED:
        // One state serves the whole sheet; it is not tracked by page.
        EnableWindow(GetDlgItem(hwnd, propsheet::kApplyId), TRUE);
        return TRUE;
    case PSM_UNCHANGED:
        EnableWindow(GetDlgItem(hwnd, propsheet::kApplyId), FALSE);
        return TRUE;
    case PSM_GETCURRENTPAGEHWND: {
        Sheet* sh = sheets().get(hwnd);
        HWND page = sh && sh->current >= 0 ? sh->pages[static_cast<std::size_t>(sh->current)].hwnd : nullptr;
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(page));
        return TRUE;
    }
    case PSM_INDEXTOHWND:
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(propsheet::page_window(hwnd, static_cast<int>(wparam))));
        return TRUE;
    case PSM_GETTABCONTROL:
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(GetDlgItem(hwnd, propsheet::kTabId)));
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

namespace controls {
// Called from ensure_classes. The name must match the strip item that PropertySheetA puts into the
// frame template.
void register_tab_class() { register_system_class("VantrelPropTabs", CALLBACK_tab, 0, COLOR_BTNFACE); }
}  // namespace controls

namespace propsheet {

int page_count(HWND frame)
{
    Sheet* sh = sheets().get(frame);
    return sh ? static_cast<int>(sh->pages.size()) : 0;
}

int current_page(HWND frame)
{
    Sheet* sh = sheets().get(frame);
    // -1 stands both for a frame without a sheet and for a sheet with no page selected yet.
    return sh ? sh->current : -1;
}

HWND page_window(HWND frame, int index)
{
    Sheet* sh = sheets().get(frame);
    if (!sh || index < 0 || index >= static_cast<int>(sh->pages.size()))
        return nullptr;
    // Null as well for a valid index whose page has not been shown yet.
    return sh->pages[static_cast<std::size_t>(index)].hwnd;
}

// Goes through set_page, so the current page can refuse.
bool select_page(HWND frame, int index) { return set_page(frame, index); }

// The rectangle is in the strip's client coordinates and is empty for an index out of range.
RECT tab_rect(HWND frame, int index)
{
    std::vector<RECT> rects = tab_rects(GetDlgItem(frame, kTabId), frame);
    return index >= 0 && index < static_cast<int>(rects.size()) ? rects[static_cast<std::size_t>(index)] : RECT{};
}

std::string page_title(HWND frame, int index)
{
    Sheet* sh = sheets().get(frame);
    if (!sh || index < 0 || index >= static_cast<int>(sh->pages.size()))
        return {};
    return sh->pages[static_cast<std::size_t>(index)].title;
}

}  // namespace propsheet

// Runs the sheet modally. OK gives 1, Cancel gives 0, and -1 means that the header, a template or
// the frame failed before anything was shown.
INT_PTR PropertySheetA(LPCPROPSHEETHEADERA header)
{
    if (!header || !header->ppsp || header->nPages == 0 || !(header->dwFlags & PSH_PROPSHEETPAGE))
        return -1;
    controls::ensure_classes();
    std::vector<Page> pages;
    int max_cx = 0, max_cy = 0;
    for (UINT i = 0; i < header->nPages; ++i) {
        Page p;
        p.psp = header->ppsp[i];
        p.tpl = dialog::find_template(p.psp.pszTemplate);
        // All templates are checked before any window is made, so a missing one needs no cleanup.
        if (!p.tpl)
            return -1;
        if ((p.psp.dwFlags & PSP_USETITLE) && p.psp.pszTitle && !IS_INTRESOURCE(p.psp.pszTitle))
            p.title = p.psp.pszTitle;
        else
            p.title = p.tpl->caption;
        // The frame is sized for the widest and the tallest page, in dialog units up to here.
        max_cx = std::max(max_cx, p.tpl->cx);
        max_cy = std::max(max_cy, p.tpl->cy);
        pages.push_back(std::move(p));
    }
    std::string caption = header->pszCaption && !IS_INTRESOURCE(header->pszCaption) ? header->pszCaption : "";
    if (header->dwFlags & PSH_PROPTITLE)
        caption = "Properties for " + caption;

    // The frame's own template, which the pre-create callback may change.
    int page_w = dialog::dlu_x(max_cx), page_h = dialog::dlu_y(max_cy);
    // The second value keeps room for three buttons: 3 * 81 + 7 = 250. A page 200 units wide is
    // 300 pixels and needs 320, so the page decides.
    int client_w = std::max(page_w + 2 * kMargin + 6, 3 * (kButtonW + 6) + kMargin);
    int client_h = kMargin + kTabHeight + 3 + page_h + 3 + kMargin + kButtonH + kMargin;
    DLGTEMPLATE dt{DS_MODALFRAME | DS_3DLOOK | DS_CONTEXTHELP | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                   WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, 0, 0, 0,
                   static_cast<short>(client_w * 4 / 6), static_cast<short>(client_h * 8 / 13)};
    // The callback gets the size converted back to dialog units, but just the style and extended
    // style are read from dt afterwards.
    if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback)
        header->pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(&dt));
    dialog::Template frame_tpl;
    frame_tpl.name = "#PropertySheet";
    frame_tpl.style = dt.style & ~WS_VISIBLE;
    frame_tpl.ex_style = dt.dwExtendedStyle;
    frame_tpl.caption = caption;
    // The frame is created without a size and gets one in pixels once the number of tab rows is
    // known.
    frame_tpl.cx = 0;
    frame_tpl.cy = 0;
    // Buttons are placed from the right. For a client width of 320 Apply is at 238, Cancel at 157
    // and OK at 76; without Apply the other two move up one place.
    int bx = client_w - kMargin - kButtonW;
    int by = client_h - kMargin - kButtonH;
    auto button = [&](const char* text, int id, DWORD type, int x) {
        frame_tpl.items.push_back(dialog::ItemTemplate{"BUTTON", text, id, 0, 0, 0, 0,
                                                       WS_CHILD | WS_VISIBLE | WS_TABSTOP | type, 0});
        frame_tpl.items.back().x = x;  // pixels, placed after creation
    };
    bool apply = !(header->dwFlags & PSH_NOAPPLYNOW);
    int x = bx;
    if (apply) {
        button("&Apply", propsheet::kApplyId, BS_PUSHBUTTON, x);
        x -= kButtonW + 6;
    }
    button("Cancel", IDCANCEL, BS_PUSHBUTTON, x);
    x -= kButtonW + 6;
    button("OK", IDOK, BS_DEFPUSHBUTTON, x);
    // Creation order sets the tab order, so the list is turned round to run OK, Cancel, Apply.
    std::reverse(frame_tpl.items.begin(), frame_tpl.items.end());
    std::vector<int> xs;
    for (auto& it : frame_tpl.items) {
        // The pixel positions are taken out of the items, because create_from_template would
        // convert them as dialog units.
        xs.push_back(it.x);
        it.x = 0;
    }
    // Inserted after xs was filled, so the positions still match the buttons; as the first item it
    // also leads the tab order.
    frame_tpl.items.insert(frame_tpl.items.begin(),
                           dialog::ItemTemplate{"VantrelPropTabs", "", propsheet::kTabId, 0, 0, 0, 0,
                                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0});

    HWND owner = header->hwndParent ? GetAncestor(header->hwndParent, GA_ROOT) : nullptr;
    HWND frame = dialog::create_from_template(frame_tpl, owner, CALLBACK_frame, 0);
    if (!frame)
        return -1;
    // Tabs that do not fit in one row wrap; the frame grows by the rows added.
    const int rows = tab_rows(layout_tabs(GetDlgItem(frame, propsheet::kTabId), pages, client_w - 2 * kMargin));
    // A second row adds 42 - 22 = 20 pixels to the height and moves the buttons down as far. The
    // wrapping was measured with the width the strip gets below, so painting breaks the rows at
    // the same tabs.
    client_h += strip_height(rows) - kTabHeight;
    by += strip_height(rows) - kTabHeight;
    // Size the frame to its client area and lay out its controls.
    RECT wr{0, 0, client_w, client_h};
    AdjustWindowRectEx(&wr, static_cast<DWORD>(GetWindowLongA(frame, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(frame, GWL_EXSTYLE)));
    SetWindowPos(frame, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    dialog::center_on_work_area(frame, owner);
    // The strip covers the page area as well as the tabs, down to a margin above the buttons.
    MoveWindow(GetDlgItem(frame, propsheet::kTabId), kMargin, kMargin, client_w - 2 * kMargin,
               client_h - 3 * kMargin - kButtonH, FALSE);
    {
        int i = 0;
        // The ids follow the order of xs. The counter advances just for buttons that exist, so
        // without Apply the third entry, which is missing, is not read.
        for (int id : {IDOK, IDCANCEL, propsheet::kApplyId})
            if (HWND b = GetDlgItem(frame, id)) {
                MoveWindow(b, xs[static_cast<std::size_t>(i)], by, kButtonW, kButtonH, FALSE);
                ++i;
            }
    }
    // Stays disabled until a page sends PSM_CHANGED.
    if (apply)
        EnableWindow(GetDlgItem(frame, propsheet::kApplyId), FALSE);
    SendMessageA(frame, DM_SETDEFID, IDOK, 0);
    // From here on the strip and set_page can find the pages, so this must come before the
    // callback and the first set_page. Moving the vector keeps the Page objects where they are.
    Sheet& sh = sheets().make(frame);
    sh.pages = std::move(pages);
    sh.tab_rows = rows;
    sh.flags = header->dwFlags;
    // The tab strip lies under the pages and leaves them out when it paints.
    SetWindowPos(GetDlgItem(frame, propsheet::kTabId), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The frame is laid out at this point but still hidden, and no page has been made.
    if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback)
        header->pfnCallback(frame, PSCB_INITIALIZED, 0);

    user::ModalLoop loop;
    loop.kind = user::ModalKind::PropertySheet;
    loop.name = header->pszCaption && !IS_INTRESOURCE(header->pszCaption) ? header->pszCaption : "";
    loop.window = frame;
    loop.owner = owner;
    loop.msgf = MSGF_DIALOGBOX;
    loop.filter = [frame](MSG& m) { return IsDialogMessageA(frame, &m) != FALSE; };
    // A cancel from the loop ends the frame directly, without going through finish, so the pages
    // get no PSN_RESET.
    loop.cancel = [frame] { EndDialog(frame, 0); };
    // Attached before the first page is made, so a page that ends the sheet while starting up
    // reaches the loop. An EndDialog made by the callback above is delivered here.
    dialog::attach_modal_loop(frame, &loop);
    // A start page past the end becomes the last one: 9 with three pages gives 2. The subtraction
    // cannot wrap because nPages was checked to be nonzero.
    int start = static_cast<int>(std::min<UINT>(header->nStartPage, header->nPages - 1));
    set_page(frame, start);
    // Making the first page may already have ended or destroyed the sheet; it is then not shown
    // and the loop is not run.
    if (IsWindow(frame) && !loop.ended) {
        ShowWindow(frame, SW_SHOW);
        char text[256];
        GetWindowTextA(frame, text, sizeof text);
        loop.caption = text;
    }
    INT_PTR result = loop.ended || !IsWindow(frame) ? loop.result : user::run_modal_loop(loop);
    // The loop is a local variable, so the frame must let go of it before DestroyWindow leads to
    // WM_NCDESTROY.
    dialog::attach_modal_loop(frame, nullptr);
    if (IsWindow(frame)) {
        // Enabled before the frame is destroyed, as in run_modal, so that the owner can take the
        // activation back.
        if (owner && IsWindow(owner))
            EnableWindow(owner, TRUE);
        DestroyWindow(frame);
    }
    return result;
}
