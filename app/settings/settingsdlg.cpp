/*
 * Runs the settings hub and the dialogs behind its buttons, from snap, attach and panel lengths to
 * repeatable commands and directories. A table maps each hub button to a help topic and a function
 * that opens its dialog. The dialogs defined here fill their controls from the shared
 * program_settings() at WM_INITDIALOG and write them back when OK is pressed, so Cancel leaves the
 * settings alone. Two common frames, one for a single check box and one taking init, command and
 * accept functions, carry most of this. The hub and the directly opened snap dialog keep the plan
 * window and the world map disabled while they run.
 */
#include "app/settings/settingsdlg.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "app/shell/digitizer.h"
#include "app/shell/help.h"
#include "app/settings/hubdialogs.h"
#include "app/shell/mainwnd.h"
#include "app/settings/settingdialogs.h"
#include "app/shell/shortcuts.h"
#include "planview/modes/appmsg.h"
#include "planview/bars/dirbrowser.h"
#include "planview/modes/inputpnt.h"
#include "planview/draw/navigate.h"
#include "planview/bars/quickmenu.h"
#include "planview/bars/toolwindows.h"
#include "planview/draw/viewmap.h"
#include "materials/picklists.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "model/winutil.h"
#include "objects/objsettings.h"
#include "output/printing.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/user.h"

namespace {

// The hub's own help topic, put back after a button's dialog closes unless its table row asks for
// the earlier topic.
constexpr int HELP_SETTINGS = 409;

LRESULT item(HWND dlg, int id, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0)
{
    return SendDlgItemMessageA(dlg, id, msg, wparam, lparam);
}

void enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE); }

// The text of a control, at most max_chars characters.
std::string field_text(HWND dlg, int id, int max_chars)
{
    // One character more than the limit, for the terminating null that GetDlgItemTextA counts in
    // its size. The resize below then cuts the string at that null, so an empty or missing control
    // gives an empty string.
    std::string buffer(static_cast<std::size_t>(max_chars) + 1, '\0');
    GetDlgItemTextA(dlg, id, buffer.data(), max_chars + 1);
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

// A directory without its trailing separator (the root stays "/").
std::string without_separator(std::string dir)
{
    // Removes repeated separators too: "/data/out//" becomes "/data/out". Stopping at one
    // character keeps "/" and also guards the empty string.
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    return dir;
}

// Shown for directories set to Standard, and stored as the auxiliary files path in that case.
std::string program_directory() { return without_separator(program_dirs().program_dir); }

// Adds a combo entry carrying code.
void add_coded(HWND dlg, int id, const char* text, int code)
{
    // The code travels as item data, so it need not equal the entry's position. A negative index
    // means the entry was not added, and there is nothing to attach the code to.
    LRESULT index = item(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index >= 0)
        item(dlg, id, CB_SETITEMDATA, static_cast<WPARAM>(index), code);
}

// Selects the entry carrying code; 0 when there is none.
int select_code(HWND dlg, int id, int code)
{
    // The 0 answer leaves the selection as it was, which lets the callers try a fallback code
    // next.
    const int count = static_cast<int>(item(dlg, id, CB_GETCOUNT));
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(item(dlg, id, CB_GETITEMDATA, static_cast<WPARAM>(i))) == code) {
            item(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(i));
            return 1;
        }
    return 0;
}

// The code of the selected entry (-1 without a selection).
int selected_code(HWND dlg, int id)
{
    // The -1 must not reach the settings or an index; read_panelunits raises it to 0 before
    // storing.
    LRESULT sel = item(dlg, id, CB_GETCURSEL);
    if (sel < 0)
        return -1;
    return static_cast<int>(item(dlg, id, CB_GETITEMDATA, static_cast<WPARAM>(sel)));
}

// DialogBoxParamA can also answer 0 or -1 when the dialog could not be run; just an end value of 1
// counts as confirmed.
int run_modal(const char* name, HWND owner, DLGPROC proc)
{
    return DialogBoxParamA(nullptr, name, owner, proc, 0) == 1 ? 1 : 0;
}

// ---- One-check-box dialogs ------------------------------------------------------------

struct CheckSetting {
    // A pointer to the setting's member lets one procedure serve several check boxes. changed may
    // be null when nothing has to follow a change.
    int PROGRAM_SETTINGS::*field;
    void (*changed)(int before, int after);
};

// Keeps the toolbar button in step with the setting and asks the main window, if there is one, to
// reset its cursor.
void attach_changed(int, int after)
{
    toolbar_setbutton(10701, after);
    if (HWND main = main_window_handle())
        SendMessageA(main, UM_RESETCURSOR, 0, 0);
}

void ortho_changed(int, int after) { toolbar_setbutton(10700, after); }

// The marker is drawn with an inverting operation: drawn while shown it
// disappears, so it is drawn before switching off and after switching on.
void draw_refpoint_marker()
{
    // Get and release must name the same pair, HDC_PLANVIEW and 140. Without a device context
    // nothing is drawn.
    if (HDC dc = init_mem_hdc(HDC_PLANVIEW, 140)) {
        draw_refpoint(dc);
        release_mem_hdc(dc, HDC_PLANVIEW, 140);
    }
}

constexpr CheckSetting ATTACH{&PROGRAM_SETTINGS::attachmode, attach_changed};
constexpr CheckSetting ORTHO{&PROGRAM_SETTINGS::orthomode, ortho_changed};
constexpr CheckSetting EXPORTCLT{&PROGRAM_SETTINGS::export_cltype, nullptr};

// The common procedure of the dialogs whose one setting is check box 100. The setting is touched
// on OK alone.
INT_PTR check_dialog(HWND dlg, UINT msg, WPARAM wparam, const CheckSetting& setting)
{
    PROGRAM_SETTINGS& s = program_settings();
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dlg);
        CheckDlgButton(dlg, 100, s.*setting.field ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            // The old value is taken before the new one is stored, so the two can be compared. The
            // callback runs after storing and therefore sees the new value in the settings, and it
            // is skipped when nothing changed.
            const int before = s.*setting.field;
            const int after = IsDlgButtonChecked(dlg, 100) == BST_CHECKED ? 1 : 0;
            s.*setting.field = after;
            if (before != after && setting.changed)
                setting.changed(before, after);
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dlg, 0);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// ---- Panel length sizing --------------------------------------------------------------

void set_int_field(HWND dlg, int id, int value)
{
    // 16 characters hold any 32-bit number with its sign and terminating null.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(dlg, id, text);
    // Limits what the user can type to three digits; a longer value set by the program is still
    // shown in full.
    item(dlg, id, EM_LIMITTEXT, 3);
}

// Corrects bad entries silently instead of refusing them, so OK always leaves usable sizes. The
// fields are read with a limit of 7 characters.
void read_panellength(HWND dlg)
{
    PROGRAM_SETTINGS& s = program_settings();
    auto number = [&](int id) { return c_atoi(field_text(dlg, id, 7)); };
    s.min_lettersize = number(110);
    if (s.min_lettersize <= 0)
        s.min_lettersize = 1;
    // Has to follow the correction of the minimum, which is the lower bound here. Entries of 30
    // and 24 are stored as 30 and 30.
    s.max_lettersize = std::max(number(120), s.min_lettersize);
    // A scale of 50 is stored as 10, one of 0 as 0.1.
    s.letter_scale = std::clamp(c_atof(field_text(dlg, 130, 7)), 0.1, 10.0);
    s.polygonlengths_fontsize = number(150);
    if (s.polygonlengths_fontsize <= 0)
        s.polygonlengths_fontsize = 8;
    s.details_fontsize = number(151);
    if (s.details_fontsize <= 0)
        s.details_fontsize = 8;
}

// ---- Panel length units ---------------------------------------------------------------

enum : int { IDC_PU_UNITS = 100, IDC_PU_ROUND = 101, IDC_PU_PREC = 102, IDC_PU_FRACTIONS = 150 };

// Fills the precision list for the units code and selects prec (or the
// list's fallback entry).
void fill_precision(HWND dlg, int units, int prec)
{
    // The old entries go first, since the list is filled again whenever the units change. The same
    // code means different things in the three lists: 2 is a centimetre, 1/100 foot or 1/2 foot.
    item(dlg, IDC_PU_PREC, CB_RESETCONTENT);
    // Each branch picks a fallback that is in its own list, so the second select_code below finds
    // an entry.
    int fallback;
    if (is_metric()) {
        add_coded(dlg, IDC_PU_PREC, "Millimeter", 3);
        add_coded(dlg, IDC_PU_PREC, "Centimeter", 2);
        add_coded(dlg, IDC_PU_PREC, "Decimeter", 1);
        add_coded(dlg, IDC_PU_PREC, "Meter", 0);
        fallback = 3;
    } else if (units == 1) {
        add_coded(dlg, IDC_PU_PREC, "1/100 Foot", 2);
        add_coded(dlg, IDC_PU_PREC, "1/10 Foot", 1);
        add_coded(dlg, IDC_PU_PREC, "Foot", 0);
        fallback = 1;
    } else {
        // The codes in this list do not follow the size of the step: 1/2 inch is 0 while 1/8 inch
        // is 5. The item data carries them, so the entries can be shown from fine to coarse.
        add_coded(dlg, IDC_PU_PREC, "1/8 Inch", 5);
        add_coded(dlg, IDC_PU_PREC, "1/4 Inch", 4);
        add_coded(dlg, IDC_PU_PREC, "1/2 Inch", 0);
        add_coded(dlg, IDC_PU_PREC, "Inch", 1);
        add_coded(dlg, IDC_PU_PREC, "1/2 Foot", 2);
        add_coded(dlg, IDC_PU_PREC, "Foot", 3);
        fallback = 1;
    }
    // A precision stored for other units may be absent here: code 5 with decimal feet selects 1/10
    // Foot.
    if (!select_code(dlg, IDC_PU_PREC, prec))
        select_code(dlg, IDC_PU_PREC, fallback);
}

// The unit codes depend on the measuring system, for example 2 is millimetres or inches. Code 0
// exists in both lists and so serves as the fallback.
void init_panelunits(HWND dlg)
{
    const PROGRAM_SETTINGS& s = program_settings();
    const bool metric = is_metric() != 0;
    if (metric) {
        add_coded(dlg, IDC_PU_UNITS, "Millimeters", 2);
        add_coded(dlg, IDC_PU_UNITS, "Centimeters", 1);
        add_coded(dlg, IDC_PU_UNITS, "Meters", 0);
    } else {
        add_coded(dlg, IDC_PU_UNITS, "Inches", 2);
        add_coded(dlg, IDC_PU_UNITS, "Feet and Inches", 0);
        add_coded(dlg, IDC_PU_UNITS, "Decimal Feet", 1);
    }
    if (!select_code(dlg, IDC_PU_UNITS, s.panellength_units))
        select_code(dlg, IDC_PU_UNITS, 0);
    add_coded(dlg, IDC_PU_ROUND, "Round Up", 0);
    add_coded(dlg, IDC_PU_ROUND, "Round Nearest", 1);
    if (!select_code(dlg, IDC_PU_ROUND, s.panellength_round))
        select_code(dlg, IDC_PU_ROUND, 0);
    // Comes after the units selection because the precision list is built from the units now
    // selected.
    fill_precision(dlg, selected_code(dlg, IDC_PU_UNITS), s.panellength_prec);
    CheckDlgButton(dlg, IDC_PU_FRACTIONS, s.panellength_inchfractions ? BST_CHECKED : BST_UNCHECKED);
    // Inch fractions mean nothing in metric, so the box is hidden; read_panelunits then leaves the
    // stored value as it is.
    ShowWindow(GetDlgItem(dlg, IDC_PU_FRACTIONS), metric ? SW_HIDE : SW_SHOW);
}

void read_panelunits(HWND dlg)
{
    PROGRAM_SETTINGS& s = program_settings();
    // A list without a selection answers -1, which is stored as code 0.
    s.panellength_units = std::max(selected_code(dlg, IDC_PU_UNITS), 0);
    s.panellength_round = std::max(selected_code(dlg, IDC_PU_ROUND), 0);
    s.panellength_prec = std::max(selected_code(dlg, IDC_PU_PREC), 0);
    if (!is_metric())
        s.panellength_inchfractions = IsDlgButtonChecked(dlg, IDC_PU_FRACTIONS) == BST_CHECKED ? 1 : 0;
    // With a project open, the new units are followed at once by the change notice and a redraw of
    // the view.
    if (project_is_open()) {
        project_changed();
        redraw_view(1, 1);
    }
}

// ---- Repeatable commands --------------------------------------------------------------

// The names of the flags; null for the flags nothing shows.
constexpr std::array<const char*, REPEAT_FLAGS> FLAG_NAMES = {
    "Add Detail", nullptr, "Erase Detail", "Point Adjust Detail", "Point Adjust Roof Section",
    "Add Point to Roof Section", "Remove Point from Roof Section", "Point Adjust Low Area", "Edge Adjust Low Area",
    "Add Point to Low Area", "Remove Point from Low Area", "Edge Toggle", "Adjust Slope", "Stretch",
    "Add Horizontal Dimension", "Add Vertical Dimension", "Add Sloped Dimension", "Delete Dimension",
    "Change Dimension Text", "Add Note", "Delete Note", "Change Note", "Measure Distance", "Inspect Elevation",
    "Add Help Line", "Delete Help Line", "Add Help Point", "Delete Help Point", nullptr, nullptr, nullptr, nullptr,
    nullptr, "Adjust Panel Offset", "Match Edge", "Adjust Tile Offset", "Dormer Wizard", "Dutch Gable Wizard",
    "Eave Extension Wizard", "Add Object", "Adjust Point on Object", "Add Point to Object",
    "Remove Point from Object", "Add Arrow", "Delete Arrow",
};

// The order the list shows them in.
constexpr const char* LIST_NAMES[] = {
    "Dormer Wizard", "Dutch Gable Wizard", "Eave Extension Wizard", "Add Detail", "Erase Detail",
    "Point Adjust Detail", "Point Adjust Roof Section", "Add Point to Roof Section",
    "Remove Point from Roof Section", "Point Adjust Low Area", "Edge Adjust Low Area", "Add Point to Low Area",
    "Remove Point from Low Area", "Edge Toggle", "Adjust Slope", "Adjust Panel Offset", "Adjust Tile Offset",
    "Stretch", "Add Object", "Adjust Point on Object", "Add Point to Object", "Remove Point from Object",
    "Add Horizontal Dimension", "Add Vertical Dimension", "Add Sloped Dimension", "Delete Dimension",
    "Change Dimension Text", "Add Note", "Delete Note", "Change Note", "Add Arrow", "Delete Arrow",
    "Measure Distance", "Inspect Elevation", "Add Help Line", "Delete Help Line", "Add Help Point",
    "Delete Help Point", "Match Edge",
};

// Names are shown in the order of LIST_NAMES, while the flags have their own order, so each flag
// is looked up by name. "Dormer Wizard" stands first in the list but has flag 36.
void init_repeat(HWND dlg)
{
    const PROGRAM_SETTINGS& s = program_settings();
    for (const char* name : LIST_NAMES) {
        LRESULT index = item(dlg, 100, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        int flag = repeatflag_of_name(name);
        if (index >= 0 && flag >= 0 && s.repeat_flags[static_cast<std::size_t>(flag)])
            item(dlg, 100, LB_SETSEL, TRUE, index);
    }
}

// Finds each flag from the text of the list entry, so the result does not depend on the order
// shown. Flags without a name in the list keep their values.
void read_repeat(HWND dlg)
{
    PROGRAM_SETTINGS& s = program_settings();
    const int count = static_cast<int>(item(dlg, 100, LB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        int flag = repeatflag_of_name(list_item_text(GetDlgItem(dlg, 100), i));
        // LB_GETSEL answers a positive number for a selected entry, 0 for an unselected one and -1
        // on error; the comparison counts an error as not selected.
        if (flag >= 0)
            s.repeat_flags[static_cast<std::size_t>(flag)] = item(dlg, 100, LB_GETSEL, static_cast<WPARAM>(i)) > 0;
    }
}

// ---- Directories ----------------------------------------------------------------------

struct DirRow {
    int list, edit, button;  // list 0: no list
    int choices;             // 2: Standard, Specify; 3: also Previous
    // Null for the rows without a setting of this kind: Import Objects and Backup.
    int PROGRAM_SETTINGS::*use;
    // Null for Import Objects alone, whose path goes through get_importobjects_path and
    // set_importobjects_path. Code that walks the table must leave that row out before using this
    // pointer.
    std::string PROGRAM_SETTINGS::*dir;
    const char* caption;
};

constexpr int IMPORTOBJECTS_LIST = 300;

// One table drives filling, defaults, browsing and reading. The order of the rows has no meaning,
// but the ids must match the dialog's controls and a row with a list needs a choice count of 2 or
// 3.
const DirRow DIR_ROWS[] = {
    {150, 151, 152, 2, &PROGRAM_SETTINGS::projects_usepath, &PROGRAM_SETTINGS::projects_path, "Initial Projects"},
    {300, 301, 302, 2, nullptr, nullptr, "Import Objects File"},
    {100, 110, 120, 2, &PROGRAM_SETTINGS::usereportdir, &PROGRAM_SETTINGS::reportdir, "Report Files"},
    {101, 111, 121, 2, &PROGRAM_SETTINGS::usetabtextdir, &PROGRAM_SETTINGS::tabtextdir, "Export Report Files"},
    {102, 112, 122, 2, &PROGRAM_SETTINGS::usedxfdir, &PROGRAM_SETTINGS::dxfdir, ".DXF File Export"},
    {106, 107, 108, 3, &PROGRAM_SETTINGS::import_usepath, &PROGRAM_SETTINGS::import_path, ".DXF File Import"},
    {114, 115, 116, 3, &PROGRAM_SETTINGS::plan_usepath, &PROGRAM_SETTINGS::plan_path, "Plan File"},
    {212, 222, 232, 2, &PROGRAM_SETTINGS::exportpanels_usepath, &PROGRAM_SETTINGS::exportpanels_path,
     "Export Panels"},
    {0, 113, 123, 0, nullptr, &PROGRAM_SETTINGS::mtlbkup, "Backup"},
    {201, 211, 221, 2, &PROGRAM_SETTINGS::auxiliaryfiles_usepath, &PROGRAM_SETTINGS::auxiliaryfiles_path,
     "Auxiliary Files"},
};

constexpr int AUXILIARY_LIST = 201, AUXILIARY_EDIT = 211;
constexpr int PLANEXT_EDIT = 117, DIRS_DEFAULT = 500;
constexpr int DIR_CHARS = 259, EXT_CHARS = 255;
constexpr int CHOICE_SPECIFY = 1;

// Finds the row by its list or its browse button. Edit fields are not matched, so their
// notifications pass on to the common frame.
const DirRow* row_of(int id)
{
    for (const DirRow& r : DIR_ROWS)
        if (r.list == id || r.button == id)
            return &r;
    return nullptr;
}

void enable_row(HWND dlg, const DirRow& r)
{
    // The path can be edited with Specify alone; with Standard or Previous both the edit field and
    // the browse button are off.
    const bool on = item(dlg, r.list, CB_GETCURSEL) == CHOICE_SPECIFY;
    enable(dlg, r.edit, on);
    enable(dlg, r.button, on);
}

void init_directories(HWND dlg)
{
    const PROGRAM_SETTINGS& s = program_settings();
    for (const DirRow& r : DIR_ROWS) {
        int use = 0;
        std::string dir;
        // This row has null member pointers, so it must be handled before the general branch reads
        // through them.
        if (r.list == IMPORTOBJECTS_LIST) {
            get_importobjects_path(use, dir);
        } else {
            dir = s.*r.dir;
            if (r.use)
                use = s.*r.use;
        }
        item(dlg, r.edit, EM_LIMITTEXT, DIR_CHARS);
        SetDlgItemTextA(dlg, r.edit, dir.c_str());
        // The backup row has a path but no choice, so it is finished here.
        if (!r.list)
            continue;
        for (const char* choice : {"Standard", "Specify", "Previous"}) {
            // Stops once the row has its number of choices: with 2, Previous is never added; with
            // 3, all are.
            if (item(dlg, r.list, CB_GETCOUNT) >= r.choices)
                break;
            item(dlg, r.list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
        }
        // A stored choice outside the list is shown as Standard. enable_row follows because it
        // reads this selection.
        item(dlg, r.list, CB_SETCURSEL, static_cast<WPARAM>(use >= 0 && use < r.choices ? use : 0));
        enable_row(dlg, r);
    }
    item(dlg, PLANEXT_EDIT, EM_LIMITTEXT, EXT_CHARS);
    SetDlgItemTextA(dlg, PLANEXT_EDIT, s.plan_userextension.c_str());
}

// Changes the controls only; the settings are written when the user presses OK.
void default_directories(HWND dlg)
{
    const std::string program = program_directory();
    for (const DirRow& r : DIR_ROWS) {
        if (r.list) {
            item(dlg, r.list, CB_SETCURSEL, 0);
            SetDlgItemTextA(dlg, r.edit, program.c_str());
        } else {
            SetDlgItemTextA(dlg, r.edit, default_backup_dir().c_str());
        }
        enable(dlg, r.edit, false);
        enable(dlg, r.button, false);
    }
    SetDlgItemTextA(dlg, PLANEXT_EDIT, "PLN");
}

// The text in the field is handed to the browser in dir, which also brings back the choice. Any
// answer but 1 leaves the field unchanged.
void browse_directory(HWND dlg, const DirRow& r)
{
    std::string dir = field_text(dlg, r.edit, DIR_CHARS);
    if (run_dirbrowser(dlg, r.caption, dir) == 1)
        SetDlgItemTextA(dlg, r.edit, dir.c_str());
}

// The output folders are checked before they are used: a missing one on
// a fixed volume is reported and switched off; removable media may be
// absent for now.
void check_output_dir(int& use, const std::string& dir, const char* what)
{
    // A path of fewer than two characters switches the directory off without a message. The
    // message below therefore appears only for a longer path that is in use.
    if (dir.size() < 2)
        use = 0;
    if (use && GetDriveTypeA(dir.c_str()) == DRIVE_FIXED && !dir_exists(dir)) {
        show_stringmsg(606, what);
        use = 0;
    }
}

// Writes most rows through the table and the three special ones by hand: Backup has no choice,
// Import Objects has its own functions, and Auxiliary Files stores the program directory for
// Standard.
void read_directories(HWND dlg)
{
    PROGRAM_SETTINGS& s = program_settings();
    for (const DirRow& r : DIR_ROWS) {
        if (!r.list || r.list == IMPORTOBJECTS_LIST || r.list == AUXILIARY_LIST)
            continue;
        const int choice = static_cast<int>(item(dlg, r.list, CB_GETCURSEL));
        // Rows with three choices store the position itself, 0 to 2, with no selection read as 0.
        // Rows with two store 1 for Specify and 0 for anything else.
        s.*r.use = r.choices == 3 ? std::max(choice, 0) : (choice == CHOICE_SPECIFY ? 1 : 0);
        s.*r.dir = without_separator(field_text(dlg, r.edit, DIR_CHARS));
    }
    // These checks may reset the use flags, so they have to run after the loop has stored flags
    // and paths.
    check_output_dir(s.usereportdir, s.reportdir, "Report Directory");
    check_output_dir(s.usetabtextdir, s.tabtextdir, "Export Report File Directory");
    check_output_dir(s.usedxfdir, s.dxfdir, "DXF Directory");
    s.mtlbkup = without_separator(field_text(dlg, 113, DIR_CHARS));

    const std::string ext = field_text(dlg, PLANEXT_EDIT, EXT_CHARS);
    // An empty extension or one with a wildcard is reported and not stored; the setting keeps its
    // earlier value. A good one is stored in capitals.
    if (ext.empty() || ext.find_first_of("*?") != std::string::npos)
        show_message("WARNING: Bad user-defined plan file extension was reset.");
    else
        s.plan_userextension = to_upper(ext);

    s.auxiliaryfiles_usepath = item(dlg, AUXILIARY_LIST, CB_GETCURSEL) == CHOICE_SPECIFY ? 1 : 0;
    s.auxiliaryfiles_path =
        s.auxiliaryfiles_usepath ? without_separator(field_text(dlg, AUXILIARY_EDIT, DIR_CHARS)) : program_directory();
    // Called after both auxiliary fields are set, so that it works on the new choice and path.
    ensure_auxiliaryfilespath();

    const int objects_use = item(dlg, IMPORTOBJECTS_LIST, CB_GETCURSEL) == CHOICE_SPECIFY ? 1 : 0;
    // The path is handed over even when the choice is Standard; the flag beside it tells which of
    // the two applies.
    set_importobjects_path(objects_use, without_separator(field_text(dlg, 301, DIR_CHARS)).c_str());
}

// ---- The dialogs' common frame ---------------------------------------------------------

// Centres and fills the dialog at WM_INITDIALOG (answering FALSE when
// `init` set the focus itself); hands other commands to `command` (1 when
// it took one); OK runs `accept` and ends with 1, Cancel ends with 0.
INT_PTR settings_dialog(HWND dlg, UINT msg, WPARAM wparam, void (*init)(HWND), int (*command)(HWND, int, int),
                        void (*accept)(HWND), INT_PTR init_answer = TRUE)
{
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dlg);
        init(dlg);
        return init_answer;
    case WM_COMMAND:
        // The dialog's own commands come first. A command function that answers 1 for IDOK or
        // IDCANCEL would keep the dialog from closing.
        if (command(dlg, LOWORD(wparam), HIWORD(wparam)))
            return TRUE;
        return dialog_okcancel(dlg, LOWORD(wparam), IDOK, IDCANCEL, accept) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

// For dialogs without controls of their own to handle; settings_dialog calls the function without
// testing for null.
int no_command(HWND, int, int) { return 0; }

// The snap value in inches, or millimetres when metric; never below an inch.
void init_snap(HWND dlg)
{
    // The edit field and the unit label must use the same unit code, and read_snap reads the field
    // back with it.
    set_dlg_value(dlg, 100, program_settings().snapval, 6, 4, 1, UT_INCHES_MM);
    set_unit_label(GetDlgItem(dlg, 500), UT_INCHES_MM);
}

// The lower limit applies to the value as read: a result of 0.25 is stored as 1.0.
void read_snap(HWND dlg) { program_settings().snapval = std::max(get_dlg_value(dlg, 100, 6, UT_INCHES_MM), 1.0); }

void init_panellength(HWND dlg)
{
    const PROGRAM_SETTINGS& s = program_settings();
    set_int_field(dlg, 110, s.min_lettersize);
    set_int_field(dlg, 120, s.max_lettersize);
    SetDlgItemTextA(dlg, 130, format_number(s.letter_scale, 6, 4).c_str());
    // Leaves room for the 6 characters that format_number is asked for one line above.
    item(dlg, 130, EM_LIMITTEXT, 6);
    set_int_field(dlg, 150, s.polygonlengths_fontsize);
    set_int_field(dlg, 151, s.details_fontsize);
}

int panellength_command(HWND dlg, int id, int)
{
    // Button 140 puts the standard sizes into the fields: letters from 4 to 24 at scale 1, and 8
    // for both fonts. They reach the settings when OK reads the fields.
    if (id != 140)
        return 0;
    SetDlgItemTextA(dlg, 110, "4");
    SetDlgItemTextA(dlg, 120, "24");
    SetDlgItemTextA(dlg, 130, "1");
    SetDlgItemTextA(dlg, 150, "8");
    SetDlgItemTextA(dlg, 151, "8");
    return 1;
}

int panelunits_command(HWND dlg, int id, int code)
{
    if (id != IDC_PU_UNITS)
        return 0;
    // Code 1 is "1/10 Foot" in the decimal-feet list and "Inch" in the
    // inch list.
    if (code == CBN_SELCHANGE && !is_metric())
        fill_precision(dlg, selected_code(dlg, IDC_PU_UNITS), 1);
    return 1;
}

int repeat_command(HWND dlg, int id, int)
{
    if (id != 101 && id != 102)
        return 0;
    // An index of -1 applies the message to every entry: button 101 selects them all and button
    // 102 clears them all.
    item(dlg, 100, LB_SETSEL, id == 101 ? TRUE : FALSE, -1);
    return 1;
}

// Handles the default button, the browse buttons and the choice lists. Anything row_of does not
// know answers 0 and goes on to the OK and Cancel handling.
int directories_command(HWND dlg, int id, int code)
{
    if (id == DIRS_DEFAULT) {
        default_directories(dlg);
        return 1;
    }
    const DirRow* r = row_of(id);
    if (!r)
        return 0;
    if (id == r->button && code == BN_CLICKED) {
        browse_directory(dlg, *r);
    } else if (id == r->list && code == CBN_SELCHANGE) {
        enable_row(dlg, *r);
        // Back at Standard, the auxiliary field shows the program directory, the path that
        // read_directories will store for that choice.
        if (id == AUXILIARY_LIST && item(dlg, id, CB_GETCURSEL) == 0)
            SetDlgItemTextA(dlg, AUXILIARY_EDIT, program_directory().c_str());
    }
    // Also answers 1 for notifications of a row's controls that need no action, so they end here.
    return 1;
}

// ---- The hub --------------------------------------------------------------------------

int run_snapdlg(HWND owner) { return run_modal("SnapDlg", owner, SnapDlgProc); }

// The view is redrawn only after the colours were confirmed; the first argument is 1 only while a
// project is open.
int colors_button(HWND dlg)
{
    if (colors_settingsdlg(dlg) != 1)
        return 0;
    redraw_view(project_is_open() ? 1 : 0, 1);
    return 1;
}

int comm_button(HWND dlg)
{
    if (comm_settingsdlg(dlg) != 1)
        return 0;
    // The flag belongs to the open project and is therefore set only when there is one. The port
    // settings and scroll bars below are refreshed either way.
    if (project_is_open())
        project_flags().planes_dirty = 1;
    reload_portsettings();
    update_scrollbars(1, 1);
    return 1;
}

struct HubButton {
    int id;
    int topic;
    bool restore_previous;  // the topic returns to the one before, not to the hub's
    // A plain function pointer, so the lambdas in the table cannot capture anything; the hub
    // window comes in as the argument and becomes the owner.
    int (*open)(HWND);
};

// A button needs its row here to do anything: SettingsDlgProc looks up the id in this table and
// ignores ids it does not find. Ids have to be unique, as the first match wins.
const HubButton HUB_BUTTONS[] = {
    {101, 1200, false, [](HWND d) { return run_modal("AttachDlg", d, AttachDlgProc); }},
    {150, 1221, false, colors_button},
    {119, 1224, true, open_cutoutsettingsdlg},
    {160, 1222, false, comm_button},
    {105, 1204, false, open_dimensettingsdlg},
    {121, 1201, false, [](HWND d) { return run_modal("DirectoriesDlg", d, DirectoriesDlgProc); }},
    {106, 1202, false, [](HWND d) { return run_modal("ExportCLTDlg", d, ExportCLTDlgProc); }},
    {122, 1207, false, [](HWND d) { return interface_settings_sheet(d, 0); }},
    {118, 1219, false, shortcuts_settingsdlg},
    {107, 1208, false, open_notesettingsdlg},
    {170, 1223, true, [](HWND d) { return objectssettings_dlg(d, 0); }},
    {108, 1209, false, [](HWND d) { return run_modal("OrthoDlg", d, OrthoDlgProc); }},
    {120, 1203, false, [](HWND d) { return run_modal("PanelLengthDlg", d, PanelLengthDlgProc); }},
    {116, 1205, false, [](HWND d) { return run_modal("PanelUnitsDlg", d, PanelUnitsDlgProc); }},
    {140, 1220, false, [](HWND d) { return show_printersetup(d, 0); }},
    {117, 1218, false, quickmenu_settingsdlg},
    {109, 1206, false, [](HWND d) { return run_modal("RefPntDlg", d, RefPntDlgProc); }},
    {110, 1213, false, [](HWND d) { return run_modal("RepeatDlg", d, RepeatDlgProc); }},
    {112, 1216, false, run_snapdlg},
    {115, 1211, false, [](HWND d) { return toolwindows_settingsdlg(d, 0); }},
};

// The topic is set before the dialog opens, so help asked for inside it finds the right page, and
// is put back once the call returns. The dialog's result is not used.
void press_hub_button(HWND dlg, const HubButton& b)
{
    const int before = get_helptopic();
    set_helptopic(b.topic);
    b.open(dlg);
    set_helptopic(b.restore_previous ? before : HELP_SETTINGS);
}

// The windows are enabled again in the reverse order, whatever run answers. Calls should not be
// nested: the inner one would enable both windows while the outer dialog is still open.
template <typename F>
int with_windows_disabled(F run)
{
    enable_planwindow(0);
    worldmap_enable(0);
    const int result = run();
    worldmap_enable(1);
    enable_planwindow(1);
    return result;
}

}  // namespace

// Gives out the static table itself, in the order shown, so the caller must not free it.
const char* const* repeat_names(int& count)
{
    count = static_cast<int>(std::size(LIST_NAMES));
    return LIST_NAMES;
}

// The position of a name in FLAG_NAMES is its index in the stored flags, so names must not be
// moved there. Case is ignored, unnamed flags are skipped, and -1 means no such name.
int repeatflag_of_name(const std::string& name)
{
    for (std::size_t f = 0; f < FLAG_NAMES.size(); ++f)
        if (FLAG_NAMES[f] && iequals(FLAG_NAMES[f], name))
            return static_cast<int>(f);
    return -1;
}

INT_PTR SettingsDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        // OK and Cancel both end with 1, because the hub has nothing of its own to store or drop;
        // each dialog behind a button has already handled its own settings.
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dlg, 1);
            return TRUE;
        }
        for (const HubButton& b : HUB_BUTTONS)
            if (b.id == id) {
                press_hub_button(dlg, b);
                return TRUE;
            }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

int open_settingsdlg(HWND owner)
{
    return with_windows_disabled([owner] { return run_modal("SettingsDlg", owner, SettingsDlgProc); });
}

int open_snapdlg(HWND owner)
{
    // The hub's snap button calls run_snapdlg directly instead, since the windows are already
    // disabled there and must stay so after the snap dialog closes.
    return with_windows_disabled([owner] { return run_snapdlg(owner); });
}

INT_PTR SnapDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    // FALSE because init_snap gives the snap field the focus, which the dialog manager would
    // otherwise move.
    return settings_dialog(dlg, msg, wparam, init_snap, no_command, read_snap, FALSE);
}

INT_PTR AttachDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM) { return check_dialog(dlg, msg, wparam, ATTACH); }

INT_PTR OrthoDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM) { return check_dialog(dlg, msg, wparam, ORTHO); }

INT_PTR ExportCLTDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    return check_dialog(dlg, msg, wparam, EXPORTCLT);
}

// Handles OK itself and leaves the rest to check_dialog, because the marker must be drawn at
// different moments for on and off. A single callback after storing could not do that.
INT_PTR RefPntDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    PROGRAM_SETTINGS& s = program_settings();
    if (msg == WM_COMMAND && LOWORD(wparam) == IDOK) {
        const int after = IsDlgButtonChecked(dlg, 100) == BST_CHECKED ? 1 : 0;
        // The marker is drawn only on a real change: drawing it again without one would invert it
        // and make a visible marker vanish.
        if (after != s.show_refpnt && project_is_open()) {
            if (!after)
                draw_refpoint_marker();
            s.show_refpnt = after;
            if (after)
                draw_refpoint_marker();
        }
        // Covers the cases the branch above leaves out, such as a change made while no project is
        // open.
        s.show_refpnt = after;
        EndDialog(dlg, 1);
        return TRUE;
    }
    // OK never gets this far, so no callback is needed; this call fills the box at the start and
    // handles Cancel.
    return check_dialog(dlg, msg, wparam, CheckSetting{&PROGRAM_SETTINGS::show_refpnt, nullptr});
}

INT_PTR PanelLengthDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    return settings_dialog(dlg, msg, wparam, init_panellength, panellength_command, read_panellength);
}

INT_PTR PanelUnitsDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    return settings_dialog(dlg, msg, wparam, init_panelunits, panelunits_command, read_panelunits);
}

INT_PTR RepeatDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    return settings_dialog(dlg, msg, wparam, init_repeat, repeat_command, read_repeat);
}

INT_PTR DirectoriesDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    return settings_dialog(dlg, msg, wparam, init_directories, directories_command, read_directories);
}
