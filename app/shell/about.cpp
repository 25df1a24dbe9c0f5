/*
 * Shows the modal About box over the main window. about_box runs the dialog, and its procedure
 * fills in the texts and subclasses the web labels at the start, then releases those labels before
 * ending the dialog.
 */
#include "app/shell/about.h"

#include <cstdio>
#include <string>

#include "app/shell/mainwnd.h"
#include "app/shell/weblabel.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {
// Used both to subclass and to release, so the two loops cover the same labels.
constexpr int WEB_LABELS[] = {300, 301, 302};
}

INT_PTR AboutVNDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        dialog::center_on_work_area(dialog, GetParent(dialog));
        std::string product = std::string(PRODUCT_NAME) + " Version " + VERSION_TEXT;
        SetDlgItemTextA(dialog, 100, product.c_str());
        char build[40];
        // Padded with zeros to five digits: 42 shows as 00042.
        std::snprintf(build, sizeof build, "Build Number: %05d", BUILD_NUMBER);
        SetDlgItemTextA(dialog, 550, build);
        for (int id : WEB_LABELS)
            weblabel_subclass(GetDlgItem(dialog, id));
        SetFocus(GetDlgItem(dialog, IDOK));
        return FALSE;  // the focus is set
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            for (int id : WEB_LABELS)
                weblabel_release(GetDlgItem(dialog, id));
            EndDialog(dialog, 1);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

int about_box(HWND main)
{
    DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "AboutVNDlg", main, AboutVNDlgProc, 0);
    return 1;
}
