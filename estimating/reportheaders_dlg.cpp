// The Report Headers dialog: the list of report headers edited in a grid
// of titles and header names.
#include <memory>

#include "estimating/reportheaders.h"
#include "materials/griddialog.h"
#include "materials/sheet.h"
#include "materials/ssgrid.h"
#include "model/message.h"
#include "model/storehooks.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

constexpr int GRID_ID = 200;

// The dialog procedure finds its grid and sheet here on every message, so only one such dialog can
// be open at a time.
GRID_DIALOG& headers_dialog()
{
    static GRID_DIALOG d;
    return d;
}

void reportheaders_dlg_fill(SSDATA& sheet)
{
    sheet.columns = 2;
    sheet.fit_columns = 1;
    sheet.row_marker = 1;
    set_sscolumn(sheet.col(0), "Header Title", 40, 20, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(1), "Header Name", 19, 20, 0, 0, SSCELL_HEADER_NAME, "");
    for (const REPORTHEADER_NODE& n : reportheaders_list()) {
        // sheet.rows is the index of the next free row and grows only once that row is allocated
        // and filled.
        if (sheet.rows >= SS_MAX_ROWS || !malloc_ssline(sheet, sheet.rows))
            break;
        set_sscell(sheet, sheet.rows, 0, n.title);
        set_sscell(sheet, sheet.rows, 1, n.name);
        ++sheet.rows;
    }
}

void reportheaders_dlg_save(const SSDATA& sheet)
{
    ReportHeaderList& list = reportheaders_list();
    // The rows replace the whole list, and their order becomes the order of the stored keys and
    // the printed lines.
    list.clear();
    for (int r = 0; r < sheet.rows; ++r)
        list.push_back({sheet.cell(r, 0), sheet.cell(r, 1)});
}

bool reportheaders_dlg_addline(SSDATA& sheet)
{
    if (sheet.rows >= SS_MAX_ROWS) {
        show_message("WARNING: Maximum number of spreadsheet lines reached.");
        return false;
    }
    if (!malloc_ssline(sheet, sheet.rows))
        return false;
    ++sheet.rows;
    return true;
}

INT_PTR finish(HWND dialog, int result)
{
    GRID_DIALOG& d = headers_dialog();
    // Any move in progress in the grid is ended before its contents are read. The sheet must be
    // copied to the list before release_dialog_grid, and a cancelled dialog leaves the list as it
    // was loaded.
    SendMessageA(d.grid, SSM_ENDMOVE, 0, 0);
    if (result == 1 && commit_dialog_grid(d))
        reportheaders_dlg_save(*d.sheet);
    release_dialog_grid(d);
    EndDialog(dialog, result);
    return TRUE;
}

}  // namespace

INT_PTR ReportHeadersDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    GRID_DIALOG& d = headers_dialog();
    switch (message) {
    case WM_INITDIALOG: {
        center_window(dialog);
        d.sheet = malloc_ssdata();
        if (!d.sheet) {
            show_message("ERROR(ReportHeadersDlgProc): Could not allocate memory for SSDATA.");
            // Result 0 makes reportheaders_dlg free the list without storing it.
            EndDialog(dialog, 0);
            return TRUE;
        }
        reportheaders_dlg_fill(*d.sheet);
        attach_dialog_grid(dialog, GRID_ID, d, 11);
        SetFocus(GetDlgItem(dialog, 100));
        // FALSE keeps the focus set above; TRUE would let Windows move it to the default control.
        return FALSE;
    }
    case SSN_ENTER: return finish(dialog, 1);
    case SSN_ESCAPE:
    case WM_CLOSE: return finish(dialog, 0);
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 100: return finish(dialog, 1);
        case 103:
        case IDCANCEL: return finish(dialog, 0);
        case 101:
            SendMessageA(d.grid, SSM_ENDMOVE, 0, 0);
            // The sheet gets its new row first, and the grid is told only when that worked.
            if (reportheaders_dlg_addline(*d.sheet))
                SendMessageA(d.grid, SSM_ADDLINE, 0, 0);
            return TRUE;
        case 102:
            SendMessageA(d.grid, SSM_ENDMOVE, 0, 0);
            SendMessageA(d.grid, SSM_DELLINE, 0, 0);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

int reportheaders_dlg(HWND owner, int disable)
{
    // The list must be loaded before the dialog opens, because WM_INITDIALOG fills the sheet from
    // it.
    reportheaders_list_initialize();
    if (disable) {
        enable_planwindow(0);
        worldmap_enable(0);
    }
    const INT_PTR result =
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "ReportHeadersDlg", owner, ReportHeadersDlgProc, 0);
    if (disable) {
        enable_planwindow(1);
        worldmap_enable(1);
    }
    if (owner)
        UpdateWindow(owner);
    // Only result 1 rewrites the settings. Cancel, a failed allocation and a dialog that could not
    // be created (-1 or 0) just free the list.
    reportheaders_list_store(result == 1 ? 1 : 0);
    return 1;
}
