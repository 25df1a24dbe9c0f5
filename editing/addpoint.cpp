// Mode 23: splitting an edge of the outline or the low area with a new
// point.
#include "editing/addpoint.h"

#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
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
#include "editing/modetable.h"
#include "editing/pointedit.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// Runs an interactive mode that puts a new point on an existing edge, in two steps held in one
// heap state. In step 0 an edge is chosen by click or list walk; both ways end in picked, which
// hands the edge's end point to addpnt_startplace. In step 1 a rubber band follows the cursor
// until a click or typed offset reaches place_at, which inserts the point, redraws, and either
// returns to step 0 or ends the mode. The state is created by UM_STARTMODE and released by
// UM_ENDMODE, and other messages are ignored while it is null.
constexpr const char* SELECT_PROMPT =
    "SELECT EDGE (F2 to walk through list)     + <Shift> (Low Area and Outline)";
constexpr const char* PLACE_PROMPT = "ADD POINT    A (Adjust), R (Reference)";
constexpr int MSG_NEGATIVE_POINT = 601;
constexpr int MSG_MAXIMUM = 603;
constexpr double RAD_TO_DEG = 57.29577951308232;

// Owned here from start to finish. Handlers hold a reference into it, so they must not touch that
// reference once UM_ENDMODE has been handled.
std::unique_ptr<ADDPNT_STATE> g_addpnt;
POINT g_cursor{};

// start and finish must derive the same command from the list, or the button reset at the end
// would be the other list's.
int addpnt_command(int list) { return list == PL_LOWAREA ? ADDPNT_CMD_LOWAREA : ADDPNT_CMD_OUTLINE; }

PNT2D start_of(const ADDPNT_STATE& s) { return PNT2D{s.start_x, s.start_y, 0}; }
PNT2D end_of(const ADDPNT_STATE& s) { return PNT2D{s.end_x, s.end_y, 0}; }
PNT2D drag_of(const ADDPNT_STATE& s) { return PNT2D{s.drag_x, s.drag_y, 0}; }

// The picked edge was wiped before placing (not for two points, where the
// two edges overlap).
bool edge_wiped(const ADDPNT_STATE& s) { return s.several && !s.two_only; }

// With one point in the list there is no second half, so the band is just start to drag. Otherwise
// it runs start, drag, end, showing both halves of the split edge.
void draw_band(HDC dc, const ADDPNT_STATE& s)
{
    if (!dc)
        return;
    world_moveto(dc, s.start_x, s.start_y);
    world_lineto(dc, s.drag_x, s.drag_y);
    if (s.several)
        world_lineto(dc, s.end_x, s.end_y);
}

// The same call shows the band and takes it off again, so calls must pair up, and drag_x and
// drag_y must not change between the two.
void toggle_band(const ADDPNT_STATE& s, bool marker)
{
    RubberDC dc;
    draw_band(dc.get(), s);
    if (marker)
        snapmarker_draw(dc.get());
}

// Readout 0 measures from the reference point and readout 1 from the edge's start. Both begin
// equal, because addpnt_startplace moves the reference point to that start.
void readouts(const ADDPNT_STATE& s)
{
    coorddisp_points(s.drag_x, s.drag_y, ref_point().x, ref_point().y, 0);
    coorddisp_points(s.drag_x, s.drag_y, s.start_x, s.start_y, 1);
}

// Run again for each repeat, because placing overwrites start_point and end_copy, which in this
// step hold the list's first and last points as the pick range. An insertion in front of the first
// point also changes that range.
void enter_step0(ADDPNT_STATE& s)
{
    s.step = 0;
    set_modecursor(CURSOR_SELECT);
    if (get_first_last_pnt(s.list, s.start_point, s.end_copy) == -1) {
        end_mode();
        return;
    }
    // Points 4 and 5 alone, with 4 linked to 5, give several = 1 and two_only = 1. A single point
    // gives 0 for both.
    s.several = s.start_point.id != s.end_copy.id ? 1 : 0;
    s.two_only = s.several && s.start_point.next_id == s.end_copy.id ? 1 : 0;
    set_prompt(SELECT_PROMPT);
}

LRESULT start(int sub)
{
    const int list = sub == 1 ? PL_LOWAREA : PL_OUTLINE;
    const int command = addpnt_command(list);
    try {
        g_addpnt = std::make_unique<ADDPNT_STATE>();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_addpnt");
        set_current_mode(0);
        toolbar_setbutton(command, 0);
        return 0;
    }
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        g_addpnt.reset();
        set_current_mode(0);
        toolbar_setbutton(command, 0);
        return 0;
    }
    ADDPNT_STATE& s = *g_addpnt;
    snapmarker_off();
    s.step = 0;
    s.list = list;
    // The limit test comes last because it shows its own message, which would be out of place for
    // a wrong section kind or an empty list.
    if (require_section_kind(SKM_REGULAR | SKM_DORMER | SKM_CUTOUT | SKM_INTERIOR) == 0 ||
        get_mem_list(list) == -1 || addpnt_limitreached(list)) {
        end_mode();
        return 0;
    }
    // A new low-area point takes the elevation of the list's first point; an outline point stays
    // at 0.
    s.new_z = 0.0;
    POINT_REC first, last;
    if (list == PL_LOWAREA && get_first_last_pnt(PL_LOWAREA, first, last) != -1)
        s.new_z = first.z;
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    enter_step0(s);
    return 0;
}

void go_on(ADDPNT_STATE& s)
{
    // The repeat flag is tested first, so the limit message appears only if another point would
    // really be asked for.
    if (!get_repeatflag(MODE_ADDPNT, s.list) || addpnt_limitreached(s.list))
        end_mode();
    else
        enter_step0(s);
}

// The new point at p: refused below 0 (message 601, the edge as it was),
// else inserted.
void place_at(ADDPNT_STATE& s, const PNT2D& p)
{
    // Back to 0 before the message and the redraw, so that a UM_REDRAWTEMP arriving meanwhile
    // neither wipes the edge nor toggles a band that is already off.
    s.step = 0;
    if (negative_position(p)) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        redraw_view(1, 0);
        go_on(s);
        return;
    }
    // addpnt_insert takes the position from the drag fields, so they must be set before the call.
    s.drag_x = p.x;
    s.drag_y = p.y;
    {
        PlanDC dc;
        addpnt_insert(dc.get(), s);
    }
    // Both halves, and whatever the wiped edge crossed, drawn afresh.
    redraw_view(1, 0);
    go_on(s);
}

void cancel(ADDPNT_STATE& s)
{
    s.step = 0;
    redraw_view(1, 0);
    end_mode();
}

void adjust_key(HWND main, ADDPNT_STATE& s)
{
    PNT2D at;
    // The answer goes to a separate variable, since the band on screen can only be taken off with
    // the old drag position.
    const int ok = ask_offset_from_ref(main, drag_of(s), at);
    toggle_band(s, false);
    if (!ok) {
        cancel(s);
        return;
    }
    place_at(s, at);
}

void picked(HWND main, ADDPNT_STATE& s, const POINT_REC& end, int shift)
{
    s.end_point = end;
    s.shift = shift;
    if (!addpnt_startplace(main, s))
        end_mode();
}

void on_lbutton(HWND main, ADDPNT_STATE& s, WPARAM wparam, LPARAM lparam)
{
    // Kept because key messages carry no position; picking_key uses the last one seen.
    g_cursor = lparam_point(lparam);
    if (s.step == 0) {
        POINT_REC end, start;
        if (pick_listrange(g_cursor.x, g_cursor.y, s.list, end, start, 2, s.start_point.id, s.end_copy.id))
            picked(main, s, end, shift_held(wparam));
        return;
    }
    if (s.step != 1)
        return;
    int attached = 0;
    const PNT2D p = input_from_ref(g_cursor.x, g_cursor.y, attached);
    // The band comes off before place_at changes the drag position it was drawn with.
    toggle_band(s, true);
    snapmarker_off();
    place_at(s, p);
}

void on_mousemove(ADDPNT_STATE& s, LPARAM lparam)
{
    g_cursor = lparam_point(lparam);
    if (follow_drag(s.step == 1, lparam, [&s](HDC dc) { draw_band(dc, s); }, s.drag_x, s.drag_y))
        readouts(s);
}

void on_key(HWND main, ADDPNT_STATE& s, int key)
{
    if (s.step == 0 && key == VK_F2)
        walklist_start(s.list, 1, 1);
    else if (s.step == 1 && key == 'A')
        adjust_key(main, s);
    else if (s.step == 1)
        placing_key(main, key);
    else
        picking_key(main, key, g_cursor);
}

// While placing, the band goes first and the view is redrawn to bring back a wiped edge. In both
// steps the mode then ends, whatever the repeat flag says.
void on_rbutton(ADDPNT_STATE& s)
{
    if (s.step == 1) {
        toggle_band(s, true);
        snapmarker_off();
        cancel(s);
        return;
    }
    end_mode();
}

void finish()
{
    // Read before the reset, as the command for the toolbar and checkpoint depends on it.
    const int list = g_addpnt ? g_addpnt->list : PL_OUTLINE;
    snapmarker_off();
    g_addpnt.reset();
    mode_end_checkpoint(addpnt_command(list));
    mode_finish_ui(0, addpnt_command(list));
}

// The point after r in its list, the list's first after its last (run
// closers skipped).
bool successor(int list, const POINT_REC& r, const POINT_REC& first, const POINT_REC& last, POINT_REC& out)
{
    if (r.id == last.id)
        return (out = first), true;
    POINT_REC n;
    if (get_mem_rec(list, r.next_id, n) == -1)
        return false;
    if (is_separator(n))
        return (out = first), true;
    out = n;
    return true;
}

// The partner of the new point in the other list: its position there (the
// point it goes after, or in front of) and the values it takes.
void insert_partner(const ADDPNT_STATE& s, const PNT2D& at)
{
    const int other = s.list == PL_OUTLINE ? PL_LOWAREA : PL_OUTLINE;
    POINT_REC first, last;
    if (get_mem_list(other) == -1 || get_first_last_pnt(other, first, last) == -1)
        return;
    if (addpnt_limitreached(other))
        return;
    const PNT2D a = start_of(s), b = end_of(s);
    double outline_angle = 0.0;
    if (other == PL_OUTLINE) {
        INF_REC info;
        // The slope is a rise per 12: a value of 6 gives atan(0.5), about 26.57 degrees. If the
        // section's record cannot be read, the angle stays 0.
        if (const SECT_NODE* cur = current_section(); cur && i_get_rec(cur->rec.info_index, info) != -1)
            outline_angle = std::atan(info.outline_slope / 12.0) * RAD_TO_DEG;
    }
    auto add = [&](const POINT_REC& g, int prev_id, int next_id) {
        const double z = other == PL_OUTLINE ? 0.0 : g.z;
        const double angle = other == PL_OUTLINE ? outline_angle : g.angle;
        add_pnt(other, at.x, at.y, z, angle, 0.0, 0.0, 1, prev_id, next_id);
    };
    if (!s.several) {
        // A one-point list has no edge to match, so its point must coincide with the start; the
        // partner then goes in front of it.
        if (first.id == last.id && pnts_equal(pnt_of(first), a))
            add(first, first.prev_id, first.id);
        return;
    }
    POINT_REC g = first;
    // The walk stops at the last point; the guard bounds it should the links never lead there.
    for (int guard = 0; guard <= 30000; ++guard) {
        POINT_REC m;
        if (!is_separator(g) && successor(other, g, first, last, m)) {
            const PNT2D gp = pnt_of(g), mp = pnt_of(m);
            // The two lists may run in opposite directions, so an edge from A to B also matches
            // one from B to A. The partner goes after g either way, in the other list's own order.
            if ((pnts_equal(gp, a) && pnts_equal(mp, b)) || (pnts_equal(gp, b) && pnts_equal(mp, a))) {
                add(g, g.id, g.next_id);
                return;
            }
        }
        if (g.id == last.id || get_mem_rec(other, g.next_id, g) == -1)
            return;
    }
}

}  // namespace

// Null outside the mode; the pointer must not be kept past the mode's end.
const ADDPNT_STATE* addpnt_state() { return g_addpnt.get(); }

// Shows the message itself, so callers need only stop. With 499 counted there is still room for
// one more.
int addpnt_limitreached(int list)
{
    int count = 0;
    if (list == PL_OUTLINE) {
        POINT_REC r;
        for (int id = get_mem_list(PL_OUTLINE); id != -1 && count <= 30000; id = r.next_id) {
            if (get_mem_rec(PL_OUTLINE, id, r) == -1)
                break;
            ++count;
        }
    } else {
        std::vector<std::array<double, 4>> polygon(MAX_POLY_PNTS);
        count = get_lowarea_array(reinterpret_cast<double(*)[4]>(polygon.data()));
    }
    if (count < ADDPNT_MAX_PNTS)
        return 0;
    show_stringmsg(MSG_MAXIMUM, "Points");
    return 1;
}

int addpnt_startplace(HWND window, ADDPNT_STATE& s)
{
    s.insert_kind = 1;
    get_mem_rec(s.list, s.end_point.id, s.end_point);
    POINT_REC before;
    const bool has_before = get_mem_rec(s.list, s.end_point.prev_id, before) != -1;
    // The picked end is the first of its run, so the edge is the closing one and starts at the
    // list's last point. With points 1, 2, 3 and end 1, the edge is 3 to 1. If a separator
    // precedes the end, insert_kind stays 1 and the new point goes between the two.
    if (!has_before || is_separator(before)) {
        if (!has_before)
            s.insert_kind = 0;
        const int last = get_last_pnt(s.list);
        if (last == -1 || get_mem_rec(s.list, last, before) == -1)
            return 0;
    }
    s.start_point = before;
    s.end_copy = s.end_point;
    s.start_x = before.x;
    s.start_y = before.y;
    s.start_unsloped = before.angle == -1 ? 1 : 0;
    s.end_x = s.end_point.x;
    s.end_y = s.end_point.y;
    s.end_unsloped = s.end_point.angle == -1 ? 1 : 0;
    // An edge's angle is stored in its start point, so with this copy both halves keep the slope
    // of the whole.
    s.new_angle = before.angle;
    s.drag_x = s.end_x;
    s.drag_y = s.end_y;
    // Wiped before the band is drawn, otherwise the wipe would cut into the band.
    if (edge_wiped(s)) {
        PlanDC dc;
        wipe_edge(dc.get(), start_of(s), end_of(s));
    }
    move_refpoint_marked(s.start_x, s.start_y);
    s.drag_x = s.start_x;
    s.drag_y = s.start_y;
    // If the cursor could not be put on the edge's start, the band begins at the cursor's actual
    // position.
    if (!set_cursor_world(window, s.start_x, s.start_y)) {
        const PNT2D p = cursor_point_from_ref(window);
        s.drag_x = p.x;
        s.drag_y = p.y;
    }
    toggle_band(s, false);
    readouts(s);
    // Set only with the band on screen, because from step 1 on UM_REDRAWTEMP toggles it.
    s.step = 1;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(PLACE_PROMPT);
    return 1;
}

// A null hdc skips the drawing only; the point is still inserted.
void addpnt_insert(HDC hdc, ADDPNT_STATE& s)
{
    const COLOR_SETTINGS& c = program_settings().colors;
    const int colour = s.start_unsloped ? c.nulledge : s.list == PL_OUTLINE ? c.outline : c.lowarea;
    const PNT2D at = drag_of(s);
    if (hdc) {
        draw_fixed_edge(hdc, start_of(s), at, colour, 0);
        if (s.several)
            draw_fixed_edge(hdc, at, end_of(s), colour, 0);
    }
    if (s.insert_kind == 0)
        add_pnt(s.list, at.x, at.y, s.new_z, s.new_angle, 0.0, 0.0, 1, -1, s.end_point.id);
    else
        add_pnt(s.list, at.x, at.y, s.new_z, s.new_angle, 0.0, 0.0, 1, s.end_point.prev_id, s.end_point.id);
    if (s.shift && !negative_position(at))
        insert_partner(s, at);
    project_changed();
}

LRESULT cv_addpnt(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Handled before the null test, since this message creates the state.
    if (msg == UM_STARTMODE)
        return start(HIWORD(wparam));
    if (!g_addpnt)
        return 0;
    ADDPNT_STATE& s = *g_addpnt;
    switch (msg) {
    case WM_MOUSEMOVE: on_mousemove(s, lparam); return 0;
    case WM_LBUTTONDOWN: on_lbutton(main, s, wparam, lparam); return 0;
    case WM_RBUTTONDOWN: on_rbutton(s); return 0;
    case WM_KEYDOWN: on_key(main, s, static_cast<int>(wparam)); return 0;
    case UM_WALKDONE:
        // A walk result that arrives once placing has begun is dropped, so the chosen edge stays.
        if (s.step != 0)
            return 0;
        if (wparam == 1) {
            POINT_REC walked;
            walklist_get_point(walked);
            picked(main, s, walked, walklist_get_shift());
        } else {
            end_mode();
        }
        return 0;
    case UM_REDRAWTEMP:
        if (s.step == 1) {
            // A redraw brings the picked edge back, so it is wiped again before the band.
            if (edge_wiped(s)) {
                PlanDC dc;
                wipe_edge(dc.get(), start_of(s), end_of(s));
            }
            toggle_band(s, true);
        }
        return 0;
    case UM_RESETCURSOR:
        set_modecursor(s.step == 1 ? CURSOR_CROSS2 : CURSOR_SELECT);
        return 0;
    case UM_ENDMODE: finish(); return 0;
    default: return 0;
    }
}
