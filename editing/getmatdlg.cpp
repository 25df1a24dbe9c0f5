// "GetMatDlg": the detail material, automatic entry or none for a run.
#include "editing/getmatdlg.h"

#include "materials/picklists.h"
#include "model/matlistdraw.h"
#include "model/planview_hooks.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// Runs the modal dialog that chooses a detail material and an override flag. run_getmatdlg opens
// it, WM_INITDIALOG fills the controls from the shared DETAIL_CHOOSER, and OK or a double-click on
// the list writes them back through store, so Cancel leaves the chooser as it was. Changing the
// type refills the list and tries to keep the selection.
constexpr int GM_LIST = 100, GM_OVERRIDE = 101, GM_TYPE = 200, GM_MULTIPLE = 250;
// The type combo: "All", then DETAIL_KIND 0..9.
constexpr const char* TYPE_NAMES[] = {"All",        "Miscellaneous", "Ridge",    "Hip",      "Valley",   "Eave",
                                      "Transition", "Rake",          "Sidewall", "Headwall", "High Eave"};

// Kept from WM_INITDIALOG because store runs in a later message, which no longer carries the
// dialog parameter.
int g_change_mode = 0;

// The list for the type entry chosen (0 "All": unfiltered).
void fill_list(HWND dialog, int type_entry)
{
    HWND list = GetDlgItem(dialog, GM_LIST);
    // "All" sits in front of the kinds, so the kind is the entry less one: entry 3, "Hip", filters
    // on kind 2. CB_ERR (-1, nothing selected) also gives the unfiltered list.
    if (type_entry <= 0)
        fill_detail_list(list, 0, 1, 0, 0, 1);
    else
        fill_detail_list(list, 0, 1, 1, type_entry - 1, 1);
}

void init(HWND dialog, int change_mode)
{
    g_change_mode = change_mode;
    center_window(dialog);
    HWND type = GetDlgItem(dialog, GM_TYPE);
    for (const char* name : TYPE_NAMES)
        SendMessageA(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageA(type, CB_SETCURSEL, 0, 0);
    // Setting the combo's selection from code sends no CBN_SELCHANGE, so the first fill is done
    // here, before an entry is selected in the list.
    fill_list(dialog, 0);
    const DETAIL_CHOOSER& c = detail_chooser();
    select_material_entry(GetDlgItem(dialog, GM_LIST), c.material, change_mode ? 1 : 0, 0);
    CheckDlgButton(dialog, GM_OVERRIDE, c.override_flag ? BST_CHECKED : BST_UNCHECKED);
    if (change_mode)
        ShowWindow(GetDlgItem(dialog, GM_MULTIPLE), SW_HIDE);
    else
        CheckDlgButton(dialog, GM_MULTIPLE, program_settings().adddetail_multiple ? BST_CHECKED : BST_UNCHECKED);
}

void store(HWND dialog)
{
    DETAIL_CHOOSER& c = detail_chooser();
    c.material = get_material_entry(GetDlgItem(dialog, GM_LIST), 0);
    c.override_flag = IsDlgButtonChecked(dialog, GM_OVERRIDE) == BST_CHECKED ? 1 : 0;
    // In change mode the box is hidden and was never set from the setting; storing it would
    // overwrite the setting with an unchecked box.
    if (!g_change_mode)
        program_settings().adddetail_multiple = IsDlgButtonChecked(dialog, GM_MULTIPLE) == BST_CHECKED ? 1 : 0;
}

}  // namespace

DETAIL_CHOOSER& detail_chooser()
{
    static DETAIL_CHOOSER c;
    return c;
}

INT_PTR GetMatDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_INITDIALOG:
        init(dialog, static_cast<int>(lparam));
        return TRUE;
    case WM_MEASUREITEM: return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_DRAWITEM: return draw_matlist_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), 0);
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        const int code = HIWORD(wparam);
        if (id == GM_TYPE && code == CBN_SELCHANGE) {
            HWND list = GetDlgItem(dialog, GM_LIST);
            // Taken before the refill so that the same material can be looked up again in the new
            // list.
            const int selected = get_material_entry(list, 0);
            fill_list(dialog, static_cast<int>(SendMessageA(GetDlgItem(dialog, GM_TYPE), CB_GETCURSEL, 0, 0)));
            select_material_entry(list, selected, 0, 0);
            return TRUE;
        }
        if ((id == GM_LIST && code == LBN_DBLCLK) || id == IDOK) {
            store(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

int run_getmatdlg(HWND owner, int change_mode)
{
    // A modal dialog disables its owner alone, so these two windows are disabled by hand and
    // enabled again after it.
    worldmap_enable(0);
    enable_planwindow(0);
    const INT_PTR r = DialogBoxParamA(nullptr, "GetMatDlg", owner, GetMatDlgProc, change_mode);
    worldmap_enable(1);
    enable_planwindow(1);
    // DialogBoxParamA returns 0 or -1 when it fails, so a dialog that can't be opened counts as
    // Cancel.
    return r == 1 ? 1 : 0;
}
