// "ImportObjectsDlg": the file format of Import Objects and, for the aerial
// formats, the detail material of each roof-line type with its type filter.
#include <cstdint>
#include <string>

#include "materials/details.h"
#include "materials/picklists.h"
#include "model/matlistdraw.h"
#include "model/winutil.h"
#include "objects/importobj.h"
#include "objects/objsettings.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// Each line type's three controls share a row number added to these bases, so row 2 uses 202, 302
// and 402. WM_COMMAND finds the row again by subtracting the base, so the ranges must not overlap.
enum : int {
    IDC_IMPORT_FORMAT = 100,
    IDC_IMPORT_OK = 101,
    IDC_IMPORT_CANCEL = 102,
    IDC_IMPORT_MATERIAL = 200,  // + row
    IDC_IMPORT_FILTER = 300,
    IDC_IMPORT_LABEL = 400,
};

// The order is the stored format number: show_rows and store treat indexes 1 and 2 as the aerial
// formats and anything else as 0.
const char* const FORMAT_TEXTS[] = {"Vantrel", "Aerial Imagery", "Aerial Imagery (reverse y-axis)"};

// The detail type a row lists: ridge 1 ... headwall 8.
int row_type(int row) { return row + 1; }

HWND row_combo(HWND dialog, int row) { return GetDlgItem(dialog, IDC_IMPORT_MATERIAL + row); }

// Refilling replaces the combo's entries, so the material is selected again afterwards. Callers
// that want to keep the current choice must read it before calling.
void fill_row(HWND dialog, int row, int filtered, int material)
{
    HWND combo = row_combo(dialog, row);
    fill_detail_list(combo, 1, 1, filtered, row_type(row), 0);
    select_material_entry(combo, material, 0, 1);
}

// Loads one row from the settings. A stored material of another detail type switches the filter
// off and disables it, so that the list is filled unfiltered and the stored material can be
// selected. For row 0 (type 1) and a material of kind 3, the stored filter is ignored. A material
// of -1 fits every row and keeps the filter setting.
void init_row(HWND dialog, int row)
{
    const OBJECT_SETTINGS& s = object_settings();
    const int material = s.import_materialid[static_cast<std::size_t>(row)];
    bool on = s.import_filter[static_cast<std::size_t>(row)] != 0;
    bool enabled = true;
    if (material != -1 && get_detail_kind(material) != row_type(row)) {
        on = false;
        enabled = false;
    }
    CheckDlgButton(dialog, IDC_IMPORT_FILTER + row, on ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, IDC_IMPORT_FILTER + row), enabled);
    fill_row(dialog, row, on ? 1 : 0, material);
}

// The rows matter for the aerial formats only, so format 0 hides them, as does a combo without a
// selection (CB_ERR).
void show_rows(HWND dialog)
{
    const LRESULT format = SendDlgItemMessageA(dialog, IDC_IMPORT_FORMAT, CB_GETCURSEL, 0, 0);
    const int show = format == 1 || format == 2 ? SW_SHOW : SW_HIDE;
    for (int row = 0; row < IMPORT_LINE_TYPES; ++row)
        for (int base : {IDC_IMPORT_LABEL, IDC_IMPORT_MATERIAL, IDC_IMPORT_FILTER})
            ShowWindow(GetDlgItem(dialog, base + row), show);
}

// Applies the rule of init_row to the choice now in the combo: the filter can be used with no
// material or with one of the row's own type.
void enable_filter(HWND dialog, int row)
{
    const int chosen = get_material_entry(row_combo(dialog, row), 1);
    EnableWindow(GetDlgItem(dialog, IDC_IMPORT_FILTER + row),
                 chosen == -1 || get_detail_kind(chosen) == row_type(row));
}

// Saves the rows even while they are hidden, so choosing the polygon format keeps the aerial
// materials for a later import.
void store(HWND dialog)
{
    OBJECT_SETTINGS& s = object_settings();
    const LRESULT format = SendDlgItemMessageA(dialog, IDC_IMPORT_FORMAT, CB_GETCURSEL, 0, 0);
    s.importobjects_xmlfileformat = format == 1 || format == 2 ? static_cast<int>(format) : 0;
    for (int row = 0; row < IMPORT_LINE_TYPES; ++row) {
        int material = get_material_entry(row_combo(dialog, row), 1);
        // Only -1 (no material) and 0 to 999 are stored; 1000, for example, becomes -1.
        if (material < -1 || material > 999)
            material = -1;
        s.import_materialid[static_cast<std::size_t>(row)] = material;
        s.import_filter[static_cast<std::size_t>(row)] =
            IsDlgButtonChecked(dialog, IDC_IMPORT_FILTER + row) == BST_CHECKED ? 1 : 0;
    }
}

}  // namespace

INT_PTR ImportObjectsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        dialog::center_on_work_area(dialog, GetParent(dialog));
        HWND format = GetDlgItem(dialog, IDC_IMPORT_FORMAT);
        for (const char* text : FORMAT_TEXTS)
            SendMessageA(format, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        const int stored = object_settings().importobjects_xmlfileformat;
        // The format must be selected before show_rows, which reads it back from the combo. An
        // unknown stored value falls back to 0.
        SendMessageA(format, CB_SETCURSEL, static_cast<WPARAM>(stored == 1 || stored == 2 ? stored : 0), 0);
        for (int row = 0; row < IMPORT_LINE_TYPES; ++row)
            init_row(dialog, row);
        show_rows(dialog);
        SetFocus(format);
        // FALSE keeps the dialog manager from moving the focus that was just set.
        return FALSE;
    }
    // The material combos are owner-drawn, and the shared material list routines size and paint
    // their entries.
    case WM_MEASUREITEM:
        return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_DRAWITEM:
        return draw_matlist_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), 0);
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == IDC_IMPORT_FORMAT) {
            show_rows(dialog);
            return TRUE;
        }
        if (id >= IDC_IMPORT_MATERIAL && id < IDC_IMPORT_MATERIAL + IMPORT_LINE_TYPES) {
            enable_filter(dialog, id - IDC_IMPORT_MATERIAL);
            return TRUE;
        }
        if (id >= IDC_IMPORT_FILTER && id < IDC_IMPORT_FILTER + IMPORT_LINE_TYPES) {
            if (HIWORD(wparam) == BN_CLICKED) {
                const int row = id - IDC_IMPORT_FILTER;
                // The choice is read before fill_row empties the list, then passed back in so that
                // it is selected again if the new list still holds it.
                const int chosen = get_material_entry(row_combo(dialog, row), 1);
                fill_row(dialog, row, IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0, chosen);
            }
            return TRUE;
        }
        switch (id) {
        case IDC_IMPORT_OK:
            store(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_IMPORT_CANCEL:
        // IDCANCEL also arrives from Esc and the close box. Nothing was written to the settings
        // before OK, so there is nothing to undo.
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

int importobjects_dlg(HWND)
{
    return run_dialog_over_plan("ImportObjectsDlg", ImportObjectsDlgProc, 0);
}
