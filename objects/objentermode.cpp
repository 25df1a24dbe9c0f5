// Add Object (mode 75): the entry of a new object's points with its rubber
// bands, typed points, arcs, rectangles and closing, on the outline entry
// that Add Roof Section shares (planview/modes/outline_entry.h).
#include "objects/objentermode.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "planview/modes/appmsg.h"
#include "planview/bars/closepreview.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/helptopic.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "geometry/outlinegeom.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/units.h"
#include "objects/objcreate.h"
#include "objects/objdialogs.h"
#include "objects/objlists.h"
#include "objects/objmodes.h"
#include "objects/objpick.h"
#include "objects/objpropsmode.h"
#include "objects/objsettings.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr int MSG_NEGATIVE_POINT = 601;
constexpr int HELP_OBJECTPROPS = 112;
// Chord points of an arc are added while the polygon holds fewer points.
constexpr int ARC_POINT_LIMIT = OBJ_MAX_POINTS - 1;

// The state lives only while the mode runs: enterobject_on_initmode obtains it and
// enterobject_on_endmode resets it. References to it must not be used once the mode has ended,
// which is why callers return straight after abandon.
std::unique_ptr<ENTEROBJECT_STATE> g_enter;

const OBJMODE_INFO ENTER{MODE_ENTEROBJECT, CMD_ENTEROBJECT, "enterobject_on_initmode", false};

PNT2D& at(ENTEROBJECT_STATE& s, int i) { return s.points[static_cast<std::size_t>(i)]; }
// Needs at least one fixed point; with count 0 the index would fall before the array.
PNT2D& last_pnt(ENTEROBJECT_STATE& s) { return at(s, s.count - 1); }
// The slot after the fixed points holds the rubber end. With 3 fixed points in slots 0 to 2 it is
// slot 3, and fixing it means writing the point there and raising count.
PNT2D& floating_pnt(ENTEROBJECT_STATE& s) { return at(s, s.count); }
double feet(double world) { return world / world_units_per_foot(); }
// Zero is accepted; a point is refused as soon as either coordinate is below it.
bool negative(const PNT2D& p) { return p.x < 0.0 || p.y < 0.0; }
bool polygon_kind(const ENTEROBJECT_STATE& s) { return s.kind == OBJ_PLANE || s.kind == OBJ_HOLE; }

// The pen colour of the fixed segments: the colour of plane objects on the
// screen, for a detail the detail colour.
int enterobject_selectpen(const ENTEROBJECT_STATE& s)
{
    const COLOR_SETTINGS& c = program_settings().colors;
    return s.kind == OBJ_DETAIL ? c.detail : c.outline;
}

void fixed_edge(const ENTEROBJECT_STATE& s, const PNT2D& a, const PNT2D& b)
{
    RubberDC dc;
    draw_fixed_edge(dc.get(), a, b, enterobject_selectpen(s), 1);
}

// The snap flags of the next point: ortho and x/y snapping, or ortho with
// angle and distance snapping under the other variant.
int next_flags(const ENTEROBJECT_STATE& s) { return s.snap_variant ? IS_ORTHO | IS_SNAP_POLAR : IS_ORTHO | IS_SNAP_XY; }

// Where the next point is measured from: the last fixed point (a detail:
// the reference point, which is its first point).
PNT2D next_origin(ENTEROBJECT_STATE& s)
{
    return s.kind == OBJ_DETAIL ? objmode_refpoint() : last_pnt(s);
}

int input_point(LPARAM lparam, int flags, const PNT2D& origin, PNT2D& p)
{
    const POINT px = lparam_point(lparam);
    p = PNT2D{};
    // The result is nonzero when the point was attached to something already on the plan; the arc
    // tip steps depend on that answer.
    return get_inputpoint(px.x, px.y, p.x, p.y, PICK_ANY, flags, origin.x, origin.y);
}

// The step's rubber figure, drawn or erased (inverting).
void band(ENTEROBJECT_STATE& s, int erase)
{
    RubberDC dc;
    switch (s.step) {
    case ENTER_NEXT:
    case ENTER_ARCEND:
        if (s.count >= 1)
            rubber_rightangle(dc.get(), last_pnt(s), floating_pnt(s), erase);
        break;
    // Here the last two fixed slots are the start and end of the arc and the floating slot is its
    // tip.
    case ENTER_ARCTIP:
        if (s.count >= 2)
            draw_arcpreview(dc.get(), at(s, s.count - 2), last_pnt(s), floating_pnt(s), erase);
        break;
    case ENTER_RECTANGLE: rubber_rect(dc.get(), at(s, 0), at(s, 1), erase); break;
    default: return;
    }
    s.band_shown = erase != 1;
}
void band_show(ENTEROBJECT_STATE& s)
{
    // Drawing inverts, so a band must be erased with the very points and step it was drawn with.
    // Callers therefore run band_erase first, then change step, count or points, and then run
    // band_show; band_shown keeps either call from inverting twice.
    if (!s.band_shown)
        band(s, 0);
}
void band_erase(ENTEROBJECT_STATE& s)
{
    if (s.band_shown)
        band(s, 1);
}
void marker_toggle()
{
    RubberDC dc;
    snapmarker_draw(dc.get());
}
void marker_forget()
{
    // A marker in state 1 is drawn once more to take it off the screen, before snapmarker_off
    // gives up its position.
    if (snapmarker_state() == 1)
        marker_toggle();
    snapmarker_off();
}

// Any abandon: nothing is created and the plan is drawn afresh, so that
// nothing the mode drew stays.
void abandon(ENTEROBJECT_STATE& s)
{
    // The step is changed before the redraw so that enterobject_on_redraw finds nothing to put
    // back, and band_shown is cleared so that the end of the mode does not invert a band that the
    // redraw already wiped out.
    s.step = ENTER_ABANDONED;
    s.band_shown = false;
    snapmarker_off();
    redraw_view(1, 1);
    end_mode();
}

// The cursor put on p; when p lies outside the view the cursor stays, and
// its position, made ortho to and snapped from the last point, is taken.
PNT2D cursor_to(HWND main, ENTEROBJECT_STATE& s, const PNT2D& p)
{
    if (set_cursor_world(main, p.x, p.y))
        return p;
    POINT c{};
    // GetCursorPos gives screen coordinates, while input_point expects those of the client area,
    // as in a mouse message.
    GetCursorPos(&c);
    ScreenToClient(main, &c);
    PNT2D q;
    input_point(MAKELPARAM(c.x, c.y), next_flags(s), last_pnt(s), q);
    return q;
}

void readouts_next(ENTEROBJECT_STATE& s, const PNT2D& p)
{
    const PNT2D r = objmode_refpoint();
    const PNT2D o = next_origin(s);
    // The first readout is measured from the reference point, the second from the point that the
    // next segment starts at.
    coorddisp_points(p.x, p.y, r.x, r.y, 0);
    coorddisp_points(p.x, p.y, o.x, o.y, s.snap_variant ? 2 : 1);
}

// Entry goes on from the last fixed point with the rubber end at p.
void continue_entry(HWND main, ENTEROBJECT_STATE& s, const PNT2D& p)
{
    // The step comes first because band_show picks its figure by it. The previous band must
    // already be erased when this is called.
    s.step = ENTER_NEXT;
    floating_pnt(s) = p;
    band_show(s);
    readouts_next(s, p);
    enterobject_prompt(s);
    refresh_mousemove(main);
}

// ---- Arcs ----

// The arc end fixed at p (no segment); the tip follows the cursor.
void arc_end(HWND main, ENTEROBJECT_STATE& s, const PNT2D& p, const PNT2D& cursor)
{
    band_erase(s);
    marker_forget();
    floating_pnt(s) = p;
    // Raising count shifts the roles of the slots. With 3 points fixed, the start is slot 2, the
    // end goes into slot 3, count becomes 4 and the tip is worked out into slot 4.
    ++s.count;
    compute_arctip(at(s, s.count - 2), p, cursor, 1, floating_pnt(s));
    s.step = ENTER_ARCTIP;
    band_show(s);
    enterobject_prompt(s);
    set_cursor_world(main, p.x, p.y);
}

// The arc turned into chord points (AddArcDlg) and drawn; Cancel there
// drops the arc end. Entry goes on from the last point with the rubber
// end at `floating`.
void enterobject_rubberband(HWND main, ENTEROBJECT_STATE& s, const PNT2D& floating)
{
    band_erase(s);
    // The slot of the arc's start point, the last one that already has its segment drawn.
    const int start = s.count - 2;
    addarc_tosegments(0, s.count, s.points.data(), ARC_POINT_LIMIT);
    // After the conversion count is the index of the last point, not the number of points. If
    // start is 2 and count comes back as 7, five edges are drawn, from slot 2 through slot 7. If
    // the arc was dropped, count is no greater than start and nothing is drawn.
    if (s.count > start)
        for (int i = start; i < s.count; ++i)
            fixed_edge(s, at(s, i), at(s, i + 1));
    // Turns the index back into a number of points: 7 becomes 8, and a dropped arc leaves its
    // start point as the last fixed one.
    ++s.count;
    continue_entry(main, s, floating);
}

// The tip on the perpendicular through the chord's midpoint, d feet from
// it, on the side of the current tip (reversed for a negative d).
void typed_tip(ENTEROBJECT_STATE& s, double d)
{
    const PNT2D& a = at(s, s.count - 2);
    const PNT2D& e = last_pnt(s);
    const PNT2D mid{(a.x + e.x) / 2.0, (a.y + e.y) / 2.0, 0};
    // One of the two perpendiculars to the chord; the lines below turn it round if the current tip
    // lies on the other side.
    double bearing = normalize_angle(pnt_bearing(a, e) + 90.0);
    const PNT2D tip = floating_pnt(s);
    // A tip on the midpoint shows no side, so the first perpendicular is kept.
    if (!pnts_equal(tip, mid)) {
        double diff = std::fabs(normalize_angle(pnt_bearing(mid, tip)) - bearing);
        // Takes the shorter way round the circle: bearings of 359 and 1 differ by 358 at first and
        // by 2 after this. A tip lies on one side or the other, so the difference is near 0 or
        // near 180, and 10 degrees separates the two with room for rounding.
        diff = std::min(diff, 360.0 - diff);
        if (diff > 10.0)
            bearing = normalize_angle(bearing + 180.0);
    }
    if (d < 0.0)
        bearing = normalize_angle(bearing + 180.0);
    PNT2D out;
    // The sign of d has been used up in the bearing, so only its size counts here.
    pnt_at_bearing(out, mid, std::fabs(d) * world_units_per_foot(), bearing);
    floating_pnt(s) = PNT2D{out.x, out.y, 0};
}

// A or H in step 4: the tip set, the arc made, entry goes on from it.
void tip_typed(HWND main, ENTEROBJECT_STATE& s, int half)
{
    const PNT2D& a = at(s, s.count - 2);
    const PNT2D& e = last_pnt(s);
    const PNT2D mid{(a.x + e.x) / 2.0, (a.y + e.y) / 2.0, 0};
    double d = feet(pnt_distance(mid, floating_pnt(s)));
    if (half) {
        // A tip as far from the chord as half its length makes a half circle: a chord of 20 feet
        // gets a tip 10 feet off.
        d = feet(pnt_distance(a, e)) / 2.0;
    } else if (!cmdline_getvalue(main, "DISTANCE:", d, UT_FEET)) {
        band_erase(s);
        abandon(s);
        return;
    }
    band_erase(s);
    typed_tip(s, d);
    band_show(s);
    const PNT2D end = last_pnt(s);
    PNT2D next = cursor_to(main, s, end);
    enterobject_rubberband(main, s, next);
}

// ---- Steps ----

void take_first(HWND main, ENTEROBJECT_STATE& s, const PNT2D& p)
{
    marker_forget();
    // The reference point moves to the first point, which is where a detail's second point is then
    // measured from.
    move_refpoint_marked(p.x, p.y);
    at(s, 0) = p;
    s.count = 1;
    // The rubber end starts on the first point itself, so that the floating slot holds a valid
    // point before the mouse moves.
    at(s, 1) = p;
    s.step = ENTER_NEXT;
    s.band_shown = false;
    band_show(s);
    enterobject_prompt(s);
    refresh_mousemove(main);
}

// A fixed next point: its segment drawn, the count grown; a detail's
// second point or a plane's 500th finishes.
void take_next(HWND main, ENTEROBJECT_STATE& s, const PNT2D& p, bool typed)
{
    band_erase(s);
    marker_forget();
    // Must come before count is raised, while last_pnt still gives the start of the new segment.
    fixed_edge(s, last_pnt(s), p);
    floating_pnt(s) = p;
    ++s.count;
    if ((s.kind == OBJ_DETAIL && s.count >= OBJ_DETAIL_POINTS) || s.count >= OBJ_MAX_POINTS) {
        // The view is moved before finishing, because the entry state may be gone afterwards.
        if (typed)
            enterobject_autopan(main);
        // With auto_close 1 a full polygon is closed by a straight edge to its first point and no
        // closing question is asked.
        enterobject_finish(main, 1);
        return;
    }
    PNT2D next = p;
    // A typed point can lie far from the mouse, so the cursor is brought to it; after a click it
    // is there already.
    if (typed)
        next = cursor_to(main, s, p);
    continue_entry(main, s, next);
    if (typed)
        enterobject_autopan(main);
}

void start_rectangle(HWND main, ENTEROBJECT_STATE& s)
{
    band_erase(s);
    s.step = ENTER_RECTANGLE;
    // During this step slots 0 and 1 are opposite corners and count stays 1; the other two corners
    // are worked out only at the end.
    at(s, 1) = at(s, 0);
    move_refpoint_marked(at(s, 0).x, at(s, 0).y);
    band_show(s);
    enterobject_prompt(s);
    refresh_mousemove(main);
}

void finish_rectangle(HWND main, ENTEROBJECT_STATE& s, const PNT2D& corner)
{
    band_erase(s);
    marker_forget();
    // The corner has to be stored and the step left as it is, because close_polygon works out the
    // four corners again from slots 0 and 1.
    at(s, 1) = corner;
    PNT2D c[4];
    rect_corners(at(s, 0).x, at(s, 0).y, corner.x, corner.y, c[0], c[1], c[2], c[3]);
    for (int i = 0; i < 4; ++i)
        fixed_edge(s, c[i], c[(i + 1) % 4]);
    enterobject_finish(main, 0);
}

// B: the last fixed point dropped (from two points on).
void step_back(HWND main, ENTEROBJECT_STATE& s)
{
    // The first point cannot be dropped; leaving it takes the right button.
    if (s.count < 2)
        return;
    band_erase(s);
    marker_forget();
    // Lowered before cursor_to, so that the cursor goes to the point that is now last.
    --s.count;
    const PNT2D end = cursor_to(main, s, last_pnt(s));
    floating_pnt(s) = end;
    redraw_view(1, 1);  // the plan without the dropped segment; the figures come back
    readouts_next(s, end);
    enterobject_prompt(s);
}

// M: the other snap variant; the rubber end follows it.
void toggle_variant(HWND main, ENTEROBJECT_STATE& s)
{
    band_erase(s);
    s.snap_variant = s.snap_variant ? 0 : 1;
    PNT2D p = floating_pnt(s);
    const PNT2D o = last_pnt(s);
    // Ortho is applied first and the snapping works on its result, in both variants.
    ortho_point(p.x, p.y, o.x, o.y);
    if (s.snap_variant) {
        double along = 0, across = 0;
        // The direction is rounded to whole degrees before the distance is snapped along it: a
        // bearing of 44.6 becomes 45.
        snap_point_along(p.x, p.y, o.x, o.y, normalize_angle(std::round(pnt_bearing(o, p))), along, across);
    } else {
        snap_point(p.x, p.y, o.x, o.y);
    }
    floating_pnt(s) = p;
    band_show(s);
    readouts_next(s, p);
    set_cursor_world(main, p.x, p.y);
}

void step0_key(HWND main, ENTEROBJECT_STATE& s, int key)
{
    if (key != 'A') {
        // With the ignore-snap flag the arrow keys step one inch.
        PROGRAM_SETTINGS& ps = program_settings();
        // The program-wide snap value is changed for this one key only and put back right after
        // it, so other modes keep theirs.
        const auto snap = ps.snapval;
        if (s.ignore_snap && s.kind != OBJ_DETAIL)
            ps.snapval = 0;
        objmode_defaultkeys(main, static_cast<WPARAM>(key));
        ps.snapval = snap;
        return;
    }
    marker_forget();
    PNT2D p;
    if (!objmode_typed_offset(main, at(s, 0), p)) {
        // No segment has been drawn yet, so the mode just ends, without the full redraw that
        // abandon does.
        end_mode();
        return;
    }
    p.flag = 0;
    // A refused point leaves the mode in its first step, ready for another try.
    if (negative(p)) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        set_modecursor(CURSOR_CROSS2);
        return;
    }
    set_modecursor(CURSOR_CROSS2);
    take_first(main, s, p);
    enterobject_autopan(main);
}

void detail_key(HWND main, ENTEROBJECT_STATE& s, int key)
{
    if (key != 'A') {
        objmode_defaultkeys(main, static_cast<WPARAM>(key));
        return;
    }
    band_erase(s);
    PNT2D p;
    if (!objmode_typed_offset(main, floating_pnt(s), p)) {
        // Unlike a negative point in the first step, which only brings a message, here both a
        // cancelled input and a negative point give up the whole detail.
        abandon(s);
        return;
    }
    p.flag = 0;
    if (negative(p)) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        abandon(s);
        return;
    }
    take_next(main, s, p, true);
}

void step1_key(HWND main, ENTEROBJECT_STATE& s, int key)
{
    switch (key) {
    case 'B': step_back(main, s); return;
    case 'C':
        band_erase(s);
        // The arc end uses the same rubber figure as a next point; only the step changes, and with
        // it what the point becomes once fixed.
        s.step = ENTER_ARCEND;
        band_show(s);
        enterobject_prompt(s);
        return;
    case 'M': toggle_variant(main, s); return;
    case 'Q': {
        POINT c{};
        GetCursorPos(&c);
        ScreenToClient(main, &c);
        // Quitting goes through the right button handler, so a polygon with more than 2 points is
        // closed and anything shorter is abandoned. Being posted, the message is handled after
        // this key is done.
        PostMessageA(main, WM_RBUTTONDOWN, 0, MAKELPARAM(c.x, c.y));
        return;
    }
    case 'X':
        // A rectangle grows from the first point alone, so X does nothing once a segment exists.
        if (s.count == 1)
            start_rectangle(main, s);
        return;
    default: enterobject_keypoint(main, key); return;
    }
}

void rectangle_key(HWND main, ENTEROBJECT_STATE& s, int key)
{
    if (key != 'A') {
        objmode_defaultkeys(main, static_cast<WPARAM>(key));
        return;
    }
    band_erase(s);
    const double u = world_units_per_foot();
    // The proposed sizes are those of the rubber rectangle at this moment, in feet and without
    // sign.
    double h = std::fabs(at(s, 1).x - at(s, 0).x) / u, v = std::fabs(at(s, 1).y - at(s, 0).y) / u;
    if (!cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET)) {
        abandon(s);
        return;
    }
    PNT2D corner;
    offset_by_scaled(at(s, 1), at(s, 0), h, v, corner);
    corner.flag = 0;
    if (negative(corner)) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        abandon(s);
        return;
    }
    finish_rectangle(main, s, corner);
}

// ---- Handlers ----

LRESULT enterobject_on_initmode(HWND main, WPARAM, LPARAM)
{
    ENTEROBJECT_STATE* s = objmode_start(g_enter, ENTER);
    if (!s)
        return 0;
    create_dottedpen();
    int kind = OBJ_PLANE, ignore = 0;
    std::string name;
    if (!addobject_dlg(main, 1, kind, name, ignore)) {
        end_mode();
        return 0;
    }
    s->kind = kind;
    s->template_name = name;
    s->ignore_snap = ignore;
    const OBJECT_LISTS& l = object_lists();
    // Each kind needs something to own it: a plane a group, a cutout or detail a plane. This is
    // checked before entry starts, so no points are entered for an object that could not be
    // placed.
    const char* missing = nullptr;
    if (kind == OBJ_PLANE && l.groups.empty())
        missing = "WARNING: Groups Objects must exist before adding Plane Objects.";
    else if (kind == OBJ_HOLE && l.planes.empty())
        missing = "WARNING: Plane Objects must exist before adding Cutout Objects.";
    else if (kind == OBJ_DETAIL && l.planes.empty())
        missing = "WARNING: Plane Objects must exist before adding Detail Objects.";
    if (missing) {
        show_message(missing);
        end_mode();
        return 0;
    }
    // A group has no points of its own and is created at once from its template.
    if (kind == OBJ_GROUP) {
        enterobject_finish(main, 0);
        return 0;
    }
    const WORLD_WINDOW& w = view_window().world;
    // The reference point starts near one corner of the view, at 95 percent of each span, rounded
    // to whole world units: a window of 0 to 200 by 0 to 100 gives (190, 95).
    move_refpoint_marked(std::round(w.xmin + 0.95 * (w.xmax - w.xmin)), std::round(w.ymin + 0.95 * (w.ymax - w.ymin)));
    s->step = ENTER_FIRST;
    s->count = 0;
    s->snap_variant = 0;
    // Unless a digitizer button sets another code, the closing asks which way to close.
    s->close_code = ENTER_CLOSE_ASK;
    set_modecursor(CURSOR_CROSS2);
    enterobject_prompt(*s);
    return 0;
}

LRESULT enterobject_on_mousemove(HWND, WPARAM, LPARAM lparam)
{
    ENTEROBJECT_STATE* s = g_enter.get();
    objmode_overview(lparam);
    if (!s)
        return 0;
    PNT2D p;
    switch (s->step) {
    case ENTER_FIRST: {
        const int flags = s->kind == OBJ_DETAIL ? IS_ORTHO | IS_SNAP_XY : s->ignore_snap ? 0 : IS_SNAP_XY;
        const PNT2D r = objmode_refpoint();
        input_point(lparam, flags, r, p);
        // The old marker must be off the screen before snapmarker_set gives it a new position.
        marker_forget();
        // The cursor's point is kept in slot 0 though count is still 0, because the A key takes
        // its offset from there.
        at(*s, 0) = p;
        snapmarker_set(1, p.x, p.y);
        marker_toggle();
        coorddisp_points(p.x, p.y, r.x, r.y, 0);
        break;
    }
    case ENTER_NEXT:
    case ENTER_ARCEND:
        input_point(lparam, next_flags(*s), next_origin(*s), p);
        // Band and marker are erased with the old point, the new one is stored, and then both are
        // drawn again; another order would leave traces on the plan.
        band_erase(*s);
        marker_forget();
        floating_pnt(*s) = p;
        snapmarker_set(1, p.x, p.y);
        marker_toggle();
        band_show(*s);
        readouts_next(*s, p);
        break;
    case ENTER_ARCTIP: {
        const int attached = input_point(lparam, 0, objmode_refpoint(), p);
        PNT2D cursor = p;
        // A cursor that is not attached to anything is used exactly as it stands, without
        // snapping, so the arc follows the mouse smoothly.
        if (!attached) {
            const POINT px = lparam_point(lparam);
            screentoworld(px.x, px.y, cursor.x, cursor.y);
        }
        band_erase(*s);
        const PNT2D& a = at(*s, s->count - 2);
        const PNT2D& e = last_pnt(*s);
        compute_arctip(a, e, cursor, attached ? 0 : 1, floating_pnt(*s));
        band_show(*s);
        const PNT2D mid{(a.x + e.x) / 2.0, (a.y + e.y) / 2.0, 0};
        // Shows the height of the arc, from the middle of its chord to the tip, in feet.
        coorddisp_setvalues(1, feet(pnt_distance(mid, floating_pnt(*s))), 0.0);
        break;
    }
    case ENTER_RECTANGLE:
        input_point(lparam, IS_SNAP_XY, at(*s, 0), p);
        band_erase(*s);
        at(*s, 1) = p;
        band_show(*s);
        coorddisp_points(p.x, p.y, at(*s, 0).x, at(*s, 0).y, 1);
        break;
    default: break;
    }
    return 0;
}

LRESULT enterobject_on_lbuttondown(HWND main, WPARAM, LPARAM lparam)
{
    ENTEROBJECT_STATE* s = g_enter.get();
    objmode_overview(lparam);
    if (!s)
        return 0;
    PNT2D p;
    switch (s->step) {
    case ENTER_FIRST: {
        const int flags = s->kind == OBJ_DETAIL ? IS_ORTHO | IS_SNAP_XY : s->ignore_snap ? 0 : IS_SNAP_XY;
        input_point(lparam, flags, objmode_refpoint(), p);
        if (negative(p)) {
            show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
            return 0;
        }
        take_first(main, *s, p);
        break;
    }
    case ENTER_NEXT:
    case ENTER_ARCEND: {
        // Holding Shift during a click makes it an arc end straight away, without C first; this
        // works for planes and cutouts only.
        const bool arc = s->step == ENTER_ARCEND || (polygon_kind(*s) && GetKeyState(VK_SHIFT) < 0);
        input_point(lparam, next_flags(*s), next_origin(*s), p);
        // A refused click changes neither the points nor the step, so entry simply goes on.
        if (negative(p)) {
            show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
            return 0;
        }
        if (arc) {
            // An arc needs two more slots, for its end and its tip. With count below the limit,
            // the tip lands at most in slot ARC_POINT_LIMIT, which is still below OBJ_MAX_POINTS.
            if (s->count >= ARC_POINT_LIMIT)
                return 0;
            PNT2D cursor;
            const POINT px = lparam_point(lparam);
            screentoworld(px.x, px.y, cursor.x, cursor.y);
            arc_end(main, *s, p, cursor);
            return 0;
        }
        take_next(main, *s, p, false);
        break;
    }
    case ENTER_ARCTIP: {
        // The tip from the click as for a mouse move; entry goes on at the
        // click.
        PNT2D cursor;
        const POINT px = lparam_point(lparam);
        screentoworld(px.x, px.y, cursor.x, cursor.y);
        const int attached = input_point(lparam, 0, objmode_refpoint(), p);
        band_erase(*s);
        compute_arctip(at(*s, s->count - 2), last_pnt(*s), attached ? p : cursor, attached ? 0 : 1,
                       floating_pnt(*s));
        enterobject_rubberband(main, *s, attached ? p : cursor);
        break;
    }
    case ENTER_RECTANGLE:
        input_point(lparam, IS_SNAP_XY, at(*s, 0), p);
        if (negative(p)) {
            show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
            return 0;
        }
        finish_rectangle(main, *s, p);
        break;
    default: break;
    }
    return 0;
}

LRESULT enterobject_on_rbuttondown(HWND main, WPARAM, LPARAM)
{
    ENTEROBJECT_STATE* s = g_enter.get();
    if (!s)
        return 0;
    // The right button ends the mode before the first point, closes a polygon of at least 3
    // points, and otherwise abandons the entry, including in the middle of an arc or rectangle. An
    // abandoned entry is left alone, so it is not ended twice.
    if (s->step == ENTER_FIRST) {
        marker_forget();
        end_mode();
    } else if (s->step == ENTER_NEXT && s->count > 2 && polygon_kind(*s)) {
        enterobject_finish(main, 0);
    } else if (s->step != ENTER_ABANDONED) {
        abandon(*s);
    }
    return 0;
}

LRESULT enterobject_on_keydown(HWND main, WPARAM wparam, LPARAM)
{
    ENTEROBJECT_STATE* s = g_enter.get();
    if (!s)
        return 0;
    const int key = static_cast<int>(wparam);
    switch (s->step) {
    case ENTER_FIRST: step0_key(main, *s, key); break;
    case ENTER_NEXT:
        if (s->kind == OBJ_DETAIL)
            detail_key(main, *s, key);
        else
            step1_key(main, *s, key);
        break;
    case ENTER_ARCEND:
        if (key == 'A')
            enterobject_keypoint(main, 'S');
        else
            objmode_defaultkeys(main, wparam);
        break;
    case ENTER_ARCTIP:
        if (key == 'A' || key == 'H')
            tip_typed(main, *s, key == 'H');
        else
            objmode_defaultkeys(main, wparam);
        break;
    case ENTER_RECTANGLE: rectangle_key(main, *s, key); break;
    default: break;
    }
    return 0;
}

LRESULT enterobject_on_endmode(HWND, WPARAM, LPARAM)
{
    // The figures can only be erased while the state and the rubber pens still exist, so this
    // comes before both are given up.
    if (ENTEROBJECT_STATE* s = g_enter.get()) {
        band_erase(*s);
        marker_forget();
    }
    closepreview_destroy();
    delete_rubberpens();
    g_enter.reset();
    objmode_finish(ENTER, 0);
    return 0;
}

LRESULT enterobject_on_resetcursor(HWND, WPARAM, LPARAM)
{
    set_modecursor(CURSOR_CROSS2);
    return 0;
}

LRESULT enterobject_on_redraw(HWND, WPARAM, LPARAM)
{
    ENTEROBJECT_STATE* s = g_enter.get();
    if (!s)
        return 0;
    switch (s->step) {
    case ENTER_FIRST:
        // The redraw has painted over the marker, so one drawing brings it back.
        if (snapmarker_state() == 1)
            marker_toggle();
        break;
    case ENTER_NEXT:
    case ENTER_ARCEND:
    case ENTER_ARCTIP:
    case ENTER_RECTANGLE: {
        // In the tip step the last fixed point is the arc's end, which has no segment yet: 5
        // points then give 3 edges, in the other steps 4.
        const int fixed = s->step == ENTER_ARCTIP ? s->count - 2 : s->count - 1;
        if (s->step != ENTER_RECTANGLE)
            for (int i = 0; i < fixed; ++i)
                fixed_edge(*s, at(*s, i), at(*s, i + 1));
        // The fresh plan no longer shows the band; without clearing the flag band_show would take
        // it as still there and draw nothing.
        s->band_shown = false;
        band_show(*s);
        {
            // The inner block ends this RubberDC before marker_toggle makes one of its own.
            RubberDC dc;
            draw_refpoint(dc.get());
        }
        if (snapmarker_state() == 1)
            marker_toggle();
        break;
    }
    default: break;
    }
    return 0;
}

// The closing of a polygon: 1 with the points closed, 0 when Esc
// abandoned it.
int close_polygon(HWND main, ENTEROBJECT_STATE& s, int auto_close)
{
    if (s.step == ENTER_RECTANGLE) {
        PNT2D c[4];
        // The corners are worked out into a separate array and then fill slots 0 to 3, turning the
        // two opposite corners into an ordinary polygon of 4 points.
        rect_corners(at(s, 0).x, at(s, 0).y, at(s, 1).x, at(s, 1).y, c[0], c[1], c[2], c[3]);
        for (int i = 0; i < 4; ++i)
            at(s, i) = c[i];
        s.count = 4;
        return 1;
    }
    if (auto_close) {
        fixed_edge(s, last_pnt(s), at(s, 0));
        return 1;
    }
    band_erase(s);
    marker_forget();
    PNT2D right;
    const int can_right = compute_rightangle_closepnt(s.points.data(), s.count, right, OBJ_MAX_POINTS);
    int kind = CK_SLOPED;
    switch (s.close_code) {
    case ENTER_CLOSE_SLOPED: kind = CK_SLOPED; break;
    case ENTER_CLOSE_HORIZONTAL: kind = CK_HORIZONTAL; break;
    case ENTER_CLOSE_VERTICAL: kind = CK_VERTICAL; break;
    // A right angle asked for in advance falls back to a sloped closing when the points do not
    // allow one.
    case ENTER_CLOSE_RIGHTANGLE: kind = can_right ? CK_RIGHTANGLE : CK_SLOPED; break;
    default: {
        const CLOSE_OFFER o = close_offers(can_right, 0);
        // The preview stays up only while the question is open and is removed before the answer is
        // looked at, so cancelling leaves none behind.
        closepreview_update(static_cast<int>(o.kinds.size()), o.kinds.data(), s.count, s.points.data());
        const int chosen = cmdline_choose(main, "CLOSE:", o.labels.data(), static_cast<int>(o.labels.size()));
        closepreview_destroy();
        if (chosen < 0)
            return 0;
        kind = o.kinds[static_cast<std::size_t>(chosen)];
        break;
    }
    }
    // Closing may move the first point, so its old place is copied first for draw_closing.
    const PNT2D old_first = at(s, 0);
    apply_closing(kind, s.count, s.points.data(), right);
    RubberDC dc;
    draw_closing(dc.get(), kind, s.count, s.points.data(), old_first, enterobject_selectpen(s));
    return 1;
}

}  // namespace

const ENTEROBJECT_STATE* enterobject_state() { return g_enter.get(); }

LRESULT enterobject_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // The null entry is a message for which this mode has no handler.
    static constexpr OBJMODE_ROUTES routes{
        enterobject_on_initmode,    enterobject_on_mousemove, enterobject_on_keydown,
        enterobject_on_lbuttondown, enterobject_on_rbuttondown, enterobject_on_endmode,
        enterobject_on_resetcursor, nullptr,                  enterobject_on_redraw};
    return objmode_route(routes, main, msg, wparam, lparam);
}

void enterobject_prompt(const ENTEROBJECT_STATE& s)
{
    const char* word = s.kind == OBJ_HOLE ? "CUTOUT" : "PLANE";
    std::string text;
    switch (s.step) {
    case ENTER_FIRST:
        text = s.kind == OBJ_DETAIL ? "INPUT FIRST DETAIL POINT    A (Adjust)"
                                    : std::string("ENTER FIRST ") + word + " POINT    A (Adjust)";
        break;
    case ENTER_NEXT:
        if (s.kind == OBJ_DETAIL)
            text = "INPUT SECOND DETAIL POINT    A (Adjust)";
        else
            text = std::string("ENTER NEXT ") + word + " POINT    Num Keypad, U, D, R, L, H, V, S, A, C, " +
                   (s.count == 1 ? "X, " : "") + "B, M, Q (Quit)";
        break;
    case ENTER_ARCEND: text = "ENTER ARC END    A (Adjust)"; break;
    case ENTER_ARCTIP: text = "ENTER ARC TIP    A (Adjust)    H (Half Circle)"; break;
    case ENTER_RECTANGLE: text = std::string("ENTER ") + word + " RECTANGLE    A (Adjust)"; break;
    default: return;
    }
    set_prompt(text.c_str());
}

void enterobject_keypoint(HWND main, int key)
{
    ENTEROBJECT_STATE* sp = g_enter.get();
    if (!sp || sp->count < 1)
        return;
    ENTEROBJECT_STATE& s = *sp;
    // Copies, so the typed values keep referring to the same two points whatever is later written
    // to the slots.
    const PNT2D last = last_pnt(s), fl = floating_pnt(s);
    const double u = world_units_per_foot();
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool absolute = program_settings().horizvert_input == 1;
    int code = 0;
    double v1 = 0.0, v2 = 0.0;
    bool ok = false;
    // Each of these helpers sets code, the values and ok together: the proposed value goes in and
    // the typed one comes back in the same variable.
    auto ask1 = [&](const char* label, double value, int c) {
        code = c;
        v1 = value;
        ok = cmdline_getvalue(main, label, v1, UT_FEET) != 0;
    };
    auto ask_angle = [&](double distance, double angle) {
        code = 'A';
        v1 = distance;
        v2 = angle;
        ok = cmdline_getvalues(main, "DISTANCE:", "ANGLE:", v1, v2, UT_FEET, UT_ANGLE) != 0;
        v2 = normalize_angle(v2);
    };
    // ON SLOPE: the length along the slope and the slope, whose answer
    // becomes the objects' default slope.
    auto ask_slope = [&](const char* label, double plan, int c) {
        double& slope_default = object_settings().defaultslope;
        const double slope = std::max(slope_default, 0.0);
        code = c;
        // Turns the plan distance into the length along the slope, with the slope as rise per 12:
        // 12 feet at a slope of 12 is 12 / cos 45, about 16.97 feet.
        v1 = plan / std::cos(std::atan(slope / 12.0));
        v2 = slope;
        ok = cmdline_getvalues(main, label, "SLOPE:", v1, v2, UT_FEET, UT_SLOPE) != 0;
        // The default changes only on a confirmed answer, and a negative slope is stored as 0.
        if (ok) {
            v2 = std::max(v2, 0.0);
            slope_default = v2;
        }
    };
    // One row for each direction: its letter and keypad key, the two labels, the codes for plain
    // and on-slope input, and the proposed plan distance in feet.
    struct Way {
        int key, pad;
        const char *plain, *on_slope;
        int code, slope_code;
        double plan;
    };
    const Way ways[] = {
        {'U', VK_NUMPAD8, "UP:", "ON SLOPE UP:", 'U', 'W', (last.y - fl.y) / u},
        {'D', VK_NUMPAD2, "DOWN:", "ON SLOPE DOWN:", 'D', 'X', (fl.y - last.y) / u},
        {'R', VK_NUMPAD6, "RIGHT:", "ON SLOPE RIGHT:", 'R', 'Y', (last.x - fl.x) / u},
        {'L', VK_NUMPAD4, "LEFT:", "ON SLOPE LEFT:", 'L', 'Z', (fl.x - last.x) / u},
    };
    bool known = true;
    switch (key) {
    case 'A': ask_angle(feet(pnt_distance(last, fl)), normalize_angle(pnt_bearing(last, fl))); break;
    case VK_NUMPAD9:
    case VK_NUMPAD7:
    case VK_NUMPAD1:
    case VK_NUMPAD3: {
        const double a = key == VK_NUMPAD9 ? 45.0 : key == VK_NUMPAD7 ? 135.0 : key == VK_NUMPAD1 ? 225.0 : 315.0;
        // The proposal is how far the rubber end lies along the chosen diagonal, not its straight
        // distance from the last point.
        ask_angle(feet(dist_along_bearing(last, fl, a)), a);
        break;
    }
    case 'H': {
        const double h = (last.x - fl.x) / u;
        ask1("HORIZONTAL:", absolute ? std::fabs(h) : h, 'H');
        break;
    }
    case 'V': {
        const double v = (last.y - fl.y) / u;
        ask1("VERTICAL:", absolute ? std::fabs(v) : v, 'V');
        break;
    }
    case 'S':
        code = 'S';
        v1 = std::fabs(fl.x - last.x) / u;
        v2 = std::fabs(fl.y - last.y) / u;
        ok = cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", v1, v2, UT_FEET, UT_FEET) != 0;
        break;
    default: {
        // Any key that matches no row stays unknown and goes to the mode's default keys below.
        known = false;
        for (const Way& w : ways)
            if (key == w.key || key == w.pad) {
                known = true;
                if (shift)
                    ask_slope(w.on_slope, w.plan, w.slope_code);
                else
                    ask1(w.plain, w.plan, w.code);
            }
        break;
    }
    }
    if (!known) {
        objmode_defaultkeys(main, static_cast<WPARAM>(key));
        return;
    }
    // Cancelling a typed distance gives up the whole object, not just this point.
    if (!ok) {
        band_erase(s);
        abandon(s);
        return;
    }
    PNT2D p;
    typed_outline_point(code, last, fl, v1, v2, p);
    if (negative(p)) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        return;
    }
    if (s.step == ENTER_ARCEND) {
        // The typed point is the arc end; the tip follows the cursor.
        arc_end(main, s, p, p);
        enterobject_autopan(main);
        return;
    }
    take_next(main, s, p, true);
}

void enterobject_autopan(HWND main)
{
    ENTEROBJECT_STATE* s = g_enter.get();
    if (!s || s->count <= 0)
        return;
    const PNT2D last = last_pnt(*s);
    const WORLD_WINDOW& w = planview_window();
    const double xlo = std::min(w.xmin, w.xmax), xhi = std::max(w.xmin, w.xmax);
    const double ylo = std::min(w.ymin, w.ymax), yhi = std::max(w.ymin, w.ymax);
    // Nothing moves while the last point is in view, edges included.
    if (last.x >= xlo && last.x <= xhi && last.y >= ylo && last.y <= yhi)
        return;
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    pnts_extents(s->count, s->points.data(), bx0, by0, bx1, by1);
    const double margin = 3.2 * world_units_per_foot();
    // The window only grows: it is the old one joined with the box of the fixed points and a
    // margin of 3.2 feet. At 1 unit per foot, a window reaching x = 100 and a point at 120 give a
    // new limit of 123.2.
    const double xmin = std::min(w.xmin, bx0 - margin), ymin = std::min(w.ymin, by0 - margin);
    const double xmax = std::max(w.xmax, bx1 + margin), ymax = std::max(w.ymax, by1 + margin);
    // Has to happen under the old window, because the same world points fall on other pixels once
    // it changes.
    band_erase(*s);
    marker_forget();
    set_plan_window(xmax, ymax, xmin, ymin);
    redraw_view(1, 1);
    update_scrollbars(1, 0);
    set_cursor_world(main, last.x, last.y);
}

void enterobject_finish(HWND main, int auto_close)
{
    ENTEROBJECT_STATE* sp = g_enter.get();
    if (!sp)
        return;
    ENTEROBJECT_STATE& s = *sp;
    if (polygon_kind(s)) {
        set_modecursor(CURSOR_ARROW);
        set_prompt("");
        // Closing comes before the object is created, since it can still alter the points and
        // their number, and Esc there means no object at all.
        if (!close_polygon(main, s, auto_close)) {
            abandon(s);
            return;
        }
    }
    band_erase(s);
    marker_forget();
    int id = -1;
    const int count = s.kind == OBJ_GROUP ? 0 : s.count;
    // count and points are final by now; a failure to create the object ends like a cancelled
    // entry, with a clean redraw.
    if (!objects_add(s.kind, s.template_name.c_str(), count, s.points.data(), id) || id < 0) {
        abandon(s);
        return;
    }
    // Copied because the state should not be read after end_mode, while the steps around it still
    // need the kind.
    const int kind = s.kind;
    // The new object must be current before the steps that follow, which act on the current
    // object.
    set_currentobject(id, kind);
    if (kind != OBJ_GROUP)
        refpoint_to_currentobject();
    giline_fill_objects();
    giline_select_object();
    project_changed();
    redraw_view(1, 0);
    // This mode ends before the properties mode starts, so the new object's properties open as a
    // step of their own.
    end_mode();
    set_helptopic(HELP_OBJECTPROPS);
    toolbar_setbutton(CMD_OBJECTPROPS, 1);
    start_mode(MODE_OBJECTPROPS, OBJECTPROPS_ADDED);
}

void enterobject_digbutton(HWND main, int x, int y, int button)
{
    ENTEROBJECT_STATE* s = g_enter.get();
    if (!s || s->step != ENTER_NEXT)
        return;
    auto close_with = [&](int code) {
        // The code is stored first and the right button then posted, so close_polygon finds the
        // way of closing already chosen and asks nothing. With fewer than 3 points the same button
        // abandons the entry.
        s->close_code = code;
        PostMessageA(main, WM_RBUTTONDOWN, 0, MAKELPARAM(x, y));
    };
    switch (button) {
    case 4:
        if (polygon_kind(*s))
            SendMessageA(main, WM_KEYDOWN, 'C', 0);
        break;
    case 5: close_with(ENTER_CLOSE_HORIZONTAL); break;
    case 6: close_with(ENTER_CLOSE_SLOPED); break;
    case 7: close_with(ENTER_CLOSE_VERTICAL); break;
    case 8: SendMessageA(main, WM_KEYDOWN, 'B', 0); break;
    case 11: close_with(ENTER_CLOSE_RIGHTANGLE); break;
    default: break;
    }
}

void install_enterobject_mode() { register_modeproc(MODE_ENTEROBJECT, enterobject_proc); }
