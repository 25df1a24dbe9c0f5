// Mode 27: moving a low-area edge to a distance from a reference edge, or
// a side of a barrel's outline.
#include "editing/edgeadjust.h"

#include <cmath>
#include <memory>
#include <new>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/draw/planmarks.h"
#include "planview/bars/prompt.h"
#include "planview/modes/repeatflag.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "planview/modes/walks.h"
#include "editing/modetable.h"
#include "editing/pointedit.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr const char* LOWAREA_PROMPT = "SELECT LOW AREA EDGE TO ADJUST (F2 to walk through list)";
constexpr const char* BARREL_PROMPT = "SELECT EDGE TO ADJUST (F2 to walk through list)";
constexpr const char* REFERENCE_PROMPT = "SELECT REFERENCE EDGE (F2 to walk through list)";
constexpr const char* SIDE_PROMPT = "ENTER NEW POINT    D (Distance), A (Adjust Elevation Angles)";
constexpr const char* NOT_PARALLEL = "ERROR(edge_adjust): The two edges must be parallel";
constexpr int MSG_NEGATIVE_POINT = 601;
constexpr double RAD_TO_DEG = 57.29577951308232;
// Slopes from here up are treated as vertical lines, for which y = slope * x + intercept is
// useless; the code then works with x directly.
constexpr double VERTICAL_FROM = 99999.9;
constexpr double CORNER_TOL = 0.0001;

// State of the running mode: start() creates it and finish() frees it. Its step says what input
// comes next: 0 the edge to move, 1 the reference edge (low areas only), 2 the new place of a
// barrel side. While it is null, cv_eaarea ignores every message but UM_STARTMODE.
std::unique_ptr<EAAREA_STATE> g_eaarea;
// Last mouse pixel seen; a key message carries no position, so on_key takes it from here.
POINT g_cursor{};

bool vertical(double slope) { return slope >= VERTICAL_FROM; }

// Barrel side k: the corners it moves and their fixed partners.
constexpr int MOVING[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
// Entry m here belongs to entry m of MOVING. Side 0 joins corners 0 and 1: corner 0 moves in line
// with corner 3, and corner 1 in line with corner 2, so both slide by the same amount and the
// shape keeps its angles.
constexpr int PARTNER[4][2] = {{3, 2}, {0, 3}, {1, 0}, {2, 1}};

void draw_rectangle(HDC dc, const EAAREA_STATE& s)
{
    if (!dc)
        return;
    // Starting at corner 3 lets the loop over corners 0 to 3 close the outline: 3-0, 0-1, 1-2,
    // 2-3.
    world_moveto(dc, s.corners[3].x, s.corners[3].y);
    for (const PNT2D& c : s.corners)
        world_lineto(dc, c.x, c.y);
}

// Calls come in pairs, one to show and one to remove, so the corners must not change between them.
// Code that moves a corner calls this first.
void toggle_rectangle(const EAAREA_STATE& s, bool marker)
{
    RubberDC dc;
    draw_rectangle(dc.get(), s);
    if (marker)
        snapmarker_draw(dc.get());
}

// edge_adjust calls this once before its checks and once more on each way out; the four points
// must stay as they are in between.
void toggle_markers(const EAAREA_STATE& s)
{
    RubberDC dc;
    for (const POINT_REC* p : {&s.edge_a, &s.edge_b, &s.ref_c, &s.ref_d})
        draw_pntmarker(dc.get(), p->x, p->y);
}

void enter_step0(EAAREA_STATE& s)
{
    s.step = 0;
    set_modecursor(CURSOR_SELECT);
    set_prompt(s.list == PL_OUTLINE ? BARREL_PROMPT : LOWAREA_PROMPT);
}

void go_on(EAAREA_STATE& s)
{
    if (get_repeatflag(MODE_EAAREA, s.list))
        enter_step0(s);
    else
        end_mode();
}

// Reads the barrel's four corners and elevation angles from the store.
void read_barrel(EAAREA_STATE& s)
{
    // For a barrel, slope_ab and icpt_ab do not hold a line's slope and intercept but the
    // elevation angles of outline points 0 and 2. store_barrel writes them back to the same
    // points.
    POINT_REC r;
    int k = 0;
    // Only the first four points count. A shorter list, or a record that can't be read, leaves the
    // remaining corners at their previous values.
    for (int id = get_mem_list(PL_OUTLINE); id != -1 && k < 4; id = r.next_id, ++k) {
        if (get_mem_rec(PL_OUTLINE, id, r) == -1)
            break;
        s.corners[static_cast<std::size_t>(k)] = pnt_of(r);
        if (k == 0)
            s.slope_ab = r.angle;
        if (k == 2)
            s.icpt_ab = r.angle;
    }
}

LRESULT start()
{
    try {
        g_eaarea = std::make_unique<EAAREA_STATE>();
    } catch (const std::bad_alloc&) {
        // Without a state cv_eaarea would drop UM_ENDMODE and finish() would not run, so the mode
        // and its toolbar button are reset here directly.
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_eaarea");
        set_current_mode(0);
        toolbar_setbutton(EAAREA_COMMAND, 0);
        return 0;
    }
    EAAREA_STATE& s = *g_eaarea;
    snapmarker_off();
    s.step = 0;
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return 0;
    }
    if (require_section_kind(SKM_REGULAR | SKM_BARREL | SKM_DORMER | SKM_BARREL_DORMER) == 0) {
        end_mode();
        return 0;
    }
    const char kind = current_section()->rec.kind;
    // The list chosen here decides the whole course of the mode: PL_OUTLINE goes from step 0 to
    // dragging a side in step 2, PL_LOWAREA goes to step 1 for a reference edge.
    s.list = kind == SK_BARREL || kind == SK_BARREL_DORMER ? PL_OUTLINE : PL_LOWAREA;
    if (get_mem_list(s.list) == -1) {
        end_mode();
        return 0;
    }
    if (s.list == PL_OUTLINE)
        read_barrel(s);
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    enter_step0(s);
    return 0;
}

// The side of the barrel outline the edge a-b is, -1 when none.
int find_side(const EAAREA_STATE& s, const PNT2D& a, const PNT2D& b)
{
    auto near = [](const PNT2D& p, const PNT2D& q) { return std::hypot(p.x - q.x, p.y - q.y) <= CORNER_TOL; };
    for (int k = 0; k < 4; ++k) {
        const PNT2D& c0 = s.corners[static_cast<std::size_t>(k)];
        const PNT2D& c1 = s.corners[static_cast<std::size_t>((k + 1) % 4)];
        // The picked ends may come in either order. Side k runs from corner k to corner k + 1, and
        // side 3 from corner 3 back to corner 0.
        if ((near(a, c0) && near(b, c1)) || (near(a, c1) && near(b, c0)))
            return k;
    }
    return -1;
}

void enter_step2(HWND main, EAAREA_STATE& s, int side)
{
    s.side = side;
    s.step = 2;
    // The rectangle has to be on screen before the first mouse move of step 2, because
    // on_mousemove begins by drawing over the old one to remove it.
    toggle_rectangle(s, false);
    set_modecursor(CURSOR_CROSS2);
    set_prompt(SIDE_PROMPT);
    refresh_mousemove(main);
}

void edge_picked(HWND main, EAAREA_STATE& s, bool walked)
{
    if (s.list == PL_LOWAREA) {
        s.step = 1;
        set_prompt(REFERENCE_PROMPT);
        return;
    }
    // Read again for each pick, so that the side is matched against the stored outline and not
    // against corners left from an earlier round.
    read_barrel(s);
    const int side = find_side(s, pnt_of(s.edge_a), pnt_of(s.edge_b));
    // An edge that is none of the four sides sends a walk back to step 0, but a click ends the
    // mode.
    if (side >= 0)
        enter_step2(main, s, side);
    else if (walked)
        enter_step0(s);
    else
        end_mode();
}

void reference_picked(HWND main, EAAREA_STATE& s)
{
    set_modecursor(CURSOR_ARROW);
    // Anything but 1 ends the mode: lines that aren't parallel, a cancelled prompt, or a distance
    // that hardly changed.
    if (edge_adjust(main, s) == 1) {
        int stored = 0;
        {
            // The inner block releases the device context before messages are shown or the view is
            // redrawn.
            PlanDC dc;
            stored = edge_adjust_apply(dc.get(), s);
        }
        if (!stored) {
            end_mode();
            return;
        }
        project_changed();
        redraw_view(1, 0);
        go_on(s);
        return;
    }
    end_mode();
}

// The barrel's corners and angles into its first four outline points.
void store_barrel(EAAREA_STATE& s)
{
    // All four corners are tested before the first record is written, so a refused position leaves
    // the stored outline untouched.
    for (const PNT2D& c : s.corners)
        if (negative_position(c)) {
            show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
            redraw_view(1, 0);
            end_mode();
            return;
        }
    POINT_REC r;
    int k = 0;
    for (int id = get_mem_list(PL_OUTLINE); id != -1 && k < 4; id = r.next_id, ++k) {
        if (get_mem_rec(PL_OUTLINE, id, r) == -1)
            break;
        r.x = s.corners[static_cast<std::size_t>(k)].x;
        r.y = s.corners[static_cast<std::size_t>(k)].y;
        // Only points 0 and 2 carry an elevation angle; points 1 and 3 get -1.
        r.angle = k == 0 ? s.slope_ab : k == 2 ? s.icpt_ab : -1.0;
        put_mem_rec(PL_OUTLINE, r.id, r);
    }
    update_sect_extents();
    project_changed();
    redraw_view(1, 0);
    go_on(s);
}

void side_distance_key(HWND main, EAAREA_STATE& s)
{
    {
        RubberDC dc;
        snapmarker_draw(dc.get());
    }
    snapmarker_off();
    const int k = s.side;
    const PNT2D& fixed = s.corners[static_cast<std::size_t>(PARTNER[k][0])];
    const PNT2D& moving = s.corners[static_cast<std::size_t>(MOVING[k][0])];
    // The vector from the fixed partner to the moving corner gives the direction of the move, and
    // its length is the present depth, offered as the default.
    const double nx = moving.x - fixed.x, ny = moving.y - fixed.y;
    const double length = std::hypot(nx, ny);
    const double u = world_units_per_foot();
    double typed = length / u;
    // A cancelled prompt, a zero distance or a side without depth changes nothing, and step 2 goes
    // on.
    if (!cmdline_getvalue(main, "DISTANCE:", typed, UT_FEET) || typed == 0.0 || length == 0.0) {
        set_prompt(SIDE_PROMPT);
        return;
    }
    toggle_rectangle(s, false);
    // Each corner is set anew from its own partner, so the typed value is the full depth and not
    // an increment. With 10 world units per foot, a partner at (0, 0) and a corner at (0, 200), 20
    // is offered; typing 25 puts the corner at (0, 250).
    for (int m = 0; m < 2; ++m) {
        const PNT2D& partner = s.corners[static_cast<std::size_t>(PARTNER[k][m])];
        PNT2D& c = s.corners[static_cast<std::size_t>(MOVING[k][m])];
        c.x = partner.x + typed * u * nx / length;
        c.y = partner.y + typed * u * ny / length;
    }
    s.step = 0;
    store_barrel(s);
}

// Wraps the angle into 0 to 360 and then cuts it off at 180: 370 becomes 10, -190 becomes 170, and
// 200 becomes 180.
double angle_in_range(double a)
{
    double r = std::fmod(a, 360.0);
    if (r < 0.0)
        r += 360.0;
    return r > 180.0 ? 180.0 : r;
}

void side_angles_key(HWND main, EAAREA_STATE& s)
{
    {
        RubberDC dc;
        snapmarker_draw(dc.get());
    }
    snapmarker_off();
    double a1 = s.slope_ab, a2 = s.icpt_ab;
    if (cmdline_getvalues(main, "ELEVATION ANGLE 1:", "ELEVATION ANGLE 2:", a1, a2, UT_ANGLE, UT_ANGLE)) {
        a1 = angle_in_range(a1);
        a2 = angle_in_range(a2);
        // Two equal angles are dropped and the old pair stays. Accepted angles live only in the
        // state until store_barrel runs, that is, until the side is placed.
        if (a1 != a2) {
            s.slope_ab = a1;
            s.icpt_ab = a2;
        }
    }
    set_prompt(SIDE_PROMPT);
}

void side_readouts(const EAAREA_STATE& s, double x, double y)
{
    coorddisp_points(x, y, ref_point().x, ref_point().y, 0);
    // Picks the neighbour of corner 0 along the extent that the drag changes: moving side 0 or 2
    // alters the length 0-3, moving side 1 or 3 alters 0-1.
    const PNT2D& other = s.side % 2 == 0 ? s.corners[3] : s.corners[1];
    coorddisp_points(s.corners[0].x, s.corners[0].y, other.x, other.y, 1);
}

PNT2D side_input(int px, int py, int& attached)
{
    double x = 0, y = 0;
    attached = get_inputpoint(px, py, x, y, PICK_ANY, IS_SNAP_XY, ref_point().x, ref_point().y);
    return PNT2D{x, y, 0};
}

void on_mousemove(EAAREA_STATE& s, LPARAM lparam)
{
    g_cursor = lparam_point(lparam);
    if (s.step != 2) {
        update_planwindow_at(lparam);
        return;
    }
    int attached = 0;
    const PNT2D p = side_input(g_cursor.x, g_cursor.y, attached);
    {
        RubberDC dc;
        // Marker and rectangle are drawn once at the old place to remove them, then the corners
        // move, then both are drawn at the new place. Changing the corners earlier would leave the
        // old lines on screen.
        snapmarker_draw(dc.get());
        draw_rectangle(dc.get(), s);
        eaarea_dragside(s, p.x, p.y, attached);
        snapmarker_set(attached, s.corners[3].x, s.corners[3].y);
        draw_rectangle(dc.get(), s);
        snapmarker_draw(dc.get());
    }
    if (view_hooks().update_planwindow)
        view_hooks().update_planwindow(p.x, p.y);
    side_readouts(s, p.x, p.y);
}

void on_lbutton(HWND main, EAAREA_STATE& s, LPARAM lparam)
{
    g_cursor = lparam_point(lparam);
    if (s.step == 0) {
        const int flags = s.list == PL_OUTLINE ? PICK_OUTLINE : PICK_LOWAREA;
        if (pick_point(g_cursor.x, g_cursor.y, flags, s.edge_a, s.edge_b, 1))
            edge_picked(main, s, false);
        return;
    }
    if (s.step == 1) {
        // The reference may be an edge of any kind, unlike the edge to move, which must come from
        // the mode's own list.
        if (pick_point(g_cursor.x, g_cursor.y, PICK_ANY, s.ref_c, s.ref_d, 1))
            reference_picked(main, s);
        return;
    }
    if (s.step != 2)
        return;
    int attached = 0;
    const PNT2D p = side_input(g_cursor.x, g_cursor.y, attached);
    toggle_rectangle(s, true);
    snapmarker_off();
    eaarea_dragside(s, p.x, p.y, attached);
    // Step 2 is left before store_barrel redraws the view; a UM_REDRAWTEMP handled while the step
    // is still 2 would draw the drag rectangle again.
    s.step = 0;
    store_barrel(s);
}

void on_key(HWND main, EAAREA_STATE& s, int key)
{
    if (key == VK_F2 && s.step == 0) {
        walklist_start(s.list, 1, 0);
        return;
    }
    if (key == VK_F2 && s.step == 1) {
        int list = 0;
        if (!selectdlg_getlist(main, 15, list)) {
            end_mode();
            return;
        }
        s.walk_list = list;
        // The details list can't be walked until a detail is chosen. The choice is reported by
        // UM_SELDONE, which then starts the walk.
        if (list == PL_DETAILS && current_detail() == -1)
            start_selectdetail();
        else
            walklist_start(list, 1, 0);
        return;
    }
    if (s.step == 2 && key == 'D') {
        side_distance_key(main, s);
        return;
    }
    if (s.step == 2 && key == 'A') {
        side_angles_key(main, s);
        return;
    }
    double x = 0, y = 0;
    screentoworld(g_cursor.x, g_cursor.y, x, y);
    // During a drag the default keys work from the reference point, otherwise from the world
    // position under the mouse.
    mode_defaultkeys(main, key, s.step == 2 ? ref_point().x : x, s.step == 2 ? ref_point().y : y);
}

void on_walkdone(HWND main, EAAREA_STATE& s, WPARAM wparam)
{
    if (wparam != 1) {
        end_mode();
        return;
    }
    if (s.step == 0) {
        walklist_get_point(s.edge_a);
        walklist_get_partnerpoint(s.edge_b);
        // Passing true lets a walk that ended on an unsuitable barrel edge start over.
        edge_picked(main, s, true);
    } else if (s.step == 1) {
        walklist_get_point(s.ref_c);
        walklist_get_partnerpoint(s.ref_d);
        reference_picked(main, s);
    }
}

void on_rbutton(EAAREA_STATE& s)
{
    if (s.step == 2) {
        toggle_rectangle(s, true);
        snapmarker_off();
        s.step = 0;
        redraw_view(1, 0);
    }
    end_mode();
}

void finish()
{
    snapmarker_off();
    // From here on references to the state are dead. The handlers above return without touching it
    // once they have called end_mode, and changes to them must keep to that.
    g_eaarea.reset();
    mode_end_checkpoint(EAAREA_COMMAND);
    mode_finish_ui(0, EAAREA_COMMAND);
}

// The meeting point of the new line (through foot along the edge's
// direction) with the line through p and its neighbour n; false when they
// are parallel (the neighbour runs on with the edge).
bool slide_end(const EAAREA_STATE& s, const PNT2D& p, const PNT2D& n, PNT2D& out)
{
    const double ex = s.edge_b.x - s.edge_a.x, ey = s.edge_b.y - s.edge_a.y;
    const double nx = n.x - p.x, ny = n.y - p.y;
    // The cross product is zero for parallel directions. Dividing by both lengths makes the test
    // independent of scale, and a zero-length edge or neighbour counts as parallel too.
    const double cross = ex * ny - ey * nx;
    const double scale = std::hypot(ex, ey) * std::hypot(nx, ny);
    if (scale == 0.0 || std::fabs(cross) <= 1e-9 * scale)
        return false;
    // foot + t e = p + u n
    const double t = ((p.x - s.foot.x) * ny - (p.y - s.foot.y) * nx) / cross;
    // Example: edge direction (10, 0), foot (4, -5), p (0, 0) and n (0, 10) give cross 100 and t =
    // -0.4, so the corner lands on (0, -5), straight below p on the new line.
    out = PNT2D{s.foot.x + t * ex, s.foot.y + t * ey, 0};
    // Axis-parallel lines exactly.
    if (s.slope_ab == 0.0)
        out.y = s.foot.y;
    else if (vertical(s.slope_ab))
        out.x = s.foot.x;
    // The neighbour's own line must not tilt either: if it is level or vertical, the corner takes
    // its exact y or x, free of rounding.
    const double neighbour_slope = line_slope(p, n);
    if (neighbour_slope == 0.0)
        out.y = p.y;
    else if (vertical(neighbour_slope))
        out.x = n.x;
    return std::isfinite(out.x) && std::isfinite(out.y);
}

}  // namespace

// Null whenever the mode isn't running.
const EAAREA_STATE* eaarea_state() { return g_eaarea.get(); }

int edge_adjust(HWND window, EAAREA_STATE& s)
{
    // Puts the ends in list order, a before b. edge_adjust_apply relies on this when it takes the
    // point before a and the point after b as the neighbours.
    POINT_REC after = s.edge_b;
    if (next_pnt_wrap(s.list, after) != -1 && after.id == s.edge_a.id && s.edge_a.id != s.edge_b.id)
        std::swap(s.edge_a, s.edge_b);
    s.new_a = s.edge_a;
    s.new_b = s.edge_b;
    const PNT2D a = pnt_of(s.edge_a), b = pnt_of(s.edge_b);
    s.slope_ab = line_slope(a, b);
    s.icpt_ab = line_intercept(a, s.slope_ab);
    s.bearing_ab = pnt_bearing(a, b);
    s.c_pos = pnt_of(s.ref_c);
    s.d_pos = pnt_of(s.ref_d);
    const double tol = point_tolerance();
    // If both reference ends coincide there is no direction to compare, so the edge's own slope is
    // used and the distance is measured from that single point.
    if (std::fabs(s.c_pos.x - s.d_pos.x) < tol && std::fabs(s.c_pos.y - s.d_pos.y) < tol)
        s.slope_cd = s.slope_ab;
    else
        s.slope_cd = line_slope(s.c_pos, s.d_pos);
    s.icpt_cd = line_intercept(s.c_pos, s.slope_cd);
    s.angle_cd = std::atan(s.slope_cd) * RAD_TO_DEG;
    toggle_markers(s);
    // Directions compared modulo 180 degrees: two lines a hair either side
    // of vertical are parallel.
    double apart = std::fmod(std::fabs(std::atan(s.slope_ab) * RAD_TO_DEG - s.angle_cd), 180.0);
    // Folds the difference to at most 90 degrees: 89.9 and -89.9 lie 179.8 apart, which becomes
    // 0.2 and passes. Up to one degree is accepted.
    apart = std::min(apart, 180.0 - apart);
    if (apart > 1.0) {
        show_message(NOT_PARALLEL);
        toggle_markers(s);
        return 0;
    }
    // Adding 360 before the remainder keeps the bearing from going negative.
    s.bearing_perp = std::fmod(s.angle_cd + 90.0 + 360.0, 360.0);
    s.slope_perp = bearing_slope(s.bearing_perp);
    s.icpt_perp = line_intercept(s.c_pos, s.slope_perp);
    // The foot of the perpendicular from c on the edge's line.
    PNT2D foot;
    // Vertical lines are handled first, since they have no usable intercept; only two ordinary
    // lines reach the general intersection.
    if (vertical(s.slope_ab)) {
        foot.x = a.x;
        foot.y = vertical(s.slope_perp) ? s.c_pos.y : s.slope_perp * foot.x + s.icpt_perp;
    } else if (vertical(s.slope_perp)) {
        foot.x = s.c_pos.x;
        foot.y = s.slope_ab * foot.x + s.icpt_ab;
    } else if (s.slope_ab == s.slope_perp) {
        foot = s.c_pos;
    } else {
        ma_dpoint(foot, s.slope_ab, s.icpt_ab, s.slope_perp, s.icpt_perp);
    }
    // For level lines the y is already known exactly, so it replaces the computed one.
    if (s.slope_ab == 0.0)
        foot.y = a.y;
    if (s.slope_perp == 0.0)
        foot.y = s.c_pos.y;
    s.foot = foot;
    s.c_copy = s.c_pos;
    s.distance = pnt_distance(s.c_pos, foot);
    PNT2D half;
    pnt_at_bearing(half, s.c_copy, s.distance / 2.0, s.bearing_perp);
    // The perpendicular bearing may point away from the edge. A test point half the distance along
    // it must fall between c and the foot; if not, the bearing is reversed. With c (0, 0) and foot
    // (0, 50), a test point at (0, -25) turns it round. A larger distance then moves the edge
    // further off on the side where it already lies.
    if (!pnt_within_segbox(s.c_copy, half, s.foot))
        s.bearing_perp = std::fmod(s.bearing_perp + 180.0, 360.0);
    const double u = world_units_per_foot();
    s.distance_ft = s.distance / u;
    double typed = s.distance_ft;
    const int ok = cmdline_getvalue(window, "DISTANCE BETWEEN EDGES:", typed, UT_FEET);
    toggle_markers(s);
    if (!ok)
        return 0;
    s.distance = typed * u;
    // A change of less than 0.1 foot counts as no change and gives the same result as a cancel:
    // 12.0 changed to 12.05 moves nothing.
    return std::fabs(typed - s.distance_ft) < 0.1 ? 0 : 1;
}

int edge_adjust_apply(HDC hdc, EAAREA_STATE& s)
{
    // The foot now marks where the new line passes: the typed distance from the reference point,
    // measured along the bearing edge_adjust settled.
    pnt_at_bearing(s.foot, s.c_copy, s.distance, s.bearing_perp);
    // At these bearings the move has no x part, so x is restored to remove rounding from the
    // trigonometry.
    if (s.bearing_perp == 90.0 || s.bearing_perp == 270.0)
        s.foot.x = s.c_copy.x;
    POINT_REC na = s.edge_a, nb = s.edge_b;
    if (prev_pnt_wrap(s.list, na) == -1 || next_pnt_wrap(s.list, nb) == -1)
        return 0;
    PNT2D new_a, new_b;
    // Both ends slide along their neighbouring edges, so those edges change length but not
    // direction. Both results are worked out before anything is stored; a neighbour parallel to
    // the edge has no meeting point and stops the whole change.
    if (!slide_end(s, pnt_of(s.edge_a), pnt_of(na), new_a) || !slide_end(s, pnt_of(s.edge_b), pnt_of(nb), new_b)) {
        show_stringmsg(MSG_DIVIDE_BY_ZERO, "edge_adjust_apply");
        return 0;
    }
    // The ends of a vertical edge share one x, so that it stays exactly vertical.
    if (new_a.x == new_b.x || vertical(s.slope_ab))
        new_b.x = new_a.x;
    if (negative_position(new_a) || negative_position(new_b)) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        return 0;
    }
    // Must come before the records are written, while the list still holds the old positions.
    if (hdc)
        draw_pointlist(hdc, s.list, 0, 0);
    s.new_a = s.edge_a;
    s.new_b = s.edge_b;
    s.new_a.x = new_a.x;
    s.new_a.y = new_a.y;
    s.new_b.x = new_b.x;
    s.new_b.y = new_b.y;
    if (s.edge_a.id == s.edge_b.id) {
        const POINT_REC& p = s.new_a;
        add_pnt(s.list, p.x, p.y, p.z, p.angle, p.tile_offset, p.panel_offset, p.partial_panel, s.edge_a.prev_id,
                s.edge_a.id);
    } else {
        put_mem_rec(s.list, s.new_a.id, s.new_a);
        put_mem_rec(s.list, s.new_b.id, s.new_b);
    }
    s.edge_a = s.new_a;
    s.edge_b = s.new_b;
    return 1;
}

void eaarea_dragside(EAAREA_STATE& s, double x, double y, int attached)
{
    const double u = world_units_per_foot();
    const double cx = world_corner_x(), cy = world_corner_y();
    // Feet run opposite to world coordinates on both axes, measured from the world corner; the
    // last loop applies the reverse conversion.
    auto feet = [&](const PNT2D& p) { return PNT2D{(cx - p.x) / u, (cy - p.y) / u, 0}; };
    std::array<PNT2D, 4> f{};
    for (std::size_t k = 0; k < 4; ++k)
        f[k] = feet(s.corners[k]);
    const PNT2D in = feet(PNT2D{x, y, 0});
    const int k = s.side;
    // FROM and TO name the ends of an edge that runs from the fixed side towards the moving one,
    // so a positive w points away from the fixed side.
    constexpr int FROM[4] = {3, 0, 0, 1};
    constexpr int TO[4] = {0, 1, 3, 0};
    const PNT2D& from = f[static_cast<std::size_t>(FROM[k])];
    const PNT2D& to = f[static_cast<std::size_t>(TO[k])];
    // A collapsed rectangle gives no direction to move in, so it stays as it is.
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    if (length < 0.0001)
        return;
    const double ux = (to.x - from.x) / length, uy = (to.y - from.y) / length;
    const PNT2D& base = f[static_cast<std::size_t>(PARTNER[k][0])];
    // Only the part of the mouse position along that direction counts. Past the fixed side w turns
    // negative and the side follows to there.
    double w = (in.x - base.x) * ux + (in.y - base.y) * uy;
    if (!attached) {
        const double snap = program_settings().snapval > 0.0 ? program_settings().snapval / 12.0 : 1.0;
        // Cuts towards the fixed side to whole snap steps: a snapval of 6 gives 0.5 foot, so 7.8
        // becomes 7.5. An attached point skips this and is met exactly.
        w = snap * std::trunc(w / snap);
    }
    // A zero depth would leave the next drag without a direction.
    if (std::fabs(w) < 0.0001)
        return;
    for (int m = 0; m < 2; ++m) {
        const PNT2D& partner = f[static_cast<std::size_t>(PARTNER[k][m])];
        // Writing the corners here is harmless to the second round, because the partners are read
        // from the copies in f.
        PNT2D& c = s.corners[static_cast<std::size_t>(MOVING[k][m])];
        c.x = cx - (partner.x + w * ux) * u;
        c.y = cy - (partner.y + w * uy) * u;
    }
}

LRESULT cv_eaarea(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Handled before the null test, since this message is what creates the state.
    if (msg == UM_STARTMODE)
        return start();
    if (!g_eaarea)
        return 0;
    EAAREA_STATE& s = *g_eaarea;
    switch (msg) {
    case WM_MOUSEMOVE: on_mousemove(s, lparam); return 0;
    case WM_LBUTTONDOWN: on_lbutton(main, s, lparam); return 0;
    case WM_RBUTTONDOWN: on_rbutton(s); return 0;
    case WM_KEYDOWN: on_key(main, s, static_cast<int>(wparam)); return 0;
    case UM_WALKDONE: on_walkdone(main, s, wparam); return 0;
    case UM_SELDONE:
        // The only selection awaited is the detail for the reference edge; a cancel, or any other
        // step, ends the mode.
        if (wparam == 1 && s.step == 1)
            walklist_start(PL_DETAILS, 1, 0);
        else
            end_mode();
        return 0;
    case UM_REDRAWTEMP:
        // Step 2 alone has temporary drawing, so only then are the outline, rectangle and marker
        // drawn again.
        if (s.step == 2) {
            {
                PlanDC dc;
                draw_pointlist(dc.get(), PL_OUTLINE, 0, 0);
            }
            toggle_rectangle(s, true);
        }
        return 0;
    case UM_RESETCURSOR:
        set_modecursor(s.step == 2 ? CURSOR_CROSS2 : CURSOR_SELECT);
        return 0;
    case UM_ENDMODE: finish(); return 0;
    default: return 0;
    }
}
