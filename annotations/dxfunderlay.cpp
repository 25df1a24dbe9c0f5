/*
 * Keeps one DXF drawing under the plan, from import to close. The state shared by the functions is
 * the underlay record (file name, scale, offsets, text flag) and the image with its entities and
 * layers. A user import and an automatic re-import both fill that state, closing resets it, and
 * the settings writer saves it so that a later re-import can rebuild it. Scale changes go through
 * props_scale, which the properties dialog sets and update_dxfprops applies. dxf_install has to
 * run before the project and view hooks can reach this code.
 */
#include "annotations/dxfunderlay.h"

#include <cmath>
#include <string_view>

#include "annotations/dxfread.h"
#include "annotations/modecommon.h"
#include "planview/hooks/dxfhooks.h"
#include "planview/modes/helptopic.h"
#include "planview/modes/modes.h"
#include "planview/bars/toolwindows.h"
#include "geometry/plan_scale.h"
#include "materials/picklists.h"
#include "model/dxfproject_hooks.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/planview_hooks.h"
#include "model/project.h"
#include "model/shellhooks.h"
#include "model/projset.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

constexpr const char* NO_PROJECT = "No Project is Currently Open.";
constexpr const char* NO_UNDERLAY = "No DXF Image is Currently Imported.";
constexpr const char* BAD_SCALE = "WARNING: Bad Scale was reset.";

using annot::DialogGuard;

// A return of 0 from get_current_section counts as an open project; the record it fills is not
// used.
bool project_is_open()
{
    SECT_REC rec;
    return get_current_section(rec, 1) == 0;
}

// An underlay is imported while it has entities, or while the project
// names one whose file could not be read this time.
bool underlay_exists() { return !dxf_image().entities.empty() || !dxf_underlay().file_name.empty(); }

void report_warning(int warning)
{
    if (warning)
        show_message(DXF_VERTEX_WARNING);
}

// Forgets the underlay: entities, layers, file and display flag.
void forget_underlay()
{
    free_dxflist();
    DXF_UNDERLAY& u = dxf_underlay();
    u.file_name.clear();
    u.offset_x = u.offset_y = 0.0;
    // Scale 12, text on and zero offsets are the same values write_dxfsettings stores when no file
    // is named, so a forgotten underlay and the saved defaults agree. props_scale and import_scale
    // are not reset here; dxfprops_fn and open_dxf set them again before use.
    u.scale = 12.0;
    u.import_text = 1;
    set_dxf_loaded(0);
}

}  // namespace

bool is_dxf_underlay_path(const std::string& path)
{
    if (path.empty() || path.front() != '/' || path.size() > 259)
        return false;
    // The cast matters where char is signed: bytes of 0x80 and above would otherwise be negative,
    // compare below 0x20 and be refused as control characters.
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    // No part may be "..": the path names one file, as the chooser made it.
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        // Without a further slash, find gives npos and substr takes the whole rest, so the last
        // part is tested too. Only a part equal to ".." is refused: "/a/../b.dxf" fails, while
        // "/a..b/c.dxf" passes this loop.
        const std::string_view part = rest.substr(0, slash);
        if (part == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    const std::size_t last = path.rfind('/');
    const std::string name = path.substr(last + 1);
    // The size must exceed 4 so that a bare ".DXF" is refused, and so that the substr start cannot
    // wrap below zero. A path ending in a slash gives an empty name and fails here as well.
    return is_plain_file_name(name) && name.size() > 4 && iequals(name.substr(name.size() - 4), ".DXF");
}

// ---- Import, re-import, close ---------------------------------------------------------

int open_dxf(HWND main)
{
    if (!project_is_open()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    int chosen = 0;
    {
        // The inner block ends the guard as soon as the chooser returns, before the messages and
        // the file reading that follow.
        DialogGuard guard;
        chosen = run_opendlg(main, 3);
    }
    if (!chosen)
        return 0;
    const PROJECT_STATE& ps = project_state();
    PROGRAM_SETTINGS& s = program_settings();
    DXF_UNDERLAY& u = dxf_underlay();
    u.import_scale = ps.import_scale;
    // A zero scale is replaced in the underlay and in the program setting alike, so the next
    // import does not start from the zero again.
    if (u.import_scale == 0.0) {
        show_message(BAD_SCALE);
        u.import_scale = 12.0;
        s.importdxf_scale = 12.0;
    }
    const std::string path = ps.chosen_dir + ps.chosen_name + ".DXF";
    // From here the earlier underlay is gone. If the new file then fails to read or is refused,
    // the old one does not come back and the project ends with none.
    free_dxflist();
    u.file_name = path;
    u.scale = u.import_scale;
    u.offset_x = u.offset_y = 0.0;
    u.import_text = s.import_ignoretext ? 0 : 1;
    int warning = 0;
    DXF_READ_NOTES notes;
    const int read = readin_dxffile(path, warning, 0, &notes);
    report_warning(warning);
    if (read) {
        const std::string told = dxf_read_message(path, notes);
        if (!told.empty())
            show_message(told.c_str());
    }
    if (!read || notes.refused()) {
        // Nothing was imported (the file could not be opened, or was
        // refused): the project names no underlay.
        forget_underlay();
        redraw_view(1, 1);
        return 0;
    }
    fit_dxfimage(0, 0.0);
    return 1;
}

int autoimportdxf_fn(HWND)
{
    const PROGRAM_SETTINGS& s = program_settings();
    if (!s.auto_importdxf || !project_flags().project_open)
        return 0;
    std::string name;
    projsettings_get("dxf_name", name, "", 260);
    if (name.empty())
        return 0;
    if (!is_dxf_underlay_path(name)) {
        const std::string text = "ERROR(autoimportdxf_fn): The project names the DXF image \"" + name +
                                 "\", which is not the path of a DXF file. It was not imported.";
        show_message(text.c_str());
        return 0;
    }
    bool import_text = true;
    projsettings_get_bool("dxf_importtext", import_text, true);
    DXF_UNDERLAY& u = dxf_underlay();
    double scale = 12.0;
    projsettings_get_double("dxf_scale", scale, 12.0);
    // The offsets go straight into the underlay record and not into locals, so they survive a
    // failed read below and write_dxfsettings can store them again unchanged.
    projsettings_get_double("dxf_offsetx", u.offset_x, 0.0);
    projsettings_get_double("dxf_offsety", u.offset_y, 0.0);
    u.file_name = name;
    u.scale = scale == 0.0 ? 12.0 : scale;
    u.import_text = import_text ? 1 : 0;

    HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    free_dxflist();
    int warning = 0;
    const int read = read_dxf(name, dxf_image(), u.scale, 0, import_text ? 0 : 1, warning);
    SetCursor(old_cursor);
    report_warning(warning);
    // A file that cannot be read now keeps the project's keys: the
    // underlay comes back when it can be read again, unless the user
    // imports another or closes this one.
    if (!read)
        return 0;
    if (!dxf_image().entities.empty()) {
        // Moves the image so that its first position lands on the saved offset. With the first
        // position at (3, 4) and an offset of (10, 10), everything shifts by (7, 6).
        const PNT2D first = dxf_first_position(dxf_image());
        shift_dxfimage(dxf_image(), u.offset_x - first.x, u.offset_y - first.y);
    } else {
        // With no entities there is no first position to place, so the saved offsets no longer
        // describe anything.
        u.offset_x = u.offset_y = 0.0;
    }
    frame_dxfimage();
    return 1;
}

int closedxf_fn(HWND main)
{
    if (!project_is_open()) {
        show_message(NO_PROJECT);
        return 0;
    }
    // This also passes when only a file name is held after a failed re-import, which lets the user
    // drop a file that can no longer be read.
    if (!underlay_exists()) {
        show_message(NO_UNDERLAY);
        return 0;
    }
    if (MessageBoxA(main, "About to Close DXF Image.", "Close DXF Image", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return 0;
    forget_underlay();
    redraw_view(1, 1);
    update_scrollbars(1, 1);
    return 1;
}

// Does not redraw; closedxf_fn refreshes the view itself after the same reset.
void free_dxfimage() { forget_underlay(); }

// Looks at the entities alone, so a file that is named but could not be read counts as not loaded
// here, though underlay_exists accepts it.
int dxf_underlay_loaded() { return dxf_image().entities.empty() ? 0 : 1; }

void write_dxfsettings()
{
    const DXF_UNDERLAY& u = dxf_underlay();
    ProjsettingsGroup keys;
    // The file name decides, not the entities: an underlay whose file failed to read keeps its
    // keys in the settings.
    if (!u.file_name.empty()) {
        projsettings_put("dxf_name", u.file_name);
        projsettings_put("dxf_importtext", u.import_text ? "1" : "0");
        projsettings_put("dxf_scale", c_fixed(u.scale, 10));
        projsettings_put("dxf_offsetx", c_fixed(u.offset_x, 10));
        projsettings_put("dxf_offsety", c_fixed(u.offset_y, 10));
        keys.commit();
        return;
    }
    projsettings_put("dxf_name", "");
    projsettings_put("dxf_importtext", "1");
    projsettings_put("dxf_scale", c_fixed(12.0, 10));
    projsettings_put("dxf_offsetx", c_fixed(0.0, 10));
    projsettings_put("dxf_offsety", c_fixed(0.0, 10));
    keys.commit();
}

// ---- Scale -----------------------------------------------------------------------------

int update_dxfprops(HWND)
{
    DXF_UNDERLAY& u = dxf_underlay();
    if (u.props_scale == u.scale)
        return 1;
    // Tested before the division below; the underlay keeps its present scale.
    if (u.props_scale == 0.0) {
        show_message("ERROR(update_dxfprops): Divide by zero.");
        return 1;
    }
    // A larger scale shrinks the image: going from 12 to 24 gives k = 0.5. The factor has to be
    // taken before u.scale is overwritten on the next line.
    const double k = u.scale / u.props_scale;
    u.scale = u.props_scale;
    scale_dxfimage(dxf_image(), k);
    fit_dxfimage(0, 0.0);
    return 1;
}

int rescale_dxfimage(HWND, double old_scale)
{
    const double new_scale = project_scale();
    if (dxf_image().entities.empty() || old_scale == 0.0 || new_scale == 0.0 || old_scale == new_scale)
        return 0;
    // The drawing keeps its size in feet: every world coordinate grows with
    // the world units per foot, about the world origin, as the plan's own
    // coordinates do. It is not placed again, so that it stays under the
    // plan it was aligned with (and Undo puts it back exactly).
    scale_dxfimage(dxf_image(), new_scale / old_scale);
    // The first position has moved with the scaling, so the offsets are taken again.
    // autoimportdxf_fn places the image by them, and old values would put it back in the wrong
    // place.
    const PNT2D first = dxf_first_position(dxf_image());
    dxf_underlay().offset_x = first.x;
    dxf_underlay().offset_y = first.y;
    if (dxf_loaded())
        redraw_view(1, 1);
    return 1;
}

int dxfprops_fn(HWND)
{
    set_helptopic(421);
    toolbar_setbutton(6923, 1);
    // Starting from the current scale makes update_dxfprops a no-op unless the dialog or the mode
    // changes props_scale.
    dxf_underlay().props_scale = dxf_underlay().scale;
    start_mode(MODE_DXFPROPS, 0);
    return 1;
}

// ---- Dialogs ------------------------------------------------------------------------------

namespace {

enum { LY_LIST = 100, LY_ALL = 101, LY_NONE = 102, LY_OK = 103, LY_CANCEL = 104 };
enum { DP_FILE = 100, DP_TEXT = 101, DP_SCALE = 102, DP_SPECIFY = 103, DP_OK = 104, DP_CANCEL = 105,
       DP_UNIT = 401 };

void select_all_layers(HWND dialog, BOOL on)
{
    // An index of -1 makes LB_SETSEL act on every item of a multiple-selection list box.
    SendDlgItemMessageA(dialog, LY_LIST, LB_SETSEL, on, -1);
    SendDlgItemMessageA(dialog, LY_LIST, LB_SETCARETINDEX, 0, 0);
}

}  // namespace

INT_PTR DXFLayersDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dialog);
        HWND list = GetDlgItem(dialog, LY_LIST);
        subclass_rangelistbox(list);
        for (const DXFLAYER_LIST& l : dxf_image().layers) {
            // The returned index is used for the selection rather than a loop counter, because a
            // sorted list box may insert the name elsewhere. A negative result means the name was
            // not added.
            const LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.name.c_str()));
            if (index >= 0 && l.visible)
                SendMessageA(list, LB_SETSEL, TRUE, index);
        }
        SendMessageA(list, LB_SETCARETINDEX, 0, 0);
        SetFocus(list);
        // FALSE tells the dialog manager to leave the focus where SetFocus just put it.
        return FALSE;
    }
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case LY_ALL:
        case LY_NONE:
            select_all_layers(dialog, LOWORD(wparam) == LY_ALL);
            return TRUE;
        case LY_OK: {
            HWND list = GetDlgItem(dialog, LY_LIST);
            const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                // Layers are found by the item's text, since list positions need not match the
                // order of the layers in the image. Nothing is changed in the image until OK is
                // pressed.
                const int id = dxflayer_id(dxf_image(), list_item_text(list, i));
                set_dxflayer_visible(dxf_image(), id, SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0);
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        case LY_CANCEL:
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

int dxflayers_dialog(HWND owner)
{
    DialogGuard guard;
    // Anything but 1 becomes 0, so a dialog that could not be created (-1) reads as cancelled.
    return DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "DXFLayersDlg", owner, DXFLayersDlgProc, 0) == 1 ? 1
                                                                                                               : 0;
}

INT_PTR DXFPropsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    DXF_UNDERLAY& u = dxf_underlay();
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dialog);
        SetDlgItemTextA(dialog, DP_FILE, u.file_name.c_str());
        SetDlgItemTextA(dialog, DP_TEXT, u.import_text ? "True" : "False");
        set_dlg_value(dialog, DP_SCALE, u.props_scale, 8, 6, 1, 1);
        set_unit_label(GetDlgItem(dialog, DP_UNIT), 1);
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case DP_OK:
        case IDOK: {
            double value = get_dlg_value(dialog, DP_SCALE, 8, 1);
            if (value == 0.0) {
                show_message(BAD_SCALE);
                value = 12.0;
            }
            u.props_scale = value;
            // Only OK also stores the scale in the program settings; Specify Scale leaves that
            // setting alone. Neither rescales the image here, which is the work of
            // update_dxfprops.
            program_settings().importdxf_scale = value;
            EndDialog(dialog, 1);
            return TRUE;
        }
        case DP_SPECIFY: {
            const double value = get_dlg_value(dialog, DP_SCALE, 8, 1);
            // A zero entry becomes 12 without the warning that OK gives.
            u.props_scale = value == 0.0 ? 12.0 : value;
            EndDialog(dialog, 2);
            return TRUE;
        }
        case DP_CANCEL:
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

int run_dxfpropsdlg(HWND owner)
{
    DialogGuard guard;
    // The value is passed through as it is, so besides 0, 1 and 2 a caller can get -1 when the
    // dialog could not be created.
    return static_cast<int>(
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "DXFPropsDlg", owner, DXFPropsDlgProc, 0));
}

// ---- Start-up ------------------------------------------------------------------------------

void dxf_install()
{
    DXF_PROJECT_HOOKS project;
    project.rescale = rescale_dxfimage;
    project.write_settings = write_dxfsettings;
    project.free = free_dxfimage;
    project.autoimport = autoimportdxf_fn;
    install_dxf_project_hooks(project);
    DXF_VIEW_HOOKS view;
    view.pickpoint = dxf_pickpoint;
    view.extents = dxf_getextents;
    view.draw = draw_dxfunderlay;
    install_dxf_view_hooks(view);
    register_modeproc(MODE_MOVEDXF, cv_movedxf);
    register_modeproc(MODE_DXFPROPS, cv_dxfprops);
}
