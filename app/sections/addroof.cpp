/*
 * Runs the mode in which the user draws a new roof section on the plan and then stores it.
 * cv_addroof receives the mode's messages and passes them to handlers that switch on the state's
 * step: 0 picks a reference corner, 1 the start point, 2 the outline points, 6 and 7 an arc's tip
 * and end, 8 a rectangle, and the remaining steps go to addroof_specialstep. The points array
 * holds count fixed points followed by one floating point that follows the cursor, and nearly
 * every handler relies on that layout. A finished outline passes through addroof_close or
 * finish_rectangle to addroof_buildsection, which writes it into the point lists. The state exists
 * from on_start to on_end, so code that ends the mode should return without touching it again.
 */
#include "app/sections/addroof.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/sections/addroof_special.h"
#include "app/sections/cutoutdetails.h"
#include "app/shell/digitizer.h"
#include "app/sections/hiproof.h"
#include "app/shell/mainwnd.h"
#include "app/sections/mansard.h"
#include "planview/modes/appmsg.h"
#include "planview/bars/closepreview.h"
#include "planview/draw/drawoptions.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/draw/navigate.h"
#include "planview/modes/picking.h"
#include "planview/draw/planmarks.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "estimating/planeresults.h"
#include "estimating/sectlist.h"
#include "geometry/outlinegeom.h"
#include "geometry/plan_scale.h"
#include "geometry/plantests.h"
#include "model/elevations.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/sectlimit.h"
#include "model/sectnames.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/undo.h"
#include "model/units.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr double RAD_TO_DEG = 180.0 / 3.14159265358979323846;
constexpr int PICK_ALL = 0xFFFF;

// Null outside the mode. on_start creates it after the project check and on_end destroys it, so
// the digitizer hooks and cv_addroof test it before use.
std::unique_ptr<ADDROOF_STATE> g_state;

char type_of(const ADDROOF_STATE& s) { return s.values.type; }
// These types end up with three points: the centre, a point on the radius and a last point.
// after_point fills the third one as soon as two are fixed.
bool round_type(char t) { return t == '4' || t == '6'; }
// These types end up with four points, the first two being the eave edge and the other two the
// curved side's far ends.
bool barrel_type(char t) { return t == '5' || t == '7'; }

// Types '0' and '3' use the low-area colour because addroof_buildsection stores their outline a
// second time as the low area.
int edge_colour(char type)
{
    const COLOR_SETTINGS& c = program_settings().colors;
    return type == '0' || type == '3' ? c.lowarea : c.outline;
}

// With count 0 the index is held at 0, so step 1 can use the start point before it is fixed.
PNT2D& last_pnt(ADDROOF_STATE& s) { return s.points[static_cast<std::size_t>(std::max(s.count - 1, 0))]; }
// The slot just past the fixed points. At count == OUTLINE_MAX_PNTS this is index
// OUTLINE_MAX_PNTS, so the array needs one slot more than that limit.
PNT2D& floating_pnt(ADDROOF_STATE& s) { return s.points[static_cast<std::size_t>(s.count)]; }

PNT2D refpnt() { return PNT2D{ref_point().x, ref_point().y, 0}; }

int next_point_bits(const ADDROOF_STATE& s) { return s.polar_snap ? IS_ORTHO | IS_SNAP_POLAR : IS_ORTHO | IS_SNAP_XY; }

int input_point(LPARAM lparam, int bits, const PNT2D& origin, PNT2D& out)
{
    return addroof_inputpoint(lparam, bits, origin, out);
}

// The cursor in world units without ortho or snap, for places where the raw position decides, such
// as the side of an arc.
PNT2D cursor_world(LPARAM lparam)
{
    POINT p = lparam_point(lparam);
    double x = 0, y = 0;
    screentoworld(p.x, p.y, x, y);
    return PNT2D{x, y, 0};
}

// Key messages carry no mouse position, so the key handlers read the live cursor and convert it
// through the client area of the main window.
PNT2D current_cursor_world(HWND main)
{
    POINT c{};
    GetCursorPos(&c);
    ScreenToClient(main, &c);
    double x = 0, y = 0;
    screentoworld(c.x, c.y, x, y);
    return PNT2D{x, y, 0};
}

double feet(double world) { return world / world_units_per_foot(); }

// The temporary figure of the current step: the rubber band of the next
// point, the arc preview or the rectangle.
void draw_band(HDC dc, ADDROOF_STATE& s, int erase)
{
    // The step chooses the figure, so a caller that changes step, count or the floating point has
    // to erase first, with the old values, and draw again afterwards. Otherwise the old figure can
    // no longer be found and stays on the screen. In step 8 the moving corner is points[1], while
    // count is still 1.
    switch (s.step) {
    case 2:
    case 7:
        if (s.count >= 1)
            rubber_rightangle(dc, last_pnt(s), floating_pnt(s), erase);
        break;
    case 6:
        if (s.count >= 2)
            draw_arcpreview(dc, s.points[static_cast<std::size_t>(s.count - 2)], last_pnt(s), floating_pnt(s),
                            erase);
        break;
    case 8: rubber_rect(dc, s.points[0], s.points[1], erase); break;
    default: break;
    }
}

// Shows p twice: in readout 0 measured from the reference point, and measured from the last fixed
// point in readout 2 for polar snap or 1 for XY snap.
void readouts_next(ADDROOF_STATE& s, const PNT2D& p)
{
    const PNT2D& last = last_pnt(s);
    coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 0);
    coorddisp_points(p.x, p.y, last.x, last.y, s.polar_snap ? 2 : 1);
    if (view_hooks().update_planwindow)
        view_hooks().update_planwindow(p.x, p.y);
}

// The prompt has to be set anew after every change of count, since the rectangle key is offered
// only at the first point.
void set_step2(ADDROOF_STATE& s)
{
    s.step = 2;
    set_prompt(addroof_step2_prompt(type_of(s), s.count));
}

// The first step once the reference point is settled.
void first_step(HWND main, ADDROOF_STATE& s)
{
    // Type '8' has no outline entry by hand: compute_hiproofpnts has already filled its points in
    // on_start.
    if (type_of(s) == '8') {
        addroof_hiproof_start(main, s);
        return;
    }
    s.step = 1;
    s.count = 0;
    // Gives step 1 a defined point for the A key even when no mouse move has come in yet.
    s.points[0] = refpnt();
    set_prompt("ENTER SECTION START POINT    A (Adjust)");
    set_cursor_world(main, ref_point().x, ref_point().y);
}

// Used when the user picks no corner of an existing section. The point lies 95% of the way from
// the minimum to the maximum of the visible window on both axes: with x from 0 to 200 it is 190
// before rounding.
void default_refpoint()
{
    const WORLD_WINDOW& w = planview_window();
    double x = w.xmin + 0.95 * (w.xmax - w.xmin);
    double y = w.ymin + 0.95 * (w.ymax - w.ymin);
    round_nearest(x);
    round_nearest(y);
    move_refpoint_marked(x, y);
}

// The next step after a point was fixed in step 2 (or typed).
void after_point(ADDROOF_STATE& s, int code)
{
    // Chooses the step that follows a newly fixed point. The code is 'C' for a typed arc end and 0
    // for a click, which reaches arcs through arc_end instead.
    char t = type_of(s);
    if (round_type(t) && s.count >= 2) {
        s.count = 3;
        s.step = 3;
        // The last point starts on the radius point, so the figure is defined before the cursor
        // moves. Count jumps from 2 to 3 to take it in.
        s.points[2] = s.points[1];
        s.radius = pnt_distance(s.points[0], s.points[1]);
        set_prompt("ENTER LAST POINT    A (Angle), F (Full Circle)");
    } else if (barrel_type(t) && s.count >= 2) {
        s.count = 4;
        s.step = 4;
        // The far side starts as the eave edge in reverse, giving the closed order p0, p1, p1, p0:
        // a strip of no width that step 4 then widens.
        s.points[2] = s.points[1];
        s.points[3] = s.points[0];
        set_prompt("ENTER LAST POINT ON CURVED EDGE    D (Distance)");
    } else if (code == 'C') {
        s.step = 6;
        set_prompt("ENTER ARC TIP    A (Adjust)    H (Half Circle)");
    } else {
        set_step2(s);
    }
}

// Fixes the point p as the next outline point (a click in step 2).
void fix_clicked_point(HWND main, ADDROOF_STATE& s, const PNT2D& p)
{
    {
        // The band and the marker are taken at their old places before the points change. The
        // inner block ends the RubberDC before after_point and the calls behind it run.
        RubberDC dc;
        draw_band(dc.get(), s, 1);
        snapmarker_draw(dc.get());
        PNT2D from = last_pnt(s);
        s.points[static_cast<std::size_t>(s.count)] = p;
        draw_fixed_edge(dc.get(), from, p, edge_colour(type_of(s)), 1);
        ++s.count;
        // The next floating point starts on the fixed one, so the new rubber band has no length
        // until the cursor moves.
        s.points[static_cast<std::size_t>(s.count)] = p;
        snapmarker_set(1, p.x, p.y);
        snapmarker_draw(dc.get());
    }
    after_point(s, 0);
    // after_point may have left step 2. Round and barrel types go on in the special steps, which
    // need their own entry call instead of a mouse move.
    if (s.step == 2)
        refresh_mousemove(main);
    else if (s.step == 3 || s.step == 4)
        addroof_special_enter(main, s);
}

// An arc end at p: fixed without an edge; the tip follows the cursor.
void arc_end(HWND main, ADDROOF_STATE& s, const PNT2D& p, const PNT2D& cursor)
{
    // Ignored when the outline is full, because the arc end takes up one more fixed point.
    if (s.count >= OUTLINE_MAX_PNTS)
        return;
    {
        RubberDC dc;
        draw_band(dc.get(), s, 1);
        s.points[static_cast<std::size_t>(s.count)] = p;
        ++s.count;
        // Count already includes the arc end here, so the chord runs from count - 2 to count - 1
        // and the floating slot receives the tip.
        compute_arctip(s.points[static_cast<std::size_t>(s.count - 2)], p, cursor, 1, floating_pnt(s));
        // Set between the two draw_band calls: the erase above still needs the step with the
        // straight band, the drawing below needs the arc preview.
        s.step = 6;
        draw_band(dc.get(), s, 0);
    }
    set_prompt("ENTER ARC TIP    A (Adjust)    H (Half Circle)");
    set_cursor_world(main, p.x, p.y);
}

// The tip is settled: the arc becomes points and entry goes on from its
// end, the floating point at `floating`.
void arc_done(HWND main, ADDROOF_STATE& s, const PNT2D& floating, int mousemove)
{
    // Must run while step is still 6, because it erases the arc preview through draw_band, which
    // goes by the step.
    addroof_arcsegments(s, type_of(s));
    // The conversion leaves the arc's end at index count, one past the counted points, and this
    // makes it the last fixed point. After a cancelled arc whose count fell back to the index of
    // the arc's start, the same line makes the start the last point again.
    ++s.count;
    s.step = 2;
    floating_pnt(s) = floating;
    {
        RubberDC dc;
        draw_band(dc.get(), s, 0);
    }
    readouts_next(s, floating);
    set_step2(s);
    if (mousemove)
        refresh_mousemove(main);
}

// The tip of a half circle, or of a rise, on the side of `side_of` (the
// cursor or the current tip); none: the side of the chord's normal.
PNT2D arc_tip_at(const ADDROOF_STATE& s, const PNT2D& side_of, double rise)
{
    // The arc's chord runs from a to e. The tip is placed at the given rise from the chord's
    // middle, at a right angle to it.
    const PNT2D& a = s.points[static_cast<std::size_t>(s.count - 2)];
    const PNT2D& e = s.points[static_cast<std::size_t>(s.count - 1)];
    PNT2D mid{(a.x + e.x) / 2.0, (a.y + e.y) / 2.0, 0};
    double g = normalize_angle(pnt_bearing(a, e) + 90.0);
    if (!pnts_equal(side_of, mid)) {
        // Folds the difference of two bearings into the range 0 to 180, so that it does not jump
        // at the full circle: 350 degrees becomes 530, normalized 170, less 180 gives -10, and so
        // 10.
        double off = std::fabs(normalize_angle(pnt_bearing(mid, side_of) - g + 180.0) - 180.0);
        if (off > 10.0)
            g = opposite_angle(g);
    }
    // A negative rise, which the user can type as a distance, puts the tip on the other side of
    // the chord. The length itself is used without its sign.
    if (rise < 0.0)
        g = opposite_angle(g);
    PNT2D tip;
    pnt_at_bearing(tip, mid, std::fabs(rise), g);
    return tip;
}

// Settles a tip that came from the keyboard. It goes into the floating slot, the place where a
// mouse move leaves it, so arc_done can treat both alike. The arc's end is copied before arc_done
// changes count.
void finish_tip(HWND main, ADDROOF_STATE& s, const PNT2D& tip)
{
    {
        RubberDC dc;
        draw_band(dc.get(), s, 1);
        floating_pnt(s) = tip;
        draw_band(dc.get(), s, 0);
    }
    // Entry goes on from the arc's end, so both the cursor and the next floating point are put
    // there.
    PNT2D e = last_pnt(s);
    set_cursor_world(main, e.x, e.y);
    arc_done(main, s, e, 0);
}

void step_back(HWND main, ADDROOF_STATE& s)
{
    // The start point cannot be taken back, as the rubber band and the snapping need a fixed point
    // to measure from.
    if (s.count < 2)
        return;
    {
        RubberDC dc;
        draw_band(dc.get(), s, 1);
    }
    s.points[static_cast<std::size_t>(s.count - 1)] = floating_pnt(s);
    --s.count;
    PNT2D last = last_pnt(s);
    // The new floating point starts on the new last point if the cursor could be moved there.
    // Otherwise it starts at the live cursor and is then brought to ortho and snap like a mouse
    // input.
    PNT2D p = set_cursor_world(main, last.x, last.y) ? last : current_cursor_world(main);
    ortho_point(p.x, p.y, last.x, last.y);
    if (s.polar_snap) {
        // Polar snap works on whole degrees and snapped distances from the last point, so a
        // bearing of 44.6 becomes 45.
        double b = std::round(pnt_bearing(last, p));
        double d = snapto(pnt_distance(last, p));
        pnt_at_bearing(p, last, d, b);
    } else {
        snap_point(p.x, p.y, last.x, last.y);
    }
    floating_pnt(s) = p;
    set_step2(s);
    // The edge that was taken back is already on the screen, so the view is redrawn and
    // on_redrawtemp puts back the edges that remain.
    redraw_view(1, 1);
}

// Switches between XY and polar snap and moves the floating point to the nearest place the new
// mode allows. The readouts follow after the switch because their form depends on it.
void toggle_snap(HWND main, ADDROOF_STATE& s)
{
    PNT2D last = last_pnt(s);
    PNT2D p = floating_pnt(s);
    {
        RubberDC dc;
        draw_band(dc.get(), s, 1);
        ortho_point(p.x, p.y, last.x, last.y);
        s.polar_snap = s.polar_snap ? 0 : 1;
        if (s.polar_snap) {
            double b = std::round(pnt_bearing(last, p));
            double d = snapto(pnt_distance(last, p));
            pnt_at_bearing(p, last, d, b);
        } else {
            snap_point(p.x, p.y, last.x, last.y);
        }
        floating_pnt(s) = p;
        draw_band(dc.get(), s, 0);
    }
    readouts_next(s, p);
    set_cursor_world(main, p.x, p.y);
}

void start_rectangle(ADDROOF_STATE& s)
{
    {
        RubberDC dc;
        draw_band(dc.get(), s, 1);
    }
    // The second corner starts on the first, so the rectangle begins empty. The slot used is the
    // floating one, which is why the rubber band is erased first and the step changes only
    // afterwards.
    s.points[1] = s.points[0];
    move_refpoint_marked(s.points[0].x, s.points[0].y);
    s.step = 8;
    set_prompt("ENTER RECTANGLE    A (Adjust)");
}

void finish_rectangle(HWND main, ADDROOF_STATE& s, const PNT2D& corner)
{
    {
        RubberDC dc;
        draw_band(dc.get(), s, 1);
        snapmarker_draw(dc.get());
    }
    snapmarker_off();
    // The corners are built apart from the state because points[0] is an input to them and is
    // overwritten in the loop below.
    PNT2D c[4];
    rect_corners(s.points[0].x, s.points[0].y, corner.x, corner.y, c[0], c[1], c[2], c[3]);
    for (int i = 0; i < 4; ++i)
        s.points[static_cast<std::size_t>(i)] = c[i];
    s.count = 4;
    // Repeats the first corner in the floating slot, one past the four counted ones.
    s.points[4] = c[0];
    {
        RubberDC dc;
        for (int i = 0; i < 4; ++i)
            draw_fixed_edge(dc.get(), c[i], c[(i + 1) % 4], edge_colour(type_of(s)), 1);
    }
    // A wall needs its top or bottom edge chosen before it can be built, so the mode stays open
    // for this type.
    if (type_of(s) == '9') {
        addroof_walledge_start(main, s);
        return;
    }
    addroof_buildsection(s, 0);
    end_mode();
}

// ---- The prompt-line questions of step 2 ----

// Asks one or two values; 0 when cancelled.
int ask1(HWND main, const char* label, double& value, int unit)
{
    return cmdline_getvalue(main, label, value, unit);
}
int ask2(HWND main, const char* l1, const char* l2, double& v1, double& v2, int u1, int u2)
{
    return cmdline_getvalues(main, l1, l2, v1, v2, u1, u2);
}

// The keys of step 2. Returns after the mode may have ended.
void step2_key(HWND main, ADDROOF_STATE& s, int key)
{
    char t = type_of(s);
    // Shift turns the four straight directions into their on-slope questions.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    PNT2D last = last_pnt(s);
    PNT2D fl = floating_pnt(s);
    double u = world_units_per_foot();
    double slope = std::max(program_settings().addroof_slope, 0.0);
    // Turns a plan distance into one along the slope. At 9 in 12 the cosine is 12 / 15 = 0.8, so
    // 10 feet in plan are offered as 12.5 feet on the slope.
    double slope_cos = std::cos(std::atan(slope / 12.0));
    auto typed = [&](int code, double v1, double v2) { addroof_typedpnt(main, code, s, v1, v2); };
    // The default is figured with the program's slope, but the user may change that too, so the
    // slope goes on as the second value. Cancelling this question, like the others of step 2,
    // abandons the whole section and not just the point.
    auto on_slope = [&](const char* label, double plan, int code) {
        double d = plan / slope_cos, sl = slope;
        if (!ask2(main, label, "SLOPE:", d, sl, UT_FEET, UT_SLOPE))
            return addroof_abandon(s);
        typed(code, d, sl);
    };
    auto straight = [&](const char* label, double dflt, int code) {
        double d = dflt;
        if (!ask1(main, label, d, UT_FEET))
            return addroof_abandon(s);
        typed(code, d, 0.0);
    };
    auto by_angle = [&](double angle, double dist) {
        double d = dist, a = angle;
        if (!ask2(main, "DISTANCE:", "ANGLE:", d, a, UT_FEET, UT_ANGLE))
            return addroof_abandon(s);
        typed('A', d, normalize_angle(a));
    };
    switch (key) {
    case 'A': by_angle(normalize_angle(pnt_bearing(last, fl)), feet(pnt_distance(last, fl))); return;
    case VK_NUMPAD9:
    case VK_NUMPAD7:
    case VK_NUMPAD1:
    case VK_NUMPAD3: {
        // The corner keys of the keypad stand for the diagonals, counted from the right: 9 is 45
        // degrees and 7 is 135. The angle is just the default and can be overtyped.
        double a = key == VK_NUMPAD9 ? 45.0 : key == VK_NUMPAD7 ? 135.0 : key == VK_NUMPAD1 ? 225.0 : 315.0;
        // The default distance is the floating point's share along that diagonal, not its full
        // distance from the last point.
        by_angle(a, feet(dist_along_bearing(last, fl, a)));
        return;
    }
    case 'U':
    case VK_NUMPAD8:
    case 'D':
    case VK_NUMPAD2:
    case 'R':
    case VK_NUMPAD6:
    case 'L':
    case VK_NUMPAD4: {
        // The plain and the on-slope question of each direction, with the
        // distance of the floating point that way as the default.
        struct Way {
            int key, pad;
            const char *plain, *on_slope;
            int code, slope_code;
            double dflt;
        };
        // The signs show the plan's axes: y falls going up and x falls going right. With the last
        // point at x 100, the floating point at x 80 and 2 world units per foot, RIGHT offers 10
        // feet and LEFT offers -10.
        const Way ways[] = {
            {'U', VK_NUMPAD8, "UP:", "ON SLOPE UP:", 'U', 'W', (last.y - fl.y) / u},
            {'D', VK_NUMPAD2, "DOWN:", "ON SLOPE DOWN:", 'D', 'X', (fl.y - last.y) / u},
            {'R', VK_NUMPAD6, "RIGHT:", "ON SLOPE RIGHT:", 'R', 'Y', (last.x - fl.x) / u},
            {'L', VK_NUMPAD4, "LEFT:", "ON SLOPE LEFT:", 'L', 'Z', (fl.x - last.x) / u},
        };
        // The keys in the table differ, so at most one row asks its question. If that question is
        // cancelled the mode is abandoned, and what still runs of the loop touches local values
        // alone.
        for (const Way& w : ways)
            if (key == w.key || key == w.pad) {
                if (shift)
                    on_slope(w.on_slope, w.dflt, w.slope_code);
                else
                    straight(w.plain, w.dflt, w.code);
            }
        return;
    }
    case 'H': {
        double h = (last.x - fl.x) / u;
        // With horizvert_input at 1 the default is a plain size, otherwise it keeps a sign that is
        // positive to the right.
        straight("HORIZONTAL:", program_settings().horizvert_input == 1 ? std::fabs(h) : h, 'H');
        return;
    }
    case 'V': {
        double v = (last.y - fl.y) / u;
        straight("VERTICAL:", program_settings().horizvert_input == 1 ? std::fabs(v) : v, 'V');
        return;
    }
    case 'S': {
        double h = std::fabs(last.x - fl.x) / u, v = std::fabs(last.y - fl.y) / u;
        if (!ask2(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET))
            return addroof_abandon(s);
        typed('S', h, v);
        return;
    }
    case 'C':
        // Ignored for the round and barrel types, whose points have fixed meanings and leave no
        // room for an arc.
        if (addroof_outline_type(t)) {
            s.step = 7;
            set_prompt("ENTER ARC END    A (Adjust)");
        }
        return;
    case 'X':
        // A rectangle takes the start point as its first corner, so the key counts only while that
        // is the one fixed point.
        if (addroof_outline_type(t) && s.count == 1)
            start_rectangle(s);
        return;
    case 'B': step_back(main, s); return;
    case 'M': toggle_snap(main, s); return;
    case 'Q':
        // Three points make an outline. Type '0' may close with two, because a single entered edge
        // can still become a mansard. on_rbutton applies the same rule.
        if (s.count < 3 && !(t == '0' && s.count == 2))
            return addroof_abandon(s);
        addroof_close(main, s, t);
        return;
    default: mode_defaultkeys(main, key, last.x, last.y); return;
    }
}

// ---- Messages by step ----

void on_mousemove(HWND main, ADDROOF_STATE& s, LPARAM lparam)
{
    switch (s.step) {
    case 0: {
        PNT2D c = cursor_world(lparam);
        if (view_hooks().update_planwindow)
            view_hooks().update_planwindow(c.x, c.y);
        return;
    }
    case 1: {
        PNT2D p;
        // The start point goes unsnapped when the dialog asked for it. on_lbutton makes the same
        // choice, so the click lands where the marker was shown.
        input_point(lparam, s.ignore_first_snap ? 0 : IS_SNAP_XY, refpnt(), p);
        s.points[0] = p;
        RubberDC dc;
        snapmarker_draw(dc.get());
        snapmarker_set(1, p.x, p.y);
        snapmarker_draw(dc.get());
        coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 0);
        coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 1);
        return;
    }
    case 2:
    case 7: {
        PNT2D p;
        // The new point is measured from the last fixed point, before anything is drawn. Below,
        // the old band is erased while the floating slot still holds the old position.
        input_point(lparam, next_point_bits(s), last_pnt(s), p);
        {
            RubberDC dc;
            draw_band(dc.get(), s, 1);
            snapmarker_draw(dc.get());
            floating_pnt(s) = p;
            snapmarker_set(1, p.x, p.y);
            snapmarker_draw(dc.get());
            draw_band(dc.get(), s, 0);
        }
        readouts_next(s, p);
        return;
    }
    case 6: {
        PNT2D p;
        int attached = input_point(lparam, 0, last_pnt(s), p);
        const PNT2D& a = s.points[static_cast<std::size_t>(s.count - 2)];
        const PNT2D& e = last_pnt(s);
        PNT2D tip;
        // A point attached to existing geometry is used as it is, with flag 0. Otherwise the raw
        // cursor goes in with flag 1.
        compute_arctip(a, e, attached ? p : cursor_world(lparam), attached ? 0 : 1, tip);
        {
            RubberDC dc;
            draw_band(dc.get(), s, 1);
            floating_pnt(s) = tip;
            draw_band(dc.get(), s, 0);
        }
        PNT2D mid{(a.x + e.x) / 2.0, (a.y + e.y) / 2.0, 0};
        // Shows the arc's rise, the distance from the middle of the chord to the tip, which is
        // also the value the A key asks for.
        coorddisp_setvalues(1, feet(pnt_distance(mid, tip)), 0.0);
        return;
    }
    case 8: {
        PNT2D p;
        input_point(lparam, IS_SNAP_XY, s.points[0], p);
        {
            RubberDC dc;
            draw_band(dc.get(), s, 1);
            s.points[1] = p;
            draw_band(dc.get(), s, 0);
        }
        coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 0);
        coorddisp_points(p.x, p.y, s.points[0].x, s.points[0].y, 1);
        return;
    }
    default: addroof_specialstep(main, s, WM_MOUSEMOVE, 0, lparam); return;
    }
}

void on_lbutton(HWND main, ADDROOF_STATE& s, WPARAM wparam, LPARAM lparam)
{
    switch (s.step) {
    case 0: {
        POINT px = lparam_point(lparam);
        POINT_REC a, b;
        // A click that hits no point leaves the mode waiting in step 0.
        if (!pick_point(px.x, px.y, PICK_ALL, a, b, 0))
            return;
        // The right button and UM_WALKDONE do the same before they go from step 0 to first_step,
        // since on_start made the reference section current with start_sec.
        fd_pop();
        set_modecursor(CURSOR_CROSS2);
        move_refpoint_marked(a.x, a.y);
        first_step(main, s);
        return;
    }
    case 1: {
        PNT2D p;
        input_point(lparam, s.ignore_first_snap ? 0 : IS_SNAP_XY, refpnt(), p);
        {
            RubberDC dc;
            snapmarker_draw(dc.get());
        }
        // The start point becomes the reference point, so the first readout then measures from the
        // section's own start.
        move_refpoint_marked(p.x, p.y);
        // The start is fixed and the floating point placed on it, which gives step 2 a valid band
        // of no length.
        s.points[0] = s.points[1] = p;
        s.count = 1;
        snapmarker_set(1, p.x, p.y);
        {
            RubberDC dc;
            snapmarker_draw(dc.get());
        }
        set_step2(s);
        return;
    }
    case 2: {
        PNT2D p;
        input_point(lparam, next_point_bits(s), last_pnt(s), p);
        // Shift and click fixes the end of an arc directly, without going through C and step 7.
        if ((wparam & MK_SHIFT) && addroof_outline_type(type_of(s))) {
            arc_end(main, s, p, cursor_world(lparam));
            return;
        }
        if (s.count >= OUTLINE_MAX_PNTS)
            return;
        fix_clicked_point(main, s, p);
        return;
    }
    case 6: {
        PNT2D p;
        input_point(lparam, next_point_bits(s), last_pnt(s), p);
        // The tip is what the last mouse move left in the floating slot. The click's own point p
        // serves as the floating point of the next edge.
        arc_done(main, s, p, 1);
        return;
    }
    case 7: {
        PNT2D p;
        input_point(lparam, next_point_bits(s), last_pnt(s), p);
        arc_end(main, s, p, cursor_world(lparam));
        return;
    }
    case 8: {
        PNT2D p;
        input_point(lparam, IS_SNAP_XY, s.points[0], p);
        finish_rectangle(main, s, p);
        return;
    }
    default: addroof_specialstep(main, s, WM_LBUTTONDOWN, wparam, lparam); return;
    }
}

void on_rbutton(HWND main, ADDROOF_STATE& s)
{
    switch (s.step) {
    case 0:
        // The right button declines the reference corner. Entry goes on with the default reference
        // point instead of ending.
        fd_pop();
        set_modecursor(CURSOR_CROSS2);
        default_refpoint();
        first_step(main, s);
        return;
    case 1: {
        {
            RubberDC dc;
            snapmarker_draw(dc.get());
        }
        snapmarker_off();
        end_mode();
        return;
    }
    case 2: {
        char t = type_of(s);
        if (s.count > 2 || (s.count == 2 && t == '0'))
            addroof_close(main, s, t);
        else
            addroof_abandon(s);
        return;
    }
    default:
        // The capture has to be released here, because addroof_abandon changes the step and the
        // test for step 10 in on_end would then no longer match.
        if (s.step == 10)
            ReleaseCapture();
        addroof_abandon(s);
        return;
    }
}

// A typed start point (A in step 1).
void typed_start(HWND main, ADDROOF_STATE& s)
{
    {
        RubberDC dc;
        snapmarker_draw(dc.get());
    }
    snapmarker_off();
    set_modecursor(CURSOR_ARROW);
    PNT2D ref = refpnt();
    PNT2D cur = s.points[0];
    double h = feet(std::fabs(cur.x - ref.x)), v = feet(std::fabs(cur.y - ref.y));
    // Cancelling ends the mode directly. Nothing has been fixed yet, so there is no outline to
    // remove from the view.
    if (!ask2(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET)) {
        end_mode();
        return;
    }
    PNT2D p;
    offset_by_scaled(cur, ref, h, v, p);
    // Points with a negative coordinate are refused. The user stays in step 1 and may try again,
    // unlike in the rectangle step, where the same message ends the mode.
    if (p.x < 0.0 || p.y < 0.0) {
        show_stringmsg(601, nullptr);
        set_modecursor(CURSOR_CROSS2);
        s.step = 1;
        set_prompt("ENTER SECTION START POINT    A (Adjust)");
        return;
    }
    set_modecursor(CURSOR_CROSS2);
    move_refpoint_marked(p.x, p.y);
    set_cursor_world(main, p.x, p.y);
    s.points[0] = s.points[1] = p;
    s.count = 1;
    set_step2(s);
    // A typed point can lie outside the visible window, which a clicked one cannot.
    addroof_keepvisible(main, s);
}

void on_key(HWND main, ADDROOF_STATE& s, int key)
{
    switch (s.step) {
    case 0:
        // The walk reports its result later through UM_WALKDONE, which cv_addroof accepts while
        // the step is still 0.
        if (key == VK_F2)
            walklist_start(0, 0, 0);
        else
            mode_defaultkeys(main, key, 0.0, 0.0);
        return;
    case 1:
        if (key == 'A') {
            typed_start(main, s);
        } else if (s.ignore_first_snap) {
            PROGRAM_SETTINGS& st = program_settings();
            // The snap value is a program setting shared with other code. It is set to 0 only
            // around this call, so that the default keys go without snap too, and must be put back
            // right after.
            double saved = st.snapval;
            st.snapval = 0.0;
            mode_defaultkeys(main, key, ref_point().x, ref_point().y);
            st.snapval = saved;
        } else {
            mode_defaultkeys(main, key, ref_point().x, ref_point().y);
        }
        return;
    case 2: step2_key(main, s, key); return;
    case 6: {
        PNT2D last = last_pnt(s);
        if (key == 'H') {
            const PNT2D& a = s.points[static_cast<std::size_t>(s.count - 2)];
            // Half the chord is the radius of a half circle, so a chord of 20 feet gets a rise of
            // 10.
            finish_tip(main, s, arc_tip_at(s, current_cursor_world(main), pnt_distance(a, last) / 2.0));
        } else if (key == 'A') {
            const PNT2D& a = s.points[static_cast<std::size_t>(s.count - 2)];
            PNT2D mid{(a.x + last.x) / 2.0, (a.y + last.y) / 2.0, 0};
            PNT2D tip = floating_pnt(s);
            double rise = feet(pnt_distance(mid, tip));
            HDC dc = init_mem_hdc(HDC_PLANVIEW, 42);
            // Marks the two ends of the distance being asked for. The same pair of calls follows
            // the question, before the answer is looked at, so a cancel goes through it as well.
            draw_pntmarker(dc, mid.x, mid.y);
            draw_pntmarker(dc, tip.x, tip.y);
            release_mem_hdc(dc, HDC_PLANVIEW, 42);
            int ok = ask1(main, "DISTANCE:", rise, UT_FEET);
            dc = init_mem_hdc(HDC_PLANVIEW, 42);
            draw_pntmarker(dc, mid.x, mid.y);
            draw_pntmarker(dc, tip.x, tip.y);
            release_mem_hdc(dc, HDC_PLANVIEW, 42);
            if (!ok)
                return addroof_abandon(s);
            // The tip shown so far tells the side, and a negative entry turns it around. The rise
            // was asked in feet and goes back to world units here.
            finish_tip(main, s, arc_tip_at(s, tip, rise * world_units_per_foot()));
        } else {
            mode_defaultkeys(main, key, last.x, last.y);
        }
        return;
    }
    case 7: {
        PNT2D last = last_pnt(s), fl = floating_pnt(s);
        if (key == 'A') {
            double h = feet(std::fabs(fl.x - last.x)), v = feet(std::fabs(fl.y - last.y));
            if (!ask2(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET))
                return addroof_abandon(s);
            // Code 'C' makes addroof_typedpnt treat the point as an arc end, so no straight edge
            // is drawn and the tip is asked next.
            addroof_typedpnt(main, 'C', s, h, v);
        } else {
            mode_defaultkeys(main, key, last.x, last.y);
        }
        return;
    }
    case 8: {
        if (key == 'A') {
            double h = feet(std::fabs(s.points[1].x - s.points[0].x));
            double v = feet(std::fabs(s.points[1].y - s.points[0].y));
            if (!ask2(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET))
                return addroof_abandon(s);
            PNT2D p;
            offset_by_scaled(s.points[1], s.points[0], h, v, p);
            if (p.x < 0.0 || p.y < 0.0) {
                show_stringmsg(601, nullptr);
                // Here the refused corner abandons the section, while typed_start lets the user
                // enter the point again.
                return addroof_abandon(s);
            }
            finish_rectangle(main, s, p);
        } else {
            mode_defaultkeys(main, key, s.points[1].x, s.points[1].y);
        }
        return;
    }
    default: addroof_specialstep(main, s, WM_KEYDOWN, static_cast<WPARAM>(key), 0); return;
    }
}

void on_redrawtemp(ADDROOF_STATE& s)
{
    // Puts the unfinished outline back after the view was redrawn. The fixed edges are not yet
    // part of a section, so the normal redraw knows nothing of them.
    switch (s.step) {
    case 1: {
        RubberDC dc;
        snapmarker_draw(dc.get());
        return;
    }
    case 2:
    case 6:
    case 7: {
        RubberDC dc;
        // The fixed points form an open line: four points give three edges. In step 6 the last
        // pair is the chord of the arc, so two remain.
        int edges = s.count - 1;
        if (s.step == 6)
            --edges;  // no chord from the arc's start to its end
        for (int i = 0; i < edges; ++i)
            draw_fixed_edge(dc.get(), s.points[static_cast<std::size_t>(i)],
                            s.points[static_cast<std::size_t>(i + 1)], edge_colour(type_of(s)), 1);
        draw_band(dc.get(), s, 0);
        snapmarker_draw(dc.get());
        return;
    }
    case 8: {
        RubberDC dc;
        draw_band(dc.get(), s, 0);
        return;
    }
    case 0:
    // addroof_abandon sets this step before its redraw, so the given-up outline is not drawn
    // again.
    case ADDROOF_ABANDONED: return;
    // This message comes without a window, so addroof_specialstep has to manage with a null main
    // here.
    default: addroof_specialstep(nullptr, s, UM_REDRAWTEMP, 0, 0); return;
    }
}

// Starting the mode; false when it ended again.
void on_start(HWND main)
{
    if (!project_flags().project_open) {
        set_help_context(50);
        // SendMessage returns only after the command has been handled, so the project flag tested
        // below already shows whether a project was opened.
        SendMessageA(main, WM_COMMAND, 1000, 0);
        set_help_context(100);
        if (!project_flags().project_open) {
            show_stringmsg(500, "cv_addroof");
            // No state has been created yet, so the mode is taken back by hand instead of through
            // end_mode.
            set_current_mode(0);
            toolbar_setbutton(ADDROOF_COMMAND, 0);
            return;
        }
    }
    g_state = std::make_unique<ADDROOF_STATE>();
    ADDROOF_STATE& s = *g_state;
    create_dottedpen();
    snapmarker_off();
    // -1 means that addroof_close asks for the kind of closing. The digitizer hook can put a code
    // here to skip the question.
    s.close_code = -1;
    s.polar_snap = 0;
    if (section_limit_reached()) {
        end_mode();
        return;
    }
    int no_sections = addroof_no_section();
    // Both windows are off while the dialog runs and come back before its result is tested, so a
    // cancel leaves them enabled too.
    enable_planwindow(0);
    worldmap_enable(0);
    int ok = run_addroof_dlg(main, no_sections);
    enable_planwindow(1);
    worldmap_enable(1);
    if (!ok) {
        end_mode();
        return;
    }
    char name[SECT_NAME_LEN + 1] = {};
    ADDROOF_VALUES& v = s.values;
    get_addroof_values(name, &v.type, &v.use_reference, &v.elevation, &v.ignore_snap);
    v.name = name;
    s.ignore_first_snap = v.ignore_snap ? 1 : 0;
    if (!check_uniquename(v.name.c_str(), 1)) {
        end_mode();
        return;
    }
    // The cutout questions come only for type '1', and cancelling them ends the mode like a cancel
    // of the first dialog.
    if (v.type == '1' && !addcutout_dialog(main, 1)) {
        end_mode();
        return;
    }
    // The points are computed only after the hip roof dialog was confirmed, and the mode ends if
    // either fails.
    if (v.type == '8' && (!hiproof_dialog(main) || !compute_hiproofpnts(s))) {
        end_mode();
        return;
    }
    // The menu is locked only after the dialogs that can end the mode. From here on a cancelled
    // roof list just leads to the default reference point.
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    if (v.use_reference) {
        set_rooflist_mask(0xFF);
        enable_planwindow(0);
        worldmap_enable(0);
        int chosen = run_rooflist_dlg(main, 1);
        enable_planwindow(1);
        worldmap_enable(1);
        if (chosen) {
            char ref[SECT_NAME_LEN + 1] = {};
            get_rooflist_name(ref);
            std::string wanted = ref;
            // Trailing blanks are dropped from both names and case is ignored, so a name padded by
            // the list still finds its section.
            while (!wanted.empty() && wanted.back() == ' ')
                wanted.pop_back();
            for (auto& node : sec_list()) {
                std::string have = node->rec.name;
                while (!have.empty() && have.back() == ' ')
                    have.pop_back();
                if (!node->rec.deleted() && strcasecmp(have.c_str(), wanted.c_str()) == 0) {
                    // The chosen section is made current for the corner pick or the F2 walk of
                    // step 0. Returning here leaves the reference point open until then.
                    start_sec(1, node->rec.number);
                    set_modecursor(CURSOR_SELECT);
                    s.step = 0;
                    set_prompt("SELECT CORNER (F2 to walk through list)");
                    return;
                }
            }
        }
    }
    // Reached when no reference was wanted, the list was cancelled or the name was not found among
    // the sections that are not deleted.
    set_modecursor(CURSOR_CROSS2);
    default_refpoint();
    first_step(main, s);
}

void on_end(HWND main)
{
    if (g_state && g_state->step == 10)
        ReleaseCapture();  // ended during the Tab walk over the wall's edges
    snapmarker_off();
    delete_rubberpens();
    closepreview_destroy();
    // Dropped before the checkpoint and the follow-up work, so messages that arrive during them
    // find no state and are ignored by cv_addroof.
    g_state.reset();
    mode_finish_ui(0, ADDROOF_COMMAND);
    // The follow-up work runs only when a checkpoint is due and comes after it.
    if (project_flags().project_open && project_flags().checkpoint_due) {
        project_checkpoint(ADDROOF_COMMAND);
        postaddroof_fn(main);
    }
}

}  // namespace

// The pointer is null outside the mode and dies with on_end, so callers should fetch it anew and
// not keep it.
ADDROOF_STATE* addroof_state() { return g_state.get(); }

// Turns a mouse position into an outline point under the given ortho and snap bits. The result
// tells whether the point attached to something, which the arc step uses to choose between it and
// the raw cursor.
int addroof_inputpoint(LPARAM lparam, int bits, const PNT2D& origin, PNT2D& out)
{
    POINT p = lparam_point(lparam);
    double x = 0, y = 0;
    int attached = get_inputpoint(p.x, p.y, x, y, PICK_ALL, bits, origin.x, origin.y);
    out = PNT2D{x, y, 0};
    return attached;
}

// Types '8' and '9' are ways of entering a section, not kinds of their own, so they are stored as
// regular. The other type characters are stored unchanged.
char addroof_stored_kind(char type) { return type == '8' || type == '9' ? static_cast<char>(SK_REGULAR) : type; }

// The types with a free outline, for which step 2 allows arcs and rectangles.
int addroof_outline_type(char type)
{
    return type == '0' || type == '1' || type == '2' || type == '3' || type == '9' ? 1 : 0;
}

const char* addroof_step2_prompt(char type, int count)
{
    if (barrel_type(type))
        return "ENTER NEXT POINT ON EAVE EDGE    Num Keypad, U, D, R, L, H, V, S, A, B, M, Q (Quit)";
    if (!addroof_outline_type(type))
        return "ENTER NEXT POINT    Num Keypad, U, D, R, L, H, V, S, A, B, M, Q (Quit)";
    // X is listed only up to the first point, in line with step2_key, which takes it at count 1.
    if (count <= 1)
        return "ENTER NEXT POINT    Num Keypad, U, D, R, L, H, V, S, A, C, X, B, M, Q (Quit)";
    return "ENTER NEXT POINT    Num Keypad, U, D, R, L, H, V, S, A, C, B, M, Q (Quit)";
}

void addroof_abandon(ADDROOF_STATE& s)
{
    // The step changes before the redraw so that on_redrawtemp leaves the outline out. end_mode
    // can end the life of s, so callers return at once.
    s.step = ADDROOF_ABANDONED;
    redraw_view(1, 1);
    end_mode();
}

LRESULT cv_addroof(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Start and end come before the state test, because the state does not exist at the start and
    // on_end also has to tidy up when on_start stopped early.
    if (msg == UM_STARTMODE) {
        on_start(main);
        return 0;
    }
    if (msg == UM_ENDMODE) {
        on_end(main);
        return 0;
    }
    ADDROOF_STATE* s = g_state.get();
    if (!s)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: on_mousemove(main, *s, lparam); break;
    case WM_LBUTTONDOWN: on_lbutton(main, *s, wparam, lparam); break;
    case WM_RBUTTONDOWN: on_rbutton(main, *s); break;
    case WM_KEYDOWN: on_key(main, *s, static_cast<int>(wparam)); break;
    case UM_RESETCURSOR:
        set_modecursor(s->step == 0 || s->step == 9 ? CURSOR_SELECT : s->step == 10 ? CURSOR_ARROW : CURSOR_CROSS2);
        break;
    case UM_REDRAWTEMP: on_redrawtemp(*s); break;
    case UM_WALKDONE:
        // A walk result that arrives after step 0 was left is ignored. A low word of 1 means that
        // a point was chosen; otherwise the default reference point is used.
        if (s->step == 0) {
            fd_pop();
            set_modecursor(CURSOR_CROSS2);
            if (LOWORD(wparam) == 1) {
                POINT_REC p;
                walklist_get_point(p);
                move_refpoint_marked(p.x, p.y);
            } else {
                default_refpoint();
            }
            first_step(main, *s);
        }
        break;
    default: break;
    }
    return 0;
}

// ---- Typed points ----

void addroof_typedpnt(HWND main, int code, ADDROOF_STATE& s, double value1, double value2)
{
    // A typed point is measured from the last fixed one, so there must be at least one, and a free
    // place for the new one.
    if (s.count >= OUTLINE_MAX_PNTS || s.count < 1)
        return;
    PNT2D last = last_pnt(s);
    PNT2D p;
    // When no point results, the state and the screen stay as they were, since the band is erased
    // only after this.
    if (!typed_outline_point(code, last, floating_pnt(s), value1, value2, p))
        return;
    {
        RubberDC dc;
        draw_band(dc.get(), s, 1);
    }
    // A refused point leaves count alone. The step to go back to is set before the band is drawn
    // again, as draw_band goes by it.
    if (p.x < 0.0 || p.y < 0.0) {
        show_stringmsg(601, nullptr);
        if (code == 'C') {
            s.step = 7;
            set_prompt("ENTER ARC END    A (Adjust)");
        } else {
            set_step2(s);
        }
        RubberDC dc;
        draw_band(dc.get(), s, 0);
        return;
    }
    s.points[static_cast<std::size_t>(s.count)] = p;
    ++s.count;
    s.points[static_cast<std::size_t>(s.count)] = p;
    // An arc end gets no straight edge, because the arc's own segments will take the place of the
    // chord.
    if (code != 'C') {
        RubberDC dc;
        draw_fixed_edge(dc.get(), last, p, edge_colour(type_of(s)), 1);
    }
    after_point(s, code);
    // The slot is looked up after after_point, which can raise count to 3 or 4 for the round and
    // barrel types.
    if (set_cursor_world(main, p.x, p.y))
        floating_pnt(s) = p;
    // The floating slot is both input and output: it goes in as the cursor position and comes back
    // as the tip.
    if (s.step == 6)
        compute_arctip(s.points[static_cast<std::size_t>(s.count - 2)], p, floating_pnt(s), 1, floating_pnt(s));
    if (s.step == 2 || s.step == 6 || s.step == 7) {
        RubberDC dc;
        snapmarker_draw(dc.get());
        snapmarker_set(1, p.x, p.y);
        snapmarker_draw(dc.get());
        draw_band(dc.get(), s, 0);
    }
    // The second point of a round or barrel type has just moved entry to step 3 or 4, where the
    // special steps take over.
    if (s.step == 3 || s.step == 4)
        addroof_special_enter(main, s);
    addroof_keepvisible(main, s);
}

// ---- Closing ----

void addroof_close(HWND main, ADDROOF_STATE& s, char type)
{
    {
        RubberDC dc;
        snapmarker_draw(dc.get());
        draw_band(dc.get(), s, 1);
    }
    set_modecursor(CURSOR_ARROW);
    snapmarker_off();
    set_prompt("");
    // A mansard closing needs room for twice the entered points: 4 points become 8, which must fit
    // into OUTLINE_MAX_PNTS.
    int mansard_ok = type == '0' && s.count >= 2 && 2 * s.count <= OUTLINE_MAX_PNTS ? 1 : 0;
    PNT2D right;
    int kind = CK_SLOPED;
    if (s.close_code == -1) {
        // Two points span no area, so the mansard, which adds the opposite side, is the one kind
        // offered.
        if (s.count == 2) {
            if (type == '9')
                return addroof_abandon(s);
            const char* only[] = {"&Mansard"};
            int kinds[] = {CK_MANSARD};
            closepreview_update(1, kinds, s.count, s.points.data());
            int chosen = cmdline_choose(main, "CLOSE:", only, 1);
            closepreview_destroy();
            if (chosen < 0)
                return addroof_abandon(s);
            kind = CK_MANSARD;
        } else {
            // Also leaves the extra corner in right, which apply_closing needs for the right-angle
            // kind.
            int can_right = compute_rightangle_closepnt(s.points.data(), s.count, right, OUTLINE_MAX_PNTS);
            CLOSE_OFFER o = close_offers(can_right, mansard_ok);
            closepreview_update(static_cast<int>(o.kinds.size()), o.kinds.data(), s.count, s.points.data());
            int chosen = cmdline_choose(main, "CLOSE:", o.labels.data(), static_cast<int>(o.labels.size()));
            // The preview goes before the answer is looked at, so it also disappears on a cancel.
            closepreview_destroy();
            if (chosen < 0)
                return addroof_abandon(s);
            // The answer is an index into the offers, so labels and kinds have to stay in the same
            // order.
            kind = o.kinds[static_cast<std::size_t>(chosen)];
        }
    } else if (s.count == 2) {
        if (type == '9')
            return addroof_abandon(s);
        kind = CK_MANSARD;
    } else if (s.close_code == 3) {
        // A preset closing that the outline does not allow falls back to the sloped one instead of
        // asking.
        kind = mansard_ok ? CK_MANSARD : CK_SLOPED;
    } else if (s.close_code == 4) {
        kind = compute_rightangle_closepnt(s.points.data(), s.count, right, OUTLINE_MAX_PNTS) ? CK_RIGHTANGLE
                                                                                             : CK_SLOPED;
    } else if (s.close_code >= 0 && s.close_code <= 2) {
        // Codes 0 to 2 are the closing kinds themselves. A code above 4 leaves the sloped kind set
        // at the start.
        kind = s.close_code;
    }
    int mansard = 0;
    // Kept because apply_closing receives the points to change them, and draw_closing needs the
    // first point as it was before.
    PNT2D old_first = s.points[0];
    if (kind == CK_MANSARD) {
        if (!close_mansard(main, s))
            return addroof_abandon(s);
        mansard = 1;
    } else {
        apply_closing(kind, s.count, s.points.data(), right);
        HDC dc = init_mem_hdc(HDC_PLANVIEW, 43);
        draw_closing(dc, kind, s.count, s.points.data(), old_first, edge_colour(type));
        release_mem_hdc(dc, HDC_PLANVIEW, 43);
    }
    // Closing may change count, so the three points a section needs are checked once more here.
    if (s.count <= 2)
        return addroof_abandon(s);
    // The wall's edge is still to be chosen. The mode stays open and the section is built later.
    if (type == '9') {
        addroof_walledge_start(main, s);
        return;
    }
    addroof_buildsection(s, mansard);
    end_mode();
}

// ---- Building the section ----

namespace {

void add_run(int list, const std::vector<PNT2D>& pts, double z, const std::vector<double>& angles, int end_type,
             bool closer)
{
    // Each point is linked to the one before through prev, and -1 starts a new chain. The angles
    // need one entry per point. With closer set, a separator ends the chain, as the low-area lists
    // want it.
    int prev = -1;
    for (std::size_t i = 0; i < pts.size(); ++i)
        prev = add_pnt(list, pts[i].x, pts[i].y, z, angles[i], 0.0, 0.0, end_type, prev, -1);
    if (closer)
        add_pnt(list, SEPARATOR_X, -2.0, 0.0, 0.0, 0.0, 0.0, 0, prev, -1);
}

// The low-area rectangle of a wall on edge e.
std::vector<PNT2D> wall_lowarea(const ADDROOF_STATE& s)
{
    int n = s.count;
    int e = s.edge < 0 ? 0 : s.edge;
    const PNT2D& p = s.points[static_cast<std::size_t>(e)];
    const PNT2D& q = s.points[static_cast<std::size_t>((e + 1) % n)];
    // Finds the direction h at a right angle to the edge that leads into the outline: a test point
    // one foot from the edge's middle must lie inside, else h is turned around. For a top edge it
    // is then turned to point outward.
    double h = normalize_angle(pnt_bearing(p, q) + 270.0);
    PNT2D mid{(p.x + q.x) / 2.0, (p.y + q.y) / 2.0, 0}, test;
    pnt_at_bearing(test, mid, world_units_per_foot(), h);
    if (!pnt_in_polygon(test.x, test.y, s.points.data(), n))
        h = opposite_angle(h);
    if (s.wall_top == 1)
        h = opposite_angle(h);
    double g = normalize_angle(h + 90.0);
    // The extents start at 0, which is the edge's own first point, and grow to take in every
    // outline point across (h) and along (g) the edge.
    double hmax = 0, hmin = 0, gmax = 0, gmin = 0;
    for (int i = 0; i < n; ++i) {
        const PNT2D& v = s.points[static_cast<std::size_t>(i)];
        double dh = dist_along_bearing(p, v, h), dg = dist_along_bearing(p, v, g);
        hmax = std::max(hmax, dh);
        hmin = std::min(hmin, dh);
        gmax = std::max(gmax, dg);
        gmin = std::min(gmin, dg);
    }
    auto corner = [&](double dh, double dg) {
        PNT2D a, b;
        pnt_at_bearing(a, p, dh, h);
        pnt_at_bearing(b, a, dg, g);
        return b;
    };
    // The first side is the low one. For a wall 20 by 10 with a long bottom edge, h runs from 0 to
    // 10 and that side lies on the edge. For a top edge h runs from -10 to 0, so it lies on the
    // opposite side.
    return {corner(hmin, gmin), corner(hmin, gmax), corner(hmax, gmax), corner(hmax, gmin)};
}

}  // namespace

namespace {

// The cutout section of a multi hip roof, hung under it; the multi hip is
// made current again.
void add_hiproof_cutout(const ADDROOF_STATE& s, const SECT_REC& hip, int n, double z, double a, double slope)
{
    char name[SECT_NAME_LEN + 1] = {};
    make_unique_name(name, hip.name);
    if (create_section(name, SK_CUTOUT) != 1)
        return;
    // The caller limits n to the number of stored cutout points, so this copy stays within them.
    std::vector<PNT2D> outline(s.cutout_points.begin(), s.cutout_points.begin() + n);
    if (HDC dc = init_mem_hdc(HDC_PLANVIEW, 46)) {
        for (int i = 0; i < n; ++i)
            draw_fixed_edge(dc, outline[static_cast<std::size_t>(i)], outline[static_cast<std::size_t>((i + 1) % n)],
                            program_settings().colors.outline, 0);
        release_mem_hdc(dc, HDC_PLANVIEW, 46);
    }
    add_run(PL_OUTLINE, outline, z, std::vector<double>(static_cast<std::size_t>(n), a), 0, false);
    place_newsect(1, hip.name);
    SECT_REC rec;
    INF_REC info;
    // The slope can be stored only now, because the info record is reached through the section
    // that has just been placed.
    if (get_current_section(rec, 1) == 0 && i_get_rec(rec.info_index, info) != -1) {
        info.outline_slope = slope;
        i_put_rec(rec.info_index, info);
    }
    start_sec(0, hip.number);
}

}  // namespace

void addroof_buildsection(ADDROOF_STATE& s, int mansard)
{
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const ADDROOF_VALUES& v = s.values;
    char type = v.type;
    double slope = std::max(program_settings().addroof_slope, 0.0);
    // The slope is a rise in 12, turned into degrees: 12 gives 45 and 6 about 26.57. A wall's
    // outline lies flat at 0.
    double a = type == '9' ? 0.0 : std::atan(slope / 12.0) * RAD_TO_DEG;
    double z = v.elevation;
    set_current_detail(-1);
    char name[SECT_NAME_LEN + 1] = {};
    std::snprintf(name, sizeof name, "%s", v.name.c_str());
    // If the section cannot be created, nothing has been written yet, and just the cursor needs to
    // be put back.
    if (create_section(name, addroof_stored_kind(type)) != 1) {
        SetCursor(previous);
        return;
    }
    int n = s.count;
    std::vector<PNT2D> outline(s.points.begin(), s.points.begin() + n);
    // These points were computed and not clicked, so their edges are drawn here.
    if (type == '8' && n >= 2) {
        if (HDC dc = init_mem_hdc(HDC_PLANVIEW, 44)) {
            for (int i = 0; i < n; ++i)
                draw_fixed_edge(dc, outline[static_cast<std::size_t>(i)],
                                outline[static_cast<std::size_t>((i + 1) % n)], program_settings().colors.lowarea, 0);
            release_mem_hdc(dc, HDC_PLANVIEW, 44);
        }
    }
    switch (type) {
    case '0':
    case '3':
    case '8': {
        std::vector<double> angles(static_cast<std::size_t>(n), a);
        if (mansard) {
            // The edges the user entered as low or high ones carry no slope.
            if (mansard_entered() == 0) {
                // With 8 points, edges 3 to 7 get -1 and edges 0 to 2 keep the slope.
                for (int i = std::max(n / 2 - 1, 0); i < n; ++i)
                    angles[static_cast<std::size_t>(i)] = -1.0;
            } else {
                // The other case with 8 points: edges 0 to 3 and 7 get -1, and edges 4 to 6 keep
                // the slope.
                for (int i = 0; i < n / 2; ++i)
                    angles[static_cast<std::size_t>(i)] = -1.0;
                angles[static_cast<std::size_t>(n - 1)] = -1.0;
            }
        }
        add_run(PL_OUTLINE, outline, z, std::vector<double>(static_cast<std::size_t>(n), a), 0, false);
        add_run(PL_LOWAREA, outline, z, angles, 1, true);
        break;
    }
    case '9': {
        std::vector<PNT2D> low = wall_lowarea(s);
        add_run(PL_OUTLINE, outline, z, std::vector<double>(static_cast<std::size_t>(n), 0.0), 0, false);
        // Just the first side, the one wall_lowarea puts at the low end, has a slope: 0.125 in 12,
        // about 0.6 degrees. The others are marked -1.
        add_run(PL_LOWAREA, low, z, {std::atan(0.125 / 12.0) * RAD_TO_DEG, -1.0, -1.0, -1.0}, 1, true);
        if (HDC dc = init_mem_hdc(HDC_PLANVIEW, 44)) {
            draw_fixed_edge(dc, low[0], low[1], program_settings().colors.lowarea, 0);
            for (int i = 1; i < 4; ++i)
                draw_fixed_edge(dc, low[static_cast<std::size_t>(i)], low[static_cast<std::size_t>((i + 1) % 4)],
                                program_settings().colors.helpline, 0);
            release_mem_hdc(dc, HDC_PLANVIEW, 44);
        }
        break;
    }
    case '4':
    case '6':
        // Cuts the outline to the three points this kind is stored with, whatever count says.
        outline.resize(3);
        add_run(PL_OUTLINE, outline, z, std::vector<double>(3, type == '4' ? a : s.angle1), 0, false);
        break;
    case '5':
    case '7':
        outline.resize(4);
        // The two long edges carry the angles of the curve's sides, and the two ends between them
        // have no slope.
        add_run(PL_OUTLINE, outline, z, {s.angle1, -1.0, s.angle2, -1.0}, 1, false);
        break;
    default:
        add_run(PL_OUTLINE, outline, z, std::vector<double>(static_cast<std::size_t>(n), a), 0, false);
        break;
    }
    place_newsect(0, nullptr);
    SECT_REC rec;
    if (get_current_section(rec, 1) == 0) {
        INF_REC info;
        if (i_get_rec(rec.info_index, info) != -1) {
            info.outline_slope = type == '9' ? 0.0 : slope;
            i_put_rec(rec.info_index, info);
        }
        // Types '1' and '2' lie in another section, so the parent is made current again.
        // add_cutoutdetails depends on this, as it looks up the roof planes of the current
        // section.
        if (type == '1' || type == '2') {
            SECT_REC parent;
            if (s_find_parent(rec.number, parent, 1) == 0)
                start_sec(0, parent.number);
            if (type == '1') {
                int kind = get_cutoutkind();
                int side = 0, sm = -1, top = 0, tm = -1, bottom = 0, bm = -1;
                cutoutdetails_get(kind, side, sm, top, tm, bottom, bm);
                add_cutoutdetails(s, kind, side, sm, top, tm, bottom, bm);
            }
        }
        // Fewer than three points make no cutout. The section limit is tested again because the
        // hip roof itself has just used up a place.
        int holes = type == '8' ? std::min(hiproof_cutout_count(s), static_cast<int>(s.cutout_points.size())) : 0;
        if (holes >= 3 && !section_limit_reached())
            add_hiproof_cutout(s, rec, holes, z, a, slope);
    }
    fix_negative_elevations();
    set_hilitesection();
    refill_selection_bar();
    project_changed();
    reset_refpoint_marked();
    SetCursor(previous);
}

namespace {

// The first roof plane of the section node whose polygon holds the plan
// point, skipping flat and vertical planes; null when none.
const V3D_POLYLIST* plane_under(const V3D_SECTLIST* node, const PNT2D& m)
{
    if (!node)
        return nullptr;
    double u = world_units_per_foot();
    for (const V3D_POLYLIST& plane : node->planes) {
        if (!plane.polygon || plane.polygon->count() < 3)
            continue;
        const V3D_POINT& nrm = plane.normal;
        // A normal without x and y belongs to a flat plane, and one without z to a vertical plane.
        // Neither has a slope direction that could tell top from bottom.
        if (std::fabs(nrm.x) < 0.0001 && std::fabs(nrm.y) < 0.0001)
            continue;
        if (std::fabs(nrm.z) < 0.0001)
            continue;
        std::vector<PNT2D> poly;
        // The 3D vertices are in feet, counted from the world corner with both axes reversed. With
        // the corner at 1000 and 2 units per foot, a vertex at 10 lies at 980 in the plan.
        for (const V3D_POINT& vtx : plane.polygon->vertices)
            poly.push_back(PNT2D{world_corner_x() - vtx.x * u, world_corner_y() - vtx.y * u, 0});
        if (pnt_in_polygon(m.x, m.y, poly.data(), static_cast<int>(poly.size())))
            return &plane;
    }
    return nullptr;
}

}  // namespace

int add_cutoutdetails(const ADDROOF_STATE& s, int, int side, int side_material, int top, int top_material, int bottom,
                      int bottom_material)
{
    // A flag of 1 asks for details on that kind of edge. Without one there is no need to build the
    // 3D data.
    if (side != 1 && top != 1 && bottom != 1)
        return 1;
    SECT_NODE* cur = current_section();
    if (!cur)
        return 1;
    // Builds the 3D planes anew, which has to come before the node is looked up.
    metaldata_to_view3d(6);
    const V3D_SECTLIST* node = find_coverage_node(cur->rec.number);
    int n = s.count;
    for (int i = 0; i < n; ++i) {
        if (count_details() >= 1000)
            break;
        const PNT2D& p = s.points[static_cast<std::size_t>(i)];
        const PNT2D& q = s.points[static_cast<std::size_t>((i + 1) % n)];
        PNT2D m{(p.x + q.x) / 2.0, (p.y + q.y) / 2.0, 0};
        const V3D_POLYLIST* plane = plane_under(node, m);
        // An edge whose middle lies over no sloping plane gets no detail.
        if (!plane)
            continue;
        double d = get_plane_direction(plane->normal);
        double eb = pnt_bearing(p, q);
        int flag = side, material = side_material;
        // An edge at a right angle to the plane's direction is a top or bottom edge, and others
        // count as sides. With a direction of 90, those are the bearings 180 and 360.
        if (angles_equal(eb, d + 90.0) || angles_equal(eb, d + 270.0)) {
            PNT2D test;
            // Steps one foot from the edge against the plane's direction. Landing inside the
            // cutout means the edge is at the end the direction points to, which is taken as the
            // bottom.
            pnt_at_bearing(test, m, world_units_per_foot(), opposite_angle(d));
            if (pnt_in_polygon(test.x, test.y, s.points.data(), n)) {
                flag = bottom;
                material = bottom_material;
            } else {
                flag = top;
                material = top_material;
            }
        }
        if (flag != 1)
            continue;
        set_current_detail(-1);
        // Starting from the list's last point appends the new detail behind those already there.
        int prev = get_last_pnt(PL_DETAILS);
        prev = add_pnt(PL_DETAILS, p.x, p.y, 0.0, -1.0, 0.0, 0.0, 0, prev, -1);
        prev = add_pnt(PL_DETAILS, q.x, q.y, 0.0, -1.0, 0.0, 0.0, 0, prev, -1);
        // The separator closes the two-point detail and carries the material code in its y value.
        add_pnt(PL_DETAILS, SEPARATOR_X, write_detail_code(material, true), 0.0, -1.0, 0.0, 0.0, 0, prev,
                -1);
    }
    return 1;
}

// ---- Arcs ----

void addroof_arcsegments(ADDROOF_STATE& s, char type)
{
    // The index of the arc's start. The arc's end follows it and the tip sits in the floating
    // slot.
    int a_index = s.count - 2;
    if (a_index < 0)
        return;
    {
        RubberDC dc;
        draw_band(dc.get(), s, 1);
    }
    addarc_tosegments(type == '0' || type == '9' ? 0 : 1, s.count, s.points.data(), OUTLINE_MAX_PNTS);
    if (s.count <= a_index)
        return;  // cancelled: the arc end is dropped
    HDC dc = init_mem_hdc(HDC_PLANVIEW, 45);
    // The last edge drawn reaches points[count], the arc's end, which arc_done counts only after
    // this returns.
    for (int i = a_index; i < s.count; ++i)
        draw_fixed_edge(dc, s.points[static_cast<std::size_t>(i)], s.points[static_cast<std::size_t>(i + 1)],
                        edge_colour(type), 1);
    release_mem_hdc(dc, HDC_PLANVIEW, 45);
}

// ---- View upkeep ----

int addroof_keepvisible(HWND main, ADDROOF_STATE& s)
{
    int n = s.count;
    if (n <= 0)
        return 0;
    char t = type_of(s);
    bool special = t >= '4' && t <= '7';
    // For the round and barrel types the later points are filled in or derived, so the second
    // point is the one the user has just placed.
    PNT2D watched = special ? (n == 1 ? s.points[0] : s.points[1]) : s.points[static_cast<std::size_t>(n - 1)];
    WORLD_WINDOW w = planview_window();
    double xlo = std::min(w.xmin, w.xmax), xhi = std::max(w.xmin, w.xmax);
    double ylo = std::min(w.ymin, w.ymax), yhi = std::max(w.ymin, w.ymax);
    if (watched.x >= xlo && watched.x <= xhi && watched.y >= ylo && watched.y <= yhi)
        return 0;
    double bx0 = watched.x, by0 = watched.y, bx1 = watched.x, by1 = watched.y;
    if (round_type(t) && n > 1) {
        // For the round types the whole circle should be visible, not just the two points that
        // define it.
        double r = pnt_distance(s.points[0], s.points[1]);
        bx0 = s.points[0].x - r;
        bx1 = s.points[0].x + r;
        by0 = s.points[0].y - r;
        by1 = s.points[0].y + r;
    } else if (barrel_type(t) && n > 1) {
        pnts_extents(2, s.points.data(), bx0, by0, bx1, by1);
    } else if (n > 1) {
        pnts_extents(n, s.points.data(), bx0, by0, bx1, by1);
    }
    double margin = 3.2 * world_units_per_foot();
    // The window is only enlarged. What was visible stays so, and the outline gets a margin of 3.2
    // feet around it.
    double xmin = std::min(w.xmin, bx0 - margin), ymin = std::min(w.ymin, by0 - margin);
    double xmax = std::max(w.xmax, bx1 + margin), ymax = std::max(w.ymax, by1 + margin);
    set_plan_window(xmax, ymax, xmin, ymin);
    redraw_view(1, 1);
    update_scrollbars(1, 0);
    // The cursor is set after the window has changed, because the same world point then lies at
    // another place on the screen.
    set_cursor_world(main, watched.x, watched.y);
    return 1;
}

void postaddroof_fn(HWND main)
{
    // The zoom and the drawing template are applied only when the settings ask for them; an empty
    // template name means none. The 3D data is rebuilt in any case.
    const PROGRAM_SETTINGS& st = program_settings();
    if (st.postaddroof_dozoomcurrent == 1)
        zoomcurrent_fn(main, 0, 0);
    if (!st.postaddroof_drawingtemplate.empty())
        apply_drawingtemplate(st.postaddroof_drawingtemplate);
    metaldata_to_view3d(1);
    // The world map shows the new section too.
    update_scrollbars(1, 1);
}

int walledge_prompt(const ADDROOF_STATE& s)
{
    // The T key toggles between the two, so the prompt has to be set again when wall_top changes.
    set_prompt(s.wall_top == 1 ? "SELECT WALL TOP EDGE (F2 to walk through list)    T (Toggle Direction)"
                               : "SELECT WALL BOTTOM EDGE (F2 to walk through list)    T (Toggle Direction)");
    return 1;
}

void install_addroof_mode()
{
    register_modeproc(ADDROOF_MODE, cv_addroof);
    DIGITIZER_MODE_HOOKS& h = digitizer_mode_hooks();
    // Reports outline entry in step 2 alone; during the arc, rectangle and special steps the
    // answer is 0.
    h.addroof_entering = [] { return g_state && g_state->step == 2 ? 1 : 0; };
    // Presets the closing for addroof_close: 0 to 2 name a kind directly, 3 asks for a mansard and
    // 4 for a right angle. Outside the mode the code is dropped.
    h.addroof_setcode = [](int code) {
        if (g_state)
            g_state->close_code = code;
    };
}
