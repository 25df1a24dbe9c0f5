/*
 * Runs the plan image commands: import, re-import when a project opens, rescale, move, properties,
 * saving and closing. An image is held either by the image library or in plan_rec() with
 * plan_place(); plan_summary gives both in one form, and the commands branch on its library flag.
 * init_plandata must run before an import, since both import paths refuse to work until the code
 * trees are built. Property edits travel through plan_pending(): the dialog fills it and
 * plan_applyprops carries it out. Keys of an image that failed to re-import wait in g_kept for
 * write_plansettings.
 */
#include "annotations/plancmds.h"

#include <cstdio>
#include <cstdlib>

#include "annotations/ccitt.h"
#include "annotations/modecommon.h"
#include "annotations/planimg.h"
#include "annotations/planread.h"
#include "annotations/planrec.h"
#include "annotations/planrotate.h"
#include "annotations/planwindow.h"
#include "planview/modes/modes.h"
#include "planview/draw/navigate.h"
#include "geometry/plan_scale.h"
#include "geometry/plangeom.h"
#include "materials/picklists.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/planimage_hooks.h"
#include "model/planview_hooks.h"
#include "model/project.h"
#include "model/shellhooks.h"
#include "model/projset.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/strhelp.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

constexpr const char* NO_PROJECT = "No Project is Currently Open.";
constexpr const char* NO_IMAGE = "No Plan Image is Currently Imported.";
constexpr const char* BAD_SCALE = "WARNING: Bad Scale was reset.";
constexpr const char* BAD_ORIENTATION = "WARNING: Plan may not be shown at proper orientation.";

// Set by init_plandata and cleared by free_plandata; open_tiff and autoimportplan_fn load nothing
// while it is 0.
int g_trees_built = 0;

// The keys of an image that could not be re-imported when its project
// opened: written again at every save until the user imports another
// image or closes this one, so that a file briefly out of reach (a
// network drive, removable media) is found again next time.
struct PLAN_KEPT {
    bool active = false;
    std::string name;
    // A negative value means that plan_rotationangle was not stored. It is written back
    // unresolved, so stored_rotation still falls through to the old plan_rotation key at the next
    // open.
    double rotation = -1.0;
    bool invert = false;
    double scale_factor = 1.0;
    double offset_x = 0.0, offset_y = 0.0;
    int page = 1;
};
// Becomes active only when autoimportplan_fn fails to load; close_planimage and init_plandata put
// it back to inactive defaults.
PLAN_KEPT g_kept;

bool project_is_open()
{
    SECT_REC rec;
    return project_flags().project_open && get_current_section(rec, 1) == 0;
}

struct Hourglass {
    // The cursor it replaces is put back when the scope ends, so nested waits unwind in order and
    // early returns need no extra step.
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ~Hourglass() { SetCursor(old); }
    Hourglass() = default;
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

using annot::DialogGuard;

void redraw_all()
{
    redraw_view(1, 1);
    update_scrollbars(1, 1);
}

// After an import or a change: the view on the image, the image shown.
void show_loaded()
{
    frame_planimage();
    program_settings().show_importplan = 1;
    planbutton_update(1);
    show_planwindow(1);
}

// The rotation of the keys: plan_rotationangle, else the old plan_rotation
// quarter turns.
double stored_rotation(double angle)
{
    if (angle >= 0.0)
        return angle;
    int quarter = 0;
    projsettings_get_int("plan_rotation", quarter, 0);
    // The old codes do not rise with the angle: 2 stands for 270 degrees and 3 for 180.
    switch (quarter) {
    case 1: return 90.0;
    case 2: return 270.0;
    case 3: return 180.0;
    default: return 0.0;
    }
}

// Loads one page of an own-reader file: CALS by its content, else TIFF.
int load_own(const std::string& path, int page)
{
    Hourglass wait;
    PLAN_REC& rec = plan_rec();
    // Three results matter here: 0 is a CALS page loaded, -1 a failure that ends the attempt, and
    // anything else sends the file on to the TIFF reader. The page number is used only for TIFF.
    const int cals = load_cals(path.c_str(), &rec);
    if (cals == 0)
        return 1;
    if (cals == -1)
        return 0;
    return load_tiff(path.c_str(), page, &rec);
}

}  // namespace

PLAN_PENDING& plan_pending()
{
    static PLAN_PENDING pending;
    return pending;
}

// Fills out from the library's image when one is loaded, else from the own record. Returns 0 with
// out untouched when neither holds an image.
int plan_summary(PLAN_SUMMARY& out)
{
    PLANIMG_REC lib;
    if (image_getstate(&lib) && lib.loaded) {
        out = PLAN_SUMMARY{};
        out.library = 1;
        out.name = lib.name;
        out.width = lib.width;
        out.height = lib.height;
        out.orientation_normal = lib.orientation_normal;
        out.multi_page = lib.page_choice;
        out.page = lib.page;
        out.invert_colors = lib.invert_colors;
        out.scale_factor = lib.scale_factor;
        out.rotation = lib.rotation_angle;
        out.offset_x = lib.offset_x;
        out.offset_y = lib.offset_y;
        return 1;
    }
    const PLAN_REC& rec = plan_rec();
    if (!rec.loaded)
        return 0;
    out = PLAN_SUMMARY{};
    out.name = rec.path;
    out.width = rec.width;
    out.height = rec.height;
    out.orientation_normal = rec.orientation_normal;
    out.multi_page = rec.page_count > 1 ? 1 : 0;
    out.page = rec.page;
    out.invert_colors = rec.invert_colors;
    out.scale_factor = rec.scale_factor;
    out.rotation = rec.rotation_angle;
    out.offset_x = plan_place().offset_x;
    out.offset_y = plan_place().offset_y;
    return 1;
}

int planimage_loaded()
{
    PLAN_SUMMARY s;
    return plan_summary(s);
}

int plan_codetrees_built() { return g_trees_built; }

void frame_planimage()
{
    double xmax = 0, ymax = 0, xmin = 0, ymin = 0;
    if (!plan_getextents(&xmax, &ymax, &xmin, &ymin))
        return;
    // A margin of 3.2 feet on every side: with 10 world units to the foot, the window reaches 32
    // units beyond each edge of the image.
    const double m = 3.2 * world_units_per_foot();
    set_plan_window(xmax + m, ymax + m, xmin - m, ymin - m);
}

// ---- Import ----------------------------------------------------------------------------

std::string plan_type_extension(int type)
{
    static const char* const EXT[] = {nullptr, "TIF", "PLN", "TIFF", "OSP", "CAL", "IVS", "JPG", "JPEG", "PDF"};
    // The table covers types 1 to 9, so 4 gives OSP; 0 and anything past 9 use the extension from
    // the program settings.
    if (type >= 1 && type <= 9)
        return EXT[type];
    return program_settings().plan_userextension;
}

// Returns 0 with path and scale_factor untouched when the chooser is cancelled or gives no name.
int plan_opendlg(HWND parent, std::string& path, double& scale_factor)
{
    int chosen = 0;
    {
        // The world map is hidden while the chooser is open.
        DialogGuard guard;
        worldmap_setshown(0);
        chosen = run_opendlg(parent, 7);
        worldmap_setshown(1);
    }
    const PROJECT_STATE& ps = project_state();
    if (!chosen || ps.chosen_name.empty())
        return 0;
    std::string dir = ps.chosen_dir;
    fix_backslash(dir, 0);
    // The chooser lists names ignoring case and gives them upper case: the
    // file is the one of that name in any case.
    path = resolve_ci(path_join(dir, ps.chosen_name + "." + plan_type_extension(program_settings().plan_extension)));
    scale_factor = ps.import_scale;
    // A zero factor would leave the image without size, so it is replaced by the one for a drawing
    // scale of 0.125: a project scale of 0.25 gives 0.25 / 0.125 = 2.
    if (scale_factor == 0.0) {
        show_message(BAD_SCALE);
        scale_factor = project_scale() / 0.125;
    }
    return 1;
}

// Returns 0 while nothing has been touched, and 1 once the old image has been closed, even if the
// new one then fails to load.
int open_tiff(HWND parent)
{
    if (!project_is_open()) {
        show_message(NO_PROJECT);
        return 0;
    }
    if (!g_trees_built) {
        show_message("ERROR(open_tiff): Huffman tree could not be generated.");
        return 0;
    }
    std::string path;
    double scale_factor = 1.0;
    if (!plan_opendlg(parent, path, scale_factor))
        return 0;
    // Closed only after the chooser succeeds, so cancelling keeps the present image. This also
    // drops the keys in g_kept, so after a failed import the next save no longer names the former
    // image.
    close_planimage();

    int ok = 0;
    if (plan_islibrarytype(path.c_str())) {
        Hourglass wait;
        ok = image_open(parent, path.c_str(), scale_factor, 1, 1);
    } else {
        // Set before loading, because the own readers take no scale argument.
        plan_import_scalefactor() = scale_factor;
        ok = load_own(path, 1);
        PLAN_REC& rec = plan_rec();
        // The page count is known only after a load, so page 1 is read first and a second load
        // follows only if the user picks another page.
        if (ok && rec.page_count > 1) {
            int page = rec.page;
            planpage_choose(parent, &page, 1);
            if (page != rec.page) {
                plan_freetiles();
                Hourglass wait;
                ok = load_tiff(path.c_str(), page, &rec);
            }
        }
    }
    if (!ok || !planimage_loaded()) {
        redraw_all();
        return 1;
    }
    PLAN_SUMMARY s;
    plan_summary(s);
    if (!s.orientation_normal)
        show_message(BAD_ORIENTATION);
    if (!s.library) {
        // A new image starts unshifted; the extents must be computed after the offsets and before
        // show_loaded frames the view on them.
        plan_place().offset_x = plan_place().offset_y = 0.0;
        plan_computeextents();
    }
    show_loaded();
    redraw_all();
    return 1;
}

// ---- Re-import, keys ------------------------------------------------------------------------

int autoimportplan_fn(HWND parent)
{
    const PROGRAM_SETTINGS& settings = program_settings();
    if (settings.auto_importplan != 1 || !project_flags().project_open)
        return 0;
    std::string name;
    projsettings_get("plan_name", name, "", 260);
    // An empty plan_name is what write_plansettings stores for a project without an image, so
    // there is nothing to fetch.
    if (name.empty())
        return 0;
    if (!g_trees_built) {
        show_message("ERROR(autoimportplan_fn): Huffman tree could not be generated.");
        return 0;
    }
    // This clears g_kept too, so it has to come before the failure branch below fills g_kept anew.
    close_planimage();
    PLAN_KEPT keys;
    keys.name = name;
    projsettings_get_double("plan_scalefactor", keys.scale_factor, 1.0);
    projsettings_get_int("plan_pagenumber", keys.page, 1);
    projsettings_get_double("plan_rotationangle", keys.rotation, -1.0);
    projsettings_get_bool("plan_invertcolors", keys.invert, settings.importplan_invertcolors != 0);
    projsettings_get_double("plan_offsetx", keys.offset_x, 0.0);
    projsettings_get_double("plan_offsety", keys.offset_y, 0.0);
    // The resolved angle stays in a local; keys.rotation keeps the stored figure in case the keys
    // must be kept.
    const double rotation = stored_rotation(keys.rotation);
    const std::string path = resolve_ci(name);

    const bool library = plan_islibrarytype(path.c_str()) != 0;
    int ok = 0;
    if (library) {
        Hourglass wait;
        ok = image_open(parent, path.c_str(), keys.scale_factor, 0, keys.page);
    } else {
        plan_import_scalefactor() = keys.scale_factor;
        ok = load_own(path, keys.page);
    }
    if (ok && planimage_loaded()) {
        if (library) {
            PLAN_SUMMARY s;
            plan_summary(s);
            if (!s.orientation_normal)
                show_message(BAD_ORIENTATION);
            Hourglass wait;
            // The page loaded stays: a stored page past the end loaded the
            // last one, and said so once.
            image_setprops(parent, keys.scale_factor, rotation, keys.invert ? 1 : 0, s.page);
            image_setoffsets(keys.offset_x, keys.offset_y);
        } else {
            PLAN_REC& rec = plan_rec();
            // The file keeps the name the project knows it by.
            rec.path = name;
            rec.invert_colors = keys.invert ? 1 : 0;
            rec.scale_factor = keys.scale_factor;
            // The recorded angle must match how the tiles stand, so the stored one is entered only
            // after they have really been turned.
            rec.rotation_angle = 0.0;
            if (!rec.orientation_normal)
                show_message(BAD_ORIENTATION);
            if (rotation != 0.0) {
                int destroyed = 0;
                // On failure, destroyed tells whether the tiles survived: if they did, the image
                // is shown unturned at angle 0, otherwise it is closed.
                if (planimage_rotate_fn(rotation, &destroyed))
                    rec.rotation_angle = rotation;
                else if (destroyed) {
                    close_planimage();
                    redraw_all();
                    return 0;
                }
            }
            plan_place().offset_x = keys.offset_x;
            plan_place().offset_y = keys.offset_y;
            plan_computeextents();
        }
        show_loaded();
    } else {
        // Out of reach now: the project keeps naming it.
        keys.active = true;
        g_kept = keys;
    }
    redraw_all();
    return 1;
}

namespace {

// Writes the seven keys together. Within a save of the project the keys
// join it, and the save reports its own failure; on their own a failure is
// reported here.
void put_keys(const std::string& name, double rotation, bool invert, double scale_factor, double offset_x,
              double offset_y, int page)
{
    if (!project_flags().project_open)
        return;
    const std::string settings = project_file_path(PRJSET_FILE);
    const bool joined = active_save_for(settings) != nullptr;
    // Counted before the puts so that failure_reason can tell failures from this point on from
    // older ones.
    const int failures = file_failure_count();
    ProjsettingsGroup keys;
    bool ok = projsettings_put("plan_name", name) == 1;
    // The put stands to the left of && ok so that it runs even after an earlier key has failed.
    ok = projsettings_put_double("plan_rotationangle", rotation) == 1 && ok;
    ok = projsettings_put_bool("plan_invertcolors", invert) == 1 && ok;
    ok = projsettings_put_double("plan_scalefactor", scale_factor) == 1 && ok;
    ok = projsettings_put_double("plan_offsetx", offset_x) == 1 && ok;
    ok = projsettings_put_double("plan_offsety", offset_y) == 1 && ok;
    ok = projsettings_put_int("plan_pagenumber", page) == 1 && ok;
    ok = keys.commit() && ok;
    if (ok || joined)
        return;
    const std::string reason = failure_reason(failures);
    const std::string text = "ERROR(write_plansettings): The plan image settings could not be saved in " + settings +
                             (reason.empty() ? std::string() : " (" + reason + ")") +
                             "; the file was left as it was.";
    show_message(text.c_str());
}

}  // namespace

void write_plansettings()
{
    PLAN_SUMMARY s;
    // A loaded image wins over kept keys; with neither, defaults and an empty name overwrite what
    // was stored, which stops the next opening from importing anything.
    if (plan_summary(s))
        put_keys(s.name, s.rotation, s.invert_colors != 0, s.scale_factor, s.offset_x, s.offset_y, s.page);
    else if (g_kept.active)
        put_keys(g_kept.name, g_kept.rotation, g_kept.invert, g_kept.scale_factor, g_kept.offset_x, g_kept.offset_y,
                 g_kept.page);
    else
        put_keys("", 0.0, program_settings().importplan_invertcolors != 0, 1.0, 0.0, 0.0, 1);
}

// ---- Close ---------------------------------------------------------------------------

int closeplan_fn(HWND parent)
{
    if (!project_is_open()) {
        show_message(NO_PROJECT);
        return 0;
    }
    // Kept keys count as something to close, otherwise the user could not make the project forget
    // an image that is out of reach.
    if (!planimage_loaded() && !g_kept.active) {
        show_message(NO_IMAGE);
        return 0;
    }
    if (MessageBoxA(parent, "About to Close Plan Image.", "Close Plan Image", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return 0;
    close_planimage();
    redraw_all();
    return 1;
}

// Also runs with nothing loaded, as it may before an import; image_close is reached only when the
// library really holds an image.
void close_planimage()
{
    PLANIMG_REC lib;
    if (image_getstate(&lib) && lib.loaded)
        image_close();
    else
        plan_freetiles();
    g_kept = PLAN_KEPT{};
    program_settings().show_importplan = 0;
    planbutton_update(0);
    show_planwindow(0);
}

// ---- Rescale, move, properties ------------------------------------------------------------

int rescale_planimage(double previous_scale)
{
    const double scale = project_scale();
    PLAN_SUMMARY s;
    if (!plan_summary(s) || previous_scale == scale)
        return 0;
    if (s.library) {
        image_rescale(previous_scale);
    } else {
        PLAN_REC& rec = plan_rec();
        // The factor is project scale over drawing scale, so it follows the project: going from
        // 0.125 to 0.25 turns 1.5 into 3. A previous scale of 0 leaves it as it is, avoiding a
        // division by zero.
        rec.scale_factor *= previous_scale == 0.0 ? 1.0 : scale / previous_scale;
        plan_place().offset_x = plan_place().offset_y = 0.0;
        plan_computeextents();
    }
    frame_planimage();
    program_settings().show_importplan = 1;
    redraw_all();
    return 1;
}

void plan_moveby(double dx, double dy)
{
    PLAN_SUMMARY s;
    if (!plan_summary(s))
        return;
    if (s.library) {
        image_moveby(dx, dy);
    } else {
        PLAN_PLACE& p = plan_place();
        p.offset_x += dx;
        p.offset_y += dy;
        // Moving opposite edges by the same amount keeps the size, so the extents need no new
        // computation.
        p.xmax += dx;
        p.xmin += dx;
        p.ymax += dy;
        p.ymin += dy;
    }
    program_settings().show_importplan = 1;
    redraw_all();
}

int plan_applyprops(HWND parent)
{
    PLAN_SUMMARY s;
    if (!plan_summary(s))
        return 0;
    const PLAN_PENDING& p = plan_pending();
    // Exact comparison works because read_pending hands back the very figures shown for fields
    // left alone; a rounded scale would otherwise count as a change and reset the offsets.
    const bool same_place = p.scale_factor == s.scale_factor && p.rotation == s.rotation && p.page == s.page;
    if (same_place && p.invert_colors == s.invert_colors)
        return 0;
    if (s.library) {
        {
            Hourglass wait;
            image_setprops(parent, p.scale_factor, p.rotation, p.invert_colors, p.page);
        }
        // Inverting alone keeps the image where the user aligned it.
        if (same_place)
            image_setoffsets(s.offset_x, s.offset_y);
    } else {
        PLAN_REC& rec = plan_rec();
        if (p.page != rec.page) {
            const std::string path = rec.path;
            plan_import_scalefactor() = rec.scale_factor;
            plan_freetiles();
            int ok = 0;
            {
                Hourglass wait;
                ok = load_tiff(path.c_str(), p.page, &rec);
            }
            if (!ok) {
                // The old tiles are gone by now, so a failed page load leaves nothing to show.
                close_planimage();
                redraw_all();
                return 1;
            }
        }
        rec.scale_factor = p.scale_factor;
        if (p.rotation != rec.rotation_angle) {
            int destroyed = 0;
            // The tiles are already turned by the recorded angle, so only the difference is
            // applied: from 90 to 270 they turn by another 180. The full angle is recorded only on
            // success.
            if (planimage_rotate_fn(normalize_angle(p.rotation - rec.rotation_angle), &destroyed))
                rec.rotation_angle = p.rotation;
            else if (destroyed) {
                close_planimage();
                redraw_all();
                return 1;
            }
        }
        rec.invert_colors = p.invert_colors;
        // A new scale, rotation or page changes what lies where, so the former alignment is
        // dropped.
        if (!same_place)
            plan_place().offset_x = plan_place().offset_y = 0.0;
        plan_computeextents();
    }
    frame_planimage();
    program_settings().show_importplan = 1;
    redraw_all();
    return 1;
}

// ---- PlanPropsDlg ----------------------------------------------------------------------------

namespace {

enum {
    PP_NAME = 100,
    PP_WIDTH = 101,
    PP_HEIGHT = 102,
    PP_ORIENTATION = 104,
    PP_SCALE = 105,
    PP_ROTATION = 106,
    PP_OK = 107,
    PP_CANCEL = 108,
    PP_SPECIFYSCALE = 109,
    PP_INVERT = 130,
    PP_SPECIFYROTATION = 140,
    PP_PAGE = 150,
    PP_SPECIFYPAGE = 151,
    PP_SCALEUNIT = 401,
    PP_ROTATIONUNIT = 900,
};

// What the dialog showed, so that values left as they stood keep their
// exact figures (a scale shown rounded is not a change).
struct PROPS_SHOWN {
    PLAN_PENDING values;
    std::string scale_text, rotation_text;
};
PROPS_SHOWN g_shown;

std::string item_text(HWND dialog, int id)
{
    char buf[260] = {};
    GetDlgItemTextA(dialog, id, buf, sizeof buf);
    return buf;
}

int read_page(HWND dialog)
{
    // atoi gives 0 for empty or non-numeric text, so that and negative numbers become page 1.
    const int page = std::atoi(item_text(dialog, PP_PAGE).c_str());
    return page < 1 ? 1 : page;
}

void set_page(HWND dialog, int page)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", page);
    SetDlgItemTextA(dialog, PP_PAGE, buf);
}

// The pending values from the dialog; a scale of 0 becomes 0.125 (with
// the warning when warn).
void read_pending(HWND dialog, bool warn)
{
    PLAN_PENDING& p = plan_pending();
    // A factor of 3 at project scale 0.25 is a drawing scale of 0.08333..., shown cut short;
    // recomputing from that text would not give exactly 3 back.
    if (item_text(dialog, PP_SCALE) == g_shown.scale_text) {
        p.scale_factor = g_shown.values.scale_factor;
    } else {
        double drawing = get_dlg_value(dialog, PP_SCALE, 8, UT_SCALE);
        if (drawing == 0.0) {
            if (warn)
                show_message(BAD_SCALE);
            drawing = 0.125;
        }
        // The dialog shows drawing scales while the program keeps factors: at a project scale of
        // 0.25, typing 0.125 gives 2.
        p.scale_factor = project_scale() / drawing;
    }
    if (item_text(dialog, PP_ROTATION) == g_shown.rotation_text)
        p.rotation = g_shown.values.rotation;
    else
        p.rotation = normalize_angle(get_dlg_value(dialog, PP_ROTATION, 8, UT_ANGLE));
    p.invert_colors = IsDlgButtonChecked(dialog, PP_INVERT) == BST_CHECKED ? 1 : 0;
    p.page = read_page(dialog);
}

void init_props(HWND dialog, int source)
{
    center_window(dialog);
    PLAN_SUMMARY s;
    plan_summary(s);
    PLAN_PENDING values{s.scale_factor, s.rotation, s.invert_colors, s.page};
    // With source 1 the waiting edits come back, as when the dialog is reopened after ending with
    // 2 or 3; otherwise the image's present values are shown.
    if (source == 1)
        values = plan_pending();
    plan_pending() = values;
    char buf[32];
    SetDlgItemTextA(dialog, PP_NAME, s.name.c_str());
    std::snprintf(buf, sizeof buf, "%d", s.width);
    SetDlgItemTextA(dialog, PP_WIDTH, buf);
    std::snprintf(buf, sizeof buf, "%d", s.height);
    SetDlgItemTextA(dialog, PP_HEIGHT, buf);
    SetDlgItemTextA(dialog, PP_ORIENTATION, s.orientation_normal == 1 ? "True" : "False");
    const double drawing = values.scale_factor != 0.0 ? project_scale() / values.scale_factor : 0.0;
    set_dlg_value(dialog, PP_SCALE, drawing, 8, 6, 0, UT_SCALE);
    set_unit_label(GetDlgItem(dialog, PP_SCALEUNIT), UT_SCALE);
    set_dlg_value(dialog, PP_ROTATION, values.rotation, 8, 4, 0, UT_ANGLE);
    set_unit_label(GetDlgItem(dialog, PP_ROTATIONUNIT), UT_ANGLE);
    CheckDlgButton(dialog, PP_INVERT, values.invert_colors ? BST_CHECKED : BST_UNCHECKED);
    set_page(dialog, values.page);
    EnableWindow(GetDlgItem(dialog, PP_SPECIFYPAGE), s.multi_page ? TRUE : FALSE);
    // Must follow the filling of both fields: the texts are read back as formatted, which makes an
    // untouched field compare equal in read_pending.
    g_shown = PROPS_SHOWN{values, item_text(dialog, PP_SCALE), item_text(dialog, PP_ROTATION)};
    SetFocus(GetDlgItem(dialog, PP_SCALE));
}

}  // namespace

INT_PTR PlanPropsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_INITDIALOG:
        init_props(dialog, static_cast<int>(lparam));
        // FALSE because init_props has set the focus itself; TRUE would let Windows move it to the
        // default control.
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case PP_OK:
        case IDOK:
            read_pending(dialog, true);
            EndDialog(dialog, 1);
            return TRUE;
        case PP_SPECIFYSCALE:
            read_pending(dialog, false);
            // The result tells the caller how the dialog ended: 0 cancelled, 1 accepted, 2 to
            // specify the scale, 3 to specify the rotation.
            EndDialog(dialog, 2);
            return TRUE;
        case PP_SPECIFYROTATION:
            read_pending(dialog, false);
            EndDialog(dialog, 3);
            return TRUE;
        case PP_CANCEL:
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case PP_SPECIFYPAGE: {
            int page = read_page(dialog);
            // The chosen page goes only into the field; it becomes pending when a button that
            // calls read_pending ends the dialog.
            planpage_choose(dialog, &page, 0);
            set_page(dialog, page);
            return TRUE;
        }
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

int run_planpropsdlg(HWND owner, int source)
{
    DialogGuard guard;
    return static_cast<int>(DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "PlanPropsDlg", owner, PlanPropsDlgProc,
                                            static_cast<LPARAM>(source)));
}

// ---- Start and exit ----------------------------------------------------------------------

void init_plandata()
{
    plan_freetiles();
    plan_resetrecord(plan_rec());
    plan_place() = PLAN_PLACE{};
    g_kept = PLAN_KEPT{};
    // Any result but 1 leaves the flag at 0, and imports are then refused.
    g_trees_built = generate_huffmantree() == 1 ? 1 : 0;
}

void free_plandata()
{
    plan_freetiles();
    huffmantree_free_all();
    // Cleared along with the trees, so that a later import is refused instead of decoding without
    // them.
    g_trees_built = 0;
}

// Project code reaches rescaling, saving, closing and re-import through these hooks, and the move
// and scale modes get their procedures here, so this has to run before any of them is used.
void planimage_install()
{
    PLANIMAGE_PROJECT_HOOKS hooks;
    hooks.rescale = rescale_planimage;
    hooks.write_settings = write_plansettings;
    hooks.close = close_planimage;
    hooks.autoimport = autoimportplan_fn;
    install_planimage_project_hooks(hooks);
    register_modeproc(MODE_MOVEPLAN, cv_moveplan);
    register_modeproc(MODE_SCALEPLAN, cv_scaleplan);
}
