/*
 * Edits title block borders, headers and settings through dialogs. The small dialogs share one
 * procedure, which keeps a pointer to the caller's data in the window and calls a fill and an
 * accept function. The header sheet uses one static set of working values instead: take_header
 * loads it from a record, the page shows and reads it, and give_header stores it back. A header's
 * positions, fonts and flags are kept per plot size, and the current size picks the slot. Commands
 * that change the drawing do so first and push the undo snapshot afterwards.
 */
#include "output/titleblock/tbedialogs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/hdrnames.h"
#include "model/numtext.h"
#include "model/units.h"
#include "model/winutil.h"
#include "output/printerfonts.h"
#include "output/titleblock/titleblock.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace {

// Stands in for an empty face name in a record and for a typed one that find_fontname does not
// know.
constexpr const char* DEFAULT_FONT = "Courier New";

// The header names that stand for a value the plot fills in.
constexpr int SEL_BORDER = 1, SEL_NAME = 2, SEL_VALUE = 4;

// A setting outside 0 to 4 is pulled to the nearer end, since the result is used as an array
// index: 7 gives 4, which the sheet's caption shows as E.
std::size_t current_size()
{
    return static_cast<std::size_t>(std::clamp(tbe_settings().tbe_plotsize, 0, 4));
}

// A value in sheet units as the whole number a dialog shows in a unit type.
int shown_value(double sheet, int type) { return static_cast<int>(std::lround(to_display_units(sheet, type))); }

// A whole number typed in a unit type, back in sheet units.
std::int32_t typed_value(HWND dialog, int id, int type)
{
    // Fields hold whole display units, so a stored value finer than that comes back rounded even
    // if the user did not touch it.
    return static_cast<std::int32_t>(std::lround(from_display_units(c_atoi(dlg_item_text(dialog, id)), type)));
}

// The limit applies to typing only; a longer number set here is still shown in full.
void show_number(HWND dialog, int id, int value, int limit)
{
    SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    SetDlgItemTextA(dialog, id, std::to_string(value).c_str());
}

// Clearing the field first ends the text with a zero and removes the tail of a longer old one. At
// most size - 1 characters are copied, 31 for a 32 byte field, so size must be at least 1.
void copy_text(char* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// A header kind whose name and value are two separate positions.
bool two_positions(const TBE_NODE& n)
{
    return n.special == TBE_TOTALAREA || (n.special == TBE_ORDINARY && !tbe_is_placeholder(n.header.name));
}

// Anything but Y or y, a zero byte included, counts as not shown.
bool shows_name(const HDR_REC& rec, std::size_t k) { return rec.show_name[k] == 'Y' || rec.show_name[k] == 'y'; }

// What a small dialog works on: the lParam of its WM_INITDIALOG, kept in
// its user data.
template <class T>
T& dialog_data(HWND dialog)
{
    // T must be the type whose address the caller passed as lParam. The settings dialog passes 0,
    // so its functions must not call this.
    return *reinterpret_cast<T*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// A small dialog: fill (its result is WM_INITDIALOG's), centred; OK
// (ok_id) runs accept and ends with 1, Cancel (ok_id + 1) or Esc with 0.
INT_PTR small_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, BOOL (*fill)(HWND), int ok_id,
                     void (*accept)(HWND))
{
    if (message == WM_INITDIALOG) {
        // The pointer is stored before fill runs because fill may read it through dialog_data.
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        const BOOL result = fill(dialog);
        center_window(dialog);
        return result;
    }
    if (message == WM_COMMAND)
        return dialog_okcancel(dialog, LOWORD(wparam), ok_id, ok_id + 1, accept);
    return FALSE;
}

// ---- Settings ----

constexpr const char* HANDLE_SIZES[] = {"Tiny", "Small", "Medium", "Large", "Huge"};

BOOL fill_settings(HWND dialog)
{
    const TBE_SETTINGS& s = tbe_settings();
    show_number(dialog, 100, shown_value(s.tbe_snapvalue, UT_THOUSANDTHS), 6);
    set_unit_label(GetDlgItem(dialog, 500), UT_THOUSANDTHS);
    // A stored size outside the list selects the nearer end instead of leaving the box empty.
    combo_set_strings(GetDlgItem(dialog, 101), HANDLE_SIZES, 5, std::clamp(s.tbe_handlesize, 0, 4));
    return TRUE;
}

void accept_settings(HWND dialog)
{
    TBE_SETTINGS& s = tbe_settings();
    // A negative step would make snapping jump toward zero: keep its size.
    s.tbe_snapvalue = std::abs(typed_value(dialog, 100, UT_THOUSANDTHS));
    // With no selection this is -1 and the old handle size stays.
    const LRESULT size = SendDlgItemMessageA(dialog, 101, CB_GETCURSEL, 0, 0);
    if (size >= 0 && size < 5)
        s.tbe_handlesize = static_cast<int>(size);
}

// ---- Border Properties ----

BOOL fill_border(HWND dialog)
{
    const BORDER_REC& b = dialog_data<BORDER_REC>(dialog);
    const std::int32_t ends[4] = {b.x1, b.y1, b.x2, b.y2};
    // Controls 100 to 103 hold x1, y1, x2 and y2, with their unit labels at 500 to 503;
    // accept_border reads them in the same order.
    for (int i = 0; i < 4; ++i) {
        show_number(dialog, 100 + i, shown_value(ends[i], UT_THOUSANDTHS), 6);
        set_unit_label(GetDlgItem(dialog, 500 + i), UT_THOUSANDTHS);
    }
    return TRUE;
}

void accept_border(HWND dialog)
{
    // This is the command's copy of the border; the command puts it into the list after OK.
    BORDER_REC& b = dialog_data<BORDER_REC>(dialog);
    b.x1 = typed_value(dialog, 100, UT_THOUSANDTHS);
    b.y1 = typed_value(dialog, 101, UT_THOUSANDTHS);
    b.x2 = typed_value(dialog, 102, UT_THOUSANDTHS);
    b.y2 = typed_value(dialog, 103, UT_THOUSANDTHS);
}

// ---- Align Headers ----

constexpr const char* ALIGNMENTS[] = {"Leftmost", "Rightmost", "Topmost", "Bottommost"};

BOOL fill_alignment(HWND dialog)
{
    // The index chosen here is handed to tbe_align_headers as the alignment, so the order of the
    // names must match the TBE_ALIGN_ values.
    combo_set_strings(GetDlgItem(dialog, 100), ALIGNMENTS, 4, 0);
    return TRUE;
}

void accept_alignment(HWND dialog)
{
    const LRESULT sel = SendDlgItemMessageA(dialog, 100, CB_GETCURSEL, 0, 0);
    dialog_data<int>(dialog) = sel >= 0 && sel < 4 ? static_cast<int>(sel) : 0;
}

// ---- Header picker ----

struct PICKER {
    // Not owned: it points at the caller's vector, which outlives the modal dialog.
    const std::vector<std::string>* entries = nullptr;
    int chosen = -1;
};

BOOL fill_picker(HWND dialog)
{
    HWND list = GetDlgItem(dialog, 102);
    // The list box index is returned as the index into entries, so the box has to keep this order.
    for (const std::string& e : *dialog_data<PICKER>(dialog).entries)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SetFocus(list);
    return FALSE;  // the focus is set
}

void accept_pick(HWND dialog)
{
    // LB_GETCURSEL gives -1 with nothing selected, and OK then picks the first entry.
    const LRESULT sel = SendDlgItemMessageA(dialog, 102, LB_GETCURSEL, 0, 0);
    dialog_data<PICKER>(dialog).chosen = sel >= 0 ? static_cast<int>(sel) : 0;
}

// ---- Header Properties ----

// The working values of the sheet, for the current plot size.
struct HEADER_SHEET {
    int special = 0;
    int allow_delete = 0;
    std::string name;
    int show_name = 1;
    std::int32_t name_x = 0, name_y = 0;
    int show_value = 1;
    std::int32_t value_x = 0, value_y = 0;
    int font_size = 9;
    int angle = 0;
    std::string font;
    // The units the two name fields are shown and read in.
    int name_x_type = UT_THOUSANDTHS, name_y_type = UT_THOUSANDTHS;
    // Set once the page has been filled. Until then EN_CHANGE is ignored and PSN_APPLY reads
    // nothing.
    bool filled = false;
    // 0 applied, 1 cancelled, 2 delete. Starting at 1 makes closing the sheet in some other way a
    // cancel.
    int result = 1;
};

// The window the sheet opens over (the active one unless a command says).
HWND g_sheet_parent = nullptr;

// There is one set of values, so only one sheet can be open at a time.
HEADER_SHEET& sheet()
{
    static HEADER_SHEET s;
    return s;
}

constexpr int ID_TYPE = 200, ID_NAME = 100, ID_SHOW_NAME = 101, ID_NAME_X = 102, ID_NAME_Y = 103,
              ID_SHOW_VALUE = 104, ID_VALUE_X = 105, ID_VALUE_Y = 106, ID_FONT_SIZE = 107, ID_ANGLE = 108,
              ID_FONT = 109, ID_SELECT_FONT = 110, ID_DELETE = 111;

const char* const YES_NO[] = {"Yes", "No"};

// The name comes from the edit field, not from the working values, because this also runs while
// the user types.
void set_type_label(HWND page)
{
    SetDlgItemTextA(page, ID_TYPE, tbe_header_type_label(sheet().special, dlg_item_text(page, ID_NAME).c_str()));
}

void fill_header_page(HWND page)
{
    HEADER_SHEET& s = sheet();
    char caption[48];
    std::snprintf(caption, sizeof caption, "Header Properties for Plot Size %c", static_cast<char>('A' + current_size()));
    SetWindowTextA(GetParent(page), caption);

    // 19 characters and the terminator fill the 20 bytes that take_header reads of a name.
    SendDlgItemMessageA(page, ID_NAME, EM_LIMITTEXT, 19, 0);
    // This sends EN_CHANGE while filled is still false, so the label is set by the direct call
    // below.
    SetDlgItemTextA(page, ID_NAME, s.name.c_str());
    set_type_label(page);
    // Yes is entry 0 and No entry 1, the reverse of the flag.
    combo_set_strings(GetDlgItem(page, ID_SHOW_NAME), YES_NO, 2, s.show_name ? 0 : 1);
    combo_set_strings(GetDlgItem(page, ID_SHOW_VALUE), YES_NO, 2, s.show_value ? 0 : 1);
    show_number(page, ID_NAME_X, shown_value(s.name_x, s.name_x_type), 6);
    show_number(page, ID_NAME_Y, shown_value(s.name_y, s.name_y_type), 6);
    set_unit_label(GetDlgItem(page, 602), s.name_x_type);
    set_unit_label(GetDlgItem(page, 603), s.name_y_type);
    show_number(page, ID_VALUE_X, shown_value(s.value_x, UT_THOUSANDTHS), 6);
    show_number(page, ID_VALUE_Y, shown_value(s.value_y, UT_THOUSANDTHS), 6);
    set_unit_label(GetDlgItem(page, 605), UT_THOUSANDTHS);
    set_unit_label(GetDlgItem(page, 606), UT_THOUSANDTHS);
    show_number(page, ID_FONT_SIZE, s.font_size, 3);
    show_number(page, ID_ANGLE, s.angle, 3);
    SendDlgItemMessageA(page, ID_FONT, EM_LIMITTEXT, FONTNAME_MAX, 0);
    SetDlgItemTextA(page, ID_FONT, s.font.c_str());
    if (!s.allow_delete)
        ShowWindow(GetDlgItem(page, ID_DELETE), SW_HIDE);
    HWND name = GetDlgItem(page, ID_NAME);
    SetFocus(name);
    SendMessageA(name, EM_SETSEL, 0, -1);
}

void read_header_page(HWND page)
{
    HEADER_SHEET& s = sheet();
    s.name = dlg_item_text(page, ID_NAME).substr(0, 19);
    // Only entry 1 means No; a missing selection (-1) counts as Yes.
    s.show_name = SendDlgItemMessageA(page, ID_SHOW_NAME, CB_GETCURSEL, 0, 0) == 1 ? 0 : 1;
    s.name_x = typed_value(page, ID_NAME_X, s.name_x_type);
    s.name_y = typed_value(page, ID_NAME_Y, s.name_y_type);
    s.show_value = SendDlgItemMessageA(page, ID_SHOW_VALUE, CB_GETCURSEL, 0, 0) == 1 ? 0 : 1;
    s.value_x = typed_value(page, ID_VALUE_X, UT_THOUSANDTHS);
    s.value_y = typed_value(page, ID_VALUE_Y, UT_THOUSANDTHS);
    s.font_size = c_atoi(dlg_item_text(page, ID_FONT_SIZE));
    s.angle = c_atoi(dlg_item_text(page, ID_ANGLE));
    // The face is looked up in the printer font list, which tbe_header_properties loads before the
    // sheet opens and frees after it closes.
    s.font = dlg_item_text(page, ID_FONT).substr(0, FONTNAME_MAX);
    // Only a face the plot printer has is kept.
    if (!find_fontname(s.font))
        s.font = DEFAULT_FONT;
    // Marks the values as read; tbe_header_properties wants this as well as the sheet's own OK.
    s.result = 0;
}

void header_page_command(HWND page, int id, int code)
{
    HEADER_SHEET& s = sheet();
    // The label follows the typed name, Special for a placeholder and Normal otherwise. Permanent
    // headers keep theirs whatever the name.
    if (id == ID_NAME && code == EN_CHANGE) {
        if (s.filled && s.special == TBE_ORDINARY)
            set_type_label(page);
    } else if (id == ID_SELECT_FONT && code == BN_CLICKED) {
        // The picker gets a copy, so the field changes only when a font was chosen.
        std::string font = dlg_item_text(page, ID_FONT);
        if (select_font(page, font, 0))
            SetDlgItemTextA(page, ID_FONT, font.c_str());
    } else if (id == ID_DELETE && code == BN_CLICKED && s.allow_delete) {
        if (MessageBoxA(page, "About to delete header from all plot sizes.  OK?", "Delete Header",
                        MB_YESNO | MB_TASKMODAL) == IDYES) {
            // The delete request is noted first, then the sheet is closed through its Cancel
            // button. Posting lets this handler return before the sheet goes away.
            s.result = 2;
            PostMessageA(GetParent(page), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        }
    }
}

// The sheet's working values from a record, for the current plot size;
// Name X/Y in the unit types the name asks for.
void take_header(const HDR_REC& rec, int special, int allow_delete)
{
    const std::size_t k = current_size();
    HEADER_SHEET& s = sheet();
    // Clears what the last run left, above all filled and result, so the page is filled again and
    // the outcome starts as cancelled.
    s = HEADER_SHEET{};
    s.special = special;
    // Only ordinary headers can be deleted, whatever the caller allows.
    s.allow_delete = special == TBE_ORDINARY && allow_delete ? 1 : 0;
    // The length is bounded because the field may be full with no terminator.
    s.name.assign(rec.name, strnlen(rec.name, 20));
    s.show_name = rec.show_name[k] == 'N' || rec.show_name[k] == 'n' ? 0 : 1;
    s.name_x = rec.name_x[k];
    s.name_y = rec.name_y[k];
    s.show_value = check_hdrflag(rec.show_value[k], rec.show_name[k]) ? 1 : 0;
    s.value_x = rec.value_x[k];
    s.value_y = rec.value_y[k];
    s.font_size = rec.text_size[k];
    s.angle = rec.angle[k];
    s.font.assign(rec.font[k].data(), strnlen(rec.font[k].data(), 32));
    if (s.font.empty())
        s.font = DEFAULT_FONT;
    // The units are settled once for the whole run. read_header_page converts back with the same
    // ones even when the user has changed the name in the sheet.
    if (s.name == "%NORTHARROW") {
        s.name_x_type = UT_ANGLE;
        s.name_y_type = UT_FEET;
    } else if (s.name == "%FILENAME") {
        s.name_x_type = UT_NUMBER;
    }
}

// The name is common to all plot sizes; the other values go into the current size's slot and leave
// the other sizes as they are.
void give_header(HDR_REC& rec)
{
    const std::size_t k = current_size();
    const HEADER_SHEET& s = sheet();
    copy_text(rec.name, sizeof rec.name, s.name);
    rec.show_name[k] = s.show_name ? 'Y' : 'N';
    rec.name_x[k] = s.name_x;
    rec.name_y[k] = s.name_y;
    set_hdrflag(&rec.show_value[k], s.show_value);
    rec.value_x[k] = s.value_x;
    rec.value_y[k] = s.value_y;
    rec.text_size[k] = s.font_size;
    rec.angle[k] = s.angle;
    copy_text(rec.font[k].data(), rec.font[k].size(), s.font);
}

// The selection bits of the parts a header no longer draws.
int drawn_selection(const TBE_NODE& n)
{
    const std::size_t k = current_size();
    int sel = n.selection;
    // With both parts selected the selection is 6; hiding the name clears bit 2 and leaves 4, the
    // value alone.
    if (two_positions(n)) {
        if (!shows_name(n.header, k))
            sel &= ~SEL_NAME;
        if (!check_hdrflag(n.header.show_value[k], n.header.show_name[k]))
            sel &= ~SEL_VALUE;
    } else if (!shows_name(n.header, k)) {
        // A header with a single point carries its selection in the value bit, but the name flag
        // decides whether it is drawn.
        sel &= ~SEL_VALUE;
    }
    return sel;
}

// ---- Alignment ----

// A selected header part and where it is.
struct ALIGN_POINT {
    TBE_NODE* node;
    bool name;  // the name position (else the value position or the single point)
    double x, y;
};

// Collects one point for each selected part at the current plot size. The points refer to nodes in
// the list, so the list must not change while they are in use.
std::vector<ALIGN_POINT> align_points()
{
    const std::size_t k = current_size();
    std::vector<ALIGN_POINT> points;
    for (TBE_NODE& n : tbe_list()) {
        if (n.kind != TBE_HEADER)
            continue;
        const HDR_REC& r = n.header;
        if (n.special == TBE_CUTLIST) {
            // The cut list moves as one piece, so either bit gives the same single point, its name
            // position.
            if (n.selection & (SEL_NAME | SEL_VALUE))
                points.push_back({&n, false, double(r.name_x[k]), double(r.name_y[k])});
        } else if (n.special == TBE_DRAWINGAREA) {
            // The area is represented by its midpoint: 1000 and 3000 give 2000. Converting to
            // double first keeps the sum from overflowing.
            if (n.selection & (SEL_NAME | SEL_VALUE))
                points.push_back({&n, false, (double(r.name_x[k]) + r.value_x[k]) / 2,
                                  (double(r.name_y[k]) + r.value_y[k]) / 2});
        } else {
            // A placeholder has no name position of its own, so its name bit adds no point.
            if ((n.selection & SEL_NAME) && two_positions(n))
                points.push_back({&n, true, double(r.name_x[k]), double(r.name_y[k])});
            if (n.selection & SEL_VALUE)
                points.push_back({&n, false, double(r.value_x[k]), double(r.value_y[k])});
        }
    }
    return points;
}

}  // namespace

bool tbe_is_placeholder(const char* name) { return is_title_block_header(name, true); }

// The name matters only for ordinary headers. The texts are literals, so the caller has nothing to
// free.
const char* tbe_header_type_label(int special, const char* name)
{
    switch (special) {
    case TBE_ORDINARY: return tbe_is_placeholder(name) ? "Special" : "Normal";
    case TBE_CUTLIST: return "Permanent (Cut List)";
    case TBE_TOTALAREA: return is_metric() ? "Permanent (Total Area)" : "Permanent (Total Square Feet)";
    case TBE_DRAWINGAREA: return "Permanent (Drawing Area)";
    case TBE_DETAILMATERIALS: return "Permanent (Detail Materials)";
    default: return "Unknown";
    }
}

// The OK button is 102 here, which makes Cancel 103; 100 and 101 are the two input fields.
INT_PTR TBE_SettingsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    return small_dialog(dialog, message, wparam, lparam, fill_settings, 102, accept_settings);
}

INT_PTR TBE_BorderPropertiesDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    return small_dialog(dialog, message, wparam, lparam, fill_border, 104, accept_border);
}

INT_PTR TBE_AlignHeadersDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    return small_dialog(dialog, message, wparam, lparam, fill_alignment, 101, accept_alignment);
}

INT_PTR TBE_HeaderPickerDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    return small_dialog(dialog, message, wparam, lparam, fill_picker, 100, accept_pick);
}

INT_PTR TBE_HeaderPropertiesPage1DlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const NMHDR*>(lparam);
        // This arrives each time the page becomes active; filling only once keeps what the user
        // has typed.
        if (n->code == PSN_SETACTIVE) {
            if (!sheet().filled) {
                center_window(GetParent(page));
                fill_header_page(page);
                sheet().filled = true;
            }
        } else if (n->code == PSN_APPLY) {
            if (sheet().filled)
                read_header_page(page);
        } else {
            return FALSE;
        }
        // A property page answers a notification through this slot, and the sheet reads it only
        // when the procedure returns TRUE. Zero accepts the activation or the apply.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    case WM_COMMAND: header_page_command(page, LOWORD(wparam), HIWORD(wparam)); return FALSE;
    default: return FALSE;
    }
}

// The record is written only when 0 is returned. The working values must be loaded before the
// sheet opens, since the page fills itself from them.
int tbe_header_properties(HDR_REC& rec, int special, int allow_delete)
{
    take_header(rec, special, allow_delete);
    enum_printerfonts(0, 1);
    static const PROPSHEET_PAGE_DEF page = {"TBE_HeaderPropertiesPage1Dlg", "General",
                                            TBE_HeaderPropertiesPage1DlgProc};
    HWND parent = g_sheet_parent ? g_sheet_parent : GetActiveWindow();
    const INT_PTR ok = run_property_sheet(parent, "Header Properties", &page, 1, 0);
    free_fontlist();
    HEADER_SHEET& s = sheet();
    // Delete closes the sheet as a cancel, so it has to be tested before ok is looked at.
    if (s.result == 2)
        return 2;
    if (ok != 1 || s.result != 0)
        return 1;
    give_header(rec);
    return 0;
}

int tbe_header_picker(HWND parent, const std::vector<std::string>& entries)
{
    PICKER picker{&entries, -1};
    if (!run_dialog_ok("TBE_HeaderPickerDlg", parent, TBE_HeaderPickerDlgProc, reinterpret_cast<LPARAM>(&picker)))
        return -1;
    return picker.chosen;
}

int tbe_cmd_settings(HWND parent) { return run_dialog_ok("TBE_SettingsDlg", parent, TBE_SettingsDlgProc, 0); }

int tbe_cmd_border_properties(HWND parent)
{
    const int size = static_cast<int>(current_size());
    TBE_NODE* first = nullptr;
    int count = 0;
    for (TBE_NODE& n : tbe_list())
        if (n.kind == TBE_BORDER && n.plot_size == size && (n.selection & SEL_BORDER)) {
            if (!first)
                first = &n;
            ++count;
        }
    // With no border or several selected, the command does nothing and opens no dialog.
    if (count != 1)
        return 0;
    BORDER_REC b = first->border;
    if (!run_dialog_ok("TBE_BorderPropertiesDlg", parent, TBE_BorderPropertiesDlgProc, reinterpret_cast<LPARAM>(&b)))
        return 0;
    first->border = b;
    // Pushed after the border is stored, so the snapshot holds the new ends.
    tbe_undo_push(501);
    return 1;
}

int tbe_cmd_header_properties(HWND parent)
{
    TBE_NODE* first = nullptr;
    int count = 0;
    for (TBE_NODE& n : tbe_list())
        if (n.kind == TBE_HEADER && (n.selection & (SEL_NAME | SEL_VALUE))) {
            if (!first)
                first = &n;
            // Headers are counted, not parts: one with both its name and value selected still
            // counts once.
            ++count;
        }
    if (count != 1)
        return 0;
    HDR_REC rec = first->header;
    g_sheet_parent = parent;
    const int result = tbe_header_properties(rec, first->special, 1);
    // Cleared so that a later direct call of tbe_header_properties opens over the active window
    // again.
    g_sheet_parent = nullptr;
    switch (result) {
    case 0:
        first->header = rec;
        // The new record must be in place first, because the selection is worked out from its show
        // flags.
        first->selection = drawn_selection(*first);
        break;
    case 2: tbe_list_remove(*first); break;
    default: return 0;
    }
    tbe_undo_push(504);
    return 1;
}

void tbe_align_headers(int alignment)
{
    std::vector<ALIGN_POINT> points = align_points();
    if (points.empty())
        return;
    const bool along_x = alignment == TBE_ALIGN_LEFTMOST || alignment == TBE_ALIGN_RIGHTMOST;
    auto coord = [along_x](const ALIGN_POINT& p) { return along_x ? p.x : p.y; };
    // Starting from a real point, not from zero, keeps the result right for coordinates of either
    // sign.
    double extreme = coord(points.front());
    for (const ALIGN_POINT& p : points) {
        const double c = coord(p);
        // Sheet x grows to the left and y downward.
        const bool greatest = alignment == TBE_ALIGN_LEFTMOST || alignment == TBE_ALIGN_BOTTOMMOST;
        // For Leftmost, x values of 100, 400 and 250 give 400.
        extreme = greatest ? std::max(extreme, c) : std::min(extreme, c);
    }
    // Midpoints can end in a half, so the target is rounded to a whole sheet unit once and shared
    // by all points.
    const auto target = static_cast<std::int32_t>(std::lround(extreme));
    const std::size_t k = current_size();
    for (const ALIGN_POINT& p : points) {
        HDR_REC& r = p.node->header;
        auto& name = along_x ? r.name_x : r.name_y;
        auto& value = along_x ? r.value_x : r.value_y;
        switch (p.node->special) {
        case TBE_CUTLIST: {
            // Both positions move by the same amount, which keeps their distance: with target 350,
            // a name at 300 and value at 500 become 350 and 550.
            const std::int32_t shift = target - name[k];
            name[k] += shift;
            value[k] += shift;
            break;
        }
        case TBE_DRAWINGAREA:
            name[k] = target;
            value[k] = target;
            break;
        // Only the part that was selected moves; the header's other position stays.
        default: (p.name ? name : value)[k] = target; break;
        }
    }
}

int tbe_cmd_align_headers(HWND parent)
{
    // Parts are counted here, so a single header with both its name and value selected is enough
    // to align.
    int parts = 0;
    for (const TBE_NODE& n : tbe_list())
        if (n.kind == TBE_HEADER)
            parts += ((n.selection & SEL_NAME) ? 1 : 0) + ((n.selection & SEL_VALUE) ? 1 : 0);
    if (parts < 2)
        return 0;
    int alignment = 0;
    if (!run_dialog_ok("TBE_AlignHeadersDlg", parent, TBE_AlignHeadersDlgProc, reinterpret_cast<LPARAM>(&alignment)))
        return 0;
    // This changes the list directly, so the snapshot is pushed after it and a cancelled dialog
    // leaves no undo step.
    tbe_align_headers(alignment);
    tbe_undo_push(505);
    return 1;
}
