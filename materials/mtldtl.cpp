/*
 * Lets the user pair metal panels with detail materials in a modal dialog. mtldtl_fn copies the
 * kept pairs to a working list, runs the dialog on that copy, and then commits or drops it by the
 * dialog's result. Choosing a panel draws its pairs as marks in the detail list, and changing the
 * marks writes them back to the working list at once. Lookups are binary searches, so both lists
 * must stay sorted and free of duplicates.
 */
#include "materials/mtldtl.h"

#include <algorithm>

#include "materials/picklists.h"
#include "model/matlistdraw.h"
#include "model/planview_hooks.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// Ids are narrowed to 16 bits here for searches and inserts alike, so both sides of a comparison
// are cut the same way.
MTLDTL_PAIR pair_of(int panel, int detail)
{
    return MTLDTL_PAIR{static_cast<std::int16_t>(panel), static_cast<std::int16_t>(detail)};
}

bool has_pair(const MTLDTL_LIST& list, const MTLDTL_PAIR& p) { return std::binary_search(list.begin(), list.end(), p); }

// The number of the panel selected in list 100, -1 when none is.
int selected_panel(HWND dialog)
{
    HWND panels = GetDlgItem(dialog, IDC_MTLDTL_PANELS);
    const int index = static_cast<int>(SendMessageA(panels, LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL gives LB_ERR, which is -1, when no row is selected; otherwise the row index
    // still has to be turned into the panel's number.
    return index < 0 ? -1 : get_list_entry_number(panels, index);
}

int entry_count(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); }

}  // namespace

MTLDTL_LIST& kept_associations()
{
    static MTLDTL_LIST list;
    return list;
}

MTLDTL_LIST& working_associations()
{
    static MTLDTL_LIST list;
    return list;
}

// kept_associations hands out a list that callers can change, so order and uniqueness are restored
// here. The sort must come first, because std::unique removes only neighbouring duplicates: (2,1),
// (1,5), (2,1) becomes (1,5), (2,1).
void copy_associations()
{
    MTLDTL_LIST& working = working_associations();
    working = kept_associations();
    std::sort(working.begin(), working.end());
    working.erase(std::unique(working.begin(), working.end()), working.end());
}

void end_associations(int result)
{
    if (result == 1)
        kept_associations() = std::move(working_associations());
    // After the move the vector's contents are unspecified, so the clear is needed on that path as
    // well as after a cancel.
    working_associations().clear();
}

int remove_association(int panel, int detail, int which)
{
    MTLDTL_LIST& list = which == 1 ? working_associations() : kept_associations();
    const auto at = std::lower_bound(list.begin(), list.end(), pair_of(panel, detail));
    // lower_bound gives the place where the pair would belong, which may be the end or hold a
    // later pair, so both must be ruled out before the erase.
    if (at == list.end() || *at != pair_of(panel, detail))
        return 0;
    list.erase(at);
    return 1;
}

void show_associations(HWND dialog)
{
    const int panel = selected_panel(dialog);
    HWND details = GetDlgItem(dialog, IDC_MTLDTL_DETAILS);
    // Setting selections can scroll the list, so the top row is saved here and put back after the
    // loop.
    const LRESULT top = SendMessageA(details, LB_GETTOPINDEX, 0, 0);
    for (int i = 0, n = entry_count(details); i < n; ++i) {
        const bool marked =
            panel != -1 && has_pair(working_associations(), pair_of(panel, get_list_entry_number(details, i)));
        SendMessageA(details, LB_SETSEL, marked ? TRUE : FALSE, i);
    }
    SendMessageA(details, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
}

// Goes through the listed details only, so a pair whose detail has no row stays in the working
// list.
int apply_associations(HWND dialog)
{
    const int panel = selected_panel(dialog);
    if (panel == -1)
        return 0;
    HWND details = GetDlgItem(dialog, IDC_MTLDTL_DETAILS);
    MTLDTL_LIST& working = working_associations();
    for (int i = 0, n = entry_count(details); i < n; ++i) {
        const MTLDTL_PAIR p = pair_of(panel, get_list_entry_number(details, i));
        if (SendMessageA(details, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) {
            const auto at = std::lower_bound(working.begin(), working.end(), p);
            if (at == working.end() || *at != p)
                working.insert(at, p);
        } else {
            remove_association(p.panel, p.detail, 1);
        }
    }
    return 1;
}

INT_PTR MtldtlDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        fill_metpan_list(GetDlgItem(dialog, IDC_MTLDTL_PANELS), 0);
        fill_detail_list(GetDlgItem(dialog, IDC_MTLDTL_DETAILS), 0, 0, 0, 0, 0);
        SetFocus(GetDlgItem(dialog, IDC_MTLDTL_PANELS));
        // FALSE tells the dialog manager that the focus has been set here and must not be moved to
        // the default control.
        return FALSE;
    case WM_MEASUREITEM: return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_DRAWITEM: return draw_matlist_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), 0);
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_MTLDTL_PANELS:
            if (HIWORD(wparam) == LBN_SELCHANGE)
                show_associations(dialog);
            return TRUE;
        case IDC_MTLDTL_DETAILS:
            if (HIWORD(wparam) == LBN_SELCHANGE)
                apply_associations(dialog);
            return TRUE;
        case IDC_MTLDTL_ALL:
        case IDC_MTLDTL_NONE: {
            HWND details = GetDlgItem(dialog, IDC_MTLDTL_DETAILS);
            const LRESULT top = SendMessageA(details, LB_GETTOPINDEX, 0, 0);
            // Index -1 applies to every row. LB_SETSEL sends no LBN_SELCHANGE, so the working list
            // has to be updated by the explicit call below; for the same reason show_associations
            // does not trigger a store.
            SendMessageA(details, LB_SETSEL, LOWORD(wparam) == IDC_MTLDTL_ALL ? TRUE : FALSE, -1);
            SendMessageA(details, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
            apply_associations(dialog);
            return TRUE;
        }
        case IDC_MTLDTL_OK: EndDialog(dialog, 1); return TRUE;
        case IDC_MTLDTL_CANCEL:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

int mtldtl_fn(HWND main)
{
    copy_associations();
    enable_planwindow(0);
    worldmap_enable(0);
    const INT_PTR result = DialogBoxParamA(nullptr, "MtldtlDlg", main, MtldtlDlgProc, 0);
    enable_planwindow(1);
    worldmap_enable(1);
    // Any result other than 1 drops the edits, including the -1 that DialogBoxParamA returns when
    // the dialog cannot be created. Both windows are enabled again on that path too.
    end_associations(static_cast<int>(result));
    return 1;
}
