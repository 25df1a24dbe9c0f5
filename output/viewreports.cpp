/*
 * Runs the report viewer and the two dialogs opened from it, one for a report's options or
 * template and one for the sections it covers. viewreports_fn opens the viewer, whose procedure
 * stores the choices, calls generate_report and copies or prints the result. The dialogs return
 * little more than 1 for OK; the real results pass through shared state: the current report
 * options, the sections choice, name list 1, the report name and the quote template name. That
 * state must therefore be set before generate_report is called.
 */
#include "output/viewreports.h"

#include "estimating/reportview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "planview/modes/modes.h"
#include "planview/bars/opendlg.h"
#include "estimating/repinfo.h"
#include "estimating/report.h"
#include "estimating/sectlist.h"
#include "materials/listing.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/project.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/winutil.h"
#include "objects/objnames.h"
#include "output/printing.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace fs = std::filesystem;

namespace {

constexpr int LIST_LINE = 99;

// Stores the viewer's section choice and tabbed text box where code outside the dialog can read
// them. It has to run before a report is generated and before the dialog closes. With neither 130
// nor 131 checked the choice is RPT_SECTIONS_SPECIFY.
void set_sections_choice_from(HWND dialog)
{
    int choice = RPT_SECTIONS_SPECIFY;
    if (IsDlgButtonChecked(dialog, 130) == BST_CHECKED)
        choice = RPT_SECTIONS_CURRENT;
    else if (IsDlgButtonChecked(dialog, 131) == BST_CHECKED)
        choice = RPT_SECTIONS_ALL;
    report_sections_choice() = choice;
    program_settings().tabtext = IsDlgButtonChecked(dialog, 160) == BST_CHECKED ? 1 : 0;
}

bool combo_is_none(HWND dialog, int id)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return iequals(text, "NONE") || text[0] == '\0';
}

// Leaving the picker with no names in list 1 puts the viewer back on button 131, since there would
// be nothing to specify. The focus is moved before 133 is disabled, because a disabled control
// that keeps it would swallow the keyboard.
void select_sections(HWND dialog)
{
    run_selectsection_dlg(dialog);
    if (namelist_count(1) == 0) {
        CheckRadioButton(dialog, 130, 132, 131);
        SetFocus(GetDlgItem(dialog, 131));
        EnableWindow(GetDlgItem(dialog, 133), FALSE);
    }
}

}  // namespace

// Carries the template chosen in ReportSelectDlg when its mode is not 1. That mode also reads it
// on opening, to show the earlier choice again.
std::string& quote_template_name()
{
    static std::string name;
    return name;
}

namespace {

// The report list's margins in the dialog: its left and right edges, and
// the gap from its bottom to the client bottom (where the button row is).
struct ViewerLayout {
    HWND dialog = nullptr;  // the dialog laid out (none while it is made)
    int list_right_gap = 0, list_bottom_gap = 0, button_bottom_gap = 0;
    SIZE smallest{};
};
// A report line's columns.
constexpr int REPORT_COLUMNS = 79;
// Filled by viewreports_layout and read by the resize and minimum size handling. It outlives the
// dialog, so the layout resets the dialog handle before it measures anew.
ViewerLayout g_viewer;

RECT rect_in(HWND dialog, HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    // A null source window means screen coordinates. The count is 2 because a RECT is mapped as
    // its two corner points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The list fills the width and the height left above the button row; the
// buttons keep their gap to the bottom.
void viewreports_resize(HWND dialog)
{
    // WM_SIZE can arrive while viewreports_layout is still changing the frame and size. The gaps
    // are not settled then, so such messages are dropped.
    if (dialog != g_viewer.dialog)
        return;
    RECT client{};
    GetClientRect(dialog, &client);
    HWND list = GetDlgItem(dialog, 120);
    RECT l = rect_in(dialog, list);
    // The list keeps its top left corner. With a client width of 800, a right gap of 10 and a left
    // edge at 10 it becomes 780 wide. The floor of 40 keeps a tiny window from giving a negative
    // size.
    MoveWindow(list, l.left, l.top, std::max<int>(client.right - g_viewer.list_right_gap - l.left, 40),
               std::max<int>(client.bottom - g_viewer.list_bottom_gap - l.top, 40), TRUE);
    for (int id : {2, 140, 103, 104, 105}) {
        HWND b = GetDlgItem(dialog, id);
        RECT r = rect_in(dialog, b);
        // Only the top changes. With a client bottom of 600, a gap of 8 and a button 24 high, the
        // top is 568. The one gap, measured on button 2, serves the whole row, so the bottoms line
        // up.
        MoveWindow(b, r.left, client.bottom - g_viewer.button_bottom_gap - (r.bottom - r.top), r.right - r.left,
                   r.bottom - r.top, TRUE);
    }
    InvalidateRect(dialog, nullptr, TRUE);
}

}  // namespace

// Works in a fixed order: change the frame, measure the gaps from the controls' present places,
// enlarge the dialog, then let viewreports_resize spread the controls. Measuring after the
// enlargement would give the wrong gaps.
void viewreports_layout(HWND dialog)
{
    // The report in the fixed font, wide enough for its 79 columns, and as
    // tall as most of the work area.
    g_viewer.dialog = nullptr;
    HWND list = GetDlgItem(dialog, 120);
    // The viewer can be resized (its frame first: the rest is measured
    // inside it).
    SetWindowLongA(dialog, GWL_STYLE, GetWindowLongA(dialog, GWL_STYLE) | WS_THICKFRAME | WS_MAXIMIZEBOX);
    // Windows keeps the old frame after a style change until SWP_FRAMECHANGED makes it work out
    // the client area again.
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // The font the report is shown in (the list's, set as it is filled).
    HFONT font = list_font() ? list_font() : reinterpret_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    RECT client{};
    GetClientRect(dialog, &client);
    RECT l = rect_in(dialog, list);
    RECT close = rect_in(dialog, GetDlgItem(dialog, 2));
    g_viewer.list_right_gap = client.right - l.right;
    g_viewer.list_bottom_gap = client.bottom - l.bottom;
    g_viewer.button_bottom_gap = client.bottom - close.bottom;

    // A line of the widest character (all are as wide in a fixed font).
    int widest = 7;
    if (HDC dc = GetDC(list)) {
        HGDIOBJ old = SelectObject(dc, font);
        for (char c = ' '; c < 127; ++c) {
            SIZE size{};
            if (GetTextExtentPoint32A(dc, &c, 1, &size))
                widest = std::max<int>(widest, size.cx);
        }
        // The old font goes back before the release, so the device context does not keep a font it
        // does not own.
        SelectObject(dc, old);
        ReleaseDC(list, dc);
    }
    const int line_width = REPORT_COLUMNS * widest;
    // The columns, the vertical scroll bar, the borders and a little room.
    const int wanted_list = line_width + GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXBORDER) + 4;

    RECT box{};
    GetWindowRect(dialog, &box);
    RECT work{};
    get_workarea(work);
    // Adds what the list lacks, but never shrinks the dialog and stops at the work area. A dialog
    // 500 wide with a list of 460 that needs 660 becomes 700. One already wider than the work area
    // keeps its width.
    const int width = std::min(std::max<int>(box.right - box.left, box.right - box.left + wanted_list - (l.right - l.left)),
                               std::max<int>(work.right - work.left, box.right - box.left));
    // 95 percent of the work area's height, 950 of 1000 for instance, unless the dialog is already
    // taller.
    const int height = std::max(static_cast<int>(box.bottom - box.top), static_cast<int>((work.bottom - work.top) * 0.95));
    // The size before enlarging becomes the smallest one the user can drag to; WM_GETMINMAXINFO
    // hands it out.
    g_viewer.smallest = SIZE{box.right - box.left, box.bottom - box.top};
    MoveWindow(dialog, box.left, box.top, width, height, FALSE);
    // Set only after the move, so the WM_SIZE it sends is skipped and the controls are laid out
    // once, by the call below.
    g_viewer.dialog = dialog;
    viewreports_resize(dialog);
    // A frame that changed with the new style takes its share: the list
    // gets what it still lacks.
    RECT now = rect_in(dialog, list);
    if (now.right - now.left < wanted_list && width < work.right - work.left) {
        // Adds the missing width, but no more than the work area has left: a list 10 short with 6
        // to spare grows by 6.
        int wider = std::min<int>(wanted_list - (now.right - now.left), work.right - work.left - width);
        MoveWindow(dialog, box.left, box.top, width + wider, height, FALSE);
        viewreports_resize(dialog);
    }
}

// Copies the whole list when flag is nonzero, otherwise the selected lines. The text is built and
// placed in its memory block before the clipboard is opened, so a failure up to there leaves the
// clipboard's old contents alone.
void report_toclipboard(HWND dialog, HWND listbox, int flag)
{
    HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    std::vector<int> lines;
    const int count = static_cast<int>(SendMessageA(listbox, LB_GETCOUNT, 0, 0));
    // LB_GETSEL gives a positive value for a selected line and LB_ERR, which is negative, on
    // failure; hence the test for more than 0.
    for (int i = 0; i < count; ++i)
        if (flag || SendMessageA(listbox, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
            lines.push_back(i);
    if (lines.empty()) {
        SetCursor(old_cursor);
        return;
    }
    std::string text;
    for (int i : lines) {
        char buf[LIST_LINE + 2] = {};
        const LRESULT n = SendMessageA(listbox, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::string line(static_cast<std::size_t>(std::max<LRESULT>(n, 0)), '\0');
        if (n > 0)
            SendMessageA(listbox, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()));
        (void)buf;
        text += line.c_str();
        text += "\r\n";
    }
    // The clipboard takes movable memory, and CF_TEXT ends at a null, so one byte is added for it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (!block) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "report_toclipboard");
        SetCursor(old_cursor);
        return;
    }
    char* p = static_cast<char*>(GlobalLock(block));
    if (!p) {
        show_message("ERROR(report_toclipboard): Could not lock data");
        GlobalFree(block);
        SetCursor(old_cursor);
        return;
    }
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(dialog)) {
        show_stringmsg(610, "");
        GlobalFree(block);
        SetCursor(old_cursor);
        return;
    }
    // Emptying makes this dialog the clipboard's owner, which has to happen before data is set.
    EmptyClipboard();
    // Once SetClipboardData succeeds the block belongs to the system and must not be freed here.
    // After a failure it is still ours, so the other branch frees it.
    if (SetClipboardData(CF_TEXT, block)) {
        show_stringmsg(609, "Report");
    } else {
        show_message("ERROR(report_toclipboard): Data was not copied.");
        GlobalFree(block);
    }
    CloseClipboard();
    SetCursor(old_cursor);
}

// Prints from the report's file and not from the list box, so the selection plays no part. If the
// file cannot be opened nothing is printed.
void print_report_file()
{
    std::string path, name;
    if (!find_report_file(path, name, 1))
        return;
    if (std::FILE* f = std::fopen(path.c_str(), "rt")) {
        print_textfile(f);
        std::fclose(f);
    }
}

// Returns 0 without opening the viewer when no project is open or metaldata_to_view3d fails.
// Otherwise the plan window and the world map are disabled while the dialog runs and enabled again
// however it ends, and the result is 1.
int viewreports_fn(HWND window)
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, "");
        return 0;
    }
    if (!metaldata_to_view3d(6))
        return 0;
    enable_planwindow(0);
    worldmap_enable(0);
    DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "ViewReportsDlg", window, ViewReportsDlgProc, 0);
    enable_planwindow(1);
    worldmap_enable(1);
    return 1;
}

INT_PTR ViewReportsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // Layout comes before centering because it changes the dialog's size.
        viewreports_layout(dialog);
        center_window(dialog);
        PROGRAM_SETTINGS& s = program_settings();
        // A target directory that no longer exists is reported and its setting switched off, so
        // the message does not come back the next time the viewer opens.
        if (s.usetabtextdir && !fs::is_directory(without_trailing_sep(s.tabtextdir))) {
            show_stringmsg(606, "Target Tabbed Text File Directory");
            s.usetabtextdir = 0;
        }
        if (s.usereportdir && !fs::is_directory(without_trailing_sep(s.reportdir))) {
            show_stringmsg(606, "Target Report Directory");
            s.usereportdir = 0;
        }
        // Sections picked in an earlier run of the viewer are forgotten here. The choice of
        // buttons below relies on this list being empty.
        namelist_clear(1);
        read_repinfo();
        viewreports_load(dialog, 0);
        CheckDlgButton(dialog, 160, s.tabtext ? BST_CHECKED : BST_UNCHECKED);
        SECT_REC current;
        get_current_section(current, 1);
        if (!not_project_sect(current)) {
            // The remembered choice may be the current section, whose button is about to be
            // disabled, so it is overwritten and not just left unchecked.
            report_sections_choice() = RPT_SECTIONS_ALL;
            CheckRadioButton(dialog, 130, 132, 131);
            EnableWindow(GetDlgItem(dialog, 130), FALSE);
        } else if (report_sections_choice() == RPT_SECTIONS_CURRENT) {
            CheckRadioButton(dialog, 130, 132, 130);
        } else {
            // A remembered RPT_SECTIONS_SPECIFY also ends here: name list 1 was just emptied, so
            // there are no sections for it to name.
            report_sections_choice() = RPT_SECTIONS_ALL;
            CheckRadioButton(dialog, 130, 132, 131);
        }
        EnableWindow(GetDlgItem(dialog, 133), FALSE);
        fill_template_combo(GetDlgItem(dialog, 112));
        EnableWindow(GetDlgItem(dialog, 111), !combo_is_none(dialog, 112));
        SetFocus(GetDlgItem(dialog, 110));
        // FALSE tells the dialog manager to leave the focus where SetFocus put it.
        return FALSE;
    }
    case WM_CLOSE:
        // Closing by the frame goes through the Cancel command, so the templates and the section
        // choice are stored either way.
        SendMessageA(dialog, WM_COMMAND, 2, 0);
        return TRUE;
    case WM_SIZE:
        viewreports_resize(dialog);
        return TRUE;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        // The message can come before the first layout, while smallest is still zero; the system's
        // own limits then stand.
        if (g_viewer.smallest.cx > 0)
            info->ptMinTrackSize = POINT{g_viewer.smallest.cx, g_viewer.smallest.cy};
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        switch (id) {
        case IDCANCEL:
            write_repinfo();
            set_sections_choice_from(dialog);
            EndDialog(dialog, 0);
            return TRUE;
        // The section choice is stored first because generate_report follows straight after the
        // options dialog returns 1. A cancelled dialog generates nothing.
        case 110:
            set_help_context(450);
            set_sections_choice_from(dialog);
            quote_template_name().clear();
            if (run_reportselect_dlg(dialog, 1) == 1)
                generate_report(dialog, 1);
            set_help_context(451);
            // Templates can be saved or deleted in the options dialog, even one that is then
            // cancelled, so the combo is filled again and button 111 follows its new text.
            fill_template_combo(GetDlgItem(dialog, 112));
            EnableWindow(GetDlgItem(dialog, 111), !combo_is_none(dialog, 112));
            return TRUE;
        case 111:
            set_sections_choice_from(dialog);
            if (viewreports_apply_template(dialog))
                generate_report(dialog, 1);
            return TRUE;
        case 112:
            if (HIWORD(wparam) == CBN_SELCHANGE)
                EnableWindow(GetDlgItem(dialog, 111), !combo_is_none(dialog, 112));
            return TRUE;
        // Button 104 copies the selected lines, so it is enabled only while at least one is
        // selected.
        case 120: {
            const LRESULT n = SendDlgItemMessageA(dialog, 120, LB_GETSELCOUNT, 0, 0);
            EnableWindow(GetDlgItem(dialog, 104), n > 0);
            return TRUE;
        }
        case 130:
        case 131: EnableWindow(GetDlgItem(dialog, 133), FALSE); return TRUE;
        case 132:
            EnableWindow(GetDlgItem(dialog, 133), TRUE);
            // Opens the picker by itself only when no sections are named yet. Otherwise the
            // earlier names are kept, and button 133 is the way to change them.
            if (namelist_count(1) == 0) {
                set_help_context(452);
                select_sections(dialog);
                set_help_context(451);
            }
            return TRUE;
        case 133:
            set_help_context(452);
            select_sections(dialog);
            set_help_context(451);
            return TRUE;
        case 140:
            if (run_opendlg(dialog, OPENDLG_REPORT) == 1) {
                // The report name must be set before the load, which is not given a name of its
                // own.
                current_report_name() = project_state().chosen_name;
                viewreports_load(dialog, 1);
            }
            return TRUE;
        case 103: report_toclipboard(dialog, GetDlgItem(dialog, 120), 1); return TRUE;
        case 104: report_toclipboard(dialog, GetDlgItem(dialog, 120), 0); return TRUE;
        case 105:
            print_report_file();
            SetFocus(dialog);
            return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}

// ---- ReportSelectDlg ----

namespace {

// 1 names and generates a report; another value only picks an existing template. It is kept in a
// static because lparam brings it with WM_INITDIALOG alone, while later messages and the helper
// functions need it too.
int& reportselect_mode()
{
    static int mode = 1;
    return mode;
}

// Checks id and clears the rest of the range. An id outside first to last clears the whole range.
void check_group(HWND dialog, int first, int last, int id)
{
    for (int b = first; b <= last; ++b)
        CheckDlgButton(dialog, b, b == id ? BST_CHECKED : BST_UNCHECKED);
}

// One row of item buttons. all is the button that has to be checked in the four groups together,
// and summary is what takes its place when one group leaves that state.
struct ItemGroup {
    int first, last, all, summary;
};
constexpr ItemGroup ITEM_GROUPS[] = {{140, 144, 144, 143}, {150, 153, 153, 152}, {170, 174, 174, 173},
                                     {180, 184, 184, 183}};

// Selects the combo entry of that text (case-insensitive); -1 when none.
int select_combo_text(HWND combo, const std::string& text)
{
    const int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[64] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        if (iequals(buf, text)) {
            // CB_SETCURSEL sends no CBN_SELCHANGE, so selecting here does not call
            // reportselect_sync again.
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return i;
        }
    }
    return -1;
}

std::string combo_text(HWND dialog, int id)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

}  // namespace

// Shows the current options in the dialog. The option fields hold control ids, so they go to
// check_group as they are. When all_items_summary holds, each item group shows its all button and
// the stored field is not used.
void reportselect_set_buttons(HWND dialog)
{
    const REPINFO_REC r = current_report_options();
    check_group(dialog, 110, 116, r.coverage);
    check_group(dialog, 120, 122, r.details);
    check_group(dialog, 130, 132, r.report_type);
    const bool all = all_items_summary(r);
    const int fields[] = {r.coverage_items, r.detail_items, r.substrate, r.overlap};
    for (int g = 0; g < 4; ++g)
        check_group(dialog, ITEM_GROUPS[g].first, ITEM_GROUPS[g].last, all ? ITEM_GROUPS[g].all : fields[g]);
    CheckDlgButton(dialog, 160, (r.flags & RPT_FLAG_TOTALS_ONLY) ? BST_CHECKED : BST_UNCHECKED);
    // This box is the reverse of its flag: checked means RPT_FLAG_NO_EXTRAS is not set.
    CheckDlgButton(dialog, 200, (r.flags & RPT_FLAG_NO_EXTRAS) ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(dialog, 201, (r.flags & RPT_FLAG_COMBINE_DETAILS) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 203, (r.flags & RPT_FLAG_FLATSHEETS) ? BST_CHECKED : BST_UNCHECKED);
}

// In mode 1 the suggested name is the selected template's. Without a template it follows the
// report type, and "UNKNOWN" is left for other types. In another mode the name field is not
// touched.
void reportselect_default_name(HWND dialog)
{
    if (reportselect_mode() != 1)
        return;
    const std::string selected = combo_text(dialog, 102);
    if (!iequals(selected, "NONE") && !selected.empty()) {
        SetDlgItemTextA(dialog, 101, selected.c_str());
        return;
    }
    const char* name = "UNKNOWN";
    switch (current_report_options().report_type) {
    case RPT_TYPE_CUTLIST: name = "CUTLIST"; break;
    case RPT_TYPE_PRICE: name = "PRICE"; break;
    case RPT_TYPE_BID: name = "BID"; break;
    default: break;
    }
    SetDlgItemTextA(dialog, 101, name);
}

// Brings options, buttons and template combo into step. With type 1 the combo leads: the chosen
// template is loaded into the buttons. With type 0 the buttons lead, and the combo moves to a
// template with the same options or to NONE. Saving (103) is offered when no template fits,
// deleting (104) when one does.
void reportselect_sync(HWND dialog, int type)
{
    REPINFO_REC r = options_from_dialog(dialog);
    // The name is no part of the buttons' state, so it is carried over from the current options
    // before they are replaced.
    r.name = current_report_options().name;
    set_current_report_options(r);
    HWND combo = GetDlgItem(dialog, 102);
    auto buttons = [&](bool save, bool del) {
        EnableWindow(GetDlgItem(dialog, 103), save);
        EnableWindow(GetDlgItem(dialog, 104), del);
    };
    // Each of these ids is the first button of its group. With all six groups standing there, OK,
    // save and delete are disabled; the report type and the check boxes do not count.
    if (r.coverage == 110 && r.details == 120 && r.coverage_items == 140 && r.detail_items == 150 &&
        r.substrate == 170 && r.overlap == 180) {
        EnableWindow(GetDlgItem(dialog, 1), FALSE);
        buttons(false, false);
        reportselect_default_name(dialog);
        return;
    }
    EnableWindow(GetDlgItem(dialog, 1), TRUE);
    // The first template in list order wins when several hold the same options.
    auto matching = [&]() -> const REPINFO_REC* {
        for (const REPINFO_REC& t : repinfo_list())
            if (t.same_options(r))
                return &t;
        return nullptr;
    };
    const std::string selected = combo_text(dialog, 102);
    // Choosing NONE does not enter this branch. It falls through to the search by options, so if
    // the buttons still match a template, the combo goes back to that template.
    if (type == 1 && !iequals(selected, "NONE")) {
        if (const REPINFO_REC* t = find_template(selected)) {
            set_current_report_options(*t);
            reportselect_set_buttons(dialog);
            buttons(false, true);
        } else {
            // The chosen name is no longer among the templates, so the options stay as they are
            // and can be saved as a new one.
            buttons(true, false);
            select_combo_text(combo, "NONE");
        }
    } else if (const REPINFO_REC* t = matching()) {
        if (!iequals(selected, t->name))
            select_combo_text(combo, t->name);
        buttons(false, true);
    } else {
        if (!iequals(selected, "NONE"))
            select_combo_text(combo, "NONE");
        buttons(true, false);
    }
    reportselect_default_name(dialog);
}

// Returns 1 for OK and 0 for cancel. DialogBoxParamA gives -1 when the dialog cannot be created,
// so callers compare with 1.
int run_reportselect_dlg(HWND owner, int mode)
{
    return static_cast<int>(DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "ReportSelectDlg", owner,
                                            ReportSelectDlgProc, static_cast<LPARAM>(mode)));
}

INT_PTR ReportSelectDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // Has to come first, since the setup below and reportselect_sync depend on the mode.
        reportselect_mode() = static_cast<int>(lparam);
        center_window(dialog);
        fill_template_combo(GetDlgItem(dialog, 102));
        if (reportselect_mode() == 1) {
            SetWindowTextA(dialog, "Generate Report");
            HWND edit = GetDlgItem(dialog, 101);
            subclass_nameedit_control(edit, 0);
            SendMessageA(edit, EM_LIMITTEXT, REPINFO_REC::NAME_CHARS, 0);
            const std::string project = to_upper(program_dirs().project_name);
            // Keeps the prefix within 33 characters: a name of 32 gets one underscore, and a name
            // of 40 is cut to 29 with "..._" behind it.
            const std::string shown = project.size() < 33 ? project + "_" : project.substr(0, 29) + "..._";
            SetDlgItemTextA(dialog, 100, shown.c_str());
        } else {
            EnableWindow(GetDlgItem(dialog, 101), FALSE);
            SetDlgItemTextA(dialog, 100, "PROJECT NAME_");
            // Loads the template chosen last time, if it still exists, before the buttons are set
            // from the current options.
            if (const REPINFO_REC* t = find_template(quote_template_name())) {
                set_current_report_options(*t);
                select_combo_text(GetDlgItem(dialog, 102), t->name);
            }
        }
        reportselect_set_buttons(dialog);
        reportselect_sync(dialog, 0);
        SetFocus(GetDlgItem(dialog, 1));
        return FALSE;
    }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == 1) {
            if (reportselect_mode() == 1) {
                REPINFO_REC r = options_from_dialog(dialog);
                r.name = current_report_options().name;
                set_current_report_options(r);
                std::string typed = combo_text(dialog, 101).substr(0, REPINFO_REC::NAME_CHARS);
                // A project "Barn" and a typed "bid" give the report name "BARN_BID". It must be
                // set before report_file_path is asked for, as the path of the file to remove is
                // taken after it.
                current_report_name() = to_upper(program_dirs().project_name + "_" + typed);
                const std::string path = resolve_ci(report_file_path());
                std::error_code ec;
                // An earlier report of the same name is removed before the caller generates the
                // new one. The error code is ignored, so a file that does not exist is no
                // obstacle.
                fs::remove(path, ec);
                EndDialog(dialog, 1);
            } else {
                const std::string selected = combo_text(dialog, 102);
                if (iequals(selected, "NONE") || selected.empty()) {
                    show_message("WARNING: You must select an existing template.");
                    // The dialog stays open, so the user can still choose a template or cancel.
                    return TRUE;
                }
                // Only the template's name is handed over; in this mode the current report name is
                // left alone and no file is removed.
                quote_template_name() = selected;
                EndDialog(dialog, 1);
            }
            return TRUE;
        }
        switch (id) {
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case 102: reportselect_sync(dialog, 1); return TRUE;
        case 103:
        case 104:
            // Either call changes the set of templates when it returns 1. The combo is then
            // refilled and matched by options, which also switches the save and delete buttons.
            if ((id == 103 ? save_as_template(dialog) : delete_template(dialog)) == 1) {
                fill_template_combo(GetDlgItem(dialog, 102));
                reportselect_sync(dialog, 0);
            }
            return TRUE;
        case 130:
        case 131:
        case 132:
            SetDlgItemTextA(dialog, 101, id == 130 ? "CUTLIST" : id == 131 ? "PRICE" : "BID");
            reportselect_sync(dialog, 0);
            return TRUE;
        default: break;
        }
        // The four item groups share the all state. Clicking 144 also checks 153, 174 and 184.
        // Clicking 150 afterwards turns the others from all to summary: 143, 173 and 183. A group
        // that is not on its all button keeps its choice.
        for (int g = 0; g < 4; ++g) {
            const ItemGroup& grp = ITEM_GROUPS[g];
            if (id < grp.first || id > grp.last)
                continue;
            for (int o = 0; o < 4; ++o) {
                if (o == g)
                    continue;
                const ItemGroup& other = ITEM_GROUPS[o];
                if (id == grp.all)
                    check_group(dialog, other.first, other.last, other.all);
                else if (IsDlgButtonChecked(dialog, other.all) == BST_CHECKED)
                    check_group(dialog, other.first, other.last, other.summary);
            }
            reportselect_sync(dialog, 0);
            return TRUE;
        }
        if ((id >= 110 && id <= 116) || (id >= 120 && id <= 122) || id == 160 || id == 200 || id == 201 ||
            id == 203) {
            reportselect_sync(dialog, 0);
            return TRUE;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}

// ---- SelectSectionDlg ----

namespace {

// Takes off the "..." that selectsection_fill puts behind a section with connected ones: "ROOF..."
// gives "ROOF". Name list 1 and the comparisons use the bare name.
std::string entry_name(std::string text)
{
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0)
        text.resize(text.size() - 3);
    return text;
}

std::string list_text(HWND list, int i)
{
    char buf[64] = {};
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
}

void update_ok(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, 1), SendDlgItemMessageA(dialog, 100, LB_GETSELCOUNT, 0, 0) > 0);
}

// Trims spaces only and returns an empty string for a blank name: " Hip 2 " becomes "HIP 2". The
// list entries are made with it, so a section name must pass through it before being compared with
// one.
std::string trimmed_upper(const std::string& name)
{
    const auto b = name.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    const auto e = name.find_last_not_of(' ');
    return to_upper(name.substr(b, e - b + 1));
}

}  // namespace

// Lists the group objects by name and the sections by the head of their chain, then selects again
// what name list 1 holds.
void selectsection_fill(HWND dialog)
{
    HWND list = GetDlgItem(dialog, 100);
    subclass_rangelistbox(list);
    for (const V3D_SECTLIST& node : coverage_list()) {
        std::string text;
        if (node.owner == OWNER_GROUP_OBJECT) {
            char name[64] = {};
            objects_get_groupname(node.object_id, name);
            text = name;
        } else {
            SECT_REC rec;
            // A section with one before it is covered by its chain's head, so each chain gives one
            // entry. Records that cannot be read are skipped.
            if (s_get_rec(node.section_no, rec) < 0 || rec.prev_connected != -1)
                continue;
            text = trimmed_upper(rec.name);
            if (rec.next_connected != -1)
                text += "...";
        }
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    // Done after the list is filled, and with the bare name, because that is how the OK button
    // stores it.
    for (int i = 0; i < n; ++i)
        if (namelist_contains(entry_name(list_text(list, i)).c_str(), 1))
            SendMessageA(list, LB_SETSEL, TRUE, i);
    SendMessageA(list, LB_SETCARETINDEX, 0, 0);
    SECT_REC current;
    get_current_section(current, 1);
    // Button 101 selects the current section, so it is disabled when that is a cutout or an
    // interior, or when not_project_sect gives 0.
    const bool no_current = !not_project_sect(current) || current.kind == SK_CUTOUT || current.kind == SK_INTERIOR;
    EnableWindow(GetDlgItem(dialog, 101), !no_current);
    EnableWindow(GetDlgItem(dialog, 1), namelist_count(1) > 0);
}

int run_selectsection_dlg(HWND owner)
{
    return static_cast<int>(
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "SelectSectionDlg", owner, SelectSectionDlgProc, 0));
}

INT_PTR SelectSectionDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    HWND list = GetDlgItem(dialog, 100);
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        selectsection_fill(dialog);
        return TRUE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 1: {
            const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
            std::vector<std::string> chosen;
            for (int i = 0; i < n; ++i)
                if (SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
                    chosen.push_back(entry_name(list_text(list, i)));
            // The names are gathered before list 1 is cleared, so an empty selection leaves both
            // the earlier names and the dialog as they were.
            if (chosen.empty())
                return TRUE;
            namelist_clear(1);
            for (const std::string& c : chosen)
                namelist_add(c.c_str(), 1);
            EndDialog(dialog, 1);
            return TRUE;
        }
        // Cancel leaves name list 1 untouched, so sections picked earlier stay in force.
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case 100: update_ok(dialog); return TRUE;
        case 101: {
            SECT_REC rec;
            get_current_section(rec, 1);
            // The list shows chain heads only, so a current section further along its chain is
            // first traced back to its head.
            s_chain_head(rec);
            const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
            // Each entry is set or cleared by the comparison, so an earlier selection does not
            // survive.
            for (int i = 0; i < n; ++i)
                SendMessageA(list, LB_SETSEL, iequals(entry_name(list_text(list, i)), trimmed_upper(rec.name)), i);
            update_ok(dialog);
            return TRUE;
        }
        case 102:
        case 103: {
            const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
            // 102 selects the whole range and 103 clears it. An empty list is left out because its
            // last index would be -1.
            if (n > 0)
                SendMessageA(list, LB_SELITEMRANGE, LOWORD(wparam) == 102, MAKELPARAM(0, n - 1));
            update_ok(dialog);
            return TRUE;
        }
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}
