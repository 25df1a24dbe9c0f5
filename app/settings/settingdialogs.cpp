// The dimensions, notes and cutout settings dialogs of the settings hub.
#include "app/settings/settingdialogs.h"

#include <array>

#include "app/sections/cutoutdetails.h"
#include "app/sections/materialcheck.h"
#include "app/settings/settingprocs.h"
#include "materials/picklists.h"
#include "model/matlistdraw.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

LRESULT item(HWND dialog, int id, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0)
{
    return SendDlgItemMessageA(dialog, id, msg, wparam, lparam);
}

// The position of a text in the list is the code that gets stored, so the order of the texts must
// match the setting's values and the combo box must not sort them.
void add_strings(HWND dialog, int id, std::initializer_list<const char*> texts)
{
    for (const char* t : texts)
        item(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
}

// The selection of a drop-down list, entry 0 when the value has no entry
// (a damaged setting is shown, and stored, as the first choice).
void select_code(HWND dialog, int id, int code)
{
    // The range check uses the number of entries, so the list has to be filled before this call.
    // With the two arrow types, a stored code of 2 or -1 selects entry 0.
    const int count = static_cast<int>(item(dialog, id, CB_GETCOUNT));
    item(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(code >= 0 && code < count ? code : 0));
}

int selected_code(HWND dialog, int id)
{
    // CB_GETCURSEL answers -1 when nothing is selected; that is read as code 0, so the callers get
    // a valid position.
    const int sel = static_cast<int>(item(dialog, id, CB_GETCURSEL));
    return sel < 0 ? 0 : sel;
}

// ---- DimenSettingsDlg ------------------------------------------------------------------

enum : int {
    DS_UNITS = 100,
    DS_ARROWTYPE = 101,
    DS_TEXTSIZE = 102,
    DS_ARROWLABEL = 50,
    DS_UNITLABEL = 500,
};
constexpr int TEXTSIZE_CHARS = 6, TEXTSIZE_DECIMALS = 4;

// Draws from the selection in the list, not from the stored setting, so the sample follows a
// choice that OK has not stored yet.
void paint_arrowsample(HWND dialog, HDC dc)
{
    draw_dimen_arrowsample(dc, dimen_arrowsample_rect(dialog), selected_code(dialog, DS_ARROWTYPE));
}

// Paints at once, outside WM_PAINT. No erase is needed first because the drawing fills the whole
// sample rectangle.
void repaint_arrowsample(HWND dialog)
{
    HDC dc = GetDC(dialog);
    if (!dc)
        return;
    paint_arrowsample(dialog, dc);
    ReleaseDC(dialog, dc);
}

// Each list gets its texts before its selection, since select_code checks the code against the
// entries present.
void init_dimensettings(HWND dialog)
{
    const PROGRAM_SETTINGS& s = program_settings();
    add_strings(dialog, DS_UNITS, {"Feet and Inches", "Feet (decimal)", "Meters", "Centimeters", "Millimeters"});
    select_code(dialog, DS_UNITS, s.dimen_unittype);
    add_strings(dialog, DS_ARROWTYPE, {"Standard", "Tick"});
    select_code(dialog, DS_ARROWTYPE, s.dimen_arrowtype);
    set_dlg_value(dialog, DS_TEXTSIZE, s.dimen_textsize, TEXTSIZE_CHARS, TEXTSIZE_DECIMALS, 0, UT_FEET);
    set_unit_label(GetDlgItem(dialog, DS_UNITLABEL), UT_FEET);
}

// The accept step handed to dialog_okcancel. The text size is read back in feet, the unit in which
// init_dimensettings wrote it.
void store_dimensettings(HWND dialog)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.dimen_unittype = selected_code(dialog, DS_UNITS);
    s.dimen_arrowtype = selected_code(dialog, DS_ARROWTYPE);
    s.dimen_textsize = get_dlg_value(dialog, DS_TEXTSIZE, TEXTSIZE_CHARS, UT_FEET);
}

// ---- NoteSettingsDlg -------------------------------------------------------------------

enum : int { NS_TEXTSIZE = 100, NS_UNITLABEL = 500 };

void store_notesettings(HWND dialog)
{
    program_settings().note_textsize = get_dlg_value(dialog, NS_TEXTSIZE, TEXTSIZE_CHARS, UT_FEET);
}

// ---- CutoutSettingsDlg -----------------------------------------------------------------

enum : int { CS_OK = 400, CS_CANCEL = 401 };

// A material row: its cutout kind and edge, check box and list.
struct CutoutRow {
    // kind and edge are the two indexes into the rows of the cutout settings; check and list are
    // control ids of this dialog.
    int kind, edge, check, list;
};
// Kind 0 has a side and a top row but no bottom row. Loading, storing and the check box clicks all
// walk this table, so a new row needs only its entry here and its two controls.
constexpr std::array<CutoutRow, 8> CUTOUT_ROWS = {{
    {0, CUTOUT_SIDE, 100, 101},
    {0, CUTOUT_TOP, 110, 111},
    {1, CUTOUT_SIDE, 120, 121},
    {1, CUTOUT_TOP, 130, 131},
    {1, CUTOUT_BOTTOM, 140, 141},
    {2, CUTOUT_SIDE, 150, 151},
    {2, CUTOUT_TOP, 160, 161},
    {2, CUTOUT_BOTTOM, 170, 171},
}};
// The position in this array is also the index into the settings' prompt array: box 301 belongs to
// prompt[1].
constexpr std::array<int, 3> PROMPT_BOXES = {300, 301, 302};

// The indexes are not checked here; they are valid as long as the rows come from CUTOUT_ROWS.
CUTOUTDETAIL_ROW& row_of(CUTOUTDETAIL_SETTINGS& s, const CutoutRow& r)
{
    return s.rows[static_cast<std::size_t>(r.kind)][static_cast<std::size_t>(r.edge)];
}

void init_cutoutsettings(HWND dialog)
{
    CUTOUTDETAIL_SETTINGS& s = cutoutdetail_settings();
    for (const CutoutRow& r : CUTOUT_ROWS) {
        const CUTOUTDETAIL_ROW& row = row_of(s, r);
        init_materialcheck(dialog, r.list, row.material, r.check, row.add);
    }
    for (std::size_t k = 0; k < PROMPT_BOXES.size(); ++k)
        CheckDlgButton(dialog, PROMPT_BOXES[k], s.prompt[k] ? BST_CHECKED : BST_UNCHECKED);
}

// Reads back the same rows and boxes that init_cutoutsettings filled, writing straight into the
// shared settings.
void store_cutoutsettings(HWND dialog)
{
    CUTOUTDETAIL_SETTINGS& s = cutoutdetail_settings();
    for (const CutoutRow& r : CUTOUT_ROWS) {
        CUTOUTDETAIL_ROW& row = row_of(s, r);
        row.add = IsDlgButtonChecked(dialog, r.check) == BST_CHECKED ? 1 : 0;
        // The material is stored whether or not the row's box is checked, and passes through
        // valid_cutout_material first.
        row.material = valid_cutout_material(get_material_entry(GetDlgItem(dialog, r.list), 1));
    }
    for (std::size_t k = 0; k < PROMPT_BOXES.size(); ++k)
        s.prompt[k] = IsDlgButtonChecked(dialog, PROMPT_BOXES[k]) == BST_CHECKED ? 1 : 0;
}

}  // namespace

// Anchored to the label at run time, so the sample moves with the dialog layout. A label with
// client left 20 and bottom 40 gives the rectangle 10, 48 to 130, 72.
RECT dimen_arrowsample_rect(HWND dialog)
{
    RECT label{};
    GetWindowRect(GetDlgItem(dialog, DS_ARROWLABEL), &label);
    // GetWindowRect answers in screen coordinates. The rectangle is mapped to client coordinates
    // as two points, its top left and bottom right corners.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&label), 2);
    const int left = label.left - 10, top = label.bottom + 8;
    return RECT{left, top, left + 120, top + 24};
}

// Uses stock pens and brushes, which need no deletion. The previous pen and brush are selected
// again at the end, so the caller gets its device context back as it was.
void draw_dimen_arrowsample(HDC dc, const RECT& rect, int arrow_type)
{
    FillRect(dc, &rect, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // The empty brush keeps Polygon from filling the arrowheads, leaving just their outlines.
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int y = (rect.top + rect.bottom) / 2;
    // In a sample 120 pixels wide this leaves a margin of 10 pixels on both sides of the 100-pixel
    // line.
    const int x1 = rect.left + 10, x2 = x1 + 100;
    // The extension lines and the dimension line between them.
    for (int x : {x1, x2}) {
        MoveToEx(dc, x, rect.top + 3, nullptr);
        LineTo(dc, x, rect.bottom - 3);
    }
    MoveToEx(dc, x1, y, nullptr);
    LineTo(dc, x2, y);
    // Any type other than 1 is drawn with arrowheads, so an unexpected value still gives a
    // picture.
    if (arrow_type == 1) {
        for (int x : {x1, x2}) {
            // LineTo leaves out its end point, so the target lies one pixel further: the last
            // pixel drawn is x + 4, y - 4, which centres the tick on the extension line.
            MoveToEx(dc, x - 4, y + 4, nullptr);
            LineTo(dc, x + 5, y - 5);
        }
    } else {
        // Arrowheads pointing out at the extension lines.
        const POINT left[3] = {{x1, y}, {x1 + 9, y - 3}, {x1 + 9, y + 3}};
        const POINT right[3] = {{x2, y}, {x2 - 9, y - 3}, {x2 - 9, y + 3}};
        Polygon(dc, left, 3);
        Polygon(dc, right, 3);
    }
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
}

INT_PTR DimenSettingsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        init_dimensettings(dialog);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also marks the window as painted; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(dialog, &ps);
        paint_arrowsample(dialog, dc);
        EndPaint(dialog, &ps);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        // Other notifications of the list are taken without action. At CBN_SELCHANGE the list
        // already reports the new selection, so the repaint shows the new type.
        if (id == DS_ARROWTYPE) {
            if (HIWORD(wparam) == CBN_SELCHANGE)
                repaint_arrowsample(dialog);
            return TRUE;
        }
        return dialog_okcancel(dialog, id, IDOK, IDCANCEL, store_dimensettings) ? TRUE : FALSE;
    }
    default:
        break;
    }
    return FALSE;
}

INT_PTR NoteSettingsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        set_dlg_value(dialog, NS_TEXTSIZE, program_settings().note_textsize, TEXTSIZE_CHARS, TEXTSIZE_DECIMALS, 1,
                      UT_FEET);
        set_unit_label(GetDlgItem(dialog, NS_UNITLABEL), UT_FEET);
        // FALSE keeps the dialog manager from moving the focus to its own first control.
        return FALSE;  // the text size has the focus
    case WM_COMMAND:
        return dialog_okcancel(dialog, LOWORD(wparam), IDOK, IDCANCEL, store_notesettings) ? TRUE : FALSE;
    default:
        break;
    }
    return FALSE;
}

INT_PTR CutoutSettingsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        init_cutoutsettings(dialog);
        return TRUE;
    // Windows can send this message before WM_INITDIALOG, so the answer must not depend on
    // anything init_cutoutsettings sets up.
    case WM_MEASUREITEM:
        return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_DRAWITEM:
        return draw_matlist_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), 0);
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        // A click on a row's check box switches its material list on or off. Ids that belong to no
        // row's check box go on to the OK and Cancel handling.
        for (const CutoutRow& r : CUTOUT_ROWS)
            if (id == r.check) {
                if (HIWORD(wparam) == BN_CLICKED)
                    enable_bycheck(dialog, r.list, r.check);
                return TRUE;
            }
        return dialog_okcancel(dialog, id, CS_OK, CS_CANCEL, store_cutoutsettings) ? TRUE : FALSE;
    }
    default:
        break;
    }
    return FALSE;
}

int open_dimensettingsdlg(HWND owner)
{
    return run_dialog_ok("DimenSettingsDlg", owner, DimenSettingsDlgProc, 0);
}

int open_notesettingsdlg(HWND owner) { return run_dialog_ok("NoteSettingsDlg", owner, NoteSettingsDlgProc, 0); }

int open_cutoutsettingsdlg(HWND owner)
{
    return run_dialog_ok("CutoutSettingsDlg", owner, CutoutSettingsDlgProc, 0);
}
