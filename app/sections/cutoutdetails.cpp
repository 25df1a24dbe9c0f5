/*
 * Composes settings keys from a cutout kind, an edge and a value name, and moves the detail values
 * between the static defaults, the settings file and the project. A project value that is missing
 * falls back to its default, so the settings have to be loaded before a project is read. The
 * dialog fills its rows through the same getter and stores them through the same setter, the
 * latter only on OK. Between opening and storing it keeps the kind in a file-level variable.
 */
#include "app/sections/cutoutdetails.h"

#include <string>

#include "app/sections/materialcheck.h"
#include "planview/modes/sectchoose.h"
#include "materials/picklists.h"
#include "model/matlistdraw.h"
#include "model/planview_hooks.h"
#include "model/projset.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/winutil.h"
#include "platform/dialog.h"

namespace {

constexpr const char* KIND_NAMES[3] = {"regular", "door", "window"};
// The program keys' edge names per kind; a plain cutout has no bottom.
constexpr const char* EDGE_NAMES[3][3] = {
    {"sidewall", "headwall", nullptr},
    {"jamb", "header", "sill"},
    {"jamb", "header", "sill"},
};
// The project keys' edge names.
constexpr const char* PROJECT_EDGES[3] = {"side", "top", "bottom"};

// Folds every kind except 1 and 2 to 0, so the result is a valid index into the three-element
// tables. The key builders below index with the kind as given and rely on callers having folded
// it.
int kind_index(int kind) { return kind == 1 || kind == 2 ? kind : 0; }
int edges_of(int kind) { return kind_index(kind) == 0 ? 2 : 3; }

// The edge must be below edges_of(kind): the plain cutout's third name is a null pointer, which
// cannot be appended to a string. Kind 1, edge 2 and "matid" give "cutoutdetails_door_sill_matid".
std::string program_key(int kind, int edge, const char* what)
{
    return std::string("cutoutdetails_") + KIND_NAMES[kind] + "_" + EDGE_NAMES[kind][edge] + "_" + what;
}
std::string prompt_key(int kind) { return std::string("cutoutdetails_") + KIND_NAMES[kind] + "_prompt"; }
// Unlike the program keys there is no underscore before the last part: kind 2, edge 0 and "add"
// give "cutout_window_sideadd". Changing the spelling would orphan values that projects already
// hold.
std::string project_key(int kind, int edge, const char* what)
{
    return std::string("cutout_") + KIND_NAMES[kind] + "_" + PROJECT_EDGES[edge] + what;
}

}  // namespace

int valid_cutout_material(int material) { return material < -1 || material > 999 ? -1 : material; }

CUTOUTDETAIL_SETTINGS& cutoutdetail_settings()
{
    static CUTOUTDETAIL_SETTINGS settings;
    return settings;
}

void cutoutdetails_read_settings()
{
    CUTOUTDETAIL_SETTINGS& s = cutoutdetail_settings();
    // Two edges for the plain cutout and three for each other kind make 8 rows of two keys; with
    // the 3 prompt flags that is 19. The plain cutout's bottom row keeps its initial 0 and -1.
    for (int k = 0; k < 3; ++k) {
        for (int e = 0; e < edges_of(k); ++e) {
            CUTOUTDETAIL_ROW& row = s.rows[static_cast<std::size_t>(k)][static_cast<std::size_t>(e)];
            ini_get_bool(INI_SECTION, program_key(k, e, "add").c_str(), 0, row.add);
            ini_get_int(INI_SECTION, program_key(k, e, "matid").c_str(), -1, row.material);
        }
        ini_get_bool(INI_SECTION, prompt_key(k).c_str(), 1, s.prompt[static_cast<std::size_t>(k)]);
    }
}

void cutoutdetails_write_settings()
{
    const CUTOUTDETAIL_SETTINGS& s = cutoutdetail_settings();
    SettingsBatch batch;
    for (int k = 0; k < 3; ++k) {
        for (int e = 0; e < edges_of(k); ++e) {
            const CUTOUTDETAIL_ROW& row = s.rows[static_cast<std::size_t>(k)][static_cast<std::size_t>(e)];
            ini_put_bool(INI_SECTION, program_key(k, e, "add").c_str(), row.add);
            ini_put_int(INI_SECTION, program_key(k, e, "matid").c_str(), row.material);
        }
        ini_put_bool(INI_SECTION, prompt_key(k).c_str(), s.prompt[static_cast<std::size_t>(k)]);
    }
}

void install_cutoutdetails()
{
    set_settings_hook(HOOK_CUTOUTDETAIL, cutoutdetails_read_settings, cutoutdetails_write_settings);
}

int cutoutdetails_get(int kind, int& side, int& side_material, int& top, int& top_material, int& bottom,
                      int& bottom_material)
{
    int k = kind_index(kind);
    const auto& defaults = cutoutdetail_settings().rows[static_cast<std::size_t>(k)];
    // The pointer arrays put the output parameters in CUTOUT_EDGE order, so one loop can fill them
    // by edge index.
    int* add[3] = {&side, &top, &bottom};
    int* material[3] = {&side_material, &top_material, &bottom_material};
    for (int e = 0; e < edges_of(k); ++e) {
        const CUTOUTDETAIL_ROW& d = defaults[static_cast<std::size_t>(e)];
        bool flag = false;
        projsettings_get_bool(project_key(k, e, "add"), flag, d.add != 0);
        *add[e] = flag ? 1 : 0;
        projsettings_get_int(project_key(k, e, "matid"), *material[e], d.material);
    }
    // Has to follow the loop, which is what fills the top values copied here; the loop itself
    // stops before the bottom for a plain cutout.
    if (k == 0) {
        bottom = top;
        bottom_material = top_material;
    }
    return 1;
}

int cutoutdetails_put(int kind, int side, int side_material, int top, int top_material, int bottom,
                      int bottom_material)
{
    int k = kind_index(kind);
    const int add[3] = {side, top, bottom};
    const int material[3] = {side_material, top_material, bottom_material};
    ProjsettingsGroup keys;
    for (int e = 0; e < edges_of(k); ++e) {
        // Only an add value of exactly 1 is stored as on. The material is written as given, so
        // range checking is up to the caller.
        projsettings_put_bool(project_key(k, e, "add"), add[e] == 1);
        projsettings_put_int(project_key(k, e, "matid"), material[e]);
    }
    // The result is 1 only when the commit reports success.
    return keys.commit() ? 1 : 0;
}

// ---- AddCutoutDlg ------------------------------------------------------------------------

namespace {

constexpr int AC_GROUP = 200, AC_OK = 300, AC_CANCEL = 301;
// Row r: label 100 + 10r, check box 101 + 10r, material combo 102 + 10r.
constexpr int row_label(int r) { return 100 + 10 * r; }
constexpr int row_check(int r) { return 101 + 10 * r; }
constexpr int row_combo(int r) { return 102 + 10 * r; }

// The folded kind of the open dialog. Only WM_INITDIALOG carries the kind, so it is kept here for
// the store step on OK; one variable serves one open dialog at a time.
int g_dialog_kind = 0;

void init_addcutoutdlg(HWND dialog, int kind)
{
    g_dialog_kind = kind_index(kind);
    int add[3] = {0, 0, 0}, material[3] = {-1, -1, -1};
    cutoutdetails_get(g_dialog_kind, add[0], material[0], add[1], material[1], add[2], material[2]);
    static constexpr const char* CAPTIONS[3] = {"Add Cutout", "Add Door Cutout", "Add Window Cutout"};
    static constexpr const char* GROUPS[3] = {"Cutout Details", "Door Cutout Details", "Window Cutout Details"};
    SetWindowTextA(dialog, CAPTIONS[g_dialog_kind]);
    SetDlgItemTextA(dialog, AC_GROUP, GROUPS[g_dialog_kind]);
    bool plain = g_dialog_kind == 0;
    SetDlgItemTextA(dialog, row_label(0), plain ? "&Sidewall:" : "&Jamb:");
    SetDlgItemTextA(dialog, row_label(1), plain ? "&Headwall:" : "&Header:");
    SetDlgItemTextA(dialog, row_label(2), "&Sill:");
    for (int r = 0; r < 3; ++r) {
        // A plain cutout's third row is hidden and left without values, which is fine because the
        // store step reads only two rows for that kind.
        if (plain && r == 2) {
            for (int id : {row_label(r), row_check(r), row_combo(r)})
                ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
            continue;
        }
        init_materialcheck(dialog, row_combo(r), material[r], row_check(r), add[r]);
    }
    SetFocus(GetDlgItem(dialog, AC_OK));
}

void store_addcutoutdlg(HWND dialog)
{
    int add[3] = {0, 0, 0}, material[3] = {-1, -1, -1};
    int rows = edges_of(g_dialog_kind);
    for (int r = 0; r < rows; ++r) {
        // The material is read whether or not the row is checked, so switching a detail off does
        // not lose the chosen material.
        material[r] = valid_cutout_material(get_material_entry(GetDlgItem(dialog, row_combo(r)), 1));
        add[r] = IsDlgButtonChecked(dialog, row_check(r)) == BST_CHECKED ? 1 : 0;
    }
    if (rows == 2) {
        add[2] = add[1];
        material[2] = material[1];
    }
    cutoutdetails_put(g_dialog_kind, add[0], material[0], add[1], material[1], add[2], material[2]);
}

}  // namespace

INT_PTR AddCutoutDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        init_addcutoutdlg(dialog, static_cast<int>(lparam));
        // FALSE keeps the dialog manager from moving the focus away from the OK button, where the
        // init step put it.
        return FALSE;
    // For an owner-drawn combo box of fixed item height this arrives before WM_INITDIALOG, so it
    // must not depend on anything the init step sets.
    case WM_MEASUREITEM: return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_DRAWITEM: return draw_matlist_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), 0);
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        for (int r = 0; r < 3; ++r)
            if (id == row_check(r)) {
                if (HIWORD(wparam) == BN_CLICKED)
                    enable_bycheck(dialog, row_combo(r), row_check(r));
                return TRUE;
            }
        if (id == AC_OK) {
            store_addcutoutdlg(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        }
        // IDCANCEL is what Esc and the close box send; the dialog's own Cancel button has a
        // different id.
        if (id == AC_CANCEL || id == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}

int addcutout_dialog(HWND main, int disable)
{
    int kind = get_cutoutkind();
    // With the prompt off the caller sees the same 1 as after OK, but nothing is written to the
    // project.
    if (!cutoutdetail_settings().prompt[static_cast<std::size_t>(kind_index(kind))])
        return 1;
    // A modal dialog disables only its owner window, so these two are disabled separately and
    // enabled again once it closes.
    if (disable == 1) {
        worldmap_enable(0);
        enable_planwindow(0);
    }
    int result = static_cast<int>(DialogBoxParamA(nullptr, "AddCutoutDlg", main, AddCutoutDlgProc, kind));
    if (disable == 1) {
        worldmap_enable(1);
        enable_planwindow(1);
    }
    // DialogBoxParamA gives -1 when the dialog cannot be created; that counts as Cancel here.
    return result == 1 ? 1 : 0;
}
