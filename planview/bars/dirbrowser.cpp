/*
 * Runs a modal directory chooser in which the user walks the tree until a folder is accepted.
 * run_dirbrowser puts the caption and start folder into g_browse, and the dialog procedure reads
 * them when the dialog opens. Each move, by list entry or by volume, goes through enter, which
 * stores the new folder and redraws the list and path line. The folder shown is therefore already
 * the answer when OK ends the dialog, and the end code only tells acceptance from cancel.
 */
#include "planview/bars/dirbrowser.h"

#include "planview/bars/opendlg.h"
#include "model/dirs.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paths.h"

namespace {

constexpr int ID_PATH = 100, ID_LABEL = 103, ID_DIRS = 110, ID_DRIVES = 120;

// Shared by run_dirbrowser and the dialog procedure, so it serves one open browser at a time.
struct Browse {
    std::string caption;
    std::string dir;  // with a trailing separator
};
Browse g_browse;

std::string without_slash(std::string dir)
{
    // Stopping at one character keeps the root: "/jobs//" becomes "/jobs", but "/" stays "/".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

void enter(HWND dialog, const std::string& dir)
{
    g_browse.dir = dir;
    HWND list = GetDlgItem(dialog, ID_DIRS);
    // The text mode is the one in which list_chooser_dirs keeps folders ending in .DIR, so those
    // can be browsed here too.
    fill_dir_list(list, dir, OPENDLG_TEXT);
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SetDlgItemTextA(dialog, ID_PATH, without_slash(dir).c_str());  // as it is on disk
}

void open_selected(HWND dialog)
{
    HWND list = GetDlgItem(dialog, ID_DIRS);
    int sel = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    if (sel >= 0)
        enter(dialog, change_dir_path(g_browse.dir, list_item_text(list, sel)));
}

INT_PTR DirBrowserDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dialog);
        std::string label = g_browse.caption + " &Directory:";
        SetDlgItemTextA(dialog, ID_LABEL, label.c_str());
        fill_drive_combo(GetDlgItem(dialog, ID_DRIVES), g_browse.dir);
        enter(dialog, g_browse.dir);
        SetFocus(GetDlgItem(dialog, ID_DIRS));
        // FALSE tells the dialog manager to leave the focus where SetFocus has just put it.
        return FALSE;
    }
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight = 15;
        return TRUE;
    case WM_DRAWITEM:
        draw_dirlist_item(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wparam), code = HIWORD(wparam);
        switch (id) {
        case IDOK:
            // OK on the directory list moves into the selected entry.
            if (GetFocus() == GetDlgItem(dialog, ID_DIRS) &&
                SendDlgItemMessageA(dialog, ID_DIRS, LB_GETCURSEL, 0, 0) >= 0) {
                // enter selects the first entry again, so pressing OK repeatedly with the focus on
                // the list keeps moving; the folder is accepted only with the focus elsewhere or
                // with nothing selected.
                open_selected(dialog);
                return TRUE;
            }
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case ID_DIRS:
            if (code == LBN_DBLCLK)
                open_selected(dialog);
            return TRUE;
        case ID_DRIVES:
            if (code == CBN_SELCHANGE) {
                HWND combo = GetDlgItem(dialog, ID_DRIVES);
                int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
                if (sel >= 0) {
                    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
                    enter(dialog, combo_item_text(combo, sel));
                    // SetCursor returns null when no cursor was shown before, hence the arrow as a
                    // substitute.
                    SetCursor(old ? old : LoadCursorA(nullptr, IDC_ARROW));
                }
            }
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

}  // namespace

int run_dirbrowser(HWND owner, const char* caption, std::string& dir)
{
    g_browse.caption = caption ? caption : "";
    g_browse.dir = program_dirs().projects_dir;
    if (g_browse.dir.empty() || !dir_exists(g_browse.dir))
        g_browse.dir = "/";
    INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "DirBrowserDlg", owner, DirBrowserDlgProc, 0);
    // Cancel and a dialog that could not be created both end here, before the caller's dir is
    // touched.
    if (r != 1)
        return 0;
    dir = without_slash(g_browse.dir);
    return 1;
}
