// Modes 64 (Edge Toggle) and 65 (Adjust Slope, Adjust All Slope).
#include "editing/edgeangle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/modes/repeatflag.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/modes/shellmodes.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "planview/modes/walks.h"
#include "editing/inspectelev.h"
#include "editing/modeparts.h"
#include "editing/modetable.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "materials/picklists.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr double PI = 3.14159265358979323846;
// In slope terms 85 degrees is about 137.16 in 12. apply_all_slope cuts a larger angle back to
// this limit, while apply_slope turns a larger angle into a null edge.
constexpr double MAX_SLOPE_ANGLE = 85.0;
constexpr int MARK_RADIUS = 6;  // pixels

constexpr const char* SINGLE_PROMPT = "SELECT SINGLE EDGE (F2 to walk through list)    T (Toggle Selection Mode)";
constexpr const char* MULTIPLE_PROMPT =
    "SELECT MULTIPLE EDGES (F2 to walk through list)    T (Toggle Selection Mode)";
constexpr const char* TOGGLE_PROMPT = "SELECT EDGE (F2 to walk through list)";
constexpr const char* LENGTH_FIRST_PROMPT = "INPUT FIRST POINT    A (Adjust), R (Reference)";
constexpr const char* LENGTH_SECOND_PROMPT = "INPUT SECOND POINT    A (Adjust), R (Reference)";

// Dialog controls.
constexpr int ID_SLOPE = 100;
constexpr int ID_OK = 101;
constexpr int ID_CANCEL = 102;
constexpr int ID_POINT = 110;
constexpr int ID_LENGTH = 111;
constexpr int ID_ELEVATION = 112;
constexpr int ID_CLIPBOARD = 131;
constexpr int ID_UNIT = 154;
constexpr int ID_MULTIPLE = 200;

// These travel from EndDialog in AdjustSlopeDlgProc to the switch in edgeangle_slopedialog.
// DLG_CANCEL has no case of its own there: it falls into the default, which ends the mode.
constexpr int DLG_OK = 0, DLG_CANCEL = 1, DLG_POINT = 2, DLG_LENGTH = 3, DLG_ELEVATION = 4;

PNT2D xy(const POINT_REC& p) { return PNT2D{p.x, p.y, 0}; }

// The edge a-b drawn in a colour index over the plan's back buffer.
void draw_edge(const PNT2D& a, const PNT2D& b, int colour)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    if (!dc)
        return;
    HPEN pen = line_pen(colour);
    // The stock black pen stands in when line_pen gives none. The old pen and raster mode go back
    // into the DC before it is released.
    HGDIOBJ old_pen = SelectObject(dc, pen ? reinterpret_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN));
    const int old_rop = SetROP2(dc, R2_COPYPEN);
    world_moveto(dc, a.x, a.y);
    world_lineto(dc, b.x, b.y);
    SetROP2(dc, old_rop);
    SelectObject(dc, old_pen);
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
}

int edge_colour(double angle)
{
    const COLOR_SETTINGS& c = program_settings().colors;
    // -1.0 is the stored mark of a null edge, not a measured angle. It is assigned as a literal,
    // so the exact comparison holds.
    return angle == -1.0 ? c.nulledge : c.lowarea;
}

// The point after p in list 1: the run's first point when p closes it
// (the next is a marker or there is none).
PNT2D edge_end_of(const EDGEANGLE_STATE& s, const POINT_REC& p)
{
    POINT_REC next;
    if (p.next_id == -1 || get_mem_rec(PL_LOWAREA, p.next_id, next) == -1 || is_separator(next))
        return xy(s.first);
    return xy(next);
}

// ---- Edge Toggle ----------------------------------------------------------------

struct EDGETOGGLE_STATE {
    // Their ids bound the range that pick_listrange searches.
    POINT_REC first, last;
};
std::unique_ptr<EDGETOGGLE_STATE> g_toggle;
POINT g_cursor{};

// An edge's angle lives in its start point, so that one record is changed and the end point serves
// just for drawing. A null edge gets the section's outline slope, any other edge becomes null. The
// former angle is not kept: with an outline slope of 6, an edge at 30 degrees toggled twice comes
// back at 26.57 degrees.
void toggle_edge(const POINT_REC& start_pnt, const POINT_REC& end_pnt)
{
    INF_REC info;
    i_get_rec(current_section()->rec.info_index, info);
    POINT_REC s = start_pnt;
    if (s.angle != -1.0)
        s.angle = -1.0;
    else
        s.angle = slope_to_angle(info.outline_slope);
    draw_edge(xy(s), xy(end_pnt), edge_colour(s.angle));
    put_mem_rec(PL_LOWAREA, s.id, s);
    project_changed();
    if (get_repeatflag(EDGETOGGLE_MODE, 0)) {
        set_modecursor(CURSOR_SELECT);
        set_prompt(TOGGLE_PROMPT);
    } else {
        end_mode();
    }
}

LRESULT edgetoggle_start()
{
    // Used when the state could not be allocated. It resets the mode number and the toolbar button
    // directly, where the later failures go through end_mode.
    auto fail = [] {
        set_current_mode(0);
        toolbar_setbutton(EDGETOGGLE_CMD, 0);
        return 0;
    };
    try {
        g_toggle = std::make_unique<EDGETOGGLE_STATE>();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_edgetoggle");
        return fail();
    }
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return 0;
    }
    // The point list is read after the section kind has been accepted. An empty list ends the
    // mode, as there would be no edge to pick.
    if (require_section_kind(SKM_REGULAR | SKM_DORMER) == 0 ||
        get_first_last_pnt(PL_LOWAREA, g_toggle->first, g_toggle->last) == -1) {
        end_mode();
        return 0;
    }
    mode_lock_ui();
    set_modecursor(CURSOR_SELECT);
    set_prompt(TOGGLE_PROMPT);
    return 0;
}

// ---- Adjust Slope -------------------------------------------------------------------

std::unique_ptr<EDGEANGLE_STATE> g_state;
// Shared by the dialog procedure and edgeangle_slopedialog, in rise per 12 of run, with -1.0 for a
// null edge. It outlives the mode's state, so a dialog opened without a new value shows the last
// one.
double g_slope = -1.0;
int g_clipboard = 0;
// Copied from the state just before the dialog opens, because the dialog's single parameter
// already tells Adjust All Slope from Adjust Slope.
int g_multiple_flag = 0;

int edgeangle_command(const EDGEANGLE_STATE* s)
{
    return s && s->sub == 1 ? ADJUSTALLSLOPE_CMD : ADJUSTSLOPE_CMD;
}

void set_single_prompt(EDGEANGLE_STATE& s)
{
    s.multiple = 0;
    set_prompt(SINGLE_PROMPT);
}

// The rubber line of Specify Length, inverting.
void draw_lengthline(HDC dc)
{
    const EDGEANGLE_STATE& s = *g_state;
    // Inverting means a second call with the same end points removes the line. Change pt1 or pt2
    // only after the old line has been drawn over, or a stray line stays on screen.
    xor_line(dc, s.pt1.x, s.pt1.y, s.pt2.x, s.pt2.y, 0);
}

void mark_point(HDC dc, const PNT2D& p)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(p.x, p.y, sx, sy);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // R2_NOT makes the mark its own eraser: drawing it again at the same place restores the
    // pixels.
    const int old_rop = SetROP2(dc, R2_NOT);
    // Ellipse leaves out the right and bottom edge of its box, hence the + 1. With sx = 100 the
    // box runs from 94 to 107 and the circle covers 94 to 106, centred on the point.
    Ellipse(dc, sx - MARK_RADIUS, sy - MARK_RADIUS, sx + MARK_RADIUS + 1, sy + MARK_RADIUS + 1);
    SetROP2(dc, old_rop);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
}

// Must run while step, pt1 and pt2 still have the values the figures were drawn with, since the
// line is removed by inverting it again. Callers therefore erase first and open the dialog, which
// sets step to 2, afterwards.
void erase_figures(EDGEANGLE_STATE& s)
{
    with_planview([](HDC dc) {
        snapmarker_draw(dc);
        if (g_state->step == 5)
            draw_lengthline(dc);
    });
    snapmarker_off();
}

void set_state_cursor(const EDGEANGLE_STATE& s)
{
    if (s.step == 3 || s.step == 4 || s.step == 5)
        set_modecursor(CURSOR_CROSS2);
    else if (s.step == 2)
        set_modecursor(CURSOR_ARROW);
    else
        set_modecursor(CURSOR_SELECT);
}

void apply_all_slope(EDGEANGLE_STATE& s, double slope)
{
    double angle = slope_to_angle(slope);
    // A negative slope never makes a null edge here. A typed -1 gives about -4.76 degrees and ends
    // as 5 degrees on an interior or cone section, 0 on the others.
    if (angle < 0)
        angle = (s.kind == SK_INTERIOR || s.kind == SK_CONE) ? 5.0 : 0.0;
    if (angle > MAX_SLOPE_ANGLE)
        angle = MAX_SLOPE_ANGLE;
    INF_REC info;
    i_get_rec(s.info_index, info);
    // Converted back from the limited angle so that the section record agrees with the points: a
    // typed 200 gives 86.57 degrees, is cut to 85 and is stored as about 137.16.
    info.outline_slope = angle_to_slope(angle);
    i_put_rec(s.info_index, info);
    // Cones keep the angle on their outline points, Regular and Dormer sections on the low-area
    // points. For other kinds just the section record changes.
    const int list = s.kind == SK_CONE ? PL_OUTLINE : (s.kind == SK_REGULAR || s.kind == SK_DORMER) ? PL_LOWAREA : -1;
    if (list != -1) {
        POINT_REC p;
        for (int id = get_mem_list(list); id != -1 && get_mem_rec(list, id, p) != -1; id = p.next_id) {
            if (is_separator(p))
                continue;
            // Null edges of a low-area list stay null, as their -1.0 fails the test. Outline
            // points get the angle whatever they held before.
            if (list == PL_OUTLINE || p.angle >= 0) {
                p.angle = angle;
                put_mem_rec(list, p.id, p);
            }
        }
    }
    project_changed();
}

void apply_slope(HWND, EDGEANGLE_STATE& s, double slope)
{
    // Starts as a null edge and is replaced only by an angle from 0 to 85 degrees. Slope 6 gives
    // 26.57 degrees and is stored; slope 200 gives 86.57, so the edge is stored as null.
    double angle = -1.0;
    if (slope != -1.0) {
        const double a = slope_to_angle(slope);
        if (a >= 0 && a <= MAX_SLOPE_ANGLE)
            angle = a;
    }
    // The selection holds ids, so each record is read afresh before its angle is changed, and an
    // id that can no longer be read is passed over.
    if (s.multiple) {
        for (int i = 0; i < s.count; ++i) {
            POINT_REC p;
            if (get_mem_rec(PL_LOWAREA, s.edge_ids[static_cast<std::size_t>(i)], p) == -1)
                continue;
            p.angle = angle;
            put_mem_rec(PL_LOWAREA, p.id, p);
            draw_edge(edge_end_of(s, p), xy(p), edge_colour(angle));
        }
    } else {
        s.edge_start.angle = angle;
        draw_edge(xy(s.edge_end), xy(s.edge_start), edge_colour(angle));
        put_mem_rec(PL_LOWAREA, s.edge_start.id, s.edge_start);
    }
    project_changed();
    // With the repeat flag set the mode goes back to picking. The step has to be reset because the
    // dialog left it at 2, and the count because the chosen edges are done with; selection also
    // returns to single edges.
    if (get_repeatflag(EDGEANGLE_MODE, 0)) {
        s.step = 0;
        s.count = 0;
        set_modecursor(CURSOR_SELECT);
        set_single_prompt(s);
    } else {
        end_mode();
    }
}

void edge_taken(HWND main, EDGEANGLE_STATE& s)
{
    // The marks are inverted, so the old set is drawn once more to remove it, the list is changed,
    // and the new set is drawn. Changing the list first would leave the mark of a dropped edge
    // behind.
    if (s.multiple) {
        edgeangle_drawmarks(s);
        edgeangle_toggleedge(s, s.edge_start.id);
        edgeangle_drawmarks(s);
        return;
    }
    // A null edge passes its -1.0 through unchanged. Converted as an angle it would turn into a
    // slope of about -0.21 and no longer be recognised as null.
    edgeangle_slopedialog(main, s, 1, s.edge_start.angle == -1.0 ? -1.0 : angle_to_slope(s.edge_start.angle));
}

// The section whose planes Specify Point reads: the current one, a Dormer
// under a Regular section its parent; then the head of its chain.
bool planes_section_name(std::string& name)
{
    SECT_NODE* cur = current_section();
    if (!cur)
        return false;
    SECT_REC rec = cur->rec;
    // The parent replaces the dormer only when it is found and is itself Regular; otherwise the
    // dormer's own chain is used.
    if (rec.kind == SK_DORMER) {
        SECT_REC parent;
        if (s_find_parent(rec.number, parent, 1) != -1 && parent.kind == SK_REGULAR)
            rec = parent;
    }
    s_chain_head(rec);
    name = rec.name;
    return true;
}

PNT2D input_point(int px, int py, int flags, const PNT2D& origin, int& attached)
{
    double x = 0, y = 0;
    attached = get_inputpoint(px, py, x, y, PICK_ANY, flags, origin.x, origin.y);
    return PNT2D{x, y, 0};
}

PNT2D ref_origin() { return PNT2D{ref_point().x, ref_point().y, 0}; }

// Specify Point and both steps of Specify Length show a snap marker, and the second length step a
// rubber line as well. The order is fixed: invert the old figures away, move the points, then draw
// at the new place. In the other steps the plan window just follows the cursor.
void on_mousemove(EDGEANGLE_STATE& s, int px, int py)
{
    int attached = 0;
    PNT2D p;
    if (s.step == 3) {
        p = input_point(px, py, IS_SNAP_XY, ref_origin(), attached);
    } else if (s.step == 4 || s.step == 5) {
        p = input_point(px, py, IS_ORTHO | IS_SNAP_XY, s.step == 5 ? s.pt1 : ref_origin(), attached);
    } else {
        double x = 0, y = 0;
        screentoworld(px, py, x, y);
        follow_planwindow(x, y);
        return;
    }
    with_planview([](HDC dc) {
        snapmarker_draw(dc);
        if (g_state->step == 5)
            draw_lengthline(dc);
    });
    // Before the first click pt1 already follows the cursor, which gives typed_length_point a
    // position to offer when A is pressed.
    if (s.step == 4)
        s.pt1 = p;
    else if (s.step == 5)
        s.pt2 = p;
    snapmarker_set(attached, p.x, p.y);
    with_planview([](HDC dc) {
        if (g_state->step == 5)
            draw_lengthline(dc);
        snapmarker_draw(dc);
    });
    const PNT2D ref = ref_origin();
    // An x of -1 is taken as no reference point being set.
    if (ref.x != -1)
        coorddisp_points(p.x, p.y, ref.x, ref.y, 0);
    if (s.step == 5)
        coorddisp_points(p.x, p.y, s.pt1.x, s.pt1.y, 2);
    follow_planwindow(p.x, p.y);
}

// Passing no value makes the dialog reopen with the slope it held when it was left for picking.
void back_to_dialog(HWND main, EDGEANGLE_STATE& s)
{
    erase_figures(s);
    edgeangle_slopedialog(main, s, 0, 0);
}

void take_length_point(HWND main, EDGEANGLE_STATE& s, const PNT2D& p)
{
    if (s.step == 4) {
        erase_figures(s);
        // No line has been drawn yet, so both ends start at the same point: the first inversion in
        // on_mousemove then works on a line of zero length.
        s.pt1 = s.pt2 = p;
        s.step = 5;
        set_prompt(LENGTH_SECOND_PROMPT);
        return;
    }
    // The line on screen ends at the old pt2, so it has to go before p is stored there.
    erase_figures(s);
    s.pt2 = p;
    double slope = 0;
    // Points too close together or a cancelled distance bring the dialog back with its earlier
    // slope instead of ending the mode.
    if (edgeangle_slopebylength(main, s, slope))
        edgeangle_slopedialog(main, s, 1, slope);
    else
        edgeangle_slopedialog(main, s, 0, 0);
}

void typed_length_point(HWND main, EDGEANGLE_STATE& s)
{
    const PNT2D ref = ref_origin();
    const PNT2D pending = s.step == 4 ? s.pt1 : s.pt2;
    const double u = world_units_per_foot();
    // Offered as positive feet from the reference point, in both length steps. At 10 world units
    // per foot, a pending point 120 units to either side of it shows 12 horizontally.
    double h = std::fabs(pending.x - ref.x) / u, v = std::fabs(pending.y - ref.y) / u;
    if (!cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET)) {
        back_to_dialog(main, s);
        return;
    }
    PNT2D p;
    offset_by_scaled(pending, ref, h, v, p);
    p.flag = 0;
    take_length_point(main, s, p);
}

void on_lbutton(HWND main, EDGEANGLE_STATE& s, int px, int py)
{
    switch (s.step) {
    case 0:
        // The end point comes out first and the start point second. The start point is the one
        // whose angle is later changed.
        if (pick_listrange(px, py, PL_LOWAREA, s.edge_end, s.edge_start, 2, s.first.id, s.last.id))
            edge_taken(main, s);
        return;
    case 1: {
        POINT_REC end_pnt, start_pnt;
        // An outline edge whose start point holds -1.0 has no elevation angle to edit, so the
        // click is ignored and the mode waits for another.
        if (!pick_listrange(px, py, PL_OUTLINE, end_pnt, start_pnt, 2, s.first.id, s.last.id) ||
            start_pnt.angle == -1.0)
            return;
        double angle = start_pnt.angle;
        set_modecursor(CURSOR_ARROW);
        if (cmdline_getvalue(main, "ELEVATION ANGLE:", angle, UT_ANGLE)) {
            // fmod keeps the sign, so negative remainders are lifted into 0 to 360 before the
            // limit of 180 applies: 370 becomes 10, 200 becomes 180, and -30 becomes 330 and then
            // 180.
            angle = std::fmod(angle, 360.0);
            if (angle < 0)
                angle += 360.0;
            start_pnt.angle = std::min(angle, 180.0);
            put_mem_rec(PL_OUTLINE, start_pnt.id, start_pnt);
            project_changed();
        }
        // Reached after a cancelled question too, in which case the record has not been touched.
        if (get_repeatflag(EDGEANGLE_MODE, 0)) {
            set_modecursor(CURSOR_SELECT);
            set_prompt("SELECT EDGE");
        } else {
            end_mode();
        }
        return;
    }
    case 3: {
        double slope = 0;
        // On failure the step remains 3, so the user can click another point without going back
        // through the dialog.
        if (edgeangle_slopebypoint(main, s, px, py, slope)) {
            erase_figures(s);
            edgeangle_slopedialog(main, s, 1, slope);
        }
        return;
    }
    case 4:
    case 5: {
        int attached = 0;
        // Uses the same flags and origin as on_mousemove, so the click lands where the preview was
        // shown.
        const PNT2D p = input_point(px, py, IS_ORTHO | IS_SNAP_XY, s.step == 5 ? s.pt1 : ref_origin(), attached);
        take_length_point(main, s, p);
        return;
    }
    default: return;
    }
}

void on_rbutton(HWND main, EDGEANGLE_STATE& s)
{
    // The right button closes a multiple selection. The edges may have different slopes, so the
    // dialog starts from the section's outline slope rather than from one of them.
    if (s.step == 0 && s.multiple && s.count > 0) {
        edgeangle_drawmarks(s);
        INF_REC info;
        i_get_rec(s.info_index, info);
        edgeangle_slopedialog(main, s, 1, info.outline_slope);
        return;
    }
    if (s.step >= 3 && s.step <= 5) {
        back_to_dialog(main, s);
        return;
    }
    if (s.step == 0 && s.multiple)
        edgeangle_drawmarks(s);
    end_mode();
}

void on_key(HWND main, EDGEANGLE_STATE& s, int key)
{
    if (s.step == 0 && key == 'T') {
        if (s.multiple) {
            // The marks have to be inverted away while count still covers them; it is set to 0
            // below, whichever way the selection switches.
            edgeangle_drawmarks(s);
            set_single_prompt(s);
        } else {
            s.multiple = 1;
            set_prompt(MULTIPLE_PROMPT);
        }
        s.count = 0;
        return;
    }
    if (s.step == 0 && key == VK_F2) {
        // The choice arrives later as UM_WALKDONE.
        walklist_start(PL_LOWAREA, 1, 0);
        return;
    }
    if ((s.step == 4 || s.step == 5) && key == 'A') {
        typed_length_point(main, s);
        return;
    }
    if ((s.step == 4 || s.step == 5) && key == 'R') {
        toolbar_setbutton(REFPOINT_COMMAND, 1);
        start_mode(MODE_REFPOINT, 0);
        return;
    }
    double x = 0, y = 0;
    screentoworld(g_cursor.x, g_cursor.y, x, y);
    const PNT2D origin = s.step == 5 ? s.pt1 : ref_origin();
    mode_defaultkeys(main, key, origin.x, origin.y);
}

void edgeangle_startsingle(EDGEANGLE_STATE& s)
{
    // Barrel sections work on outline points in step 1, where a click asks for an elevation angle
    // on the command line and the slope dialog is not used. The others pick low-area edges in step
    // 0.
    if (s.kind == SK_BARREL || s.kind == SK_BARREL_DORMER) {
        s.step = 1;
        if (get_first_last_pnt(PL_OUTLINE, s.first, s.last) == -1) {
            end_mode();
            return;
        }
        set_prompt("SELECT EDGE");
    } else {
        if (get_first_last_pnt(PL_LOWAREA, s.first, s.last) == -1) {
            end_mode();
            return;
        }
        s.step = 0;
        s.eave_z = s.first.z;
        set_single_prompt(s);
        // Prepares the planes that edgeangle_slopebypoint later reads elevations from. The barrel
        // branch never gets that far and does without.
        metaldata_to_view3d(6);
    }
    mode_lock_ui();
    set_modecursor(CURSOR_SELECT);
}

LRESULT edgeangle_start(HWND main, int sub)
{
    // Worked out from sub because the allocation below can fail, and then there is no state for
    // edgeangle_command to ask.
    const int command = sub == 1 ? ADJUSTALLSLOPE_CMD : ADJUSTSLOPE_CMD;
    try {
        g_state = std::make_unique<EDGEANGLE_STATE>();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_edgeangle");
        set_current_mode(0);
        toolbar_setbutton(command, 0);
        return 0;
    }
    snapmarker_off();
    EDGEANGLE_STATE& s = *g_state;
    s.sub = sub;
    s.multiple = 0;
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return 0;
    }
    // The two commands accept different kinds: cones, domes and interior sections have just the
    // all-slope form, barrels just the single-edge form.
    const int mask = sub == 1 ? (SKM_REGULAR | SKM_CONE | SKM_DOME | SKM_DORMER | SKM_INTERIOR)
                              : (SKM_REGULAR | SKM_BARREL | SKM_DORMER | SKM_BARREL_DORMER);
    if (require_section_kind(mask) == 0) {
        end_mode();
        return 0;
    }
    s.kind = current_section()->rec.kind;
    s.info_index = current_section()->rec.info_index;
    // Specify Elevation of Adjust All Slope measures from the section's
    // elevation as Adjust Slope does.
    POINT_REC first, last;
    const int elevation_list = (s.kind == SK_CONE || s.kind == SK_DOME) ? PL_OUTLINE : PL_LOWAREA;
    if (get_first_last_pnt(elevation_list, first, last) != -1)
        s.eave_z = first.z;
    if (sub == 1)
        edgeangle_allslope(main, s);
    else
        edgeangle_startsingle(s);
    return 0;
}

void finish()
{
    snapmarker_off();
    // Must be read before the state is freed: with no state edgeangle_command answers
    // ADJUSTSLOPE_CMD, which would be the wrong button after Adjust All Slope.
    const int command = edgeangle_command(g_state.get());
    g_state.reset();
    mode_finish_ui(0, command);
    mode_end_checkpoint(command);
}

}  // namespace

// Slope is rise per 12 of run: 12 gives 45 degrees and 6 gives 26.57. Neither this nor its inverse
// knows the -1.0 null-edge mark, so callers test for it first.
double slope_to_angle(double slope) { return std::atan(slope / 12.0) * 180.0 / PI; }
double angle_to_slope(double angle) { return std::tan(angle * PI / 180.0) * 12.0; }

LRESULT cv_edgetoggle(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE)
        return edgetoggle_start();
    if (msg == UM_ENDMODE) {
        g_toggle.reset();
        mode_finish_ui(0, EDGETOGGLE_CMD);
        mode_end_checkpoint(EDGETOGGLE_CMD);
        return 0;
    }
    // Starting and ending are handled above this test because the first creates the state and the
    // second must restore the user interface even when there is none.
    if (!g_toggle)
        return 0;
    // Refers into g_toggle, which UM_ENDMODE frees, so do not use s after toggle_edge or end_mode.
    EDGETOGGLE_STATE& s = *g_toggle;
    switch (msg) {
    case WM_MOUSEMOVE: {
        g_cursor = lparam_point(lparam);
        double x = 0, y = 0;
        screentoworld(g_cursor.x, g_cursor.y, x, y);
        follow_planwindow(x, y);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        g_cursor = lparam_point(lparam);
        POINT_REC end_pnt, start_pnt;
        if (pick_listrange(g_cursor.x, g_cursor.y, PL_LOWAREA, end_pnt, start_pnt, 2, s.first.id, s.last.id))
            toggle_edge(start_pnt, end_pnt);
        return 0;
    }
    case WM_KEYDOWN:
        if (wparam == VK_F2) {
            walklist_start(PL_LOWAREA, 1, 0);
        } else {
            mode_defaultkeys(main, static_cast<int>(wparam), 0, 0);
        }
        return 0;
    case UM_WALKDONE:
        if (LOWORD(wparam) == 1) {
            POINT_REC end_pnt, start_pnt;
            walklist_get_point(end_pnt);
            walklist_get_partnerpoint(start_pnt);
            toggle_edge(start_pnt, end_pnt);
        } else {
            end_mode();
        }
        return 0;
    case WM_RBUTTONDOWN: end_mode(); return 0;
    case UM_RESETCURSOR: set_modecursor(CURSOR_SELECT); return 0;
    default: return 0;
    }
}

const EDGEANGLE_STATE* edgeangle_state() { return g_state.get(); }

double& adjustslope_value() { return g_slope; }
int& adjustslope_clipboard_choice() { return g_clipboard; }

// Copies the slope as it stands in the edit field, up to 8 characters plus a line end, and returns
// 1 on success. The memory block belongs to this function until SetClipboardData accepts it, after
// which the system owns it; that is why every failure path after the allocation frees it and the
// success path does not.
int adjustslope_toclipboard(HWND dialog)
{
    char text[16] = {};
    GetDlgItemTextA(dialog, ID_SLOPE, text, 9);
    const std::string data = std::string(text) + "\r\n";
    // The clipboard needs a movable block, which GHND gives. The extra byte holds the terminating
    // zero that CF_TEXT requires.
    HGLOBAL block = GlobalAlloc(GHND, data.size() + 1);
    if (!block) {
        show_message("ERROR(adjustslope_toclipboard): Could not allocate memory.");
        return 0;
    }
    char* p = static_cast<char*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        show_message("ERROR(adjustslope_toclipboard): Could not lock memory.");
        return 0;
    }
    std::memcpy(p, data.c_str(), data.size() + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(dialog)) {
        GlobalFree(block);
        show_message("ERROR(adjustslope_toclipboard): Could not open Clipboard.");
        return 0;
    }
    if (!EmptyClipboard()) {
        CloseClipboard();
        GlobalFree(block);
        show_message("ERROR(adjustslope_toclipboard): Could not empty Clipboard.");
        return 0;
    }
    if (!SetClipboardData(CF_TEXT, block)) {
        CloseClipboard();
        GlobalFree(block);
        show_message("ERROR(adjustslope_toclipboard): Could not set data to the Clipboard.");
        return 0;
    }
    CloseClipboard();
    return 1;
}

INT_PTR AdjustSlopeDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto read_slope = [dialog] {
        char text[16] = {};
        GetDlgItemTextA(dialog, ID_SLOPE, text, 9);
        // The raw text is tested first so that a typed -1 stays exactly -1.0, the null-edge mark.
        // Anything else is read again as a slope.
        double v = c_atof(text);
        if (v != -1.0)
            v = get_dlg_value(dialog, ID_SLOPE, 8, UT_SLOPE);
        g_slope = v;
        g_clipboard = IsDlgButtonChecked(dialog, ID_CLIPBOARD) == BST_CHECKED ? 1 : 0;
    };
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dialog);
        SetWindowTextA(dialog, lparam == 1 ? "Adjust All Slope" : "Adjust Slope");
        if (!g_multiple_flag)
            ShowWindow(GetDlgItem(dialog, ID_MULTIPLE), SW_HIDE);
        // The null-edge mark is shown as a plain number, matching the way read_slope takes it
        // back.
        set_dlg_value(dialog, ID_SLOPE, g_slope, 8, 4, 1, g_slope == -1.0 ? UT_NUMBER : UT_SLOPE);
        set_unit_label(GetDlgItem(dialog, ID_UNIT), UT_SLOPE);
        CheckDlgButton(dialog, ID_CLIPBOARD, g_clipboard ? BST_CHECKED : BST_UNCHECKED);
        // Specify Point measures across a picked edge, and Adjust All Slope has none.
        if (lparam == 1)
            ShowWindow(GetDlgItem(dialog, ID_POINT), SW_HIDE);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDCANCEL:
        case ID_CANCEL: EndDialog(dialog, DLG_CANCEL); return TRUE;
        case IDOK:
        case ID_OK:
            // Also sets g_clipboard from the check box, so it has to come before the test below.
            read_slope();
            if (g_clipboard)
                adjustslope_toclipboard(dialog);
            EndDialog(dialog, DLG_OK);
            return TRUE;
        case ID_POINT:
            // The typed slope is kept before leaving to pick, so it is there again if picking is
            // abandoned and the dialog reopens.
            read_slope();
            EndDialog(dialog, DLG_POINT);
            return TRUE;
        case ID_LENGTH:
            read_slope();
            EndDialog(dialog, DLG_LENGTH);
            return TRUE;
        case ID_ELEVATION:
            read_slope();
            EndDialog(dialog, DLG_ELEVATION);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

void edgeangle_slopedialog(HWND main, EDGEANGLE_STATE& s, int has_value, double slope)
{
    // While the dialog is open step 2 makes on_lbutton ignore clicks. Each branch that goes on to
    // picking sets its own step afterwards.
    s.step = 2;
    set_modecursor(CURSOR_ARROW);
    if (has_value)
        g_slope = slope;
    g_multiple_flag = s.multiple;
    set_prompt("");
    const INT_PTR r = planlocked_dialog_param(main, "AdjustSlopeDlg", AdjustSlopeDlgProc, s.sub == 1 ? 1 : 0);
    switch (r) {
    case DLG_OK:
        if (s.sub == 1) {
            apply_all_slope(s, g_slope);
            end_mode();
        } else {
            apply_slope(main, s, g_slope);
        }
        return;
    case DLG_LENGTH:
        s.step = 4;
        set_modecursor(CURSOR_CROSS2);
        set_prompt(LENGTH_FIRST_PROMPT);
        return;
    case DLG_POINT:
        if (s.sub == 1) {
            end_mode();
            return;
        }
        s.step = 3;
        // Tells edgeangle_slopebypoint how to find the run: 0 measures it from the picked edge, 1
        // derives it from a typed distance on the slope.
        s.specify = 0;
        set_modecursor(CURSOR_CROSS2);
        set_prompt("SELECT POINT");
        return;
    case DLG_ELEVATION:
        s.specify = 1;
        s.step = 3;
        set_modecursor(CURSOR_CROSS2);
        set_prompt("SELECT POINT");
        return;
    default: end_mode(); return;
    }
}

// Adds the edge if it is not listed and removes it if it is, returning 1 for either. It returns 0
// with the list unchanged when the list is full or the point cannot be read.
int edgeangle_toggleedge(EDGEANGLE_STATE& s, int id)
{
    for (int i = 0; i < s.count; ++i) {
        if (s.edge_ids[static_cast<std::size_t>(i)] != id)
            continue;
        // Both arrays close up together because one index serves an edge and its mark. Removing
        // entry 1 of 3 moves entry 2 into its place and leaves a count of 2.
        for (int k = i; k + 1 < s.count; ++k) {
            s.edge_ids[static_cast<std::size_t>(k)] = s.edge_ids[static_cast<std::size_t>(k + 1)];
            s.marks[static_cast<std::size_t>(k)] = s.marks[static_cast<std::size_t>(k + 1)];
        }
        --s.count;
        return 1;
    }
    POINT_REC p;
    if (s.count >= EDGEANGLE_MAX_EDGES || get_mem_rec(PL_LOWAREA, id, p) == -1)
        return 0;
    PNT2D mark = xy(p);
    POINT_REC next;
    if (p.next_id != -1 && get_mem_rec(PL_LOWAREA, p.next_id, next) != -1) {
        // The mark sits at the middle of the edge, and an edge that closes the run uses the run's
        // first point as its other end. From (0, 0) to (10, 4) the mark is at (5, 2).
        const PNT2D other = is_separator(next) ? xy(s.first) : xy(next);
        mark = PNT2D{(p.x + other.x) / 2, (p.y + other.y) / 2, 0};
    }
    s.edge_ids[static_cast<std::size_t>(s.count)] = id;
    s.marks[static_cast<std::size_t>(s.count)] = mark;
    ++s.count;
    return 1;
}

// Each call flips the marks between shown and hidden, so a caller has to know which state they are
// in.
void edgeangle_drawmarks(const EDGEANGLE_STATE& s)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    if (!dc)
        return;
    for (int i = 0; i < s.count; ++i)
        mark_point(dc, s.marks[static_cast<std::size_t>(i)]);
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
}

int edgeangle_slopebylength(HWND main, EDGEANGLE_STATE& s, double& slope)
{
    // Also keeps the run from being zero, as it is the divisor below.
    if (pnts_equal(s.pt1, s.pt2)) {
        show_message("Sorry, those points are too close together.");
        return 0;
    }
    const double run = pnt_distance(s.pt1, s.pt2);
    const double u = world_units_per_foot();
    auto figures = [] {
        with_planview([](HDC dc) {
            draw_lengthline(dc);
            mark_point(dc, g_state->pt1);
            mark_point(dc, g_state->pt2);
        });
    };
    // The same figures are drawn before and after the question; the second, inverting pass removes
    // them whether or not a distance was given.
    figures();
    // Offers the plan distance itself, which stands for a slope of 0.
    double typed = run / u;
    const int ok = cmdline_getvalue(main, "ON SLOPE DISTANCE:", typed, UT_FEET);
    figures();
    if (!ok)
        return 0;
    const double length = typed * u;
    // The plan distance is one leg and the typed length the hypotenuse. A run of 12 ft with 13 ft
    // on the slope has a rise of 5 and gives slope 5. A length no greater than the run gives 0 and
    // keeps the root from going negative.
    slope = length <= run ? 0.0 : std::sqrt(length * length - run * run) * 12.0 / run;
    return 1;
}

int edgeangle_slopebypoint(HWND main, EDGEANGLE_STATE& s, int px, int py, double& slope)
{
    std::string name;
    if (!planes_section_name(name))
        return 0;
    int attached = 0;
    const PNT2D p = input_point(px, py, IS_SNAP_XY, ref_origin(), attached);
    const double u = world_units_per_foot();
    // Feet are counted back from the world corner, so the axes run opposite to world coordinates.
    // With the corner at x = 1000, a point at 400 and 10 units per foot, fx is 60.
    const double fx = (world_corner_x() - p.x) / u, fy = (world_corner_y() - p.y) / u;
    V3D_POINT at;
    if (!inspect_elevation_at(fx, fy, name.c_str(), at))
        return 0;
    const double rise = at.z - s.eave_z;
    if (s.specify == 1) {
        double distance = 10.0;
        if (!cmdline_getvalue(main, "ON SLOPE DISTANCE:", distance, UT_FEET)) {
            set_modecursor(CURSOR_CROSS2);
            set_prompt("SELECT POINT");
            return 0;
        }
        // Here the rise is known and the typed distance is the hypotenuse, so the run comes from
        // the root: rise 5 and distance 13 give run 12 and slope 5. A distance no greater than the
        // rise gives 0.
        slope = distance <= rise ? 0.0 : rise * 12.0 / std::sqrt(distance * distance - rise * rise);
        return 1;
    }
    // The distance across the picked edge's line.
    const double bearing = pnt_bearing(xy(s.edge_end), xy(s.edge_start)) + 90.0;
    const double run = std::fabs(dist_along_bearing(xy(s.edge_start), p, bearing));
    // A point on the edge's own line or below the eave yields a null edge. Otherwise the rise, in
    // feet, is scaled to match the run in world units: rise 4 at 10 units per foot with a run of
    // 80 gives 40 * 12 / 80 = 6.
    if (run == 0 || rise < 0)
        slope = -1.0;
    else
        slope = rise * u * 12.0 / run;
    return 1;
}

void edgeangle_allslope(HWND main, EDGEANGLE_STATE& s)
{
    const int list = (s.kind == SK_CONE || s.kind == SK_DOME) ? PL_OUTLINE : s.kind == SK_INTERIOR ? -1 : PL_LOWAREA;
    POINT_REC first, last;
    // Interior sections need no point list, since just their section record will change.
    if (list != -1 && get_first_last_pnt(list, first, last) == -1) {
        end_mode();
        return;
    }
    if (s.kind != SK_DOME) {
        mode_lock_ui();
        // Specify Elevation reads the planes.
        metaldata_to_view3d(6);
        INF_REC info;
        i_get_rec(s.info_index, info);
        edgeangle_slopedialog(main, s, 1, info.outline_slope);
        return;
    }
    POINT_REC second;
    if (first.next_id == -1 || get_mem_rec(PL_OUTLINE, first.next_id, second) == -1) {
        end_mode();
        return;
    }
    // The upper limit keeps the cosine below away from zero.
    const double a = std::clamp(first.angle, 0.0, MAX_SLOPE_ANGLE) * PI / 180.0;
    const double radius = pnt_distance(xy(first), xy(second)) / world_units_per_foot();
    // The dome is treated as a spherical cap whose radius at the rim is the distance between the
    // first two outline points. An angle of 0 gives a height equal to the radius, a half sphere;
    // 30 degrees with radius 10 gives about 5.77.
    double height = radius * (1 - std::sin(a)) / std::cos(a);
    if (cmdline_getvalue(main, "HEIGHT:", height, UT_FEET)) {
        // A height above the radius is cut to a half sphere, so d below cannot be negative. Zero
        // or less is refused, as g is a divisor.
        const double g = std::min(height, radius);
        if (g <= 0) {
            show_message("Height must be greater than zero");
        } else {
            // d is how far the sphere's centre lies below the rim, and g + d is the sphere's
            // radius. Radius 10 and height 5 give d = 7.5, a sphere of 12.5 and asin(0.6) = 36.87
            // degrees, which the height formula above turns back into 5.
            const double d = (radius * radius - g * g) / (2 * g);
            const double angle = std::clamp(std::asin(d / (g + d)) * 180.0 / PI, 0.0, MAX_SLOPE_ANGLE);
            set_prompt("");
            POINT_REC p;
            for (int id = get_mem_list(PL_OUTLINE); id != -1 && get_mem_rec(PL_OUTLINE, id, p) != -1;
                 id = p.next_id) {
                if (is_separator(p))
                    continue;
                p.angle = angle;
                put_mem_rec(PL_OUTLINE, p.id, p);
            }
            project_changed();
        }
    }
    set_prompt("");
    end_mode();
}

LRESULT cv_edgeangle(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE)
        return edgeangle_start(main, HIWORD(wparam));
    if (msg == UM_ENDMODE) {
        finish();
        return 0;
    }
    if (!g_state)
        return 0;
    // Refers into g_state, which UM_ENDMODE frees. The handlers below leave s alone once they have
    // called end_mode, and new code has to do the same.
    EDGEANGLE_STATE& s = *g_state;
    switch (msg) {
    case WM_MOUSEMOVE:
        g_cursor = lparam_point(lparam);
        on_mousemove(s, g_cursor.x, g_cursor.y);
        return 0;
    case WM_LBUTTONDOWN:
        g_cursor = lparam_point(lparam);
        on_lbutton(main, s, g_cursor.x, g_cursor.y);
        return 0;
    case WM_RBUTTONDOWN: on_rbutton(main, s); return 0;
    case WM_KEYDOWN: on_key(main, s, static_cast<int>(wparam)); return 0;
    case UM_WALKDONE:
        // A walk's result counts only while an edge is being picked.
        if (s.step != 0)
            return 0;
        if (LOWORD(wparam) == 1) {
            walklist_get_point(s.edge_end);
            walklist_get_partnerpoint(s.edge_start);
            if (s.multiple)
                set_prompt(MULTIPLE_PROMPT);
            edge_taken(main, s);
        } else {
            if (s.multiple)
                edgeangle_drawmarks(s);
            end_mode();
        }
        return 0;
    // A repaint wipes the temporary figures, so they are drawn once to bring them back. Leaving
    // one out would make the next erase draw it instead.
    case UM_REDRAWTEMP:
        if (s.step == 0 && s.multiple)
            edgeangle_drawmarks(s);
        else if (s.step == 3 || s.step == 4 || s.step == 5)
            with_planview([](HDC dc) {
                if (g_state->step == 5)
                    draw_lengthline(dc);
                snapmarker_draw(dc);
            });
        return 0;
    case UM_RESETCURSOR: set_state_cursor(s); return 0;
    default: return 0;
    }
}
