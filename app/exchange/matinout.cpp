/*
 * Asks for a folder and then exports the materials database to it or imports one from it. Both
 * commands use the same dialog procedure, which leaves the chosen folder, and for an import the
 * append or overwrite choice, in shared settings. The folder check and the transfer read their
 * input from there, so they must follow a dialog that ended with 1. An import also asks for
 * confirmation before it changes anything.
 */
#include "app/exchange/matinout.h"

#include <string>

#include "planview/bars/dirbrowser.h"
#include "materials/matexport.h"
#include "materials/matimport.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace {

// The longest folder text accepted, applied while typing and again when OK reads the edit.
constexpr int MAX_DIR = 259;

// The folder as typed, without a trailing separator (a lone "/" stays).
std::string typed_folder(std::string dir)
{
    // Several trailing separators go one at a time: "C:/mat//" becomes "C:/mat". The size test
    // keeps a lone separator and also ends the loop on empty text.
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    return dir;
}

// The two folder dialogs: the folder edit, Browse and, in the import
// dialog, the list of what to do with the existing materials.
INT_PTR folder_dialog(HWND dialog, UINT message, WPARAM wparam, const char* title, bool import)
{
    switch (message) {
    case WM_INITDIALOG: {
        center_window(dialog);
        HWND edit = GetDlgItem(dialog, IDC_MATINOUT_DIR);
        // EM_LIMITTEXT restrains only what the user types. Text set by the program, such as a
        // browsed folder, can be longer, so OK cuts it again.
        SendMessageA(edit, EM_LIMITTEXT, MAX_DIR, 0);
        SetWindowTextA(edit, typed_folder(program_dirs().auxfiles_dir).c_str());
        SendMessageA(edit, EM_SETSEL, 0, -1);
        if (import) {
            HWND options = GetDlgItem(dialog, IDC_MATINOUT_OPTION);
            // The order of these entries matters: OK takes index 1 as overwrite. Append is
            // preselected, so the destructive choice has to be made on purpose.
            SendMessageA(options, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Append to Existing Materials"));
            SendMessageA(options, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Overwrite Existing Materials"));
            SendMessageA(options, CB_SETCURSEL, 0, 0);
        }
        SetFocus(edit);
        return FALSE;
    }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_MATINOUT_BROWSE: {
            std::string dir = dlg_item_text(dialog, IDC_MATINOUT_DIR);
            // The edit changes only when the browser ends with 1; cancelling it keeps the typed
            // folder.
            if (run_dirbrowser(dialog, title, dir) == 1)
                SetDlgItemTextA(dialog, IDC_MATINOUT_DIR, dir.c_str());
            return TRUE;
        }
        case IDOK:
        case IDC_MATINOUT_GO:
            // The shared settings are written only here, so Cancel leaves the previous choices in
            // place.
            matinout_dir() = typed_folder(dlg_item_text(dialog, IDC_MATINOUT_DIR).substr(0, MAX_DIR));
            if (import)
                matinout_overwrite() = SendDlgItemMessageA(dialog, IDC_MATINOUT_OPTION, CB_GETCURSEL, 0, 0) == 1;
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
        case IDC_MATINOUT_CANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// Runs a folder dialog over the main window with the plan image and world
// map windows disabled; its result.
INT_PTR run_folder_dialog(HWND main, const char* name, DLGPROC proc)
{
    // A modal dialog disables only its owner, so these two windows are disabled separately and
    // enabled again afterwards.
    enable_planwindow(0);
    worldmap_enable(0);
    const INT_PTR result = DialogBoxParamA(nullptr, name, main, proc, 0);
    enable_planwindow(1);
    worldmap_enable(1);
    // Repaints the area the dialog covered at once, since the work that follows may keep the
    // window from handling messages for a while.
    if (main)
        UpdateWindow(main);
    return result;
}

}  // namespace

INT_PTR ExportMaterialsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    return folder_dialog(dialog, message, wparam, "Export Materials Database", false);
}

INT_PTR ImportMaterialsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    return folder_dialog(dialog, message, wparam, "Import Materials Database", true);
}

int matinout_export_fn(HWND main)
{
    const INT_PTR result = run_folder_dialog(main, "ExportMaterialsDlg", ExportMaterialsDlgProc);
    // The folder is checked only after OK. The argument is 1 for an export and 0 for an import.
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

int matinout_import_fn(HWND main)
{
    if (run_folder_dialog(main, "ImportMaterialsDlg", ImportMaterialsDlgProc) != 1 || !matinout_check_dir(0))
        return 0;
    const char* question = matinout_overwrite()
                               ? "About to destroy the current materials database and overwrite it with imported "
                                 "information.  OK?"
                               : "About to append imported information to the materials database.  OK?";
    // No is the default button, so pressing Enter by habit does not start the import. The question
    // is asked for appending too.
    if (MessageBoxA(main, question, "Import Materials Database",
                    MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING | MB_TASKMODAL) != IDYES)
        return 0;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const int written = matinout_import_all();
    SetCursor(old);
    // A file that could not be written was reported; no success is claimed.
    if (written)
        show_message("Materials Database has been successfully imported.");
    // Returns 1 once the import has been run; whether all was written decides only the message. A
    // cancel, a refused folder or a No returned 0 earlier.
    return 1;
}
