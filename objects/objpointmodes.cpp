/*
 * Runs the three plan view modes that move, insert and delete points of the current object, or of
 * a group's members. Each mode's proc passes window messages through a table of handlers; the move
 * and insert handlers forward to shared pointmode_ functions steered by a constant POINTMODE
 * record, while deletion has handlers of its own. A click or the object walk fills count and
 * entries in the mode's state, and the apply function edits those entries. The state sits in a
 * global unique_ptr that the end handler resets, so code must check it again after anything that
 * can end the mode. The rubber band is erased by drawing it a second time, so it must be erased
 * before the data it is drawn from changes.
 */
#include "objects/objpointmodes.h"

#include <memory>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "model/message.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "objects/objlists.h"
#include "objects/objmodes.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr int MSG_NEGATIVE_POINT = 601;

std::unique_ptr<OBJPOINT_STATE> g_adjust;
std::unique_ptr<OBJPOINT_STATE> g_add;
std::unique_ptr<REMOVEOBJPOINT_STATE> g_remove;

// ---- What sets the three modes apart ----

// Modes 78 and 79 run the same steps; these are their differences.
struct POINTMODE {
    // Handed to objmode_start and objmode_finish; its mode number also selects the repeat flag
    // after an edit.
    OBJMODE_INFO info;
    int edges;    // picks and walks edges (79) or points
    int details;  // a group's details are picked too (78)
    std::string (*prompt)(int kind, int step);
    void (*rubberband)(ObjRubberPass& pass, const OBJPOINT_STATE& s);
    int (*apply)(const OBJPOINT_STATE& s);
    // A reference to the global pointer, so the shared functions can create and reset the state
    // although the record itself is const.
    std::unique_ptr<OBJPOINT_STATE>& state;
};

// Declared ahead because the records below take their addresses, while the bodies stand further
// down with the feedback code.
void adjustobjectpoint_rubberband(ObjRubberPass& pass, const OBJPOINT_STATE& s);
void addobjectpoint_rubberband(ObjRubberPass& pass, const OBJPOINT_STATE& s);

// Picks points (edges 0) and lets a group's details move along with its planes and cutouts
// (details 1).
const POINTMODE ADJUST{{MODE_ADJUSTOBJECTPOINT, CMD_ADJUSTOBJECTPOINT, "adjustobjectpoint_on_initmode", false},
                       0,
                       1,
                       adjustobjectpoint_prompt,
                       adjustobjectpoint_rubberband,
                       adjustobjectpoint_apply,
                       g_adjust};
// Picks edges (edges 1) and leaves a group's details out (details 0), in line with
// pointmode_initmode, which refuses a single detail in this mode.
const POINTMODE ADD{{MODE_ADDOBJECTPOINT, CMD_ADDOBJECTPOINT, "addobjectpoint_on_initmode", false},
                    1,
                    0,
                    addobjectpoint_prompt,
                    addobjectpoint_rubberband,
                    addobjectpoint_apply,
                    g_add};
// No POINTMODE record is needed here: deletion has no placing step and no rubber band, so it
// shares only the picking code with the other two modes.
const OBJMODE_INFO REMOVE{MODE_REMOVEOBJECTPOINT, CMD_REMOVEOBJECTPOINT, "removeobjectpoint_on_initmode", true};

std::string select_prompt(int kind, const char* what)
{
    return std::string("SELECT ") + objmode_kind_word(kind) + " " + what + " (F2 to walk through list)";
}

std::string place_prompt(const char* verb, int kind)
{
    return std::string(verb) + " " + objmode_kind_word(kind) + " POINT    A (Adjust), R (Reference)";
}

// Point i of an object (the zero point when it has none).
PNT2D object_point(const OBJWALK_ENTRY& e)
{
    PNT2D a, b;
    // Edge i starts at point i, so its first end is the point wanted and the second end is
    // dropped.
    objects_get_edge(e.id, e.kind, e.i, a, b);
    return a;
}

// The end of an object walk over the picked entries: cancelled, the mode
// ends; accepted, the walk's choice is taken into count and entries. True
// when the choice holds an entry to act on.
bool take_walk_choice(WPARAM accepted, std::int32_t& count, OBJWALK_ENTRIES& entries)
{
    if (!accepted) {
        end_mode();
        return false;
    }
    int chosen = 0;
    objectwalk_get(chosen, entries);
    count = chosen;
    // An accepted walk without entries returns false but does not end the mode, so the user can go
    // on selecting.
    return chosen > 0;
}

// ---- Choosing ----

// The entries under a pixel: on a group every member point or edge the
// pick box covers; on a single object its first point or edge there.
int pick_entries(int id, int kind, POINT px, int edges, int details, std::int32_t& count, OBJWALK_ENTRIES& entries)
{
    count = 0;
    if (kind == OBJ_GROUP) {
        // The hit count doubles as the number of filled entries; the caller must not read beyond
        // it.
        count = objects_group_hits(id, px.x, px.y, edges, details, entries);
        return count > 0;
    }
    int i = -1, j = -1, hit = 0;
    switch (kind) {
    case OBJ_PLANE: hit = objects_hittest_plane(id, px.x, px.y, edges, i, j); break;
    case OBJ_HOLE: hit = objects_hittest_hole(id, px.x, px.y, edges, i, j); break;
    case OBJ_DETAIL: hit = objects_hittest_detail(id, px.x, px.y, edges, i, j); break;
    default: break;
    }
    if (!hit)
        return 0;
    // For points, j is set to the following vertex, wrapping at the end: with 4 points, i = 3
    // gives (3 + 1) % 4 = 0. The test on n avoids a division by zero. For edges, j stays as the
    // hit test gave it.
    if (!edges) {
        const int n = objects_pointcount(id, kind);
        j = n > 0 ? (i + 1) % n : -1;
    }
    entries[0] = OBJWALK_ENTRY{id, kind, edges, i, j};
    count = 1;
    return 1;
}

// ---- Modes 78 and 79 ----

// The rubber band and the snap marker drawn once more: shown when they
// were not, erased when they were.
void toggle_feedback(ObjRubberPass& pass, const POINTMODE& m, OBJPOINT_STATE& s)
{
    pass.new_pass();
    m.rubberband(pass, s);
    snapmarker_draw(pass.dc());
    // The flag follows what is on the screen. The position, the entries and the marker must be the
    // same in the erasing call as in the drawing call, or the old figure stays on the plan.
    s.feedback_shown = !s.feedback_shown;
}

// The rubber band and the snap marker erased; the marker forgotten.
void erase_feedback(const POINTMODE& m, OBJPOINT_STATE& s)
{
    if (s.feedback_shown) {
        ObjRubberPass pass;
        toggle_feedback(pass, m, s);
    }
    // This has to come after the toggle, which draws the marker over itself and so needs it still
    // set.
    snapmarker_off();
}

// Used both when the mode starts and when it repeats. Setting count to 0 is enough to drop the old
// choice, since the loops over entries run only up to count.
void back_to_step0(const POINTMODE& m, OBJPOINT_STATE& s)
{
    s.step = 0;
    s.count = 0;
    set_modecursor(CURSOR_SELECT);
    set_prompt(m.prompt(s.object_kind, 0).c_str());
}

// The edit at the new position, then the repeat rule.
void apply_and_repeat(const POINTMODE& m, OBJPOINT_STATE& s)
{
    // The result is not looked at: a position refused as negative follows the same repeat rule as
    // a completed edit.
    m.apply(s);
    // If the mode ended meanwhile, s refers to a freed state. That is why the global pointer is
    // tested and used here instead of s.
    if (objmode_repeat(m.info.mode) && m.state)
        back_to_step0(m, *m.state);
}

// Entries chosen: step 1 from the first entry's point.
void select_entries(const POINTMODE& m, HWND main, OBJPOINT_STATE& s)
{
    // Needs at least one entry, which both callers make sure of. With several entries only the
    // first sets the start, the others lying under the same pick.
    s.start_position = object_point(s.entries[0]);
    s.new_position = s.start_position;
    s.step = 1;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(m.prompt(s.object_kind, 1).c_str());
    move_refpoint_marked(s.start_position.x, s.start_position.y);
    {
        ObjRubberPass pass;
        s.feedback_shown = false;
        toggle_feedback(pass, m, s);
    }
    refresh_mousemove(main);
}

LRESULT pointmode_initmode(const POINTMODE& m)
{
    OBJPOINT_STATE* s = objmode_start(m.state, m.info);
    if (!s)
        return 0;
    int id = -1, kind = OBJ_NONE;
    if (!objmode_current_object(id, kind))
        return 0;
    // Only the inserting mode has edges set, so a detail is refused there and accepted when points
    // are moved.
    if (m.edges && kind == OBJ_DETAIL) {
        show_message("WARNING: Cannot add points to Detail Object.");
        end_mode();
        return 0;
    }
    s->object_id = id;
    s->object_kind = kind;
    back_to_step0(m, *s);
    return 0;
}

LRESULT pointmode_mousemove(const POINTMODE& m, LPARAM lparam)
{
    OBJPOINT_STATE* s = m.state.get();
    if (s && s->step == 1) {
        PNT2D p;
        objmode_inputpoint(lparam, p);
        {
            ObjRubberPass pass;
            // Erase with the old position, store the new one, then draw. If new_position or the
            // marker changed first, the erasing pass would trace the wrong lines and leave the old
            // ones behind.
            if (s->feedback_shown)
                toggle_feedback(pass, m, *s);
            s->new_position = p;
            snapmarker_set(1, p.x, p.y);
            toggle_feedback(pass, m, *s);
        }
        objmode_readouts(p);
    }
    // Done for each move, whatever the step and even without a state.
    objmode_overview(lparam);
    return 0;
}

LRESULT pointmode_lbuttondown(const POINTMODE& m, HWND main, LPARAM lparam)
{
    OBJPOINT_STATE* s = m.state.get();
    if (!s)
        return 0;
    objmode_overview(lparam);
    if (s->step == 0) {
        // A click that hits nothing leaves step 0 as it is, so the user can simply click again.
        if (pick_entries(s->object_id, s->object_kind, lparam_point(lparam), m.edges, m.details, s->count,
                         s->entries))
            select_entries(m, main, *s);
        return 0;
    }
    PNT2D p;
    objmode_inputpoint(lparam, p);
    // The figures go first, since erasing them redraws from the new_position that the next line
    // overwrites. The edit then redraws the plan without a stale band on it.
    erase_feedback(m, *s);
    s->new_position = p;
    apply_and_repeat(m, *s);
    return 0;
}

LRESULT pointmode_rbuttondown(const POINTMODE& m)
{
    // Erased here while the state still exists. The end handler erases too, but by then
    // feedback_shown is false and nothing is drawn twice.
    if (OBJPOINT_STATE* s = m.state.get())
        erase_feedback(m, *s);
    end_mode();
    return 0;
}

LRESULT pointmode_keydown(const POINTMODE& m, HWND main, WPARAM key)
{
    OBJPOINT_STATE* s = m.state.get();
    if (!s)
        return 0;
    if (s->step == 0 && key == VK_F2) {
        // The choice does not come back from this call but later, through pointmode_walkdone.
        objectwalk_start(s->object_id, s->object_kind, m.edges, 0, m.details);
    } else if (s->step == 1 && key == 'A') {
        // The band is taken off before the offsets are asked for. If none are given, the mode ends
        // instead of going back to placing.
        erase_feedback(m, *s);
        PNT2D p;
        if (!objmode_typed_offset(main, s->new_position, p)) {
            end_mode();
            return 0;
        }
        s->new_position = p;
        apply_and_repeat(m, *s);
    } else if (s->step == 1 && key == 'R') {
        objmode_refpoint_key();
    } else {
        // Also reached by F2 during placing and by A or R during selection, as those keys have a
        // meaning of their own in one step only.
        objmode_defaultkeys(main, key);
    }
    return 0;
}

LRESULT pointmode_endmode(const POINTMODE& m)
{
    // Ended from outside while placing: the figures go with the mode.
    if (OBJPOINT_STATE* s = m.state.get())
        erase_feedback(m, *s);
    // Reset before objmode_finish, so the public state accessors already give null while the
    // finishing code runs.
    m.state.reset();
    objmode_finish(m.info, m.info.command);
    return 0;
}

LRESULT pointmode_resetcursor(const POINTMODE& m)
{
    // Only the placing cursor is put back here; in step 0 the handler changes nothing.
    if (m.state && m.state->step == 1)
        set_modecursor(CURSOR_CROSS2);
    return 0;
}

LRESULT pointmode_walkdone(const POINTMODE& m, HWND main, WPARAM accepted)
{
    OBJPOINT_STATE* s = m.state.get();
    // A walk that reports back when entries are already chosen is ignored, so it cannot replace
    // them in the middle of placing.
    if (!s || s->step != 0)
        return 0;
    // On a cancelled walk the call ends the mode and s may be gone, so s is used again only when
    // the call returns true.
    if (take_walk_choice(accepted, s->count, s->entries))
        select_entries(m, main, *s);
    return 0;
}

LRESULT pointmode_redraw(const POINTMODE& m)
{
    OBJPOINT_STATE* s = m.state.get();
    if (!s || s->step != 1 || !s->feedback_shown)
        return 0;
    // The plan was drawn afresh: the figures are drawn once more.
    s->feedback_shown = false;
    ObjRubberPass pass;
    // With the flag cleared, the toggle draws and sets it back to true, so the next mouse move
    // erases just what is drawn here.
    toggle_feedback(pass, m, *s);
    return 0;
}

// ---- The named handlers of modes 78 and 79 ----

LRESULT adjustobjectpoint_on_initmode(HWND, WPARAM, LPARAM) { return pointmode_initmode(ADJUST); }
// The routing table holds plain function pointers, which cannot carry a POINTMODE. Each mode
// therefore needs its own set of thin forwards.
LRESULT adjustobjectpoint_on_mousemove(HWND, WPARAM, LPARAM l) { return pointmode_mousemove(ADJUST, l); }
LRESULT adjustobjectpoint_on_keydown(HWND h, WPARAM w, LPARAM) { return pointmode_keydown(ADJUST, h, w); }
LRESULT adjustobjectpoint_on_lbuttondown(HWND h, WPARAM, LPARAM l) { return pointmode_lbuttondown(ADJUST, h, l); }
LRESULT adjustobjectpoint_on_rbuttondown(HWND, WPARAM, LPARAM) { return pointmode_rbuttondown(ADJUST); }
LRESULT adjustobjectpoint_on_endmode(HWND, WPARAM, LPARAM) { return pointmode_endmode(ADJUST); }
LRESULT adjustobjectpoint_on_resetcursor(HWND, WPARAM, LPARAM) { return pointmode_resetcursor(ADJUST); }
LRESULT adjustobjectpoint_on_walkdone(HWND h, WPARAM w, LPARAM) { return pointmode_walkdone(ADJUST, h, w); }
LRESULT adjustobjectpoint_on_redraw(HWND, WPARAM, LPARAM) { return pointmode_redraw(ADJUST); }

LRESULT addobjectpoint_on_initmode(HWND, WPARAM, LPARAM) { return pointmode_initmode(ADD); }
LRESULT addobjectpoint_on_mousemove(HWND, WPARAM, LPARAM l) { return pointmode_mousemove(ADD, l); }
LRESULT addobjectpoint_on_keydown(HWND h, WPARAM w, LPARAM) { return pointmode_keydown(ADD, h, w); }
LRESULT addobjectpoint_on_lbuttondown(HWND h, WPARAM, LPARAM l) { return pointmode_lbuttondown(ADD, h, l); }
LRESULT addobjectpoint_on_rbuttondown(HWND, WPARAM, LPARAM) { return pointmode_rbuttondown(ADD); }
LRESULT addobjectpoint_on_endmode(HWND, WPARAM, LPARAM) { return pointmode_endmode(ADD); }
LRESULT addobjectpoint_on_resetcursor(HWND, WPARAM, LPARAM) { return pointmode_resetcursor(ADD); }
LRESULT addobjectpoint_on_walkdone(HWND h, WPARAM w, LPARAM) { return pointmode_walkdone(ADD, h, w); }
LRESULT addobjectpoint_on_redraw(HWND, WPARAM, LPARAM) { return pointmode_redraw(ADD); }

// ---- Mode 80 ----

void remove_prompt(const REMOVEOBJPOINT_STATE& s) { set_prompt(removeobjectpoint_prompt(s.object_kind).c_str()); }

void remove_and_repeat(REMOVEOBJPOINT_STATE& s)
{
    removeobjectpoint_apply(s);
    // The entries' indices no longer fit the polygons once points are gone, so the choice is
    // dropped at once. This also happens before objmode_repeat, while s is certain to exist.
    s.count = 0;
    if (objmode_repeat(MODE_REMOVEOBJECTPOINT) && g_remove) {
        set_modecursor(CURSOR_SELECT);
        remove_prompt(*g_remove);
    }
}

LRESULT removeobjectpoint_on_initmode(HWND, WPARAM, LPARAM)
{
    REMOVEOBJPOINT_STATE* s = objmode_start(g_remove, REMOVE);
    if (!s)
        return 0;
    int id = -1, kind = OBJ_NONE;
    if (!objmode_current_object(id, kind))
        return 0;
    // A single detail is refused at the start. On a group, the details argument of 0 in the pick
    // and the walk keeps member details out.
    if (kind == OBJ_DETAIL) {
        show_message("WARNING: Detail Object points cannot be removed.");
        end_mode();
        return 0;
    }
    s->object_id = id;
    s->object_kind = kind;
    set_modecursor(CURSOR_SELECT);
    remove_prompt(*s);
    return 0;
}

LRESULT removeobjectpoint_on_mousemove(HWND, WPARAM, LPARAM lparam)
{
    objmode_overview(lparam);
    return 0;
}

LRESULT removeobjectpoint_on_keydown(HWND main, WPARAM key, LPARAM)
{
    if (!g_remove)
        return 0;
    // The walk gets the same settings as the click below: points, not edges, and no details.
    if (key == VK_F2)
        objectwalk_start(g_remove->object_id, g_remove->object_kind, 0, 0, 0);
    else
        objmode_defaultkeys(main, key);
    return 0;
}

LRESULT removeobjectpoint_on_lbuttondown(HWND, WPARAM, LPARAM lparam)
{
    REMOVEOBJPOINT_STATE* s = g_remove.get();
    if (!s)
        return 0;
    objmode_overview(lparam);
    // There is no position to place, so a hit deletes at once; a miss changes nothing.
    if (pick_entries(s->object_id, s->object_kind, lparam_point(lparam), 0, 0, s->count, s->entries))
        remove_and_repeat(*s);
    return 0;
}

LRESULT removeobjectpoint_on_endmode(HWND, WPARAM, LPARAM)
{
    g_remove.reset();
    objmode_finish(REMOVE, REMOVE.command);
    return 0;
}

LRESULT removeobjectpoint_on_walkdone(HWND, WPARAM accepted, LPARAM)
{
    REMOVEOBJPOINT_STATE* s = g_remove.get();
    if (!s)
        return 0;
    // No step test is needed as in the other modes, because this mode is always selecting. A
    // cancelled walk ends it, so s is not touched after a false result.
    if (take_walk_choice(accepted, s->count, s->entries))
        remove_and_repeat(*s);
    return 0;
}

LRESULT end_at_right_click(HWND, WPARAM, LPARAM)
{
    end_mode();
    return 0;
}

// ---- Feedback ----

void adjustobjectpoint_rubberband(ObjRubberPass& pass, const OBJPOINT_STATE& s)
{
    // Shows each chosen point's two edges as they would run after the move, from its neighbours to
    // the new position.
    for (int k = 0; k < s.count; ++k) {
        const OBJWALK_ENTRY& e = s.entries[static_cast<std::size_t>(k)];
        const int n = objects_pointcount(e.id, e.kind);
        // An object without points would make the modulo below divide by zero.
        if (n <= 0)
            continue;
        PNT2D prev, here, next;
        // Adding n before the modulo keeps the index from going negative: for point 0 of 4, (0 - 1
        // + 4) % 4 = 3, the closing edge from point 3 to point 0. The old position in here is
        // fetched but not drawn.
        objects_get_edge(e.id, e.kind, (e.i - 1 + n) % n, prev, here);
        objects_get_edge(e.id, e.kind, e.i, here, next);
        pass.segment(prev, s.new_position);
        pass.segment(s.new_position, next);
    }
}

// Draws the two edges that would replace each chosen edge, running through the new position. An
// entry whose edge cannot be fetched is skipped.
void addobjectpoint_rubberband(ObjRubberPass& pass, const OBJPOINT_STATE& s)
{
    for (int k = 0; k < s.count; ++k) {
        const OBJWALK_ENTRY& e = s.entries[static_cast<std::size_t>(k)];
        PNT2D a, b;
        if (!objects_get_edge(e.id, e.kind, e.i, a, b))
            continue;
        pass.segment(a, s.new_position);
        pass.segment(s.new_position, b);
    }
}

// Zero is allowed: (0, 5) passes, while (-0.1, 5) is refused.
bool negative(const PNT2D& p) { return p.x < 0.0 || p.y < 0.0; }

// Called once after the loop over the entries, so an edit on a whole group gives one redraw, not
// one for each member.
void edited()
{
    project_changed();
    redraw_view(1, 0);
}

}  // namespace

// The pointer is borrowed: it dangles once the mode's end handler resets the state, so callers
// should fetch it anew and not keep it.
const OBJPOINT_STATE* adjustobjectpoint_state() { return g_adjust.get(); }
const OBJPOINT_STATE* addobjectpoint_state() { return g_add.get(); }
const REMOVEOBJPOINT_STATE* removeobjectpoint_state() { return g_remove.get(); }

LRESULT adjustobjectpoint_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // The slots are positional and the handlers share one signature, so two swapped entries would
    // still compile. The order is init, mouse move, key, left button, right button, end, cursor,
    // walk done, redraw.
    static constexpr OBJMODE_ROUTES routes{
        adjustobjectpoint_on_initmode,    adjustobjectpoint_on_mousemove, adjustobjectpoint_on_keydown,
        adjustobjectpoint_on_lbuttondown, adjustobjectpoint_on_rbuttondown, adjustobjectpoint_on_endmode,
        adjustobjectpoint_on_resetcursor, adjustobjectpoint_on_walkdone,  adjustobjectpoint_on_redraw};
    return objmode_route(routes, main, msg, wparam, lparam);
}

LRESULT addobjectpoint_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    static constexpr OBJMODE_ROUTES routes{
        addobjectpoint_on_initmode,    addobjectpoint_on_mousemove, addobjectpoint_on_keydown,
        addobjectpoint_on_lbuttondown, addobjectpoint_on_rbuttondown, addobjectpoint_on_endmode,
        addobjectpoint_on_resetcursor, addobjectpoint_on_walkdone,  addobjectpoint_on_redraw};
    return objmode_route(routes, main, msg, wparam, lparam);
}

LRESULT removeobjectpoint_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Remove Point has one step, no figures and its right click ends it.
    static constexpr OBJMODE_ROUTES routes{removeobjectpoint_on_initmode,
                                           removeobjectpoint_on_mousemove,
                                           removeobjectpoint_on_keydown,
                                           removeobjectpoint_on_lbuttondown,
                                           end_at_right_click,
                                           removeobjectpoint_on_endmode,
                                           nullptr,
                                           removeobjectpoint_on_walkdone,
                                           nullptr};
    return objmode_route(routes, main, msg, wparam, lparam);
}

std::string adjustobjectpoint_prompt(int kind, int step)
{
    return step == 0 ? select_prompt(kind, "POINT") : place_prompt("ADJUST", kind);
}

std::string addobjectpoint_prompt(int kind, int step)
{
    return step == 0 ? select_prompt(kind, "EDGE") : place_prompt("ADD", kind);
}

std::string removeobjectpoint_prompt(int kind) { return select_prompt(kind, "POINT"); }

int adjustobjectpoint_apply(const OBJPOINT_STATE& s)
{
    // Tested before the loop, so a refusal leaves all entries unchanged and none half done.
    if (negative(s.new_position)) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        return 0;
    }
    // All entries get the same coordinates, so corners that were only close enough to share the
    // pick box coincide exactly afterwards.
    for (int k = 0; k < s.count; ++k) {
        const OBJWALK_ENTRY& e = s.entries[static_cast<std::size_t>(k)];
        objects_setpoint(e.id, e.kind, e.i, s.new_position.x, s.new_position.y);
    }
    edited();
    return 1;
}

int addobjectpoint_apply(const OBJPOINT_STATE& s)
{
    if (negative(s.new_position)) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        return 0;
    }
    int any_full = 0;
    for (int k = 0; k < s.count; ++k) {
        const OBJWALK_ENTRY& e = s.entries[static_cast<std::size_t>(k)];
        // Cleared for each entry and gathered in any_full, so several full objects lead to a
        // single message after the loop. The other entries still get their point.
        int full = 0;
        objects_insertpoint(e.id, e.kind, e.i, s.new_position.x, s.new_position.y, full);
        any_full |= full;
    }
    if (any_full)
        show_message("Note that objects will not have maximum number of points exceeded.");
    edited();
    return 1;
}

int removeobjectpoint_apply(const REMOVEOBJPOINT_STATE& s)
{
    int any_refused = 0;
    for (int k = 0; k < s.count; ++k) {
        const OBJWALK_ENTRY& e = s.entries[static_cast<std::size_t>(k)];
        // Each object decides for itself whether it can lose a point, so one group member may
        // refuse while the others shrink. The refusals are gathered for one message.
        int refused = 0;
        switch (e.kind) {
        case OBJ_PLANE: objects_removepoint_plane(e.id, e.i, refused); break;
        case OBJ_HOLE: objects_removepoint_hole(e.id, e.i, refused); break;
        case OBJ_DETAIL: objects_removepoint_detail(e.id, e.i, refused); break;
        default: break;
        }
        any_refused |= refused;
    }
    if (any_refused)
        show_message("Note that objects will consist of at least three points.");
    // The project is marked as changed and redrawn even when each entry was refused, and the
    // result is still 1.
    edited();
    return 1;
}

void install_objectpoint_modes()
{
    register_modeproc(MODE_ADJUSTOBJECTPOINT, adjustobjectpoint_proc);
    register_modeproc(MODE_ADDOBJECTPOINT, addobjectpoint_proc);
    register_modeproc(MODE_REMOVEOBJECTPOINT, removeobjectpoint_proc);
}
