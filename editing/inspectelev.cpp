// Measure Distance (mode 54), Inspect Elevation (mode 66), Inspect
// Section Hierarchy and the length texts of their dialogs.
#include "editing/inspectelev.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/draw/planmarks.h"
#include "planview/bars/prompt.h"
#include "planview/modes/repeatflag.h"
#include "planview/draw/rubberband.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/modes/shellmodes.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "planview/modes/walks.h"
#include "editing/modeparts.h"
#include "editing/modetable.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "geometry/planecut.h"
#include "geometry/plantests.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// Supports two plan modes and a report. Measure Distance takes two points, clicked or walked to in
// a list, and shows their distance, axis distances and bearing. Inspect Elevation finds the
// coverage plane at a picked point and shows its height there; the report lists the sections with
// their connected members and children. Both modes share g_cursor and the snap marker, which
// inverts the screen and so must be drawn at its old place before it moves or goes. Their other
// messages act only after a successful start, tested by g_measure and g_inspect_started.
constexpr double TOLERANCE = 0.0001;

// The marks of the measured points (inverting: twice erases them).
void mark_points(const PNT2D* points, int count)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    if (!dc)
        return;
    for (int i = 0; i < count; ++i)
        draw_pntmarker(dc, points[i].x, points[i].y);
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
}

// One dialog row: value id, rounded id, unit ids and rounded label id.
void show_length_row(HWND dialog, int row, double feet, bool empty)
{
    // The ids run in hundreds with the row added: row 1 uses 101 for the value, 201 for the
    // rounded value, 301 and 401 for the units and 501 for the label. An empty row blanks the
    // values but keeps its units.
    const LENGTH_TEXTS t = length_texts(feet, program_settings().dimen_unittype);
    SetDlgItemTextA(dialog, 100 + row, empty ? "" : t.exact.c_str());
    SetDlgItemTextA(dialog, 200 + row, empty ? "" : t.rounded.c_str());
    SetDlgItemTextA(dialog, 300 + row, t.unit.c_str());
    SetDlgItemTextA(dialog, 400 + row, t.unit.c_str());
    // Units without a rounded text hide the rounded value, its unit and its label, so that no
    // empty field is left.
    if (!t.show_rounded)
        for (int id : {200, 400, 500})
            ShowWindow(GetDlgItem(dialog, id + row), SW_HIDE);
}

bool names_equal(const std::string& a, const char* b)
{
    std::string x = a, y = b ? b : "";
    // Folds a to z alone, so the result doesn't depend on the locale; other characters must match
    // exactly. A null b compares as an empty name.
    auto up = [](std::string& s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    };
    up(x);
    up(y);
    return x == y;
}

void plane_box(const V3D_POLYGON& poly, double& xmin, double& ymin, double& xmax, double& ymax)
{
    // The box starts inside out so that the first vertex sets all four sides.
    xmin = ymin = 1e300;
    xmax = ymax = -1e300;
    for (const V3D_POINT& v : poly.vertices) {
        xmin = std::min(xmin, v.x);
        xmax = std::max(xmax, v.x);
        ymin = std::min(ymin, v.y);
        ymax = std::max(ymax, v.y);
    }
}

// 1 when the plane has a polygon whose plan bounding box (returned) holds
// the point.
bool box_holds(const V3D_POLYLIST& plane, double x, double y, double& xmin, double& ymin, double& xmax, double& ymax)
{
    // Fewer than three vertices enclose no area. The box is not written in this case, so callers
    // may use it after a true result but not after this one.
    if (!plane.polygon || plane.polygon->count() < 3)
        return false;
    plane_box(*plane.polygon, xmin, ymin, xmax, ymax);
    return x >= xmin && x <= xmax && y >= ymin && y <= ymax;
}

bool on_plan_segment(double x, double y, const V3D_POINT& a, const V3D_POINT& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = 0;
    // t is the place along the segment nearest the point, held to 0..1 so that a point beyond an
    // end is measured to that end. For a (0,0), b (10,0) and the point (4, 0.00005), t is 0.4 and
    // the distance 0.00005, which is within the tolerance. A segment of no length keeps t at 0 and
    // is tested as the point a.
    if (len2 > 0)
        t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0);
    return std::hypot(a.x + t * dx - x, a.y + t * dy - y) <= TOLERANCE;
}

// ---- Measure Distance ----

std::unique_ptr<MEASUREDIST_STATE> g_measure;

constexpr const char* FIRST_PROMPT = "ENTER FIRST POINT (F2 to walk through list)";
constexpr const char* SECOND_PROMPT = "ENTER SECOND POINT (F2 to walk through list)";

PNT2D input_point(int px, int py, int flags, double ox, double oy, int& attached)
{
    double x = 0, y = 0;
    // attached takes the result of get_inputpoint, which the mouse-move handlers pass on to
    // snapmarker_set.
    attached = get_inputpoint(px, py, x, y, PICK_ANY, flags, ox, oy);
    return PNT2D{x, y, 0};
}

void erase_snapmarker()
{
    // The draw inverts the marker away while its position is still known. Turning it off first
    // would leave it on the screen.
    with_planview([](HDC dc) { snapmarker_draw(dc); });
    snapmarker_off();
}

void measure_result(HWND main, MEASUREDIST_STATE& s)
{
    const PNT2D both[2] = {s.first, s.second};
    // The marks stay up while the dialog runs; the same call after it erases them.
    mark_points(both, 2);
    planlocked_dialog_param(main, "MeasureDistDlg", MeasureDistDlgProc, reinterpret_cast<LPARAM>(&s));
    mark_points(both, 2);
    // With the repeat flag set, the next point taken overwrites first. Otherwise the mode ends,
    // and UM_ENDMODE frees s, so nothing may use it afterwards.
    if (get_repeatflag(MEASUREDIST_MODE, 0)) {
        s.step = 0;
        set_modecursor(CURSOR_CROSS2);
        set_prompt(FIRST_PROMPT);
    } else {
        end_mode();
    }
}

void measure_take(HWND main, MEASUREDIST_STATE& s, const PNT2D& p)
{
    // Clicked and walked points both come through here, so one measurement may mix the two.
    if (s.step == 0) {
        s.first = p;
        s.step = 1;
        set_prompt(SECOND_PROMPT);
        return;
    }
    s.second = p;
    erase_snapmarker();
    measure_result(main, s);
}

void measure_walk(HWND main, MEASUREDIST_STATE& s)
{
    erase_snapmarker();
    int list = 0;
    if (!selectdlg_getlist(main, 15, list)) {
        end_mode();
        return;
    }
    // Kept in the state because choosing a detail finishes in a later message: UM_SELDONE then
    // starts the walk with this list.
    s.list = list;
    if (list == PL_DETAILS && current_detail() == -1) {
        start_selectdetail();
        return;
    }
    walklist_start(list, 0, 0);
}

LRESULT measure_start()
{
    try {
        g_measure = std::make_unique<MEASUREDIST_STATE>();
    } catch (const std::bad_alloc&) {
        // There is no state to end here, so the mode and its button are reset directly.
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_measuredist");
        set_current_mode(0);
        toolbar_setbutton(MEASUREDIST_CMD, 0);
        return 0;
    }
    snapmarker_off();
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return 0;
    }
    mode_lock_ui();
    g_measure->step = 0;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(FIRST_PROMPT);
    return 0;
}

// ---- Inspect Elevation ----

double g_section_height = -1;
// Height in feet at the last point inspected. InspectElevationDlgProc is given no parameter and
// reads it from here.
double g_point_height = 0;
// Set once start_sec has been called, so that UM_ENDMODE goes back to the remembered section just
// when the mode had moved away from it.
int g_inspect_started = 0;
// The section that was current at the start; the one inspected may be its parent or the head of
// its chain.
int g_remembered_section = -1;

constexpr const char* ELEV_PROMPT = "SELECT POINT    A (Adjust), R (Reference)";

void inspect_here(HWND main, const PNT2D& p)
{
    SECT_NODE* cur = current_section();
    if (!cur)
        return;
    erase_snapmarker();
    const double u = world_units_per_foot();
    // The coverage planes are searched in feet from the world corner, with both axes running
    // against the world's. With the corner at x 8000, the point at 6000 and 100 units to the foot,
    // fx is 20.
    const double fx = (world_corner_x() - p.x) / u, fy = (world_corner_y() - p.y) / u;
    V3D_POINT at;
    // A point on no plane of the section is ignored and the mode keeps waiting.
    if (!inspect_elevation_at(fx, fy, cur->rec.name, at))
        return;
    g_point_height = at.z;
    mark_points(&p, 1);
    planlocked_dialog_param(main, "InspectElevationDlg", InspectElevationDlgProc, 0);
    mark_points(&p, 1);
    if (get_repeatflag(INSPECTELEV_MODE, 0)) {
        set_modecursor(CURSOR_CROSS2);
        set_prompt(ELEV_PROMPT);
    } else {
        end_mode();
    }
}

LRESULT inspectelev_start()
{
    snapmarker_off();
    g_inspect_started = 0;
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return 0;
    }
    if (require_section_kind(0xFF & ~SKM_CUTOUT) == 0) {
        end_mode();
        return 0;
    }
    // A copy, because start_sec below changes the current section while the number and kind are
    // still those of the starting one.
    SECT_REC rec = current_section()->rec;
    g_remembered_section = rec.number;
    g_section_height = -1;
    // Leaves z alone when the list has no points, so the section height stays -1 and the dialog
    // shows it blank.
    auto first_z = [](int list, double& z) {
        POINT_REC first, last;
        if (get_first_last_pnt(list, first, last) != -1)
            z = first.z;
    };
    SECT_REC inspected = rec;
    // Chooses the height to show and the section to inspect. A dormer shows its own low area's
    // height, but the planes come from its parent if that is a regular section. An interior
    // section is inspected through its parent and shows no section height.
    switch (rec.kind) {
    case SK_REGULAR: first_z(PL_LOWAREA, g_section_height); break;
    case SK_DORMER: {
        SECT_REC parent;
        if (s_find_parent(rec.number, parent, 1) != -1 && parent.kind == SK_REGULAR)
            inspected = parent;
        first_z(PL_LOWAREA, g_section_height);
        break;
    }
    case SK_INTERIOR: {
        SECT_REC parent;
        if (s_find_parent(rec.number, parent, 1) != -1)
            inspected = parent;
        break;
    }
    case SK_CONE:
    case SK_BARREL:
    case SK_DOME:
    case SK_BARREL_DORMER: first_z(PL_OUTLINE, g_section_height); break;
    default: end_mode(); return 0;
    }
    s_chain_head(inspected);
    // inspect_here searches by the current section's name, so the inspected section has to be made
    // current before any point is taken.
    start_sec(0, inspected.number);
    g_inspect_started = 1;
    mode_lock_ui();
    set_modecursor(CURSOR_CROSS2);
    set_prompt(ELEV_PROMPT);
    metaldata_to_view3d(6);
    return 0;
}

void inspectelev_typed(HWND main, const POINT& cursor)
{
    int attached = 0;
    const PNT2D ref{ref_point().x, ref_point().y, 0};
    const PNT2D p = input_point(cursor.x, cursor.y, IS_SNAP_XY, ref.x, ref.y, attached);
    set_modecursor(CURSOR_ARROW);
    const double u = world_units_per_foot();
    // The distances between cursor and reference point, in feet, are offered as the starting
    // values. They carry no sign; the side is put back when the point is placed.
    double h = std::fabs(p.x - ref.x) / u, v = std::fabs(p.y - ref.y) / u;
    erase_snapmarker();
    if (!cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET)) {
        end_mode();
        return;
    }
    // The typed lengths are laid off to the side of the reference point where the cursor was. With
    // the reference at x 5000, the cursor at 4600 and 100 units to the foot, 4 is offered, and
    // typing 6 gives 5000 - 600 = 4400. A cursor level with the reference counts as the lower
    // side.
    const PNT2D placed{p.x > ref.x ? ref.x + h * u : ref.x - h * u, p.y > ref.y ? ref.y + v * u : ref.y - v * u, 0};
    set_cursor_world(main, placed.x, placed.y);
    set_modecursor(CURSOR_CROSS2);
    inspect_here(main, placed);
}

// The last mouse position, kept because a key message brings none; the A key measures from it.
POINT g_cursor{};

}  // namespace

LENGTH_TEXTS length_texts(double v, int unittype)
{
    LENGTH_TEXTS t;
    char buf[64];
    // The four decimal units return straight away with an exact text alone; any other unit type
    // falls through to feet and inches.
    switch (unittype) {
    case DU_DECIMAL_FEET:
        t.exact = c_fixed(v, 4);
        t.unit = "ft";
        return t;
    case DU_METRES:
        t.exact = c_fixed(v * M_PER_FT, 3);
        t.unit = "m";
        return t;
    case DU_CENTIMETRES:
        t.exact = c_fixed(v * M_PER_FT * 100.0, 1);
        t.unit = "cm";
        return t;
    case DU_MILLIMETRES:
        t.exact = c_fixed(v * M_PER_FT * 1000.0, 0);
        t.unit = "mm";
        return t;
    default: break;
    }
    t.unit = "ft";
    t.show_rounded = true;
    // The cast drops the fraction and the rest becomes inches: 5.75 gives 5 feet and 9 inches, so
    // the texts read 5' 9.0000" and 5' 9".
    const long long f = static_cast<long long>(v);
    const double i = (v - static_cast<double>(f)) * 12.0;
    // Inches that would print as 12.0000 carry into the next foot. For 5.999999 the inches are
    // 11.999988, which rounds to 12 at four decimals, so the text is 6' 0.0000".
    if (round_decimals(i, 4) == 12.0)
        std::snprintf(buf, sizeof buf, "%lld' %s\"", f + 1, c_fixed(0.0, 4).c_str());
    else
        std::snprintf(buf, sizeof buf, "%lld' %s\"", f, c_fixed(i, 4).c_str());
    t.exact = buf;
    // The rounded text needs a carry of its own: 5.97 has 11.64 inches, so the exact text stays at
    // 5' 11.6400" while the rounded one becomes 6' 0".
    const double whole = round_decimals(i, 0);
    if (whole >= 12.0)
        std::snprintf(buf, sizeof buf, "%lld' 0\"", f + 1);
    else
        std::snprintf(buf, sizeof buf, "%lld' %lld\"", f, static_cast<long long>(whole));
    t.rounded = buf;
    return t;
}

int inspect_elevation_at(double x, double y, const char* section, V3D_POINT& out)
{
    V3D_SECTLIST* node = nullptr;
    // The first entry with a matching name is used; without one the result is 0 and out stays
    // untouched.
    for (V3D_SECTLIST& n : coverage_list())
        if (names_equal(n.name, section)) {
            node = &n;
            break;
        }
    if (!node)
        return 0;
    double xmin, ymin, xmax, ymax;
    // First pass: the first plane in list order whose polygon contains the point decides the
    // height, which is worked out from the plane's normal and its first vertex. The box test comes
    // first because it is cheaper than the polygon test.
    for (const V3D_POLYLIST& plane : node->planes) {
        if (!box_holds(plane, x, y, xmin, ymin, xmax, ymax))
            continue;
        if (pnt_in_polygon(x, y, plane.polygon->vertices.data(), plane.polygon->count())) {
            out = V3D_POINT{x, y, plane_z_at(plane.normal, (*plane.polygon)[0], x, y), 1};
            return 1;
        }
    }
    // Second pass, for points that the inside test did not accept, such as ones on an edge. Each
    // plane whose box holds the point is cut along a line through the point, and the point counts
    // if it lies on one of the cuts.
    for (const V3D_POLYLIST& plane : node->planes) {
        if (!box_holds(plane, x, y, xmin, ymin, xmax, ymax))
            continue;
        // The cut runs from the point towards the middle of the box, so that it heads into the
        // plane from an edge. At the middle itself there is no direction to take, and the x axis
        // is used.
        const double cx = (xmin + xmax) / 2, cy = (ymin + ymax) / 2;
        V3D_POINT d{cx - x, cy - y, 0, 1};
        if (std::hypot(d.x, d.y) < TOLERANCE)
            d = V3D_POINT{1, 0, 0, 1};
        // The cutting plane's normal is the direction turned by 90 degrees. For the point (0,5)
        // and a box from 0 to 10 both ways, d is (5,0) and n is (0,5), so the cut lies along y =
        // 5.
        const V3D_POINT n{-d.y, d.x, 0, 1};
        const V3D_POINT p{x, y, 0, 1};
        const CutlineList cuts = make_cutlines(plane, vec_unit(n), p, 0);
        for (const V3D_CUTLINE& c : cuts)
            if (on_plan_segment(x, y, c.p0, c.p1)) {
                out = V3D_POINT{x, y, plane_z_at(plane.normal, (*plane.polygon)[0], x, y), 1};
                return 1;
            }
    }
    return 0;
}

const MEASUREDIST_STATE* measuredist_state() { return g_measure.get(); }

INT_PTR MeasureDistDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dialog);
        const auto* s = reinterpret_cast<const MEASUREDIST_STATE*>(lparam);
        if (s) {
            // show_length_row takes feet, so the world distances go through scl_num first.
            show_length_row(dialog, 0, scl_num(pnt_distance(s->first, s->second)), false);
            show_length_row(dialog, 1, scl_num(std::fabs(s->first.x - s->second.x)), false);
            show_length_row(dialog, 2, scl_num(std::fabs(s->first.y - s->second.y)), false);
            double bearing = pnt_bearing(s->first, s->second);
            // With two decimals a bearing from 359.995 up would print as 360.00; it is shown as
            // 0.00.
            if (bearing >= 359.995 && bearing < 360.0)
                bearing = 0.0;
            SetDlgItemTextA(dialog, 103, c_fixed(bearing, 2).c_str());
        }
        // The focus is set by hand, so the procedure returns FALSE; on TRUE Windows would give the
        // focus to its own default control.
        SetFocus(GetDlgItem(dialog, IDOK));
        return FALSE;
    }
    case WM_COMMAND: return end_on_ok_or_cancel(dialog, wparam);
    default: return FALSE;
    }
}

LRESULT cv_measuredist(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE)
        return measure_start();
    if (msg == UM_ENDMODE) {
        snapmarker_off();
        g_measure.reset();
        mode_finish_ui(0, MEASUREDIST_CMD);
        return 0;
    }
    if (!g_measure)
        return 0;
    MEASUREDIST_STATE& s = *g_measure;
    switch (msg) {
    case WM_MOUSEMOVE: {
        g_cursor = lparam_point(lparam);
        int attached = 0;
        const PNT2D p = input_point(g_cursor.x, g_cursor.y, 0, 0, 0, attached);
        // The order is erase, move, draw: the first draw removes the marker at its old place, and
        // the second shows it at the new one.
        with_planview([](HDC dc) { snapmarker_draw(dc); });
        snapmarker_set(attached, p.x, p.y);
        with_planview([](HDC dc) { snapmarker_draw(dc); });
        follow_planwindow(p.x, p.y);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        g_cursor = lparam_point(lparam);
        int attached = 0;
        measure_take(main, s, input_point(g_cursor.x, g_cursor.y, 0, 0, 0, attached));
        return 0;
    }
    case WM_KEYDOWN:
        if (wparam == VK_F2) {
            measure_walk(main, s);
        } else {
            mode_defaultkeys(main, static_cast<int>(wparam), ref_point().x, ref_point().y);
        }
        return 0;
    case UM_SELDONE:
        // Answers start_selectdetail from measure_walk: with a detail chosen the walk begins,
        // otherwise the mode ends.
        if (LOWORD(wparam) == 1)
            walklist_start(s.list, 0, 0);
        else
            end_mode();
        return 0;
    case UM_WALKDONE:
        if (LOWORD(wparam) == 1) {
            // A walked point is handled like a clicked one, so it may serve as either end of the
            // measurement.
            POINT_REC walked;
            walklist_get_point(walked);
            measure_take(main, s, PNT2D{walked.x, walked.y, 0});
        } else {
            end_mode();
        }
        return 0;
    case WM_RBUTTONDOWN:
        erase_snapmarker();
        end_mode();
        return 0;
    case UM_RESETCURSOR: set_modecursor(CURSOR_CROSS2); return 0;
    case UM_REDRAWTEMP: with_planview([](HDC dc) { snapmarker_draw(dc); }); return 0;
    default: return 0;
    }
}

double& inspectelev_section_height() { return g_section_height; }
double& inspectelev_point_height() { return g_point_height; }

INT_PTR InspectElevationDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dialog);
        show_length_row(dialog, 0, g_section_height, g_section_height == -1);
        show_length_row(dialog, 1, g_point_height, false);
        return TRUE;
    case WM_COMMAND: return end_on_ok_or_cancel(dialog, wparam);
    default: return FALSE;
    }
}

LRESULT cv_inspectelev(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case UM_STARTMODE: return inspectelev_start();
    case UM_ENDMODE:
        snapmarker_off();
        mode_finish_ui(0, INSPECTELEV_CMD);
        // Puts back the section that was current before the mode moved to a parent or chain head.
        // A start that gave up earlier changed nothing and skips this.
        if (g_inspect_started && g_remembered_section != -1)
            start_sec(0, g_remembered_section);
        g_inspect_started = 0;
        return 0;
    default: break;
    }
    if (!g_inspect_started)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: {
        g_cursor = lparam_point(lparam);
        int attached = 0;
        const PNT2D p = input_point(g_cursor.x, g_cursor.y, IS_SNAP_XY, ref_point().x, ref_point().y, attached);
        with_planview([](HDC dc) { snapmarker_draw(dc); });
        snapmarker_set(attached, p.x, p.y);
        with_planview([](HDC dc) { snapmarker_draw(dc); });
        follow_planwindow(p.x, p.y);
        // A reference x of -1 means that no reference point is set, so there is no offset to
        // display.
        if (ref_point().x != -1)
            coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 0);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        g_cursor = lparam_point(lparam);
        int attached = 0;
        inspect_here(main,
                     input_point(g_cursor.x, g_cursor.y, IS_SNAP_XY, ref_point().x, ref_point().y, attached));
        return 0;
    }
    case WM_KEYDOWN:
        if (wparam == 'A') {
            inspectelev_typed(main, g_cursor);
        } else if (wparam == 'R') {
            toolbar_setbutton(REFPOINT_COMMAND, 1);
            start_mode(MODE_REFPOINT, 0);
        } else {
            mode_defaultkeys(main, static_cast<int>(wparam), ref_point().x, ref_point().y);
        }
        return 0;
    case WM_RBUTTONDOWN:
        erase_snapmarker();
        end_mode();
        return 0;
    case UM_RESETCURSOR: set_modecursor(CURSOR_CROSS2); return 0;
    case UM_REDRAWTEMP: with_planview([](HDC dc) { snapmarker_draw(dc); }); return 0;
    default: return 0;
    }
}

std::vector<std::string> section_hierarchy_lines()
{
    std::vector<std::string> lines;
    lines.push_back(program_dirs().project_name + "  (PROJECT)");
    const std::string dashes(99, '-');
    // Names a kind and also filters: null means that the kind doesn't belong at this level.
    // Cutouts, interiors and both dormer kinds are named as children, the other four as top-level
    // sections.
    auto kind_of = [](char kind, bool child) -> const char* {
        if (!child) {
            switch (kind) {
            case SK_REGULAR: return "Regular";
            case SK_CONE: return "Cone";
            case SK_BARREL: return "Barrel";
            case SK_DOME: return "Dome";
            default: return nullptr;
            }
        }
        switch (kind) {
        case SK_CUTOUT: return "Cutout";
        case SK_INTERIOR: return "Interior";
        case SK_DORMER: return "Dormer";
        case SK_BARREL_DORMER: return "Barrel Dormer";
        default: return nullptr;
        }
    };
    SECT_REC rec;
    if (s_first_rec(rec) == -1)
        return lines;
    while (s_next_rec(rec) != -1) {
        // A block starts at the head of a connected chain, the record with no prev_connected.
        // Later members are reached from there through next_connected, so skipping them here keeps
        // them from being listed twice.
        if (rec.deleted() || !kind_of(rec.kind, false) || rec.prev_connected != -1)
            continue;
        lines.push_back(dashes);
        std::set<int> seen;
        // Follows the chain until it ends, a record can't be read or a number comes round again.
        // With links 3 to 5 to 3, the second insert of 3 fails and the loop stops instead of
        // running on.
        for (int n = rec.number; n != -1 && seen.insert(n).second;) {
            SECT_REC member;
            if (s_get_rec(n, member) == -1)
                break;
            if (const char* k = kind_of(member.kind, false))
                lines.push_back(std::string("    ") + member.name + "  (" + k + ")");
            std::set<int> kids;
            // The same guard against links that form a ring, for the siblings under one member.
            for (int c = member.first_child; c != -1 && kids.insert(c).second;) {
                SECT_REC child;
                if (s_get_rec(c, child) == -1)
                    break;
                // A deleted child is not printed, but its next_sibling is still followed, so the
                // children after it are kept.
                if (const char* k = kind_of(child.kind, true); k && !child.deleted())
                    lines.push_back(std::string("        ") + child.name + "  (" + k + ")");
                c = child.next_sibling;
            }
            n = member.next_connected;
        }
    }
    // Closes the last block; a project without listed sections gets this single rule under its
    // name.
    lines.push_back(dashes);
    return lines;
}

INT_PTR HierarchyDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dialog);
        HWND list = GetDlgItem(dialog, 100);
        for (const std::string& line : section_hierarchy_lines())
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        // As in the distance dialog, FALSE is returned because the focus has been set here.
        SetFocus(list);
        return FALSE;
    }
    case WM_COMMAND: return end_on_ok_or_cancel(dialog, wparam);
    default: return FALSE;
    }
}

int inspect_hierarchy_fn(HWND main)
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    planlocked_dialog(main, "HierarchyDlg", HierarchyDlgProc);
    return 1;
}
