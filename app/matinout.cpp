/*
 * Runs the materials export command from the folder question to the final message.
 * matinout_export_fn shows the dialog modally; on confirmation its procedure leaves the cleaned
 * folder in matinout_dir() and ends with 1, and the folder check and the writing follow. Any other
 * dialog result stops the command before the check.
 */
#include "app/matinout.h"

#include <string>

#include "app/view/dirbrowser.h"
#include "materials/matexport.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

constexpr int MAX_DIR = 259;

// The folder as typed, without a trailing separator (a lone "/" stays).
std::string typed_folder(std::string dir)
{
    // "/data//" becomes "/data" and "//" becomes "/"; an empty text stays empty.
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    return dir;
}

}  // namespace

INT_PTR ExportMaterialsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        center_window(dialog);
        HWND edit = GetDlgItem(dialog, IDC_MATINOUT_DIR);
        SendMessageA(edit, EM_LIMITTEXT, MAX_DIR, 0);
        SetWindowTextA(edit, typed_folder(program_dirs().auxfiles_dir).c_str());
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        // FALSE keeps the focus set above; TRUE would let the dialog manager choose the control.
        return FALSE;
    }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_MATINOUT_BROWSE: {
            std::string dir = dlg_item_text(dialog, IDC_MATINOUT_DIR);
            if (run_dirbrowser(dialog, "Export Materials Database", dir) == 1)
                SetDlgItemTextA(dialog, IDC_MATINOUT_DIR, dir.c_str());
            return TRUE;
        }
        case IDOK:
        case IDC_MATINOUT_GO:
            // The edit limit restrains typing only, not a path put in by the browser, so the text
            // is cut to 259 characters here as well.
            matinout_dir() = typed_folder(dlg_item_text(dialog, IDC_MATINOUT_DIR).substr(0, MAX_DIR));
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
        case IDC_MATINOUT_CANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

int matinout_export_fn(HWND main)
{
    enable_planwindow(0);
    worldmap_enable(0);
    const INT_PTR result = DialogBoxParamA(nullptr, "ExportMaterialsDlg", main, ExportMaterialsDlgProc, 0);
    // Enabled again before the result is looked at, so that each return below leaves both windows
    // usable.
    enable_planwindow(1);
    worldmap_enable(1);
    if (main)
        UpdateWindow(main);
    if (result != 1 || !matinout_check_dir(1))
        return 0;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const int written = matinout_export_all();
    SetCursor(old);
    // A file that could not be written was reported; no success is claimed.
    if (!written)
        return 0;
    show_message("Materials Database has been successfully exported.");
    return 1;
}
