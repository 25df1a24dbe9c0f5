// The Export Brevindal Information command and its dialog.
#include "app/exchange/exportbrevindal_cmd.h"

#include "app/plot/plotjob.h"
#include "estimating/brevindal.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/sections.h"
#include "model/winutil.h"
#include "platform/msgbox.h"

namespace {

constexpr int MAX_FIELD = 50;

std::string field_text(HWND dialog, int id)
{
    // One byte beyond the 50 characters leaves room for the terminator; zero filling yields an
    // empty string if nothing is read.
    char buffer[MAX_FIELD + 1] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

void enable_upload(HWND dialog)
{
    // Button 103 needs both fields filled; 104 isn't touched here, so exporting without a name or
    // password stays possible.
    EnableWindow(GetDlgItem(dialog, 103), !field_text(dialog, 100).empty() && !field_text(dialog, 101).empty());
}

}  // namespace

std::string& brevindal_username()
{
    static std::string name;
    return name;
}

std::string& brevindal_password()
{
    static std::string password;
    return password;
}

// Cancelling or closing ends with 0 and leaves the kept name and password as they were; both
// export buttons store the fields first.
INT_PTR UploadDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        SendDlgItemMessageA(dialog, 100, EM_LIMITTEXT, MAX_FIELD, 0);
        SendDlgItemMessageA(dialog, 101, EM_LIMITTEXT, MAX_FIELD, 0);
        SetDlgItemTextA(dialog, 100, brevindal_username().c_str());
        SetDlgItemTextA(dialog, 101, brevindal_password().c_str());
        enable_upload(dialog);
        SetFocus(GetDlgItem(dialog, 103));
        // FALSE tells the dialog manager to leave the focus where SetFocus put it.
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 100:
        case 101:
            if (HIWORD(wparam) == EN_CHANGE)
                enable_upload(dialog);
            return TRUE;
        case 103:
        case 104:
            // The fields must be read before EndDialog, and they are kept for Export Only as well,
            // so the next opening shows them again.
            brevindal_username() = field_text(dialog, 100);
            brevindal_password() = field_text(dialog, 101);
            EndDialog(dialog, LOWORD(wparam) == 103 ? 1 : 2);
            return TRUE;
        case 105:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

int exportbrevindal_fn()
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, "");
        return 0;
    }
    const INT_PTR answer = planlocked_dialog(GetActiveWindow(), "UploadDlg", UploadDlgProc);
    if (answer == 0)
        return 0;
    // Both writers run before either result is tested, so a failed report doesn't stop the drawing
    // from being written.
    const int report = brevindal_report();
    const int drawing = export_brevindaldrawing();
    // The writers said what went wrong; success only when both files exist.
    if (!report || !drawing)
        return 0;
    // Answer 1 (button 103) and answer 2 (button 104) do the same export; they differ just in this
    // text.
    MessageBoxA(nullptr,
                answer == 1 ? "Brevindal information has been exported but not uploaded (uploading is unimplemented)."
                            : "Brevindal information has been exported.",
                "Vantrel", MB_OK | MB_TASKMODAL);
    return 1;
}
