// Choosing the section a command works on, and AddRoofDlg.
#include "planview/modes/sectchoose.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "planview/modes/inputpnt.h"
#include "planview/bars/selbar.h"
#include "materials/picklists.h"
#include "model/planview_hooks.h"
#include "model/sectnames.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/strhelp.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/paths.h"

// ---- The current section's kind -------------------------------------------------------

void make_section_current(const char* name)
{
    // The only call here that is given the name, so it has to come before the ones that take none.
    giline_apply_section(name, 1);
    set_hilitesection();
    giline_fill_details();
    giline_select_section();
    giline_select_detail();
    reset_refpoint_marked();
}

// Answers -1 after making the one section of a wanted kind current, and 0, with nothing changed,
// when there is none or more than one.
int select_single_section(int mask)
{
    const auto& list = sec_list();
    const SECT_NODE* only = nullptr;
    int count = 0;
    // Index 0 is the root and is passed over. The loop stops at the second match, since two
    // already rule out an automatic choice.
    for (std::size_t i = 1; i < list.size() && count < 2; ++i)
        if (sect_kind_bit(list[i]->rec.kind) & mask) {
            only = list[i].get();
            ++count;
        }
    if (count != 1)
        return 0;
    make_section_current(only->rec.name);
    return -1;
}

// 1 means that the current section fits, -1 that another one has been made current, and 0 that
// there is no section to work on. After -1 a caller must fetch the current section again.
int require_section_kind(int mask)
{
    SECT_REC cur;
    if (get_current_section(cur, 1) != 0)
        return 0;
    bool is_root = !sec_list().empty() && cur.number == sec_list().front()->rec.number;
    // Only the root leads to the automatic choice. A current section of the wrong kind goes
    // straight to the list, even if just one section would fit.
    if (!is_root) {
        if (sect_kind_bit(cur.kind) & mask)
            return 1;
    } else if (select_single_section(mask) == -1) {
        return -1;
    }
    // Name and mask are set beforehand because open_rooflist takes neither.
    set_rooflist_name("");
    set_rooflist_mask(mask);
    if (!open_rooflist(RL_SECTION))
        return 0;
    char name[SECT_NAME_LEN + 1] = {};
    get_rooflist_name(name);
    // A name that belongs to no section ends the command and leaves the current section as it was.
    if (!sect_node_named(name))
        return 0;
    make_section_current(name);
    return -1;
}

// ---- Connect Multiple Sections ----------------------------------------------------------

namespace {
int g_connectmode_active = 0;
}
int connectmode_active() { return g_connectmode_active; }
void set_connectmode_active(int on) { g_connectmode_active = on ? 1 : 0; }

// ---- AddRoofDlg -------------------------------------------------------------------------

namespace {

// The type buttons have the ids 102 to 113; AR_END_TYPE is one past the last.
constexpr int AR_NAME = 100, AR_USEREF = 101, AR_FIRST_TYPE = 102, AR_END_TYPE = 114, AR_IGNORESNAP = 131,
              AR_ELEVATION = 132, AR_SLOPE = 133, AR_ELEV_UNIT = 900, AR_SLOPE_UNIT = 901, AR_WARNING = 500;

// Ties a radio button to the values the dialog hands back and to the edits it opens. Three buttons
// share AR_CUTOUT and kind '1', and only cutout_kind tells them apart.
struct TypeButton {
    int id;
    int choice;
    char kind;
    int cutout_kind;  // -1: not a cutout
    bool elevation;   // the elevation edit is enabled
    bool slope;       // the slope edit is enabled
};
// The first row is also what read_addroofdlg falls back on when no button is found, so the regular
// roof has to stay in front.
constexpr std::array<TypeButton, 12> TYPES{{
    {102, AR_REGULAR, '0', -1, true, true},
    {103, AR_INTERIOR, '2', -1, false, true},
    {104, AR_CUTOUT, '1', CUTOUT_PLAIN, false, false},
    {105, AR_DORMER, '3', -1, true, true},
    {106, AR_CONE, '4', -1, true, true},
    {107, AR_BARREL, '5', -1, true, false},
    {108, AR_DOME, '6', -1, true, false},
    {109, AR_BARREL_DORMER, '7', -1, true, false},
    {110, AR_MULTIHIP, '8', -1, true, true},
    {111, AR_WALL, '9', -1, true, false},
    {112, AR_CUTOUT, '1', CUTOUT_DOOR, false, false},
    {113, AR_CUTOUT, '1', CUTOUT_WINDOW, false, false},
}};
// The types (and the reference option) that need an existing section.
constexpr std::array<int, 7> NEED_SECTION{AR_USEREF, 103, 104, 105, 109, 112, 113};

// Null for an id that is no type button; the dialog procedure uses this to recognise them.
const TypeButton* type_button(int id)
{
    for (const TypeButton& t : TYPES)
        if (t.id == id)
            return &t;
    return nullptr;
}

// Outlives the dialog: OK fills it and get_addroof_values reads it afterwards. After Cancel it
// still holds the earlier values.
struct AddRoofState {
    char name[SECT_NAME_LEN + 1] = {};
    int choice = AR_REGULAR;
    char kind = '0';
    double elevation = 0;
    int use_reference = 0;
    int ignore_snap = 0;  // kept from one use to the next
    int cutout_kind = CUTOUT_PLAIN;
};
AddRoofState& addroof()
{
    static AddRoofState s;
    return s;
}

void show_value_edits(HWND dialog, int id)
{
    const TypeButton* t = type_button(id);
    if (!t)
        return;
    // Disabling an edit does not clear it: read_addroofdlg reads both values whatever the type.
    EnableWindow(GetDlgItem(dialog, AR_ELEVATION), t->elevation);
    EnableWindow(GetDlgItem(dialog, AR_SLOPE), t->slope);
}

void init_addroofdlg(HWND dialog, int no_section)
{
    center_window(dialog);
    // CheckRadioButton takes the last id of the group inclusively, hence the - 1.
    CheckRadioButton(dialog, AR_FIRST_TYPE, AR_END_TYPE - 1, AR_FIRST_TYPE);
    show_value_edits(dialog, AR_FIRST_TYPE);
    if (no_section)
        for (int id : NEED_SECTION)
            EnableWindow(GetDlgItem(dialog, id), FALSE);
    set_dlg_value(dialog, AR_ELEVATION, 0.0, 6, 4, 0, UT_FEET);
    set_unit_label(GetDlgItem(dialog, AR_ELEV_UNIT), UT_FEET);
    set_dlg_value(dialog, AR_SLOPE, program_settings().addroof_slope, 8, 4, 0, UT_SLOPE);
    set_unit_label(GetDlgItem(dialog, AR_SLOPE_UNIT), UT_SLOPE);
    char name[SECT_NAME_LEN + 1] = {};
    make_unique_name(name, "");
    HWND edit = GetDlgItem(dialog, AR_NAME);
    // Matches the buffer in read_addroofdlg, which has one more character for the terminating
    // zero.
    SendMessageA(edit, EM_LIMITTEXT, SECT_NAME_LEN, 0);
    SetWindowTextA(edit, name);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    // The same check that runs on each change of the name, so the dialog opens in the state that
    // fits the proposed name.
    check_name_field(dialog, AR_NAME, IDOK, AR_WARNING, 0);
    CheckDlgButton(dialog, AR_IGNORESNAP, addroof().ignore_snap ? BST_CHECKED : BST_UNCHECKED);
}

// A blank name answers 0 before anything is stored, so the previous values survive.
int read_addroofdlg(HWND dialog)
{
    char buffer[SECT_NAME_LEN + 1] = {};
    GetDlgItemTextA(dialog, AR_NAME, buffer, sizeof buffer);
    std::string name = buffer;
    trim_blanks(name, 1);
    if (name.empty())
        return 0;
    AddRoofState& st = addroof();
    std::snprintf(st.name, sizeof st.name, "%s", to_upper(name).c_str());
    st.elevation = get_dlg_value(dialog, AR_ELEVATION, 6, UT_FEET);
    double slope = get_dlg_value(dialog, AR_SLOPE, 8, UT_SLOPE);
    // The slope goes to the program settings, not to the dialog state, and the next dialog starts
    // with it. A negative entry becomes 0.
    program_settings().addroof_slope = slope < 0 ? 0.0 : slope;
    const TypeButton* t = type_button(get_checked_radio(dialog, AR_FIRST_TYPE, AR_END_TYPE));
    if (!t)
        t = &TYPES[0];
    st.choice = t->choice;
    st.kind = t->kind;
    // Other types leave the cutout kind from earlier in place.
    if (t->cutout_kind >= 0)
        set_cutoutkind(t->cutout_kind);
    st.use_reference = IsDlgButtonChecked(dialog, AR_USEREF) == BST_CHECKED;
    st.ignore_snap = IsDlgButtonChecked(dialog, AR_IGNORESNAP) == BST_CHECKED;
    return 1;
}

}  // namespace

int set_cutoutkind(int kind)
{
    addroof().cutout_kind = kind;
    return 1;
}

int get_cutoutkind()
{
    int k = addroof().cutout_kind;
    // set_cutoutkind stores any number, so the range is checked here; anything outside it reads as
    // a plain cutout.
    return k >= CUTOUT_PLAIN && k <= CUTOUT_WINDOW ? k : CUTOUT_PLAIN;
}

// 1 when the list is empty or the root in front has no child.
int addroof_no_section()
{
    const auto& list = sec_list();
    return list.empty() || list.front()->rec.first_child == -1 ? 1 : 0;
}

INT_PTR AddRoofDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        init_addroofdlg(dialog, static_cast<int>(lparam));
        // FALSE tells Windows to keep the focus that init_addroofdlg has put on the name edit.
        return FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        if (id == AR_NAME) {
            if (HIWORD(wparam) == EN_CHANGE)
                check_name_field(dialog, AR_NAME, IDOK, AR_WARNING, 0);
            return TRUE;
        }
        if (type_button(id)) {
            if (HIWORD(wparam) == BN_CLICKED)
                show_value_edits(dialog, id);
            return TRUE;
        }
        if (id == IDOK) {
            // A blank name ends the dialog with 0, the same result as Cancel.
            EndDialog(dialog, read_addroofdlg(dialog));
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

// no_section reaches init_addroofdlg as the lparam of WM_INITDIALOG.
int run_addroof_dlg(HWND owner, int no_section)
{
    return run_dialog_ok("AddRoofDlg", owner, AddRoofDlgProc, no_section);
}

// Meaningful once the dialog has ended with OK. Any pointer may be null; name needs SECT_NAME_LEN
// + 1 bytes, as the whole field is copied. The slope has to be read from program_settings().
int get_addroof_values(char* name, char* kind, int* use_reference, double* elevation, int* ignore_snap)
{
    const AddRoofState& st = addroof();
    if (name)
        std::memcpy(name, st.name, sizeof st.name);
    if (kind)
        *kind = st.kind;
    if (use_reference)
        *use_reference = st.use_reference;
    if (elevation)
        *elevation = st.elevation;
    if (ignore_snap)
        *ignore_snap = st.ignore_snap;
    return st.choice;
}
