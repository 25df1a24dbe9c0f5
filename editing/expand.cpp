// Mode 26: expanding the current section's outline and low area by a
// distance, with its dialog "ExpandDlg" and the remembered settings.
#include "editing/expand.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/modes/modes.h"
#include "planview/modes/pickdist.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "editing/modetable.h"
#include "editing/pointedit.h"
#include "geometry/plan_scale.h"
#include "materials/picklists.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// Moves the points of the current section's outline, its low area or both by a distance that is
// typed or measured on the plan. The mode opens a dialog first; Specify closes it, measuring runs
// through pickdist_message, and the dialog then opens again with the measured value. Working
// values live in g_expand from the start of the mode to its end, while expand_settings outlives it
// and takes them over on OK. New positions are all computed and checked before the first point is
// written back.
constexpr int MSG_NEGATIVE_POINT = 601;
constexpr int FIELD_WIDTH = 8;

// Null outside the mode. The dialog runs its own message loop, so finish may free this while
// expand_dlg is waiting, and code after the dialog tests it again before using the state.
std::unique_ptr<EXPAND_STATE> g_expand;

// The dialog's results.
enum : int { EXPAND_DLG_OK = 0, EXPAND_DLG_CANCEL = 1, EXPAND_DLG_SPECIFY = 2 };

// Only type 1, distance on slope, needs a slope, so the three slope controls are hidden for a
// plain distance.
void expanddlg_showfields(HWND dialog, int type)
{
    const bool on_slope = type == 1;
    SetDlgItemTextA(dialog, EXD_DISTANCE_LABEL, on_slope ? "&Distance On Slope:" : "&Distance:");
    for (int id : {EXD_SLOPE_LABEL, EXD_SLOPE, EXD_SLOPE_UNIT})
        ShowWindow(GetDlgItem(dialog, id), on_slope ? SW_SHOW : SW_HIDE);
}

void expanddlg_init(HWND dialog, const EXPAND_STATE& s)
{
    center_window(dialog);
    HWND apply = GetDlgItem(dialog, EXD_APPLYTO);
    for (const char* t : {"Roof Section", "Low Area", "Roof Section and Low Area"})
        SendMessageA(apply, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    // Settings are read from the ini file without a range check here, so a value other than 1 or 2
    // selects row 0. The order in which the strings are added fixes the meaning of apply_to.
    SendMessageA(apply, CB_SETCURSEL, static_cast<WPARAM>(s.apply_to == 1 || s.apply_to == 2 ? s.apply_to : 0), 0);
    HWND type = GetDlgItem(dialog, EXD_DISTTYPE);
    for (const char* t : {"Distance", "Distance On Slope"})
        SendMessageA(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessageA(type, CB_SETCURSEL, static_cast<WPARAM>(s.distance_type == 1 ? 1 : 0), 0);
    set_dlg_value(dialog, EXD_DISTANCE, s.distance, FIELD_WIDTH, 4, 0, UT_FEET);
    set_unit_label(GetDlgItem(dialog, EXD_DISTANCE_UNIT), UT_FEET);
    set_dlg_value(dialog, EXD_SLOPE, s.slope, FIELD_WIDTH, 4, 0, UT_SLOPE);
    set_unit_label(GetDlgItem(dialog, EXD_SLOPE_UNIT), UT_SLOPE);
    expanddlg_showfields(dialog, s.distance_type == 1 ? 1 : 0);
    SetFocus(apply);
}

void expanddlg_read(HWND dialog, EXPAND_STATE& s)
{
    const auto apply = SendDlgItemMessageA(dialog, EXD_APPLYTO, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected, and that too ends up as 0.
    s.apply_to = apply == 1 || apply == 2 ? static_cast<int>(apply) : 0;
    s.distance_type = SendDlgItemMessageA(dialog, EXD_DISTTYPE, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
    s.distance = get_dlg_value(dialog, EXD_DISTANCE, FIELD_WIDTH, UT_FEET);
    // A negative slope is stored as 0, which makes the cosine in expand_apply 1 and the slope
    // distance a plain one. The distance above isn't limited this way.
    const double slope = get_dlg_value(dialog, EXD_SLOPE, FIELD_WIDTH, UT_SLOPE);
    s.slope = slope < 0.0 ? 0.0 : slope;
}

int expand_dlg(HWND window, bool first)
{
    EXPAND_STATE& s = *g_expand;
    // Remembered settings are loaded only when the mode begins. After measuring, g_expand already
    // holds the measured distance and the user's other entries, and loading again would overwrite
    // them.
    if (first) {
        const EXPAND_STATE& kept = expand_settings();
        s.apply_to = kept.apply_to;
        s.distance_type = kept.distance_type;
        s.distance = kept.distance;
        s.slope = kept.slope;
    }
    enable_planwindow(0);
    worldmap_enable(0);
    const INT_PTR result = DialogBoxParamA(nullptr, "ExpandDlg", window, ExpandDlgProc, 0);
    enable_planwindow(1);
    worldmap_enable(1);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    // s refers into g_expand, so the pointer is tested before s is read. Cancel and Specify leave
    // the remembered settings as they were.
    if (result == EXPAND_DLG_OK && g_expand) {
        EXPAND_STATE& kept = expand_settings();
        kept.apply_to = s.apply_to;
        kept.distance_type = s.distance_type;
        kept.distance = s.distance;
        kept.slope = s.slope;
    }
    return static_cast<int>(result);
}

void expand_run_dialog(HWND window, bool first)
{
    EXPAND_STATE& s = *g_expand;
    // Step 0 keeps cv_expand from passing messages to the distance picking while the dialog is
    // open.
    s.step = 0;
    set_prompt("");
    const int result = expand_dlg(window, first);
    if (!g_expand)
        return;
    if (result == EXPAND_DLG_SPECIFY) {
        // The step is set before picking starts, so that messages for it already find cv_expand in
        // the measuring state. The mode stays active, hence the return before end_mode.
        s.step = EXPAND_MEASURING;
        pickdist_start("EXPAND DISTANCE", PICKDIST_LINE);
        return;
    }
    if (result == EXPAND_DLG_OK)
        expand_apply(s);
    end_mode();
}

bool expand_check_section()
{
    return current_section() && require_section_kind(SKM_REGULAR | SKM_CUTOUT | SKM_INTERIOR) != 0;
}

void start(HWND main)
{
    try {
        g_expand = std::make_unique<EXPAND_STATE>();
    } catch (const std::bad_alloc&) {
        // Without a state object the mode is left by hand, by resetting the current mode and the
        // toolbar button, instead of through end_mode as in the checks below.
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_expand");
        set_current_mode(0);
        toolbar_setbutton(EXPAND_COMMAND, 0);
        return;
    }
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return;
    }
    if (!expand_check_section()) {
        end_mode();
        return;
    }
    snapmarker_off();
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    expand_run_dialog(main, true);
}

void finish()
{
    snapmarker_off();
    g_expand.reset();
    mode_end_checkpoint(EXPAND_COMMAND);
    mode_finish_ui(0, EXPAND_COMMAND);
}

// The points of list 0 (all) or 1 (run closers left out) in list order;
// false when the list holds more than a work buffer takes.
bool expand_get_points(int list, std::vector<PNT2D>& out)
{
    // Follows the next_id chain and gives up after some 30000 steps, so a chain that loops back
    // can't hang the program. Run closers are no real corners and would spoil the neighbour
    // bearings; expand_put_points has to skip exactly the same records to keep the order matching.
    out.clear();
    POINT_REC r;
    for (int id = get_mem_list(list), guard = 0; id != -1 && guard <= 30000; id = r.next_id, ++guard) {
        if (get_mem_rec(list, id, r) == -1)
            break;
        if (list != PL_OUTLINE && is_separator(r))
            continue;
        // Too many points fail the whole list instead of cutting it short, since moving just a
        // part would distort the shape.
        if (static_cast<int>(out.size()) >= EXPAND_MAX_PNTS)
            return false;
        out.push_back(pnt_of(r));
    }
    return true;
}

// Writes x and y back in the same order, skipping run closers.
void expand_put_points(int list, const std::vector<PNT2D>& points)
{
    POINT_REC r;
    std::size_t k = 0;
    for (int id = get_mem_list(list), guard = 0; id != -1 && k < points.size() && guard <= 30000;
         id = r.next_id, ++guard) {
        // The full record is read first and only x and y are replaced, so the angle, the link to
        // the next point and other fields survive the write.
        if (get_mem_rec(list, id, r) == -1)
            break;
        if (list != PL_OUTLINE && is_separator(r))
            continue;
        r.x = points[k].x;
        r.y = points[k].y;
        ++k;
        put_mem_rec(list, r.id, r);
    }
}

// False means the list is empty or too long, and the caller then leaves that list untouched.
// result is separate from the points read, as offset_outline requires.
bool offset_list(int list, double d, std::vector<PNT2D>& result)
{
    std::vector<PNT2D> points;
    if (!expand_get_points(list, points) || points.empty())
        return false;
    result.assign(points.size(), PNT2D{});
    offset_outline(static_cast<int>(points.size()), points.data(), result.data(), d);
    return true;
}

}  // namespace

const EXPAND_STATE* expand_state() { return g_expand.get(); }

EXPAND_STATE& expand_settings()
{
    static EXPAND_STATE kept;
    return kept;
}

void expand_read_settings()
{
    EXPAND_STATE& s = expand_settings();
    // These fallbacks give the outline, a plain distance of 0 and a 6 in 12 slope when the ini
    // file has no entries.
    ini_get_int(INI_SECTION, "expand_applyto", 0, s.apply_to);
    ini_get_int(INI_SECTION, "expand_distancetype", 0, s.distance_type);
    ini_get_double(INI_SECTION, "expand_distance", "0.0", s.distance);
    ini_get_double(INI_SECTION, "expand_slope", "6.0", s.slope);
}

void expand_write_settings()
{
    const EXPAND_STATE& s = expand_settings();
    SettingsBatch batch;
    ini_put_int(INI_SECTION, "expand_applyto", s.apply_to);
    ini_put_int(INI_SECTION, "expand_distancetype", s.distance_type);
    ini_put_double(INI_SECTION, "expand_distance", s.distance);
    ini_put_double(INI_SECTION, "expand_slope", s.slope);
}

// Finds the bearing from one point to the nearest neighbour that isn't in the same place, walking
// forward with direction 1 and back with -1. Duplicates are passed over because they have no
// bearing. If all points coincide, or there is just one, the result is 0.
double neighbour_bearing(int count, const PNT2D* points, int index, int direction)
{
    for (int step = 1; step < count; ++step) {
        // Adding count keeps the index from going negative: for index 0, direction -1 and 4
        // points, -1 % 4 is -1, and -1 + 4 gives 3.
        const int j = ((index + direction * step) % count + count) % count;
        if (!pnts_equal(points[index], points[j]))
            return pnt_bearing(points[index], points[j]);
    }
    return 0.0;
}

// Places each new corner where the line halving the angle at the old corner meets the outgoing
// edge moved sideways by d. Such a corner is d away from both of its edges. A negative d moves to
// the other side. result must not be the points array itself, because later corners still read
// their unmoved neighbours from it.
void offset_outline(int count, const PNT2D* points, PNT2D* result, double d)
{
    const bool clockwise = outline_clockwise(count, points) == 1;
    const double e = clockwise ? d : -d;
    for (int i = 0; i < count; ++i) {
        const PNT2D& p = points[i];
        const double out = neighbour_bearing(count, points, i, 1);
        const double in = neighbour_bearing(count, points, i, -1);
        // The side to move to depends on the direction of the outline, so the normal is a quarter
        // turn one way for clockwise and the other way otherwise; e carries the same choice as a
        // sign.
        const double normal = normalize_angle(out + (clockwise ? 90.0 : 270.0));
        // The mean can point the wrong way: for 350 and 10 it gives 180 instead of 0. That does no
        // harm, because the ray is extended in both directions from the corner.
        const double bisector = normalize_angle((in + out) / 2.0);
        PNT2D b1, b2, s, f1, f2, x;
        ray_endpoint(p, bisector, b1);
        ray_endpoint(p, opposite_angle(bisector), b2);
        pnt_at_bearing(s, p, d, normal);
        ray_endpoint(s, out, f1);
        ray_endpoint(s, opposite_angle(out), f2);
        // No crossing arises for instance at a spike, where in and out are equal and the halving
        // line runs parallel to the moved edge. The point is then pushed d straight beyond the
        // tip.
        if (seg_intersect(x, b1, b2, f1, f2) != 1) {
            pnt_at_bearing(x, p, d, opposite_angle(out));
            result[i] = PNT2D{x.x, x.y, p.flag};
            continue;
        }
        // Axis-parallel edges exactly at their distance.
        if (in == 0.0 || in == 360.0)
            x.y = p.y + e;
        else if (in == 90.0)
            x.x = p.x - e;
        else if (in == 180.0)
            x.y = p.y - e;
        else if (in == 270.0)
            x.x = p.x + e;
        if (out == 0.0 || out == 360.0)
            x.y = p.y - e;
        else if (out == 90.0)
            x.x = p.x + e;
        else if (out == 180.0)
            x.y = p.y + e;
        else if (out == 270.0)
            x.x = p.x - e;
        result[i] = PNT2D{x.x, x.y, p.flag};
    }
}

int expand_apply(const EXPAND_STATE& s)
{
    SECT_REC rec;
    if (get_current_section(rec, 1) != 0)
        return 0;
    const double w = world_units_per_foot();
    // A distance measured along the slope is shorter in plan by the cosine of the roof angle. For
    // 10 feet at 6 in 12, atan(0.5) is about 26.57 degrees, its cosine about 0.894, and the points
    // move about 8.94 feet.
    const double d = s.distance_type == 1 ? w * s.distance * std::cos(std::atan(s.slope / 12.0))
                                          : w * s.distance;
    std::vector<PNT2D> outline, low;
    bool do_outline = false, do_low = false;
    try {
        if (s.apply_to == EXPAND_OUTLINE || s.apply_to == EXPAND_BOTH)
            do_outline = offset_list(PL_OUTLINE, d, outline);
        // The low area is moved only for regular sections. Choosing it alone for another kind
        // leaves both flags false, and the function returns 0 without a change.
        if ((s.apply_to == EXPAND_LOWAREA || s.apply_to == EXPAND_BOTH) && rec.kind == SK_REGULAR)
            do_low = offset_list(PL_LOWAREA, d, low);
    } catch (const std::bad_alloc&) {
        // Running out of memory can only happen before the first write, so the section is still as
        // it was.
        return 0;
    }
    // A point below 0 would read as a list marker: nothing is stored.
    for (const auto* list : {&outline, &low})
        for (const PNT2D& p : *list)
            if (negative_position(p)) {
                show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
                return 0;
            }
    if (!do_outline && !do_low)
        return 0;
    // With both lists chosen, one that gave no result doesn't stop the other from being stored.
    if (do_outline)
        expand_put_points(PL_OUTLINE, outline);
    if (do_low)
        expand_put_points(PL_LOWAREA, low);
    // The extents depend on the moved points, so they are updated after both lists are written.
    update_sect_extents();
    project_changed();
    return 1;
}

INT_PTR ExpandDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        if (g_expand)
            expanddlg_init(dialog, *g_expand);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        // Handled before the switch so that every notification of this box counts as processed,
        // though only a changed selection shows or hides the slope fields.
        if (id == EXD_DISTTYPE) {
            if (HIWORD(wparam) == CBN_SELCHANGE) {
                const auto type = SendDlgItemMessageA(dialog, EXD_DISTTYPE, CB_GETCURSEL, 0, 0);
                expanddlg_showfields(dialog, type == 1 ? 1 : 0);
            }
            return TRUE;
        }
        switch (id) {
        case EXD_OK:
        case EXD_SPECIFY:
            // Specify reads the fields as well as OK, so the other entries are still there when
            // the dialog opens again after measuring. Cancel reads nothing.
            if (g_expand)
                expanddlg_read(dialog, *g_expand);
            EndDialog(dialog, id == EXD_OK ? EXPAND_DLG_OK : EXPAND_DLG_SPECIFY);
            return TRUE;
        case EXD_CANCEL:
        case IDCANCEL: EndDialog(dialog, EXPAND_DLG_CANCEL); return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}

LRESULT cv_expand(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        start(main);
        return 0;
    }
    if (msg == UM_ENDMODE) {
        finish();
        return 0;
    }
    // Apart from start and end, messages matter only while a distance is being measured.
    if (!g_expand || g_expand->step != EXPAND_MEASURING)
        return 0;
    double a = 0, b = 0;
    const int answer = pickdist_message(main, msg, wparam, lparam, a, b);
    if (answer == PICKDIST_GOING_ON)
        return 0;
    // If the measuring ended without a distance, the old one stays. The dialog opens again either
    // way, with false so that it shows the values in g_expand.
    if (answer == PICKDIST_TAKEN)
        g_expand->distance = a;
    expand_run_dialog(main, false);
    return 0;
}
