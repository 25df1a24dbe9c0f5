// "DORMERDLG": the parameters of the dormer, dutch gable and eave
// extension wizards, their settings and the kept texts of a measurement.
#include "editing/dormerdlg.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "editing/dormpreview.h"
#include "materials/picklists.h"
#include "model/message.h"
#include "model/sections.h"
#include "model/sectnames.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/strhelp.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// Passed on every read and write of a value field, so the text written and the text read back
// share one width.
constexpr int VALUE_WIDTH = 12;  // characters of a value field
constexpr int VALUE_DECIMALS = 4;

// Template rows (dialog units) and their controls.
constexpr int ROW_STYLE = 33, ROW_SLOPE = 53, ROW_SPECIFY = 73, ROW_VALUE = 93, ROW_WIDTHTYPE = 113,
              ROW_WIDTH = 133;
// Controls that are hidden or moved together. The lists sit at namespace scope because copying an
// initializer_list, as the layouts' row loops do, copies only a reference to its array; here that
// array lives as long as the program.
const std::initializer_list<int> STYLE_ROW = {DD_STYLE_LABEL, DD_STYLE, 500};
const std::initializer_list<int> SLOPE_ROW = {DD_SLOPE_LABEL, DD_SLOPE, DD_SLOPE_UNIT, 600};
const std::initializer_list<int> SPECIFY_ROW = {401, DD_SPECIFY, 501, 601};
const std::initializer_list<int> VALUE_ROW = {DD_VALUE_LABEL, DD_VALUE, 402, 602};
const std::initializer_list<int> WIDTHTYPE_ROW = {405, DD_WIDTHTYPE};
const std::initializer_list<int> WIDTH_ROW = {DD_WIDTH_LABEL, DD_WIDTH, 404, 603};
const std::initializer_list<int> SIDE_ROW = {153, DD_SIDE, 154, 604};
const std::initializer_list<int> FRONT_ROW = {155, DD_FRONT, 156, 605};

// Position i here belongs to position i of DORMER_KEPT::texts. Both loops run to texts.size(), so
// order and length must match in the two places.
constexpr int KEPT_EDITS[5] = {DD_SLOPE, DD_VALUE, DD_WIDTH, DD_SIDE, DD_FRONT};

// The dialog's own state while it is open.
struct DIALOG_STATE {
    int kind = DK_DORMER;
    int style = DS_GABLE;  // the style the layout shows
};
// One instance, so one dialog at a time. init_dormerdlg resets it at each opening, and the helpers
// below read kind and style from it instead of taking parameters.
DIALOG_STATE g_dlg;

// A missing state or a kind out of range counts as a dormer, so the result can index TITLES in
// init_dormerdlg without a further test.
int wizard_kind()
{
    const DORMER_STATE* st = dormer_state();
    return st && st->kind >= DK_DORMER && st->kind <= DK_EAVEEXTENSION ? st->kind : DK_DORMER;
}

// CB_GETCURSEL gives -1 when nothing is selected, which is why callers test the range before they
// index a table or store the position.
int selection(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

// Callers treat the combo position as the meaning of an entry, so the order of entries is fixed
// and the combo must not sort them. Selecting by message sends no CBN_SELCHANGE: the caller has to
// bring labels and buttons up to date itself.
void fill_combo(HWND dialog, int id, std::initializer_list<const char*> entries, int selected)
{
    HWND combo = GetDlgItem(dialog, id);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const char* e : entries)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e));
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void show(HWND dialog, std::initializer_list<int> ids, bool shown)
{
    for (int id : ids)
        ShowWindow(GetDlgItem(dialog, id), shown ? SW_SHOW : SW_HIDE);
}

// MapDialogRect scales by the dialog's font, so rows given in template units land correctly
// whatever the pixel size of a unit is.
int dialog_units_y(HWND dialog, int y)
{
    RECT r{0, y, 0, y};
    MapDialogRect(dialog, &r);
    return r.top;
}

// Moves the controls of a template row from its row to another: each
// control keeps its own offset from the row, in dialog units.
void move_row(HWND dialog, std::initializer_list<int> ids, int from_row, int to_row)
{
    // Expects the control still at its template place, so a row can be moved once per opening: a
    // second call with the same from_row would measure a wrong offset.
    for (int id : ids) {
        HWND c = GetDlgItem(dialog, id);
        RECT r{};
        GetWindowRect(c, &r);
        // A RECT is passed as two points, from screen to client coordinates, which SetWindowPos
        // expects for a child window.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        // Finds the control's row in dialog units by trying each unit from 5 above from_row to 5
        // below. A control at 75 in row 73 stops at y = 75; moved to row 33 it goes to 75 + 33 -
        // 73 = 35. An offset of more than 5 units would be cut to 5.
        int y = from_row - 5;
        while (y < from_row + 5 && dialog_units_y(dialog, y) < r.top)
            ++y;
        int top = dialog_units_y(dialog, y + to_row - from_row);
        SetWindowPos(c, nullptr, r.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void set_value(HWND dialog, int id, double value, int unit_type)
{
    set_dlg_value(dialog, id, value, VALUE_WIDTH, VALUE_DECIMALS, 0, unit_type);
}

double get_value(HWND dialog, int id, int unit_type) { return get_dlg_value(dialog, id, VALUE_WIDTH, unit_type); }

// Selects the whole text so that typing replaces it. SetFocus also raises the field's focus
// notification, which redraws the preview through on_command.
void select_text(HWND dialog, int id)
{
    HWND c = GetDlgItem(dialog, id);
    SetFocus(c);
    SendMessageA(c, EM_SETSEL, 0, -1);
}

// ---- Labels and combos by wizard ----

void set_value_label(HWND dialog, bool after_change)
{
    // Reads the specify combo and g_dlg.style, so both must be set first. With no selection the
    // first label of the wizard is used. after_change affects only the spelling for position 1 of
    // a dutch gable.
    int sel = selection(dialog, DD_SPECIFY);
    const char* label = "&Elevation:";
    if (g_dlg.kind == DK_DORMER) {
        static constexpr const char* ROOF[3] = {"&Elevation:", "&Edge Length:", "Ridg&e Length:"};
        static constexpr const char* SHED[3] = {"&Elevation:", "L&ength:", "L&ength On Slope:"};
        if (sel >= 0 && sel <= 2)
            label = g_dlg.style == DS_SHED ? SHED[sel] : ROOF[sel];
    } else if (g_dlg.kind == DK_DUTCHGABLE) {
        static constexpr const char* DUTCH[4] = {"&Width:", "&Width on Slope:", "&Up:", "&Up On Slope:"};
        label = sel >= 0 && sel <= 3 ? DUTCH[sel] : DUTCH[0];
        if (sel == 1 && after_change)
            label = "&Width On Slope:";
    } else {
        label = sel == 1 ? "&Length On Slope:" : "&Length:";
    }
    SetDlgItemTextA(dialog, DD_VALUE_LABEL, label);
}

// Both lists have three entries, so a position survives a change of style: position 1 is "Edge
// Length" for a gable and becomes "Length" for a shed.
void fill_specify_combo(HWND dialog, int selected)
{
    if (selected < 0 || selected > 2)
        selected = 0;
    if (g_dlg.style == DS_SHED)
        fill_combo(dialog, DD_SPECIFY, {"Elevation", "Length", "Length On Slope"}, selected);
    else
        fill_combo(dialog, DD_SPECIFY, {"Elevation", "Edge Length", "Ridge Length"}, selected);
}

// The width type combo of a dormer; Shed and Barrel know only "Width".
void fill_widthtype_combo(HWND dialog, int selected)
{
    // The single entry forces position 0, so save_dormdata can't take a shed's or barrel's width
    // as one on the slope. Going back to Gable or Hip then starts at "Width" too.
    if (g_dlg.style == DS_SHED || g_dlg.style == DS_BARREL) {
        fill_combo(dialog, DD_WIDTHTYPE, {"Width"}, 0);
    } else {
        fill_combo(dialog, DD_WIDTHTYPE, {"Width", "Width On Slope"}, selected >= 0 && selected <= 1 ? selected : 0);
    }
    SetDlgItemTextA(dialog, DD_WIDTH_LABEL, selection(dialog, DD_WIDTHTYPE) == 1 ? "&Width On Slope:" : "&Width:");
}

// Row 151 for a barrel (its height) or another style (its slope).
void show_slope_row(HWND dialog, bool barrel)
{
    // One edit serves as slope or as barrel height, each with its own setting and unit. The value
    // is loaded from the settings, so text typed for the other meaning is dropped. The overhang
    // buttons 604 and 605 are left to enable_dormspecify.
    const PROGRAM_SETTINGS& s = program_settings();
    SetDlgItemTextA(dialog, DD_SLOPE_LABEL, barrel ? "&Height:" : "&Slope:");
    set_unit_label(GetDlgItem(dialog, DD_SLOPE_UNIT), barrel ? UT_FEET : UT_SLOPE);
    if (barrel)
        set_value(dialog, DD_SLOPE, s.dorm_height, UT_FEET);
    else
        set_value(dialog, DD_SLOPE, s.dorm_slope, UT_SLOPE);
    show(dialog, {DD_SIDE, DD_FRONT, 153, 154, 155, 156}, !barrel);
}

void init_dormer_layout(HWND dialog, bool reopen)
{
    PROGRAM_SETTINGS& s = program_settings();
    const DORMER_KEPT& k = dormer_kept();
    // After a measurement the combo positions come from the kept data. The edits are still filled
    // from the settings here; init_dormerdlg writes the kept texts over them afterwards.
    int style = reopen ? k.style : s.dorm_type;
    if (style < DS_GABLE || style > DS_BARREL)
        style = DS_GABLE;
    // Set before the combos and labels are filled, because those helpers choose their entries by
    // g_dlg.style.
    g_dlg.style = style;
    fill_combo(dialog, DD_STYLE, {"Gable", "Hip", "Shed", "Barrel"}, style);
    show_slope_row(dialog, style == DS_BARREL);

    int specify = reopen ? k.specify : s.dorm_specify;
    if (specify < 0 || specify > 2) {
        specify = 0;
        s.dorm_specify = 0;
    }
    fill_specify_combo(dialog, specify);
    set_value_label(dialog, false);
    // One setting holds the number whatever specify says it is, elevation or length; save_dormdata
    // stores it the same way.
    set_value(dialog, DD_VALUE, s.dorm_elev, UT_FEET);

    int widthtype = reopen ? k.widthtype : s.dorm_widthtype;
    if (style == DS_SHED || style == DS_BARREL)
        s.dorm_widthtype = 0;
    if (widthtype < 0 || widthtype > 1)
        widthtype = 0;
    fill_widthtype_combo(dialog, widthtype);
    set_value(dialog, DD_WIDTH, s.dorm_width, UT_FEET);
    set_value(dialog, DD_SIDE, s.dorm_Xoff, UT_INCHES_M);
    set_value(dialog, DD_FRONT, s.dorm_Yoff, UT_INCHES_M);
    set_unit_label(GetDlgItem(dialog, 402), UT_FEET);
    set_unit_label(GetDlgItem(dialog, 404), UT_FEET);
    set_unit_label(GetDlgItem(dialog, 154), UT_INCHES_M);
    set_unit_label(GetDlgItem(dialog, 156), UT_INCHES_M);
    show(dialog, {DD_DETAILS}, false);
}

void init_dutchgable_layout(HWND dialog, bool reopen)
{
    PROGRAM_SETTINGS& s = program_settings();
    const DORMER_KEPT& k = dormer_kept();
    // Hides what a dutch gable doesn't use, then closes the gaps: specify goes to 33, value to 53,
    // front overhang to 73 and the details box to 93. Each control is moved once, so the order of
    // the moves doesn't matter.
    for (auto row : {STYLE_ROW, SLOPE_ROW, WIDTHTYPE_ROW, WIDTH_ROW, SIDE_ROW})
        show(dialog, row, false);
    move_row(dialog, SPECIFY_ROW, ROW_SPECIFY, ROW_STYLE);
    move_row(dialog, VALUE_ROW, ROW_VALUE, ROW_SLOPE);
    move_row(dialog, FRONT_ROW, 173, ROW_SPECIFY);
    move_row(dialog, {DD_DETAILS}, ROW_WIDTHTYPE, ROW_VALUE);

    int position = 0;
    if (reopen) {
        // The kept value is a combo position already, while the setting holds a code whose order
        // differs. Only the setting is converted: code 1 selects position 2, "Up".
        position = k.specify >= 0 && k.specify <= 3 ? k.specify : 0;
    } else {
        if (s.dutchgable_specify < 0 || s.dutchgable_specify > 3)
            s.dutchgable_specify = 0;
        position = dutchgable_position_of_code(s.dutchgable_specify);
    }
    fill_combo(dialog, DD_SPECIFY, {"Width", "Width On Slope", "Up", "Up On Slope"}, position);
    set_value_label(dialog, false);
    set_value(dialog, DD_VALUE, s.dutchgable_specifydistance, UT_FEET);
    set_value(dialog, DD_FRONT, s.dutchgable_frontoverhang, UT_INCHES_M);
    set_unit_label(GetDlgItem(dialog, 402), UT_FEET);
    set_unit_label(GetDlgItem(dialog, 156), UT_INCHES_M);
    CheckDlgButton(dialog, DD_DETAILS, (reopen ? k.details : s.dutchgable_dodetails) ? BST_CHECKED : BST_UNCHECKED);
}

void init_eaveextension_layout(HWND dialog, bool reopen)
{
    PROGRAM_SETTINGS& s = program_settings();
    const DORMER_KEPT& k = dormer_kept();
    for (auto row : {STYLE_ROW, SIDE_ROW, FRONT_ROW, WIDTHTYPE_ROW})
        show(dialog, row, false);
    // With the style row hidden, the used rows move up to 33, 53, 73 and 93. The details box needs
    // no move: it already stands at row 113, where the width type is hidden.
    move_row(dialog, SLOPE_ROW, ROW_SLOPE, ROW_STYLE);
    move_row(dialog, SPECIFY_ROW, ROW_SPECIFY, ROW_SLOPE);
    move_row(dialog, VALUE_ROW, ROW_VALUE, ROW_SPECIFY);
    move_row(dialog, WIDTH_ROW, ROW_WIDTH, ROW_VALUE);

    SetDlgItemTextA(dialog, DD_SLOPE_LABEL, "&Slope:");
    set_value(dialog, DD_SLOPE, s.eaveextension_slope, UT_SLOPE);
    set_unit_label(GetDlgItem(dialog, DD_SLOPE_UNIT), UT_SLOPE);
    int specify = reopen ? k.specify : s.eaveextension_specify;
    if (specify < 0 || specify > 1) {
        specify = 0;
        s.eaveextension_specify = 0;
    }
    fill_combo(dialog, DD_SPECIFY, {"Length", "Length On Slope"}, specify);
    set_value_label(dialog, false);
    set_value(dialog, DD_VALUE, s.eaveextension_specifydistance, UT_FEET);
    set_value(dialog, DD_WIDTH, s.eaveextension_width, UT_FEET);
    set_unit_label(GetDlgItem(dialog, 402), UT_FEET);
    set_unit_label(GetDlgItem(dialog, 404), UT_FEET);
    CheckDlgButton(dialog, DD_DETAILS,
                   (reopen ? k.details : s.eaveextension_dodetails) ? BST_CHECKED : BST_UNCHECKED);
}

// The edits a wizard shows (the kept texts it puts back).
bool edit_shown(int id)
{
    // Limits the restored texts to edits in use. For a barrel DD_SLOPE counts as shown because it
    // holds the height, while the two overhangs don't.
    switch (g_dlg.kind) {
    case DK_DUTCHGABLE: return id == DD_VALUE || id == DD_FRONT;
    case DK_EAVEEXTENSION: return id == DD_SLOPE || id == DD_VALUE || id == DD_WIDTH;
    default: return g_dlg.style != DS_BARREL || (id != DD_SIDE && id != DD_FRONT);
    }
}

void style_changed(HWND dialog)
{
    int style = selection(dialog, DD_STYLE);
    if (style < DS_GABLE || style > DS_BARREL)
        style = DS_GABLE;
    int old = g_dlg.style;
    g_dlg.style = style;
    // The order matters: g_dlg.style picks the new entries, the old selection is read before the
    // refill clears the list, and the label then follows the refilled combo.
    fill_specify_combo(dialog, selection(dialog, DD_SPECIFY));
    set_value_label(dialog, true);
    fill_widthtype_combo(dialog, selection(dialog, DD_WIDTHTYPE));
    // Only a change to or from Barrel alters what this edit means. From Gable to Hip the row is
    // left alone, so a slope already typed stays.
    if ((style == DS_BARREL) != (old == DS_BARREL))
        show_slope_row(dialog, style == DS_BARREL);
    enable_dormspecify(dialog);
    draw_dormpreview(dialog);
}

// A warning with the field selected; the dialog stays open.
void refuse_field(HWND dialog, int id, const char* text)
{
    show_message(text);
    select_text(dialog, id);
}

void on_ok(HWND dialog)
{
    char name[SECT_NAME_LEN + 1] = {};
    GetDlgItemTextA(dialog, DD_NAME, name, sizeof name);
    if (!check_uniquename(name, 1)) {
        select_text(dialog, DD_NAME);
        return;
    }
    // An extension without width or length would be a section without
    // area, or one turned into the roof.
    if (g_dlg.kind == DK_EAVEEXTENSION) {
        // Written as "not above 0" so that a value that is not a number is refused as well.
        if (!(get_value(dialog, DD_WIDTH, UT_FEET) > 0.0)) {
            refuse_field(dialog, DD_WIDTH, "WARNING: The width of an eave extension must be above 0.");
            return;
        }
        if (!(get_value(dialog, DD_VALUE, UT_FEET) > 0.0)) {
            refuse_field(dialog, DD_VALUE, "WARNING: The length of an eave extension must be above 0.");
            return;
        }
    }
    // Reached only when all checks have passed; a refused field leaves state and settings as they
    // were.
    save_dormdata(dialog, dormer_state());
    EndDialog(dialog, DORMERDLG_OK);
}

void on_command(HWND dialog, int id, int code)
{
    if (id >= DD_SPECIFY_FIRST && id <= DD_SPECIFY_FIRST + 5) {
        if (code == BN_CLICKED) {
            // The order is needed: texts and combos are read while the dialog exists, and
            // set_dormpickcaption looks up the button number stored just before it.
            keep_dormtexts(dialog);
            dormer_kept().button = id - DD_SPECIFY_FIRST;
            set_dormpickcaption(dialog);
            EndDialog(dialog, DORMERDLG_SPECIFY);
        } else if (code == BN_SETFOCUS) {
            draw_dormpreview(dialog);
        }
        return;
    }
    switch (id) {
    case IDOK:
        if (code == BN_CLICKED)
            on_ok(dialog);
        else if (code == BN_SETFOCUS)
            draw_dormpreview(dialog);
        return;
    case IDCANCEL:
        if (code == BN_CLICKED)
            EndDialog(dialog, DORMERDLG_CANCEL);
        else if (code == BN_SETFOCUS)
            draw_dormpreview(dialog);
        return;
    case DD_NAME:
        if (code == EN_CHANGE)
            check_name_field(dialog, DD_NAME, IDOK, DD_WARNING, 0);
        else if (code == EN_SETFOCUS)
            draw_dormpreview(dialog);
        return;
    case DD_STYLE:
        if (code == CBN_SELCHANGE && g_dlg.kind == DK_DORMER)
            style_changed(dialog);
        else if (code == CBN_SETFOCUS)
            draw_dormpreview(dialog);
        return;
    case DD_SPECIFY:
        if (code == CBN_SELCHANGE) {
            set_value_label(dialog, true);
            enable_dormspecify(dialog);
            draw_dormpreview(dialog);
        } else if (code == CBN_SETFOCUS) {
            draw_dormpreview(dialog);
        }
        return;
    case DD_WIDTHTYPE:
        // Only the label and the button change. The number in the field is not converted; on OK it
        // is read in the new sense.
        if (code == CBN_SELCHANGE) {
            SetDlgItemTextA(dialog, DD_WIDTH_LABEL,
                            selection(dialog, DD_WIDTHTYPE) == 1 ? "&Width On Slope:" : "&Width:");
            enable_dormspecify(dialog);
            draw_dormpreview(dialog);
        } else if (code == CBN_SETFOCUS) {
            draw_dormpreview(dialog);
        }
        return;
    case DD_DETAILS:
        if (code == BN_SETFOCUS)
            draw_dormpreview(dialog);
        return;
    case DD_SLOPE:
    case DD_VALUE:
    case DD_WIDTH:
    case DD_SIDE:
    case DD_FRONT:
        if (code == EN_SETFOCUS)
            draw_dormpreview(dialog);
        return;
    default: return;
    }
}

}  // namespace

// The function's static object outlives the dialog, which is how the texts and the measured
// distance pass from one opening to the next. Callers get a reference and write into it directly.
DORMER_KEPT& dormer_kept()
{
    static DORMER_KEPT kept;
    return kept;
}

// The combo lists both widths first, the codes don't: positions 0 to 3 are stored as 0, 3, 1, 2.
// "Width On Slope" is position 1 and code 3.
int dutchgable_code_of_position(int position)
{
    static constexpr int CODES[4] = {0, 3, 1, 2};
    return position >= 0 && position <= 3 ? CODES[position] : 0;
}

// The exact inverse of dutchgable_code_of_position, so a stored choice comes back at the same
// entry; change both tables together.
int dutchgable_position_of_code(int code)
{
    static constexpr int POSITIONS[4] = {0, 2, 3, 1};
    return code >= 0 && code <= 3 ? POSITIONS[code] : 0;
}

// Buttons 600 and 601 have no field to receive a distance, see FIELDS in init_dormerdlg. The
// others hidden here belong to rows the wizard doesn't use.
void hide_dormspecify(HWND dialog)
{
    show(dialog, {600, 601}, false);
    if (g_dlg.kind == DK_DUTCHGABLE)
        show(dialog, {603, 604}, false);
    else if (g_dlg.kind == DK_EAVEEXTENSION)
        show(dialog, {604, 605}, false);
}

void enable_dormspecify(HWND dialog)
{
    // A distance measured on the plan is horizontal, so the value button is off for an elevation
    // and for lengths on the slope. A gable allows positions 1 and 2, a shed only 1, a dutch gable
    // 0 and 2, an eave extension 0. Call this after every change of style, specify or width type.
    int specify = selection(dialog, DD_SPECIFY);
    switch (g_dlg.kind) {
    case DK_DORMER: {
        bool value = g_dlg.style == DS_SHED ? specify == 1 : specify == 1 || specify == 2;
        EnableWindow(GetDlgItem(dialog, 602), value);
        EnableWindow(GetDlgItem(dialog, 603), selection(dialog, DD_WIDTHTYPE) != 1);
        show(dialog, {604, 605}, g_dlg.style != DS_BARREL);
        break;
    }
    case DK_DUTCHGABLE: EnableWindow(GetDlgItem(dialog, 602), specify != 1 && specify != 3); break;
    default: EnableWindow(GetDlgItem(dialog, 602), specify != 1); break;
    }
}

void set_dormpickcaption(HWND dialog)
{
    // Follows the cases in which enable_dormspecify leaves a button on; any other combination
    // keeps the plain caption. It reads the combos, so it must run before the dialog closes.
    std::string caption = "DISTANCE";
    int button = DD_SPECIFY_FIRST + dormer_kept().button;
    int specify = selection(dialog, DD_SPECIFY);
    switch (g_dlg.kind) {
    case DK_DORMER:
        if (button == 602) {
            if (g_dlg.style != DS_SHED && specify == 1)
                caption = "DORMER EDGE LENGTH";
            else if (g_dlg.style != DS_SHED && specify == 2)
                caption = "DORMER RIDGE LENGTH";
            else if (g_dlg.style == DS_SHED && specify == 1)
                caption = "DORMER LENGTH";
        } else if (button == 603 && selection(dialog, DD_WIDTHTYPE) == 0) {
            caption = "DORMER WIDTH";
        } else if (button == 604) {
            caption = "DORMER SIDE OVERHANG";
        } else if (button == 605) {
            caption = "DORMER FRONT OVERHANG";
        }
        break;
    case DK_DUTCHGABLE:
        if (button == 602 && specify == 0)
            caption = "DUTCH GABLE WIDTH";
        else if (button == 602 && specify == 2)
            caption = "DUTCH GABLE UP";
        else if (button == 605)
            caption = "DUTCH GABLE FRONT OVERHANG";
        break;
    default:
        if (button == 602 && specify == 0)
            caption = "EAVE EXTENSION LENGTH";
        else if (button == 603)
            caption = "EAVE EXTENSION WIDTH";
        break;
    }
    dormer_kept().caption = caption;
}

void keep_dormtexts(HWND dialog)
{
    DORMER_KEPT& k = dormer_kept();
    k.name = dlg_item_text(dialog, DD_NAME);
    // Positions are kept as read, -1 included; the layouts check their range when the dialog opens
    // again.
    k.style = selection(dialog, DD_STYLE);
    k.specify = selection(dialog, DD_SPECIFY);
    k.widthtype = selection(dialog, DD_WIDTHTYPE);
    // Whole texts: a text cut short would come back as another value.
    for (std::size_t i = 0; i < k.texts.size(); ++i)
        k.texts[i] = dlg_item_text(dialog, KEPT_EDITS[i]);
    k.details = IsDlgButtonChecked(dialog, DD_DETAILS) == BST_CHECKED ? 1 : 0;
}

void init_dormerdlg(HWND dialog, int reopen)
{
    // Any other code counts as a fresh opening, with a newly made name and the values of the
    // settings.
    const bool reopening = reopen == DORMERDLG_MEASURED || reopen == DORMERDLG_MEASURE_CANCELLED;
    g_dlg = DIALOG_STATE{};
    g_dlg.kind = wizard_kind();
    const DORMER_KEPT& k = dormer_kept();

    // Declared outside the if because section refers to its name until the end of the function.
    // Without a current section the name stays empty.
    SECT_REC current;
    const char* section = "";
    if (SECT_NODE* node = current_section()) {
        current = node->rec;
        section = current.name;
    }
    static constexpr const char* TITLES[3] = {"Create Dormer for Section %s", "Create Dutch Gable for Section %s",
                                              "Create Eave Extension for Section %s"};
    char title[96];
    std::snprintf(title, sizeof title, TITLES[g_dlg.kind], section);
    SetWindowTextA(dialog, title);

    // Limits what can be typed, so that the text fits the SECT_NAME_LEN + 1 buffer in on_ok.
    SendDlgItemMessageA(dialog, DD_NAME, EM_LIMITTEXT, SECT_NAME_LEN, 0);
    if (reopening) {
        SetDlgItemTextA(dialog, DD_NAME, k.name.c_str());
    } else {
        char name[SECT_NAME_LEN + 1] = {};
        make_unique_name(name, section);
        SetDlgItemTextA(dialog, DD_NAME, name);
    }
    check_name_field(dialog, DD_NAME, IDOK, DD_WARNING, 0);

    show(dialog, {500, 501}, false);
    hide_dormspecify(dialog);
    if (g_dlg.kind == DK_DUTCHGABLE)
        init_dutchgable_layout(dialog, reopening);
    else if (g_dlg.kind == DK_EAVEEXTENSION)
        init_eaveextension_layout(dialog, reopening);
    else
        init_dormer_layout(dialog, reopening);

    // Must follow the layout, which fills the edits from the settings and sets the style
    // edit_shown looks at. The texts go back as typed, without a round trip through a number.
    if (reopening)
        for (std::size_t i = 0; i < k.texts.size(); ++i)
            if (edit_shown(KEPT_EDITS[i]))
                SetDlgItemTextA(dialog, KEPT_EDITS[i], k.texts[i].c_str());
    enable_dormspecify(dialog);

    if (!reopening) {
        select_text(dialog, DD_NAME);
        return;
    }
    // Indexed by the kept button: 3 stands for button 603 and leads to DD_WIDTH. An entry of 0
    // means no field takes a distance.
    static constexpr int FIELDS[6] = {0, 0, DD_VALUE, DD_WIDTH, DD_SIDE, DD_FRONT};
    int field = k.button >= 0 && k.button <= 5 ? FIELDS[k.button] : 0;
    if (field == 0)
        return;
    // Comes after the kept texts, which would otherwise overwrite the measured value. The distance
    // is in feet and the overhangs are in inches, so 1.5 feet fills an overhang with 18. After a
    // cancelled measurement the old text stays and is only selected.
    if (reopen == DORMERDLG_MEASURED) {
        bool inches = field == DD_SIDE || field == DD_FRONT;
        set_value(dialog, field, inches ? k.distance * 12.0 : k.distance, inches ? UT_INCHES_M : UT_FEET);
    }
    select_text(dialog, field);
}

void save_dormdata(HWND dialog, DORMER_STATE* st)
{
    if (!st) {
        show_stringmsg(MSG_NULL_POINTER, "save_dormdata");
        return;
    }
    PROGRAM_SETTINGS& s = program_settings();
    std::string name = dlg_item_text(dialog, DD_NAME);
    trim_blanks(name, 1);
    std::snprintf(st->name, sizeof st->name, "%s", name.c_str());

    if (g_dlg.kind == DK_DORMER) {
        st->style = selection(dialog, DD_STYLE);
        if (st->style < DS_GABLE || st->style > DS_BARREL)
            st->style = DS_GABLE;
        s.dorm_type = st->style;
        const bool barrel = st->style == DS_BARREL;
        if (barrel) {
            st->barrel_height = std::fmax(get_value(dialog, DD_SLOPE, UT_FEET), 0.0);
            s.dorm_height = st->barrel_height;
        } else {
            double slope = get_value(dialog, DD_SLOPE, UT_SLOPE);
            // A slope is the rise per 12 of run. Anything below 1 is taken as flat: 0.5 becomes 0,
            // 6 stays 6. The setting gets the corrected value as well.
            st->slope = slope < 1.0 ? 0.0 : slope;
            s.dorm_slope = st->slope;
        }
        st->specify = selection(dialog, DD_SPECIFY);
        s.dorm_specify = st->specify;
        st->value = get_value(dialog, DD_VALUE, UT_FEET);
        s.dorm_elev = st->value;
        int widthtype = selection(dialog, DD_WIDTHTYPE);
        s.dorm_widthtype = widthtype == 1 ? 1 : 0;
        s.dorm_width = get_value(dialog, DD_WIDTH, UT_FEET);
        if (widthtype == 1) {
            // The typed width is one roof side measured along the slope, so the plan width is
            // twice its horizontal part: 13 at slope 5 gives 2 * 13 * 12/13 = 24. It uses
            // st->slope, which must be set before. The setting keeps the 13 as typed, the state
            // gets the 24, at least 1.
            st->width = std::fmax(2.0 * s.dorm_width * std::cos(std::atan(st->slope / 12.0)), 1.0);
        } else {
            // Here the minimum of 1 foot goes into the setting too, so the next opening shows the
            // width that was used.
            if (s.dorm_width < 1.0)
                s.dorm_width = 1.0;
            st->width = s.dorm_width;
        }
        // Only the state is cleared. The overhang settings keep their values and reappear with the
        // next style that has overhangs.
        if (barrel) {
            st->side_overhang = 0.0;
            st->front_overhang = 0.0;
        } else {
            st->side_overhang = std::fmax(get_value(dialog, DD_SIDE, UT_INCHES_M), 0.0);
            s.dorm_Xoff = st->side_overhang;
            st->front_overhang = std::fmax(get_value(dialog, DD_FRONT, UT_INCHES_M), 0.0);
            s.dorm_Yoff = st->front_overhang;
        }
    } else if (g_dlg.kind == DK_DUTCHGABLE) {
        // The state and the setting hold the code, not the combo position; init_dutchgable_layout
        // turns it back.
        st->specify = dutchgable_code_of_position(selection(dialog, DD_SPECIFY));
        s.dutchgable_specify = st->specify;
        st->value = get_value(dialog, DD_VALUE, UT_FEET);
        s.dutchgable_specifydistance = st->value;
        // A dutch gable offers neither field, so fixed values replace whatever an earlier dormer
        // left in the state.
        st->side_overhang = 0.0;
        st->style = DS_GABLE;
        st->front_overhang = std::fmax(get_value(dialog, DD_FRONT, UT_INCHES_M), 0.0);
        s.dutchgable_frontoverhang = st->front_overhang;
        // The check box goes to the settings alone; the state has no part in it here.
        s.dutchgable_dodetails = IsDlgButtonChecked(dialog, DD_DETAILS) == BST_CHECKED ? 1 : 0;
    } else {
        double slope = get_value(dialog, DD_SLOPE, UT_SLOPE);
        st->slope = slope < 1.0 ? 0.0 : slope;
        s.eaveextension_slope = st->slope;
        st->specify = selection(dialog, DD_SPECIFY) == 1 ? 1 : 0;
        s.eaveextension_specify = st->specify;
        st->value = get_value(dialog, DD_VALUE, UT_FEET);
        s.eaveextension_specifydistance = st->value;
        // Taken without a lower limit, because on_ok has already refused a width or length of 0 or
        // less.
        st->width = get_value(dialog, DD_WIDTH, UT_FEET);
        s.eaveextension_width = st->width;
        s.eaveextension_dodetails = IsDlgButtonChecked(dialog, DD_DETAILS) == BST_CHECKED ? 1 : 0;
    }
}

INT_PTR DormerDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        init_dormerdlg(dialog, static_cast<int>(lparam));
        draw_dormpreview(dialog);
        // FALSE keeps the focus select_text has set; TRUE would let Windows move it to the default
        // control.
        return FALSE;
    case WM_PAINT: {
        // The empty BeginPaint and EndPaint pair marks the window as painted; without it WM_PAINT
        // would come again and again. The preview is drawn after it, since drawing clipped to the
        // update region could leave parts out.
        PAINTSTRUCT ps;
        BeginPaint(dialog, &ps);
        EndPaint(dialog, &ps);
        draw_dormpreview(dialog);
        return TRUE;
    }
    case WM_COMMAND: on_command(dialog, LOWORD(wparam), HIWORD(wparam)); return TRUE;
    default: return FALSE;
    }
}

// Both getters hold the values of the latest init_dormerdlg and style change; after closing they
// stay until the next opening.
int dormerdlg_kind() { return g_dlg.kind; }
int dormerdlg_style() { return g_dlg.style; }
