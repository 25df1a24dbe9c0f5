// The Export Report command and its dialog.
#include "app/exchange/exportreport_cmd.h"

#include <string>

#include "app/shell/mainwnd.h"
#include "planview/bars/prompt.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "estimating/exportreport.h"
#include "estimating/quantitycount.h"
#include "estimating/sectlist.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/sections.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "model/winutil.h"

namespace {

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

}  // namespace

// Button 103, the only way to end the dialog with 1, is usable while at least one of the two
// output boxes is ticked. Runs once at the start and again on each click on either box.
void exportreport_dlg_enable(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, 103), checked(dialog, 101) || checked(dialog, 102));
}

void exportreport_dlg_init(HWND dialog)
{
    const EXPORTREPORT_SETTINGS& s = exportreport_settings();
    SetDlgItemTextA(dialog, 100, exportreport_path().c_str());
    CheckDlgButton(dialog, 101, s.save ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 102, s.toclipboard ? BST_CHECKED : BST_UNCHECKED);
    exportreport_dlg_enable(dialog);
}

// Only button 103 calls this, so a cancelled dialog leaves the shared settings as they were.
void exportreport_dlg_save(HWND dialog)
{
    EXPORTREPORT_SETTINGS& s = exportreport_settings();
    s.save = checked(dialog, 101) ? 1 : 0;
    s.toclipboard = checked(dialog, 102) ? 1 : 0;
}

INT_PTR ExportReportDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        exportreport_dlg_init(dialog);
        SetFocus(GetDlgItem(dialog, 101));
        // FALSE because the focus was set by hand; TRUE would let Windows move it to its own
        // default control.
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 101:
        case 102: exportreport_dlg_enable(dialog); return TRUE;
        case 103:
            exportreport_dlg_save(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case 104:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

int exportreport_fn(HWND main)
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, "");
        return 0;
    }
    const INT_PTR answer = planlocked_dialog(main, "ExportReportDlg", ExportReportDlgProc);
    // Any answer but 1 counts as a cancel, and nothing is calculated or written.
    if (answer != 1)
        return 0;
    HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    set_prompt("Generating report information; please wait...");
    metaldata_to_view3d(6);
    calculate_quantities();
    set_prompt("");
    SetCursor(old_cursor);
    if (!exportreport_write())
        return 0;
    const EXPORTREPORT_SETTINGS& s = exportreport_settings();
    const std::string path = exportreport_path();
    // The file is written whatever the boxes say, because the clipboard copy is made from it by
    // path. The copy therefore comes before the removal: with save 0 and toclipboard 1 the file is
    // written, copied and then deleted.
    if (s.toclipboard)
        textfile_toclipboard(path.c_str());
    if (!s.save)
        retry_remove(path.c_str());
    return 1;
}
