/*
 * Runs three interactive modes that move, rotate or mirror the current object, plus the command
 * that copies it. Each mode's proc routes window messages to handlers sharing one state object,
 * created on entry and reset at the end. Move and Rotate keep an inverted outline on screen: a
 * mouse move erases it with the old state, updates the state and draws it again, and the model
 * changes only on a click or a typed value. Mirror waits for an axis, makes the copy, ends itself
 * and starts Move Object to place it. The apply functions for Move and Rotate run a checking pass
 * before the changing one.
 */
#include "objects/objmovemodes.h"

#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/helptopic.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "geometry/plangeom.h"
#include "model/message.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/units.h"
#include "objects/editpoints.h"
#include "objects/objcreate.h"
#include "objects/objlists.h"
#include "objects/objmodes.h"
#include "objects/objpick.h"
#include "objects/objwalk.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr int MSG_NEGATIVE_POINT = 601;
constexpr int MSG_COPY_IN_PLACE = 611;
constexpr int HELP_MOVEOBJECT = 116;

// Filled through objmode_start in the initmode handlers and reset in the endmode handlers.
// Messages can arrive while these are null, so the handlers test them before use. A reference to a
// state must not be used once its mode has ended.
std::unique_ptr<MOVEOBJECT_STATE> g_move;
std::unique_ptr<ROTATEOBJECT_STATE> g_rotate;
std::unique_ptr<MIRROROBJECT_STATE> g_mirror;

const OBJMODE_INFO MOVE{MODE_MOVEOBJECT, CMD_MOVEOBJECT, "moveobject_on_initmode", false};
const OBJMODE_INFO ROTATE{MODE_ROTATEOBJECT, CMD_ROTATEOBJECT, "rotateobject_on_initmode", false};
const OBJMODE_INFO MIRROR{MODE_MIRROROBJECT, CMD_MIRROROBJECT, "mirrorobject_on_initmode", true};

// ---- The object's outlines ----

// Every outline of the object in the order planes, cutouts, details: a
// plane with its cutouts and details, a group with all of its planes and
// theirs, a cutout or a detail alone. Details are open lines.
template <class Fn>
void for_each_outline(int id, int kind, Fn&& fn)
{
    OBJECT_LISTS& l = object_lists();
    // Ids of the planes whose cutouts and details belong to the object. The set stays empty for a
    // single cutout or detail, so those match below by their own id alone.
    std::unordered_set<int> planes;
    if (kind == OBJ_PLANE)
        planes.insert(id);
    if (kind == OBJ_GROUP)
        for (const PLANEOBJ_REC& p : l.planes)
            if (p.owner_group == id)
                planes.insert(p.id);
    // The callbacks get pointers straight into the lists' point storage, so they must not add or
    // remove objects or points while the walk runs.
    for (const PLANEOBJ_REC& p : l.planes)
        if (planes.count(p.id))
            fn(p.points.data(), static_cast<int>(p.count), true);
    for (const HOLEOBJ_REC& h : l.holes)
        if ((kind == OBJ_HOLE && h.id == id) || planes.count(h.owner_plane))
            fn(h.points.data(), static_cast<int>(h.count), true);
    for (const DETAILOBJ_REC& d : l.details)
        if ((kind == OBJ_DETAIL && d.id == id) || planes.count(d.owner_plane))
            fn(d.points.data(), static_cast<int>(d.count), false);
}

// The object's outlines, each point mapped, drawn as one inverting pass.
template <class Map>
void outline_rubberband(ObjRubberPass& pass, int id, int kind, Map&& map)
{
    for_each_outline(id, kind, [&](const PNT2D* pts, int n, bool closed) {
        if (n < 2)
            return;
        // A closed outline of 4 points has 4 edges, the last from point 3 back to point 0 through
        // the modulo; an open detail of 4 points has 3. Outlines with fewer than 2 points draw
        // nothing.
        const int edges = closed ? n : n - 1;
        for (int i = 0; i < edges; ++i)
            pass.segment(map(pts[i]), map(pts[(i + 1) % n]));
    });
}

// The first object point under a pixel: a single object's own hit test,
// a group's first member hit (details too); 1 with the point.
int hit_point(int id, int kind, POINT px, int edges, PNT2D& a, PNT2D& b)
{
    // With edges 0 the caller wants a point and reads a; with edges 1 it wants an edge and reads
    // both ends. The index i found by the hit test is turned into coordinates at the end.
    int i = -1, j = -1, hit = 0, hit_id = id, hit_kind = kind;
    switch (kind) {
    case OBJ_PLANE: hit = objects_hittest_plane(id, px.x, px.y, edges, i, j); break;
    case OBJ_HOLE: hit = objects_hittest_hole(id, px.x, px.y, edges, i, j); break;
    case OBJ_DETAIL: hit = objects_hittest_detail(id, px.x, px.y, edges, i, j); break;
    case OBJ_GROUP: {
        int count = 0;
        std::vector<OBJWALK_ENTRY> entries;
        // A group hit counts only when an entry came back, because entries[0] is read next.
        hit = objects_hittest_group(id, px.x, px.y, edges, 1, 1, count, entries) && count > 0 && !entries.empty();
        if (hit) {
            // The index i belongs to the member that was hit, not to the group, so the id and kind
            // must switch with it before objects_get_edge.
            hit_id = entries[0].id;
            hit_kind = entries[0].kind;
            i = entries[0].i;
        }
        break;
    }
    default: break;
    }
    return hit && objects_get_edge(hit_id, hit_kind, i, a, b);
}

// The accepted walk's first entry as a point (its first end) and an edge.
int walked_edge(PNT2D& a, PNT2D& b)
{
    int count = 0;
    OBJWALK_ENTRIES entries{};
    objectwalk_get(count, entries);
    // The count is tested first so that an empty walk does not look up an edge; the callers treat
    // 0 as nothing chosen.
    return count > 0 && objects_get_edge(entries[0].id, entries[0].kind, entries[0].i, a, b);
}

// ---- What Move and Rotate share ----

PNT2D moved(const MOVEOBJECT_STATE& s, const PNT2D& p) { return PNT2D{p.x + s.dx, p.y + s.dy, p.flag}; }

// Works on a copy, leaving the stored point as it was. A zero angle skips the rotation and returns
// the coordinates exactly.
PNT2D turned(const ROTATEOBJECT_STATE& s, const PNT2D& p)
{
    PNT2D q = p;
    if (s.angle != 0.0)
        rotate_pnt(q, s.centre, s.angle);
    return q;
}

// These overloads, with the two step_prompt ones, are all that the templates below need to tell
// the modes apart; a new state type used with them needs its own pair.
PNT2D placed(const MOVEOBJECT_STATE& s, const PNT2D& p) { return moved(s, p); }
PNT2D placed(const ROTATEOBJECT_STATE& s, const PNT2D& p) { return turned(s, p); }

std::string step_prompt(const MOVEOBJECT_STATE& s, int step) { return moveobject_prompt(s.object_kind, step); }
std::string step_prompt(const ROTATEOBJECT_STATE& s, int step) { return rotateobject_prompt(s.object_kind, step); }

// The object's outlines where the state puts them, inverted.
template <class State>
void feedback_toggle(ObjRubberPass& pass, State& s)
{
    // Drawing by inversion means that a second call with the same state removes the first figure.
    // The offset, or the centre and angle, must therefore stay unchanged between the drawing and
    // the erasing call. The snap marker is drawn in the same pass and follows the same rule.
    pass.new_pass();
    outline_rubberband(pass, s.object_id, s.object_kind, [&](const PNT2D& p) { return placed(s, p); });
    snapmarker_draw(pass.dc());
    s.feedback_shown = !s.feedback_shown;
}

// Draws without erasing first, for when no figure is on screen. Clearing the flag makes the toggle
// end with it set, even if it was still set from a figure that a repaint has wiped.
template <class State>
void feedback_show(State& s)
{
    ObjRubberPass pass;
    s.feedback_shown = false;
    feedback_toggle(pass, s);
}

// Must run before the offset, centre or angle changes, since it redraws the old figure to remove
// it. A second call draws no outline, because the first one cleared the flag.
template <class State>
void feedback_erase(State& s)
{
    if (s.feedback_shown) {
        ObjRubberPass pass;
        feedback_toggle(pass, s);
    }
    snapmarker_off();
}

// The current object and its first point as the locator, the mode at
// step 0; 0 when there is no object or it has no points (the mode ends).
template <class State>
int take_current_object(State& s)
{
    int id = -1, kind = OBJ_NONE;
    if (!objmode_current_object(id, kind))
        return 0;
    s.object_id = id;
    s.object_kind = kind;
    // The locator is the point that the offset or the angle is measured from, so an object without
    // points cannot be placed. Callers must return at once on 0 and leave the state alone.
    if (!objects_first_locator(id, kind, s.locator)) {
        show_message("WARNING: No points found on Object.");
        end_mode();
        return 0;
    }
    s.step = 0;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(step_prompt(s, 0).c_str());
    return 1;
}

// Back from choosing the locator point to placing the object.
template <class State>
void locator_chosen(HWND main, State& s)
{
    // Choosing began by erasing the figure, so it is drawn afresh here. It first appears with the
    // old offset or angle; the next mouse move works these out from the new locator.
    s.step = 0;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(step_prompt(s, 0).c_str());
    feedback_show(s);
    refresh_mousemove(main);
}

// Step 1: a click on a point of the object makes it the locator.
template <class State>
void locator_click(HWND main, State& s, LPARAM lparam)
{
    // A click that hits no point leaves step 1 running, so the user can try again.
    PNT2D a, b;
    if (hit_point(s.object_id, s.object_kind, lparam_point(lparam), 0, a, b)) {
        s.locator = a;
        locator_chosen(main, s);
    }
}

// The keys both modes take alike: F2 walks the points while choosing the
// locator; R (reference) and L (choose the locator) while placing.
template <class State>
void placing_keys(HWND main, State& s, WPARAM key)
{
    if (s.step == 1 && key == VK_F2) {
        objectwalk_start(s.object_id, s.object_kind, 0, 1, 1);
    } else if (s.step == 0 && key == 'R') {
        objmode_refpoint_key();
    } else if (s.step == 0 && key == 'L') {
        // The figure goes before the step changes: mouse moves and redraws touch it only in step
        // 0, so it would otherwise stay on screen while the locator is chosen.
        feedback_erase(s);
        s.step = 1;
        set_modecursor(CURSOR_SELECT);
        set_prompt(step_prompt(s, 1).c_str());
    } else {
        // Keys pressed in the wrong step also end up here, such as F2 while placing or R while
        // choosing the locator.
        objmode_defaultkeys(main, key);
    }
}

template <class State>
LRESULT placing_resetcursor(const std::unique_ptr<State>& s)
{
    if (s && s->step == 0)
        set_modecursor(CURSOR_CROSS2);
    return 0;
}

template <class State>
LRESULT locator_walkdone(const std::unique_ptr<State>& state, HWND main, WPARAM accepted)
{
    State* s = state.get();
    // A finished walk matters only while the locator is being chosen; in step 0 it is ignored.
    if (!s || s->step != 1)
        return 0;
    PNT2D a, b;
    // A cancelled or empty walk keeps the old locator, and placing resumes either way.
    if (accepted && walked_edge(a, b))
        s->locator = a;
    locator_chosen(main, *s);
    return 0;
}

template <class State>
LRESULT placing_redraw(const std::unique_ptr<State>& state)
{
    State* s = state.get();
    // The flag still says shown after a repaint although the pixels are gone, so the figure is
    // drawn once more rather than toggled. In step 1 there is no figure to restore.
    if (s && s->step == 0 && s->feedback_shown)
        feedback_show(*s);
    return 0;
}

// The cursor's client pixel.
POINT cursor_pixel(HWND main)
{
    // GetCursorPos gives screen coordinates while mouse messages carry client ones. Converting
    // lets the initmode handlers pack the result as if it came from a mouse message.
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(main, &p);
    return p;
}

// ---- Move Object ----

void copy_unplaced(const MOVEOBJECT_STATE& s)
{
    if (s.suboption == MOVEOBJECT_COPY)
        show_stringmsg(MSG_COPY_IN_PLACE, nullptr);
}

LRESULT moveobject_on_initmode(HWND main, WPARAM wparam, LPARAM)
{
    MOVEOBJECT_STATE* s = objmode_start(g_move, MOVE);
    if (!s)
        return 0;
    // The sub-option travels in the high word of wparam; a value other than copy or mirror is
    // taken as a plain move.
    const int sub = HIWORD(wparam);
    s->suboption = sub == MOVEOBJECT_COPY || sub == MOVEOBJECT_MIRROR ? sub : MOVEOBJECT_MOVE;
    if (!take_current_object(*s))
        return 0;
    move_refpoint_marked(s->locator.x, s->locator.y);
    PNT2D target = s->locator;
    // When the cursor can be put on the locator, the target is the locator and the offset starts
    // at zero. Otherwise the offset comes from where the cursor really is: locator (100, 50) and
    // input point (130, 40) give dx 30 and dy -10.
    if (!set_cursor_world(main, s->locator.x, s->locator.y)) {
        const POINT px = cursor_pixel(main);
        objmode_inputpoint(MAKELPARAM(px.x, px.y), target);
    }
    s->dx = target.x - s->locator.x;
    s->dy = target.y - s->locator.y;
    objmode_readouts(target);
    feedback_show(*s);
    return 0;
}

LRESULT moveobject_on_mousemove(HWND, WPARAM, LPARAM lparam)
{
    MOVEOBJECT_STATE* s = g_move.get();
    if (s && s->step == 0) {
        PNT2D p;
        objmode_inputpoint(lparam, p);
        {
            ObjRubberPass pass;
            // The old figure is erased with the old offset before dx and dy are overwritten.
            // Whether or not one was shown, the second toggle leaves the flag set and the new
            // figure on screen.
            if (s->feedback_shown)
                feedback_toggle(pass, *s);
            s->dx = p.x - s->locator.x;
            s->dy = p.y - s->locator.y;
            snapmarker_set(1, p.x, p.y);
            feedback_toggle(pass, *s);
        }
        objmode_readouts(p);
    }
    objmode_overview(lparam);
    return 0;
}

LRESULT moveobject_on_lbuttondown(HWND main, WPARAM, LPARAM lparam)
{
    MOVEOBJECT_STATE* s = g_move.get();
    if (!s)
        return 0;
    objmode_overview(lparam);
    // While the locator is being chosen a click only picks a point; it neither moves the object
    // nor ends the mode.
    if (s->step == 1) {
        locator_click(main, *s, lparam);
        return 0;
    }
    PNT2D p;
    objmode_inputpoint(lparam, p);
    // The offset is worked out again from the click itself, not taken from the last mouse move, so
    // the outline has to go first.
    feedback_erase(*s);
    s->dx = p.x - s->locator.x;
    s->dy = p.y - s->locator.y;
    // The mode ends whether the move is done or refused. The state is not read after end_mode,
    // since the endmode handler frees it.
    moveobject_apply(*s);
    end_mode();
    return 0;
}

LRESULT moveobject_on_rbuttondown(HWND main, WPARAM, LPARAM)
{
    MOVEOBJECT_STATE* s = g_move.get();
    if (!s)
        return 0;
    // A right click in step 1 only gives up the choice of locator and goes back to placing with
    // the old one. In step 0 it leaves the mode with the object unmoved.
    if (s->step == 1) {
        locator_chosen(main, *s);
        return 0;
    }
    feedback_erase(*s);
    copy_unplaced(*s);
    end_mode();
    return 0;
}

LRESULT moveobject_on_keydown(HWND main, WPARAM key, LPARAM)
{
    MOVEOBJECT_STATE* s = g_move.get();
    if (!s)
        return 0;
    if (s->step == 0 && key == 'A') {
        // The typed offset starts from where the locator stands now. With locator (10, 10) and dx
        // 5 the dialogue gets (15, 10); if it returns (20, 10), dx becomes 10, because the offset
        // is still measured from the unmoved locator.
        const PNT2D target = moved(*s, s->locator);
        feedback_erase(*s);
        PNT2D p;
        if (objmode_typed_offset(main, target, p)) {
            s->dx = p.x - s->locator.x;
            s->dy = p.y - s->locator.y;
            moveobject_apply(*s);
        } else {
            // Cancelling the entry ends the mode too, so a fresh copy is left unplaced and the
            // user is told.
            copy_unplaced(*s);
        }
        end_mode();
    } else {
        placing_keys(main, *s, key);
    }
    return 0;
}

LRESULT moveobject_on_endmode(HWND, WPARAM, LPARAM)
{
    // Copy and Mirror both finish through Move Object, so the sub-option decides which command the
    // checkpoint is recorded under. It has to be read before the state is reset.
    int checkpoint = CMD_MOVEOBJECT;
    if (MOVEOBJECT_STATE* s = g_move.get()) {
        feedback_erase(*s);
        if (s->suboption == MOVEOBJECT_COPY)
            checkpoint = CMD_COPYOBJECT;
        else if (s->suboption == MOVEOBJECT_MIRROR)
            checkpoint = CMD_MIRROROBJECT;
    }
    g_move.reset();
    objmode_finish(MOVE, checkpoint);
    return 0;
}

LRESULT moveobject_on_resetcursor(HWND, WPARAM, LPARAM) { return placing_resetcursor(g_move); }

LRESULT moveobject_on_walkdone(HWND main, WPARAM accepted, LPARAM) { return locator_walkdone(g_move, main, accepted); }

LRESULT moveobject_on_redraw(HWND, WPARAM, LPARAM) { return placing_redraw(g_move); }

// ---- Rotate Object ----

// The centre and the angle for the cursor of a mouse message.
void rotate_track(ROTATEOBJECT_STATE& s, LPARAM lparam)
{
    const POINT px = lparam_point(lparam);
    // The reference point is read again on each call, so moving it with R changes the centre at
    // the next mouse move.
    const PNT2D r = objmode_refpoint();
    PNT2D p;
    const int attached = get_inputpoint(px.x, px.y, p.x, p.y, PICK_ANY, 0, r.x, r.y);
    s.centre = r;
    // The input point's attached result is passed on because it decides whether the angle is
    // rounded.
    s.angle = rotateobject_angle(s.centre, s.locator, p, attached);
    snapmarker_set(1, p.x, p.y);
    coorddisp_points(p.x, p.y, s.centre.x, s.centre.y, 0);
    coorddisp_setvalues(2, s.angle, 0.0);
}

LRESULT rotateobject_on_initmode(HWND main, WPARAM, LPARAM)
{
    ROTATEOBJECT_STATE* s = objmode_start(g_rotate, ROTATE);
    if (!s)
        return 0;
    if (!take_current_object(*s))
        return 0;
    // With the centre on the locator, the angle is simply the bearing of the cursor. The reference
    // point must be moved before rotate_track, which reads the centre back from it.
    s->centre = s->locator;
    move_refpoint_marked(s->centre.x, s->centre.y);
    set_cursor_world(main, s->centre.x, s->centre.y);
    const POINT px = cursor_pixel(main);
    rotate_track(*s, MAKELPARAM(px.x, px.y));
    feedback_show(*s);
    return 0;
}

LRESULT rotateobject_on_mousemove(HWND, WPARAM, LPARAM lparam)
{
    ROTATEOBJECT_STATE* s = g_rotate.get();
    if (s && s->step == 0) {
        ObjRubberPass pass;
        // rotate_track overwrites both the centre and the angle, so the old outline is erased
        // before it and the new one drawn after it.
        if (s->feedback_shown)
            feedback_toggle(pass, *s);
        rotate_track(*s, lparam);
        feedback_toggle(pass, *s);
    }
    objmode_overview(lparam);
    return 0;
}

LRESULT rotateobject_on_lbuttondown(HWND main, WPARAM, LPARAM lparam)
{
    ROTATEOBJECT_STATE* s = g_rotate.get();
    if (!s)
        return 0;
    objmode_overview(lparam);
    if (s->step == 1) {
        locator_click(main, *s, lparam);
        return 0;
    }
    feedback_erase(*s);
    // Takes the final centre and angle from the click. Tracking sets the snap marker again, which
    // is why it is switched off once more before the object changes.
    rotate_track(*s, lparam);
    snapmarker_off();
    rotateobject_apply(*s);
    end_mode();
    return 0;
}

LRESULT rotateobject_on_rbuttondown(HWND main, WPARAM, LPARAM)
{
    ROTATEOBJECT_STATE* s = g_rotate.get();
    if (!s)
        return 0;
    if (s->step == 1) {
        locator_chosen(main, *s);
        return 0;
    }
    feedback_erase(*s);
    end_mode();
    return 0;
}

LRESULT rotateobject_on_keydown(HWND main, WPARAM key, LPARAM)
{
    ROTATEOBJECT_STATE* s = g_rotate.get();
    if (!s)
        return 0;
    if (s->step == 0 && key == 'A') {
        objmode_snapmarker_erase();
        set_modecursor(CURSOR_ARROW);
        double angle = s->angle;
        const int ok = cmdline_getvalue(main, "ROTATION ANGLE:", angle, UT_ANGLE);
        // The outline was drawn with the old angle, so it is erased before the typed one is
        // stored. A cancelled entry leaves the object unturned, and the mode ends in both cases.
        feedback_erase(*s);
        if (ok) {
            s->angle = normalize_angle(angle);
            rotateobject_apply(*s);
        }
        end_mode();
    } else {
        placing_keys(main, *s, key);
    }
    return 0;
}

LRESULT rotateobject_on_endmode(HWND, WPARAM, LPARAM)
{
    // Covers an end reached with the outline still up. After a handler that has already erased it,
    // the cleared flag keeps this from drawing it again.
    if (ROTATEOBJECT_STATE* s = g_rotate.get())
        feedback_erase(*s);
    g_rotate.reset();
    objmode_finish(ROTATE, CMD_ROTATEOBJECT);
    return 0;
}

LRESULT rotateobject_on_resetcursor(HWND, WPARAM, LPARAM) { return placing_resetcursor(g_rotate); }

LRESULT rotateobject_on_walkdone(HWND main, WPARAM accepted, LPARAM)
{
    return locator_walkdone(g_rotate, main, accepted);
}

LRESULT rotateobject_on_redraw(HWND, WPARAM, LPARAM) { return placing_redraw(g_rotate); }

// ---- Mirror Object ----

// The box of the object as the arrow keys and the angle see it.
int mirror_box(const MIRROROBJECT_STATE& s, PNT2D& min, PNT2D& max)
{
    // Stays null when the object is not found or the kind has no box, which gives 0. A group has
    // no stored box here: its extents are fetched straight into min and max.
    const OBJ_BOX* box = nullptr;
    switch (s.object_kind) {
    case OBJ_PLANE: box = find_plane(s.object_id) ? &find_plane(s.object_id)->box : nullptr; break;
    case OBJ_HOLE: box = find_hole(s.object_id) ? &find_hole(s.object_id)->box : nullptr; break;
    case OBJ_DETAIL: box = find_detail(s.object_id) ? &find_detail(s.object_id)->box : nullptr; break;
    case OBJ_GROUP: return objects_group_extents(s.object_id, min, max);
    default: break;
    }
    if (!box)
        return 0;
    min = PNT2D{box->xmin, box->ymin, 0};
    max = PNT2D{box->xmax, box->ymax, 0};
    return 1;
}

// Applying the axis ends the mode and with it the life of s, so callers must return without
// touching the state again.
void mirror_axis_chosen(MIRROROBJECT_STATE& s, const PNT2D& a, const PNT2D& b)
{
    s.axis_a = a;
    s.axis_b = b;
    mirrorobject_apply(s);
}

LRESULT mirrorobject_on_initmode(HWND, WPARAM, LPARAM)
{
    MIRROROBJECT_STATE* s = objmode_start(g_mirror, MIRROR);
    if (!s)
        return 0;
    int id = -1, kind = OBJ_NONE;
    if (!objmode_current_object(id, kind))
        return 0;
    PNT2D first;
    // Only tests that the object has points to mirror; the point itself is not used.
    if (!objects_firstpoint(id, kind, first)) {
        end_mode();
        return 0;
    }
    s->object_id = id;
    s->object_kind = kind;
    set_modecursor(CURSOR_SELECT);
    set_prompt("SELECT OBJECT EDGE FOR MIRROR AXIS (F2 to walk through list), Arrow Keys, A (Angle)");
    return 0;
}

LRESULT mirrorobject_on_mousemove(HWND, WPARAM, LPARAM lparam)
{
    objmode_overview(lparam);
    return 0;
}

LRESULT mirrorobject_on_lbuttondown(HWND, WPARAM, LPARAM lparam)
{
    MIRROROBJECT_STATE* s = g_mirror.get();
    if (!s)
        return 0;
    objmode_overview(lparam);
    const POINT px = lparam_point(lparam);
    PNT2D a, b;
    // An edge of the object itself wins over a help line under the same pixel. If neither is hit,
    // the mode keeps waiting for an axis.
    if (hit_point(s->object_id, s->object_kind, px, 1, a, b)) {
        mirror_axis_chosen(*s, a, b);
        return 0;
    }
    POINT_REC r1, r2;
    if (pick_point(px.x, px.y, PICK_HELPLINES, r1, r2, 1))
        mirror_axis_chosen(*s, PNT2D{r1.x, r1.y, 0}, PNT2D{r2.x, r2.y, 0});
    return 0;
}

LRESULT mirrorobject_on_keydown(HWND main, WPARAM key, LPARAM)
{
    MIRROROBJECT_STATE* s = g_mirror.get();
    if (!s)
        return 0;
    PNT2D min, max, a, b;
    switch (key) {
    // The walk goes over edges here, unlike the point walk for a locator, and its result arrives
    // later in mirrorobject_on_walkdone.
    case VK_F2: objectwalk_start(s->object_id, s->object_kind, 1, 1, 1); break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (mirror_box(*s, min, max)) {
            mirrorobject_arrow_axis(key, min, max, a, b);
            mirror_axis_chosen(*s, a, b);
        }
        break;
    case 'A': {
        double angle = 0.0;
        // Cancelling the angle ends the mode, while an object without a box leaves it running.
        if (!cmdline_getvalue(main, "MIRROR ANGLE:", angle, UT_ANGLE)) {
            end_mode();
            break;
        }
        if (mirror_box(*s, min, max)) {
            mirrorobject_angle_axis(angle, min, max, a, b);
            mirror_axis_chosen(*s, a, b);
        }
        break;
    }
    default: objmode_defaultkeys(main, key); break;
    }
    return 0;
}

LRESULT mirrorobject_on_rbuttondown(HWND, WPARAM, LPARAM)
{
    end_mode();
    return 0;
}

LRESULT mirrorobject_on_endmode(HWND, WPARAM, LPARAM)
{
    g_mirror.reset();
    // The copy's checkpoint comes with the end of Move Object.
    objmode_finish(MIRROR, 0);
    return 0;
}

LRESULT mirrorobject_on_walkdone(HWND, WPARAM accepted, LPARAM)
{
    MIRROROBJECT_STATE* s = g_mirror.get();
    if (!s)
        return 0;
    PNT2D a, b;
    // Unlike the locator walk, a cancelled or empty walk ends the whole mode and no copy is made.
    if (!accepted || !walked_edge(a, b)) {
        end_mode();
        return 0;
    }
    mirror_axis_chosen(*s, a, b);
    return 0;
}

// The new object becomes the current one, shown in the selection bar.
void new_current_object(int id, int kind)
{
    // Set first, because the selection bar calls take no id and have to find the new object as the
    // current one.
    set_currentobject(id, kind);
    giline_fill_objects();
    giline_select_object();
    project_changed();
    redraw_view(1, 0);
}

}  // namespace

// These return null while the mode is not running. The pointer is good only until the mode ends.
const MOVEOBJECT_STATE* moveobject_state() { return g_move.get(); }
const ROTATEOBJECT_STATE* rotateobject_state() { return g_rotate.get(); }
const MIRROROBJECT_STATE* mirrorobject_state() { return g_mirror.get(); }

LRESULT moveobject_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // The handlers are matched to messages by position alone. They share one signature, so two
    // swapped entries would still compile; keep the same order in all three tables.
    static constexpr OBJMODE_ROUTES routes{
        moveobject_on_initmode,    moveobject_on_mousemove, moveobject_on_keydown,
        moveobject_on_lbuttondown, moveobject_on_rbuttondown, moveobject_on_endmode,
        moveobject_on_resetcursor, moveobject_on_walkdone,  moveobject_on_redraw};
    return objmode_route(routes, main, msg, wparam, lparam);
}

LRESULT rotateobject_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    static constexpr OBJMODE_ROUTES routes{
        rotateobject_on_initmode,    rotateobject_on_mousemove, rotateobject_on_keydown,
        rotateobject_on_lbuttondown, rotateobject_on_rbuttondown, rotateobject_on_endmode,
        rotateobject_on_resetcursor, rotateobject_on_walkdone,  rotateobject_on_redraw};
    return objmode_route(routes, main, msg, wparam, lparam);
}

LRESULT mirrorobject_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Mirror has no figures: nothing to reset or redraw.
    static constexpr OBJMODE_ROUTES routes{mirrorobject_on_initmode,
                                           mirrorobject_on_mousemove,
                                           mirrorobject_on_keydown,
                                           mirrorobject_on_lbuttondown,
                                           mirrorobject_on_rbuttondown,
                                           mirrorobject_on_endmode,
                                           nullptr,
                                           mirrorobject_on_walkdone,
                                           nullptr};
    return objmode_route(routes, main, msg, wparam, lparam);
}

std::string moveobject_prompt(int kind, int step)
{
    if (step == 1)
        return "SELECT LOCATOR POINT (F2 to walk through list)";
    return std::string("POSITION ") + objmode_kind_word(kind) +
           " OBJECT    A (Adjust), R (Reference), L (Locator Point)";
}

std::string rotateobject_prompt(int kind, int step)
{
    if (step == 1)
        return "SELECT LOCATOR POINT (F2 to walk through list)";
    return std::string("ROTATE ") + objmode_kind_word(kind) + " OBJECT    A (Angle), R (Reference), L (Locator Point)";
}

int objects_first_locator(int id, int kind, PNT2D& point)
{
    // The walk cannot be stopped early, so the flag keeps later outlines from replacing the first
    // hit. When a plane has no points but its cutout does, the cutout's point 0 is taken; with
    // none at all, point is left as it was.
    int found = 0;
    for_each_outline(id, kind, [&](const PNT2D* pts, int n, bool) {
        if (!found && n > 0) {
            point = pts[0];
            found = 1;
        }
    });
    return found;
}

int moveobject_apply(const MOVEOBJECT_STATE& state)
{
    // A click on the pixel of the locator is no move: an offset within the
    // point tolerance is taken as none.
    MOVEOBJECT_STATE s = state;
    if (pnts_equal(s.locator, moved(s, s.locator)))
        s.dx = s.dy = 0.0;
    int negative = 0;
    // The argument 1 makes this a trial run that only reports negative coordinates; the call with
    // 0 below makes the change. A point at x 10 with dx -12 would land at -2, so the whole object
    // stays put.
    objects_move(s.object_id, s.object_kind, s.dx, s.dy, 1, negative);
    if (negative) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        copy_unplaced(s);
        return 0;
    }
    objects_move(s.object_id, s.object_kind, s.dx, s.dy, 0, negative);
    project_changed();
    // A copy set down with no offset still lies where it was made, so the message appears although
    // the result is 1.
    if (s.dx == 0.0 && s.dy == 0.0)
        copy_unplaced(s);
    return 1;
}

int rotateobject_apply(const ROTATEOBJECT_STATE& s)
{
    int negative = 0;
    // Same two passes as for a move: the trial must succeed for the whole object before anything
    // is turned.
    objects_rotate(s.object_id, s.object_kind, s.centre.x, s.centre.y, s.angle, 1, negative);
    if (negative) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        return 0;
    }
    objects_rotate(s.object_id, s.object_kind, s.centre.x, s.centre.y, s.angle, 0, negative);
    project_changed();
    return 1;
}

int mirrorobject_apply(const MIRROROBJECT_STATE& s)
{
    int new_id = -1;
    const int kind = s.object_kind;
    if (!objects_mirror(s.object_id, kind, s.axis_a, s.axis_b, new_id)) {
        end_mode();
        return 0;
    }
    // The copy must be current before Move Object starts, because its initmode handler takes
    // whatever object is current.
    new_current_object(new_id, kind);
    // Mirror ends before the next mode starts. The argument s may be the state that this frees, so
    // it is not read from here on.
    end_mode();
    set_helptopic(HELP_MOVEOBJECT);
    toolbar_setbutton(CMD_MOVEOBJECT, 1);
    start_mode(MODE_MOVEOBJECT, MOVEOBJECT_MIRROR);
    return 1;
}

double rotateobject_angle(const PNT2D& centre, const PNT2D& locator, const PNT2D& p, int attached)
{
    // A cursor on the centre has no bearing, so the angle is 0.
    if (pnts_equal(p, centre))
        return 0.0;
    double a = pnt_bearing(centre, p);
    // Turns the locator's bearing onto the cursor's. Cursor bearing 30.4 and locator bearing 90
    // give 30.4 + 360 - 90 = 300.4, rounded to 300 unless attached. A locator on the centre has no
    // bearing of its own, so the cursor's is used as it is.
    if (!pnts_equal(locator, centre))
        a += 360.0 - pnt_bearing(centre, locator);
    if (!attached)
        a = std::round(a);
    // Normalising after the rounding matters: 359.7 rounds to 360 and must come out as 0.
    return normalize_angle(a);
}

void mirrorobject_arrow_axis(WPARAM key, const PNT2D& min, const PNT2D& max, PNT2D& a, PNT2D& b)
{
    // For a box from (0, 0) to (10, 5), Left gives (10, 5) to (10, 0), Up (10, 0) to (0, 0), Right
    // (0, 0) to (0, 5) and Down (0, 5) to (10, 5). In that order the sides run once round the box.
    // Down shares the default with other keys, so callers filter the key first.
    switch (key) {
    case VK_LEFT:
        a = PNT2D{max.x, max.y, 0};
        b = PNT2D{max.x, min.y, 0};
        break;
    case VK_UP:
        a = PNT2D{max.x, min.y, 0};
        b = PNT2D{min.x, min.y, 0};
        break;
    case VK_RIGHT:
        a = PNT2D{min.x, min.y, 0};
        b = PNT2D{min.x, max.y, 0};
        break;
    default:
        a = PNT2D{min.x, max.y, 0};
        b = PNT2D{max.x, max.y, 0};
        break;
    }
}

void mirrorobject_angle_axis(double angle, const PNT2D& min, const PNT2D& max, PNT2D& a, PNT2D& b)
{
    // Each quarter turn picks one corner, and a limit belongs to the next quarter: exactly 90
    // takes (max.x, min.y). The axis leaves the corner at the angle less 90 degrees, so 30 starts
    // at (min.x, min.y) with bearing 300, and 200 starts at (max.x, max.y) with bearing 110.
    const double t = normalize_angle(angle);
    if (t < 90.0)
        a = PNT2D{min.x, min.y, 0};
    else if (t < 180.0)
        a = PNT2D{max.x, min.y, 0};
    else if (t < 270.0)
        a = PNT2D{max.x, max.y, 0};
    else
        a = PNT2D{min.x, max.y, 0};
    b = a;
    pnt_at_bearing(b, a, 100.0, normalize_angle(t - 90.0));
}

int copyobject_fn()
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    int id = -1, kind = OBJ_NONE;
    get_currentobject(id, kind);
    if (id == -1) {
        show_message("WARNING: No Object currently selected.");
        return 0;
    }
    int new_id = -1;
    // A failed copy returns before the selection changes, so the original stays current. On
    // success the copy is current and ready for Move Object, which the caller has to start.
    if (!objects_copy(id, kind, new_id))
        return 0;
    new_current_object(new_id, kind);
    return 1;
}

void install_moveobject_modes()
{
    // Mirror hands its copy to Move Object, so these two belong together: without the first, a
    // mirrored copy could not be placed.
    register_modeproc(MODE_MOVEOBJECT, moveobject_proc);
    register_modeproc(MODE_ROTATEOBJECT, rotateobject_proc);
    register_modeproc(MODE_MIRROROBJECT, mirrorobject_proc);
}
