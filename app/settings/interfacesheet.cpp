// The Interface Settings sheet: the program settings that shape the user
// interface, on three pages ("General", "Visibility", "Commands"). A page
// is filled from the settings on its first activation and read back on OK;
// a page never shown changes nothing. The values change in memory only
// (the settings file is written at shutdown).
#include <algorithm>
#include <initializer_list>
#include <string>

#include "app/settings/hubdialogs.h"
#include "app/shell/mainwnd.h"
#include "planview/modes/appmsg.h"
#include "planview/bars/closepreview.h"
#include "planview/draw/drawoptions.h"
#include "planview/bars/imagetypes.h"
#include "planview/bars/opendlg.h"
#include "planview/bars/prompt.h"
#include "estimating/reportheaders.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/planview_hooks.h"
#include "model/project.h"
#include "model/shellhooks.h"
#include "model/recent.h"
#include "model/settings.h"
#include "model/strhelp.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/commctrl.h"
#include "platform/dialog.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

// Ids are unique within a page but not across pages: 140 is both APPEND_MATERIAL and
// CLOSE_PREVIEW, and 150 both HILITE and REPORT_HEADERS. Code that handles a click must therefore
// test the page as well as the id.
enum : int {
    // General
    COMPANY_NAME = 600,
    COMPANY_LOGO = 601,
    LOGO_BROWSE = 602,
    CB_ACCURACY = 300,
    CB_UNITS = 301,
    HORIZVERT = 450,
    MAX_PP = 111,
    UNITS_OF_MEASURE = 700,
    // Visibility
    DICHROMATIC = 100,
    LINE_WIDTH = 103,
    SELECTBOX = 500,
    LABEL_POSITION = 120,
    APPEND_MATERIAL = 140,
    SMART_MOUSE = 750,
    HILITE = 150,
    HILITE_WIDTH = 151,
    // Commands
    EXPORT_PRECISION = 115,
    IMPORT_TEXT = 105,
    ZOOM_CURRENT = 106,
    DRAWING_TEMPLATE = 107,
    CLOSE_PREVIEW = 140,
    AUTOCENTER = 400,
    HELPLINE_MODE = 160,
    AUTO_DXF = 170,
    AUTO_PLAN = 109,
    INVERT_PLAN = 130,
    REPORT_HEADERS = 150,
};
constexpr int PAGES = 3;
constexpr const char* NO_TEMPLATE = "None (use current drawing options)";

// filled[p] records that page p has had its controls loaded, which both stops a second fill and
// permits the page to be applied. centred does the same once for the sheet as a whole.
struct InterfaceSheetState {
    int filled[PAGES] = {};
    int centred = 0;
};
// A single instance is shared by the three pages, so one sheet can run at a time;
// interface_settings_sheet resets it before each run.
InterfaceSheetState& state()
{
    static InterfaceSheetState s;
    return s;
}

LRESULT item(HWND page, int id, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0)
{
    return SendDlgItemMessageA(page, id, msg, wparam, lparam);
}

// The settings hold the index of the entry, so the order of texts is part of the stored format:
// reordering them would change what existing settings mean.
void fill(HWND page, int id, std::initializer_list<const char*> texts, int selected)
{
    for (const char* t : texts)
        item(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    const int count = static_cast<int>(item(page, id, CB_GETCOUNT));
    // A stored value outside the list selects entry 0. With the two texts "Absolute" and
    // "Relative", a setting of 5 shows "Absolute".
    item(page, id, CB_SETCURSEL, static_cast<WPARAM>(selected >= 0 && selected < count ? selected : 0));
}

// Entries "first".."last" as numbers.
void fill_numbers(HWND page, int id, int first, int last, int selected_entry)
{
    for (int i = first; i <= last; ++i)
        item(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
    // selected_entry is an index and not the number shown, and it is clamped to the nearest end.
    // For 1..10, a thickness of 12 arrives as 11, is clamped to 9 and shows "10".
    item(page, id, CB_SETCURSEL, static_cast<WPARAM>(std::clamp(selected_entry, 0, last - first)));
}

// CB_GETCURSEL gives -1 when nothing is selected; 0 is returned then, so no setting is stored
// negative.
int selection(HWND page, int id)
{
    const int sel = static_cast<int>(item(page, id, CB_GETCURSEL));
    return sel < 0 ? 0 : sel;
}

void check(HWND page, int id, int on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
int checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0; }

// ---- General ----

void fill_general(HWND page)
{
    const PROGRAM_SETTINGS& s = program_settings();
    // The two limits hold back typing but not text set by the program, so apply_general cuts both
    // fields to the same lengths again. Change them together.
    item(page, COMPANY_NAME, EM_LIMITTEXT, 30);
    item(page, COMPANY_LOGO, EM_LIMITTEXT, 259);
    SetDlgItemTextA(page, COMPANY_NAME, s.cmpnyname.c_str());
    SetDlgItemTextA(page, COMPANY_LOGO, s.companylogo.c_str());
    fill(page, CB_ACCURACY, {"", ".0", ".00", ".000", ".0000"}, s.cb_accuracy);
    // This control just displays the unit. Choosing units happens in the dialog behind
    // UNITS_OF_MEASURE, after which page_proc sets the label again.
    set_unit_label(GetDlgItem(page, CB_UNITS), UT_FEET);
    fill(page, HORIZVERT, {"Absolute", "Relative"}, s.horizvert_input);
    fill_numbers(page, MAX_PP, 0, 9, s.max_pp);
    SetFocus(GetDlgItem(page, COMPANY_NAME));
}

void browse_logo(HWND page)
{
    // The open dialog hands its choice back through the project state. The previous directory and
    // name are saved and put back afterwards, so that picking a logo does not change what the rest
    // of the program sees as chosen.
    PROJECT_STATE& ps = project_state();
    const std::string saved_dir = ps.chosen_dir, saved_name = ps.chosen_name;
    if (run_opendlg_dialog(page, OPENDLG_GRAPHIC)) {
        std::string ext;
        image_getextension(program_settings().graphic_extension, ext);
        // Only the edit field changes here; the setting follows when apply_general runs on OK.
        // Directory, name and extension are joined as they are, with no separator added.
        SetDlgItemTextA(page, COMPANY_LOGO, to_upper(ps.chosen_dir + ps.chosen_name + ext).c_str());
    }
    ps.chosen_dir = saved_dir;
    ps.chosen_name = saved_name;
}

void apply_general(HWND page)
{
    PROGRAM_SETTINGS& s = program_settings();
    std::string name = dlg_item_text(page, COMPANY_NAME).substr(0, 30);
    trim_blanks(name, 1);
    s.cmpnyname = name;
    std::string logo = dlg_item_text(page, COMPANY_LOGO).substr(0, 259);
    trim_blanks(logo, 1);
    s.companylogo = to_upper(logo);
    s.cb_accuracy = selection(page, CB_ACCURACY);
    // The coordinate windows are repainted after cb_accuracy is stored, so that they draw with the
    // new accuracy. Either window may be null.
    for (HWND w : {upcoord_window(), lowcoord_window()})
        if (w)
            SendMessageA(w, UM_COORDPAINT, 0, 0);
    s.horizvert_input = selection(page, HORIZVERT);
    s.max_pp = selection(page, MAX_PP);
    // Projects beyond the new maximum are forgotten, not just hidden. With max_pp 3, entries 0 to
    // 2 stay and those from 3 on are cleared; 0 clears the whole list. Raising the number later
    // does not bring them back.
    for (int i = s.max_pp; i < MAX_RECENT_PROJECTS; ++i)
        s.recent_projects[static_cast<std::size_t>(i)].clear();
    // The menu is rebuilt after the list was cut, since it would otherwise still offer the cleared
    // projects.
    if (HWND main = main_window()) {
        remove_recent_menu(main);
        build_recent_menu(main);
    }
}

// ---- Visibility ----

void fill_visibility(HWND page)
{
    const PROGRAM_SETTINGS& s = program_settings();
    check(page, DICHROMATIC, s.dichromatic_cursor);
    // Both widths are stored as 1-based thicknesses while combo entries count from 0. A thickness
    // of 3 selects entry 2, which reads "3", and apply_visibility adds the 1 back.
    fill_numbers(page, LINE_WIDTH, 1, 10, s.line_thickness - 1);
    fill(page, SELECTBOX, {"Tiny", "Small", "Medium", "Large", "Huge"}, s.selectboxsize);
    fill(page, LABEL_POSITION, {"Below", "Center", "Above"}, s.roofname_position);
    check(page, APPEND_MATERIAL, s.roofname_appendmaterial);
    check(page, SMART_MOUSE, s.smartmouse);
    check(page, HILITE, s.hilitecurrentsection);
    fill_numbers(page, HILITE_WIDTH, 1, 5, s.hilite_thickness - 1);
    SetFocus(GetDlgItem(page, DICHROMATIC));
}

void apply_visibility(HWND page)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.dichromatic_cursor = checked(page, DICHROMATIC);
    const int width = selection(page, LINE_WIDTH) + 1;
    // The pens are remade only when the width really changed. The setting is stored first because
    // create_linepens takes no width as an argument, and the old pens are deleted before new ones
    // take their place.
    if (width != s.line_thickness) {
        s.line_thickness = width;
        delete_linepens();
        create_linepens();
    }
    s.selectboxsize = selection(page, SELECTBOX);
    // Sent after the cursor style and the select box size are both stored, so that the reset picks
    // up the two together.
    if (HWND main = main_window())
        SendMessageA(main, UM_RESETCURSOR, 0, 0);
    s.roofname_position = selection(page, LABEL_POSITION);
    s.roofname_appendmaterial = checked(page, APPEND_MATERIAL);
    s.smartmouse = checked(page, SMART_MOUSE);
    s.hilitecurrentsection = checked(page, HILITE);
    s.hilite_thickness = selection(page, HILITE_WIDTH) + 1;
}

// ---- Commands ----

void fill_commands(HWND page)
{
    const PROGRAM_SETTINGS& s = program_settings();
    // A precision outside 0..20 falls back to 6 instead of the nearest end: a stored 25 shows 6,
    // where the clamp in fill_numbers alone would have shown 20.
    const int precision = s.export_precision >= 0 && s.export_precision <= 20 ? s.export_precision : 6;
    fill_numbers(page, EXPORT_PRECISION, 0, 20, precision);
    // The box has the opposite sense of the setting: ticked means that text is imported, which is
    // import_ignoretext 0. apply_commands turns it round again.
    check(page, IMPORT_TEXT, s.import_ignoretext != 1);
    check(page, ZOOM_CURRENT, s.postaddroof_dozoomcurrent);
    HWND list = GetDlgItem(page, DRAWING_TEMPLATE);
    // The "none" entry goes in before the templates so that it is entry 0, the index
    // apply_commands stores as an empty name. The search below starts at 1 for the same reason.
    item(page, DRAWING_TEMPLATE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NO_TEMPLATE));
    fill_drawingtemplate_combo(list);
    int chosen = 0;
    const int count = static_cast<int>(item(page, DRAWING_TEMPLATE, CB_GETCOUNT));
    // Templates are found by name, without regard to case, because their place in the list can
    // change. An empty setting skips the search. A name that is not in the list leaves entry 0
    // selected, and OK then stores an empty name.
    for (int i = 1; i < count && !s.postaddroof_drawingtemplate.empty(); ++i)
        if (iequals(combo_item_text(list, i), s.postaddroof_drawingtemplate)) {
            chosen = i;
            break;
        }
    item(page, DRAWING_TEMPLATE, CB_SETCURSEL, static_cast<WPARAM>(chosen));
    // This choice is read and stored through the closepreview functions and not through the
    // program settings structure.
    check(page, CLOSE_PREVIEW, closepreview_getshow());
    check(page, AUTOCENTER, s.plot_autocenter);
    fill(page, HELPLINE_MODE, {"Single", "Multiple"}, s.addhelpline_ismultiplemode);
    check(page, AUTO_DXF, s.auto_importdxf);
    check(page, AUTO_PLAN, s.auto_importplan);
    check(page, INVERT_PLAN, s.importplan_invertcolors);
    SetFocus(GetDlgItem(page, EXPORT_PRECISION));
}

void apply_commands(HWND page)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.export_precision = selection(page, EXPORT_PRECISION);
    s.import_ignoretext = checked(page, IMPORT_TEXT) ? 0 : 1;
    s.postaddroof_dozoomcurrent = checked(page, ZOOM_CURRENT);
    const int t = selection(page, DRAWING_TEMPLATE);
    // The name is stored rather than the index, cut to 80 characters; entry 0 is stored as an
    // empty string, never as its own text.
    s.postaddroof_drawingtemplate = t == 0 ? std::string() : combo_item_text(GetDlgItem(page, DRAWING_TEMPLATE), t).substr(0, 80);
    closepreview_setshow(checked(page, CLOSE_PREVIEW));
    s.plot_autocenter = checked(page, AUTOCENTER);
    s.addhelpline_ismultiplemode = selection(page, HELPLINE_MODE);
    s.auto_importdxf = checked(page, AUTO_DXF);
    s.auto_importplan = checked(page, AUTO_PLAN);
    s.importplan_invertcolors = checked(page, INVERT_PLAN);
}

struct PageOps {
    void (*fill)(HWND);
    void (*apply)(HWND);
};
// Indexed by the page number that the three page procedures pass in, so this order has to match
// theirs and that of the pages array in interface_settings_sheet.
constexpr PageOps OPS[PAGES] = {{fill_general, apply_general},
                                {fill_visibility, apply_visibility},
                                {fill_commands, apply_commands}};

// Shared by the three pages, with p telling them apart. Activation fills a page once, OK reads it
// back through OPS, and clicks on buttons open further dialogs over the page.
INT_PTR page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam, int p)
{
    InterfaceSheetState& st = state();
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const NMHDR*>(lparam);
        switch (n->code) {
        case PSN_SETACTIVE:
            // The sheet is the parent of its pages, so the first page to be activated centres it.
            // Later page changes leave it where the user has moved it.
            if (!st.centred) {
                center_window(GetParent(page));
                st.centred = 1;
            }
            // A second fill would add the combo entries again and overwrite what the user had
            // entered before changing pages.
            if (!st.filled[p]) {
                OPS[p].fill(page);
                st.filled[p] = 1;
            }
            break;
        case PSN_KILLACTIVE: break;
        case PSN_APPLY:
            // The controls of an unfilled page are still empty, and applying them would store
            // blank names, cleared boxes and entry 0 over the real settings.
            if (st.filled[p])
                OPS[p].apply(page);
            break;
        default: return FALSE;
        }
        // A dialog procedure returns a notification's result through DWLP_MSGRESULT. 0 accepts the
        // activation, lets the page be left and reports the apply as successful; the TRUE below
        // tells Windows that the message was handled.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        if (p == 0 && LOWORD(wparam) == LOGO_BROWSE) {
            browse_logo(page);
            return TRUE;
        }
        if (p == 0 && LOWORD(wparam) == UNITS_OF_MEASURE) {
            if (run_interface_units_dialog(page))
                set_unit_label(GetDlgItem(page, CB_UNITS), UT_FEET);
            return TRUE;
        }
        // The page test matters here: the HILITE box on the Visibility page has the same id, 150,
        // and its clicks arrive with the same code.
        if (p == 2 && LOWORD(wparam) == REPORT_HEADERS) {
            reportheaders_dlg(page, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

// A dialog procedure has no parameter for a page number, so each page gets a small procedure of
// its own that supplies it.
INT_PTR InterfaceSettingsGeneralPageDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) { return page_proc(h, m, w, l, 0); }
INT_PTR InterfaceSettingsVisibilityPageDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) { return page_proc(h, m, w, l, 1); }
INT_PTR InterfaceSettingsCommandsPageDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) { return page_proc(h, m, w, l, 2); }

int interface_settings_sheet(HWND parent, int disable)
{
    // The flags of the previous run must be cleared before the sheet opens. With filled still set,
    // the new pages would stay empty, and OK would then store their empty controls.
    state() = InterfaceSheetState{};
    static const PROPSHEET_PAGE_DEF pages[PAGES] = {
        {"InterfaceSettingsGeneralPageDlg", "General", InterfaceSettingsGeneralPageDlgProc},
        {"InterfaceSettingsVisibilityPageDlg", "Visibility", InterfaceSettingsVisibilityPageDlgProc},
        {"InterfaceSettingsCommandsPageDlg", "Commands", InterfaceSettingsCommandsPageDlgProc}};
    if (disable) {
        enable_planwindow(0);
        worldmap_enable(0);
    }
    run_property_sheet(parent, "Interface Settings", pages, PAGES, 0);
    if (disable) {
        enable_planwindow(1);
        worldmap_enable(1);
    }
    // The redraw follows Cancel as well as OK, because the result of the sheet is not examined.
    if (project_is_open())
        redraw_view(1, 1);
    return 1;
}
