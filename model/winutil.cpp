/*
 * Places windows on the monitors' work areas and wraps the common steps of running dialogs,
 * property sheets and list controls. center_window and keep_window_onscreen read a window's
 * rectangle, take the main window's work area from get_workarea and let fit_to_workarea correct
 * the corner before moving the window. fit_windowtomonitor instead judges a saved position by the
 * monitor under its corner. The modal dialog helpers reduce the outcome to 1 for OK and 0 for
 * anything else.
 */
#include "model/winutil.h"

#include <vector>

#include "model/storehooks.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

// The main window (class "VANTREL:MAIN"); null before it exists.
HWND main_window()
{
    if (HWND main = main_window_handle())
        return main;
    return FindWindowA("VANTREL:MAIN", nullptr);
}

namespace {

// The work area of a monitor; false when the monitor is unknown.
bool work_area(HMONITOR monitor, RECT& work)
{
    MONITORINFO info{};
    // GetMonitorInfoA fails unless cbSize is filled in first.
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoA(monitor, &info))
        return false;
    work = info.rcWork;
    return true;
}

HMONITOR primary_monitor() { return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY); }

}  // namespace

int get_workarea(RECT& rect)
{
    // Cleared first, so the rectangle stays empty if the monitor query fails. The return value is
    // 1 even then; callers have to test the rectangle.
    rect = RECT{0, 0, 0, 0};
    HWND main = main_window();
    HMONITOR monitor = main ? MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY) : primary_monitor();
    work_area(monitor, rect);
    return 1;
}

// The incoming width and height are not examined, only replaced when the window is re-centred. On
// a 1920 by 1040 work area at 0, 0 the probes lie 192 to the right of and 104 below the corner,
// and a re-centred window gets 480, 260 and 960 by 520.
int fit_windowtomonitor(int& x, int& y, int& width, int& height)
{
    RECT work{};
    // MONITOR_DEFAULTTONULL is what reveals a corner off every monitor; the other defaults would
    // name a monitor anyway.
    HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONULL);
    if (monitor && work_area(monitor, work)) {
        int w = work.right - work.left;
        int h = work.bottom - work.top;
        if (MonitorFromPoint(POINT{x + w / 10, y}, MONITOR_DEFAULTTONULL) &&
            MonitorFromPoint(POINT{x, y + h / 10}, MONITOR_DEFAULTTONULL))
            return 1;
    } else if (!work_area(primary_monitor(), work)) {
        return 1;
    }
    int w = work.right - work.left;
    int h = work.bottom - work.top;
    int qw = w / 4, qh = h / 4;
    x = work.left + qw;
    y = work.top + qh;
    // Taking off two rounded quarters keeps both margins equal: 1366 gives margins of 341 and a
    // width of 684.
    width = w - 2 * qw;
    height = h - 2 * qh;
    return 1;
}

void fit_to_workarea(int& x, int& y, int width, int height)
{
    RECT work{};
    get_workarea(work);
    // With an empty work area the steps below would drag the window towards 0, 0, so the position
    // is left as it is.
    if (work.right <= work.left || work.bottom <= work.top)
        return;
    // The right edge is corrected before the left, so a window too wide for the area keeps its
    // left edge visible: width 2000 on 0 to 1920 gives x = -80, then 0. The vertical steps do the
    // same for the top edge.
    if (x + width > work.right)
        x = work.right - width;
    if (x < work.left)
        x = work.left;
    if (y + height > work.bottom)
        y = work.bottom - height;
    if (y < work.top)
        y = work.top;
}

void keep_window_onscreen(HWND hwnd)
{
    RECT r{};
    if (!hwnd || !GetWindowRect(hwnd, &r))
        return;
    int x = r.left, y = r.top;
    fit_to_workarea(x, y, r.right - r.left, r.bottom - r.top);
    if (x != r.left || y != r.top)
        SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool get_window_place(HWND hwnd, int& x, int& y, int& width, int& height)
{
    RECT r{};
    if (!hwnd || !GetWindowRect(hwnd, &r))
        return false;
    x = r.left;
    y = r.top;
    width = r.right - r.left;
    height = r.bottom - r.top;
    return true;
}

void activate_main_window()
{
    if (HWND main = main_window(); main && IsWindow(main))
        SetActiveWindow(main);
}

void center_window(HWND hwnd)
{
    RECT r{};
    if (!hwnd || !GetWindowRect(hwnd, &r))
        return;
    RECT work{};
    get_workarea(work);
    int width = r.right - r.left, height = r.bottom - r.top;
    int x = work.left + (work.right - work.left - width) / 2;
    int y = work.top + (work.bottom - work.top - height) / 2;
    // Centring a window larger than the area gives a corner outside it; this brings the top left
    // back into view.
    fit_to_workarea(x, y, width, height);
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

std::string item_text(HWND control, UINT length_msg, UINT text_msg, int index)
{
    // Both CB_ERR and LB_ERR are negative, so an invalid index ends here with an empty text.
    LRESULT len = SendMessageA(control, length_msg, static_cast<WPARAM>(index), 0);
    if (len < 0)
        return {};
    std::string text(static_cast<std::size_t>(len) + 1, '\0');
    SendMessageA(control, text_msg, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    // The reported length may exceed the real one, so the text is cut at its terminator.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

}  // namespace

std::string combo_item_text(HWND combo, int index) { return item_text(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, index); }
std::string list_item_text(HWND list, int index) { return item_text(list, LB_GETTEXTLEN, LB_GETTEXT, index); }

void combo_set_strings(HWND combo, const char* const* texts, int count, int selected)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

std::string dlg_item_text(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    int len = GetWindowTextLengthA(control);
    std::string text(static_cast<std::size_t>(len) + 1, '\0');
    GetWindowTextA(control, text.data(), len + 1);
    text.resize(static_cast<std::size_t>(len));
    return text;
}

int get_checked_radio(HWND dialog, int first_id, int end_id)
{
    for (int id = first_id; id < end_id; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
            return id;
    return end_id;
}

int run_dialog_ok(const char* template_name, HWND owner, INT_PTR (*proc)(HWND, UINT, WPARAM, LPARAM), LPARAM param)
{
    // DialogBoxParamA's -1 for a dialog that could not be created also becomes 0, the same as
    // Cancel.
    return DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), template_name, owner, proc, param) == 1 ? 1 : 0;
}

int run_dialog_over_plan(const char* template_name, INT_PTR (*proc)(HWND, UINT, WPARAM, LPARAM), LPARAM param)
{
    // A modal dialog disables only its owner, here the main window, so these two are switched off
    // separately and back on whatever the result.
    worldmap_enable(0);
    enable_planwindow(0);
    int ok = run_dialog_ok(template_name, main_window(), proc, param);
    worldmap_enable(1);
    enable_planwindow(1);
    return ok;
}

int dialog_okcancel(HWND dialog, int command, int ok_id, int cancel_id, void (*accept)(HWND), void (*cancel)())
{
    if (command == ok_id || command == IDOK) {
        // accept runs before EndDialog, while the controls can still be read. It returns nothing,
        // so it cannot keep the dialog open.
        accept(dialog);
        EndDialog(dialog, 1);
        return 1;
    }
    if (command == cancel_id || command == IDCANCEL) {
        if (cancel)
            cancel();
        EndDialog(dialog, 0);
        return 1;
    }
    return 0;
}

int propsheet_callback(HWND, UINT message, LPARAM lparam)
{
    if (message == PSCB_PRECREATE && lparam)
        reinterpret_cast<DLGTEMPLATE*>(lparam)->style &= ~DS_CONTEXTHELP;
    return 0;
}

INT_PTR run_property_sheet(HWND parent, const char* caption, const PROPSHEET_PAGE_DEF* pages, int count,
                           int start_page)
{
    // The header points into this vector, which must therefore outlive the PropertySheetA call;
    // the sheet is modal, so a local is enough.
    std::vector<PROPSHEETPAGEA> psp(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        PROPSHEETPAGEA& p = psp[static_cast<std::size_t>(i)];
        p = PROPSHEETPAGEA{};
        p.dwSize = sizeof p;
        p.dwFlags = PSP_USETITLE;
        p.pszTemplate = pages[i].template_name;
        p.pszTitle = pages[i].title;
        p.pfnDlgProc = pages[i].proc;
        p.lParam = i;
    }
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE makes the sheet read ppsp as page structures instead of page handles, and
    // without PSH_USECALLBACK pfnCallback would be ignored.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK;
    header.hwndParent = parent;
    header.pszCaption = caption;
    header.nPages = static_cast<UINT>(count);
    header.nStartPage = static_cast<UINT>(start_page);
    header.ppsp = psp.data();
    header.pfnCallback = propsheet_callback;
    return PropertySheetA(&header);
}
