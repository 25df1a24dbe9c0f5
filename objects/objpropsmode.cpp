// Object Properties (mode 77): the dialog loop over the working copy, the
// seven pick steps with their inverting feedback and the write-back of OK.
#include "objects/objpropsmode.h"

#include <cmath>
#include <memory>
#include <unordered_set>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/helptopic.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/modes/repeatflag.h"
#include "planview/draw/rubberband.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "geometry/plangeom.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/units.h"
#include "objects/objestimate.h"
#include "objects/objlists.h"
#include "objects/objmodes.h"
#include "objects/objpick.h"
#include "objects/objsettings.h"
#include "objects/objwalk.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// The current step decides what each handler does with a mouse, key or redraw message. STEP_DIALOG
// means that no pick is pending. Steps 3 and 5 lead on to 4 and 6; a completed pick in any other
// step goes back to the dialog through objectprops_dlg.
enum : int {
    STEP_DIALOG = 0,
    STEP_OWNER = 1,
    STEP_SLOPEEDGE = 2,
    STEP_WINDOW1 = 3,
    STEP_WINDOW2 = 4,
    STEP_LOCATOR = 5,
    STEP_MATCH = 6,
    STEP_PARTIAL = 7,
};

constexpr int HELP_GROUP = 130;
constexpr int HELP_ENTEROBJECT = 110;

// The working copy and whether its feedback is on the plan view.
struct PropsMode {
    // The pick steps write their results here only. The stored objects change in apply, so Cancel
    // after several picks has nothing to undo.
    OBJECTPROPS_STATE s;
    // Has to match what is really on the view: the figure is inverted, so one drawing too many
    // shows it again instead of erasing it.
    bool shown = false;
};

// Null while the mode is not running, which is why the handlers test it before use.
// objectprops_on_endmode releases it.
std::unique_ptr<PropsMode> g_props;

const OBJMODE_INFO PROPS{MODE_OBJECTPROPS, CMD_OBJECTPROPS, "objectprops_on_initmode", false};

// The modulo closes the figure: four points give the segments 0-1, 1-2, 2-3 and 3-0. Fewer than
// two points draw nothing.
void outline(ObjRubberPass& pass, int count, const PNT2D* points)
{
    if (count < 2)
        return;
    for (int i = 0; i < count; ++i)
        pass.segment(points[i], points[(i + 1) % count]);
}

void plane_outline(ObjRubberPass& pass, int id)
{
    if (const PLANEOBJ_REC* p = find_plane(id))
        outline(pass, p->count, p->points.data());
}

// The planes that the window of steps 3 and 4 touches.
bool window_touches(const OBJECTPROPS_STATE& s, const PLANEOBJ_REC& p)
{
    return objects_rect_touches_polygon(p.count, p.points.data(), p.box, s.first_point, s.second_point) == 1;
}

// The edge of the working plane, from point i to point i + 1.
bool working_edge(const OBJECTPROPS_STATE& s, int i, PNT2D& a, PNT2D& b)
{
    const PLANEOBJ_REC& p = s.plane;
    // An index of -1 stands for no edge under the cursor. The result is then false, and a and b
    // stay as they were.
    if (i < 0 || i >= p.count)
        return false;
    a = p.points[static_cast<std::size_t>(i)];
    b = p.points[static_cast<std::size_t>((i + 1) % p.count)];
    return true;
}

// One drawing of the current step's figure: the same call again erases it.
void draw_figure(ObjRubberPass& pass, const OBJECTPROPS_STATE& s)
{
    // The figure is rebuilt from s and the object lists on each call, so erasing works only while
    // s still holds the values it was drawn with. Erase first, then change s.
    switch (s.step) {
    case STEP_OWNER: {
        if (s.picked_id == -1)
            break;
        // A hole or detail is owned by a plane, which has an outline of its own. A plane is owned
        // by a group, which is shown through its planes and their holes.
        if (s.kind != OBJ_PLANE) {
            plane_outline(pass, s.picked_id);
            break;
        }
        // Holes know only their owner plane, not the group, so the plane ids are collected first
        // and the holes matched against them.
        std::unordered_set<int> planes;
        for (const PLANEOBJ_REC& p : object_lists().planes)
            if (p.owner_group == s.picked_id) {
                planes.insert(p.id);
                outline(pass, p.count, p.points.data());
            }
        for (const HOLEOBJ_REC& h : object_lists().holes)
            if (planes.count(h.owner_plane))
                outline(pass, h.count, h.points.data());
        break;
    }
    case STEP_SLOPEEDGE: {
        PNT2D a, b;
        if (working_edge(s, s.index, a, b)) {
            // The direction is asked for with toggle 0, and the toggle goes to draw_edgearrow as a
            // separate argument. objectprops_setslopedir, in contrast, has the toggle worked into
            // the direction it stores.
            const double dir =
                objects_edge_slopedir(s.plane.count, s.plane.points.data(), s.plane.box, s.index, 0);
            draw_edgearrow(pass.dc(), a, b, dir, s.direction_toggle);
        }
        break;
    }
    case STEP_WINDOW1:
    case STEP_WINDOW2: {
        for (int id : s.owned_planes)
            plane_outline(pass, id);
        if (s.step != STEP_WINDOW2)
            break;
        // Planes already owned were outlined just above, so they are skipped here and drawn once.
        for (const PLANEOBJ_REC& p : object_lists().planes)
            if (!objects_idlist_contains(s.owned_planes, p.id) && window_touches(s, p))
                outline(pass, p.count, p.points.data());
        const PNT2D& c1 = s.first_point;
        const PNT2D& c2 = s.second_point;
        // The corners run around the rectangle, not across it: c1 (0,0) and c2 (10,5) give (0,0),
        // (10,0), (10,5), (0,5).
        const PNT2D corners[4] = {c1, {c2.x, c1.y, 0}, c2, {c1.x, c2.y, 0}};
        outline(pass, 4, corners);
        break;
    }
    case STEP_PARTIAL: {
        // An x of -1.0 is the mark objectprops_dlg sets for a step that has no point yet; the
        // first mouse move replaces it.
        if (s.first_point.x == -1.0)
            break;
        PNT2D e1, e2;
        // Two rays in opposite directions from the picked point make one line through it, parallel
        // to the slope direction.
        ray_endpoint(s.first_point, s.plane.slope_direction, e1);
        ray_endpoint(s.first_point, normalize_angle(s.plane.slope_direction + 180.0), e2);
        pass.segment(e1, e2);
        snapmarker_draw(pass.dc());
        break;
    }
    default: break;
    }
}

void feedback_toggle(ObjRubberPass& pass, PropsMode& m)
{
    pass.new_pass();
    draw_figure(pass, m.s);
    m.shown = !m.shown;
}

// For a view that does not hold the figure, as after a repaint or on entering a step. It drops the
// old flag without erasing, so calling it with the figure still visible would invert it away and
// yet record it as shown.
void feedback_show(PropsMode& m)
{
    ObjRubberPass pass;
    m.shown = false;
    feedback_toggle(pass, m);
}

// Call it before changing the step or any value the figure depends on. A second call does nothing,
// so a handler may erase and then call objectprops_dlg, which erases again.
void feedback_erase(PropsMode& m)
{
    if (m.shown) {
        ObjRubberPass pass;
        feedback_toggle(pass, m);
    }
    m.shown = false;
}

// The feedback erased, the state changed, the feedback drawn again.
template <class Change>
void feedback_update(PropsMode& m, Change&& change)
{
    // One pass object serves both drawings. The change has to come in between, because the old
    // figure can be erased only from the old state.
    ObjRubberPass pass;
    if (m.shown)
        feedback_toggle(pass, m);
    change();
    m.shown = false;
    feedback_toggle(pass, m);
}

// The step is stored first because the prompt, the redraw and the figure all depend on it. From
// the dialog, light_redraw is set for the steps for which objectprops_hides_highlight answers 1.
// The caller must have erased the previous figure, since shown is simply reset here.
void enter_step(HWND main, PropsMode& m, int step, int cursor, bool light_redraw, bool feedback)
{
    m.s.step = step;
    set_modecursor(cursor);
    set_prompt(objectprops_prompt(m.s).c_str());
    if (light_redraw)
        redraw_view(0, 0);
    m.shown = false;
    if (feedback)
        feedback_show(m);
    refresh_mousemove(main);
}

// ---- Applying OK ----

void apply_plane(OBJECTPROPS_STATE& s)
{
    // The slope accepted for this plane also becomes the default slope in the object settings.
    object_settings().defaultslope = s.plane.slope;
    // The calls below receive at most an id, not the working copy, so the record has to be stored
    // before them.
    objects_put_plane(s.object_id, s.plane);
    objects_fix_negative_elevations();
    objects_group_sync_partialtype(s.object_id);
    objects_group_sync_sequence(s.object_id);
}

void apply_group(OBJECTPROPS_STATE& s)
{
    GROUPOBJ_REC stored;
    // The rename needs the old name, which is lost once objects_put_group has stored the working
    // copy.
    if (objects_get_group(s.object_id, stored))
        namelist_rename(stored.name, s.group.name, 0);
    objects_put_group(s.object_id, s.group);
    // Makes the group the owner of each plane in the list, both those it had at the start and
    // those added by window. Ids no longer found are skipped.
    for (int id : s.owned_planes)
        if (PLANEOBJ_REC* p = find_plane(id)) {
            PLANEOBJ_REC rec = *p;
            rec.owner_group = s.object_id;
            objects_put_plane(id, rec);
        }
    // The group-wide calls come after the owner loop, so that newly added planes already belong to
    // the group when they run.
    objects_group_setelevation(s.object_id, s.group_elevation);
    objects_group_push_partialtype(s.object_id);
    objects_group_push_sequence(s.object_id);
}

// Reached only from the OK result in objectprops_dlg. Exactly one member of the working copy is
// written back, chosen by kind.
void apply(OBJECTPROPS_STATE& s)
{
    switch (s.kind) {
    case OBJ_PLANE: apply_plane(s); break;
    case OBJ_HOLE: objects_put_hole(s.object_id, s.hole); break;
    case OBJ_DETAIL: objects_put_detail(s.object_id, s.detail); break;
    case OBJ_GROUP: apply_group(s); break;
    default: break;
    }
    project_changed();
}

// ---- Start and end ----

int read_working_copy(OBJECTPROPS_STATE& s)
{
    switch (s.kind) {
    case OBJ_PLANE: return objects_get_plane(s.object_id, s.plane);
    case OBJ_HOLE: return objects_get_hole(s.object_id, s.hole);
    case OBJ_DETAIL: return objects_get_detail(s.object_id, s.detail);
    case OBJ_GROUP: return objects_get_group(s.object_id, s.group);
    default: return 0;
    }
}

LRESULT objectprops_on_initmode(HWND main, WPARAM wparam, LPARAM)
{
    PropsMode* m = objmode_start(g_props, PROPS);
    if (!m)
        return 0;
    OBJECTPROPS_STATE& s = m->s;
    // Any high word other than OBJECTPROPS_ADDED counts as a start from the menu. The added case
    // matters at the end: it selects the checkpoint command and may lead back to Enter Object.
    s.suboption = HIWORD(wparam) == OBJECTPROPS_ADDED ? OBJECTPROPS_ADDED : OBJECTPROPS_MENU;
    objects_idlist_free(s.owned_planes);
    int id = -1, kind = OBJ_NONE;
    if (!objmode_current_object(id, kind))
        return 0;
    s.object_id = id;
    s.kind = kind;
    if (!read_working_copy(s)) {
        show_message("WARNING: Current Object not found.");
        end_mode();
        return 0;
    }
    // A group uses the base topic 130 and the other kinds follow it by value: a kind of 0 gives
    // 131, a kind of 1 gives 132.
    set_helptopic(HELP_GROUP + (kind == OBJ_GROUP ? 0 : kind + 1));
    if (kind == OBJ_GROUP) {
        // The list starts with the planes the group already owns, so that the window steps can
        // outline them and add to them.
        for (const PLANEOBJ_REC& p : object_lists().planes)
            if (p.owner_group == id)
                objects_add_unique_id(s.owned_planes, p.id);
        objects_group_minelevation(id, s.group_elevation);
    }
    // The dialog may end the mode and so release the state; m and s must not be used after this
    // call.
    objectprops_dlg(main);
    return 0;
}

LRESULT objectprops_on_endmode(HWND, WPARAM, LPARAM)
{
    int checkpoint = CMD_OBJECTPROPS;
    if (PropsMode* m = g_props.get()) {
        // The feedback and the suboption both need the state, so they are dealt with before
        // g_props is reset.
        feedback_erase(*m);
        if (m->s.suboption == OBJECTPROPS_ADDED)
            checkpoint = CMD_ENTEROBJECT;
        objects_idlist_free(m->s.owned_planes);
    }
    g_props.reset();
    objmode_finish(PROPS, checkpoint, [] {
        giline_fill_objects();
        giline_select_object();
    });
    return 0;
}

// ---- Steps ----

LRESULT objectprops_on_mousemove(HWND, WPARAM, LPARAM lparam)
{
    PropsMode* m = g_props.get();
    objmode_overview(lparam);
    if (!m)
        return 0;
    OBJECTPROPS_STATE& s = m->s;
    const POINT px = lparam_point(lparam);
    switch (s.step) {
    case STEP_OWNER:
        feedback_update(*m, [&] {
            int id = -1;
            // A plane looks for a group as its owner, a hole or detail for a plane. The click
            // handler makes the same choice, so the outlined owner is the one a click takes.
            const int found = s.kind == OBJ_PLANE ? objects_find_group_at(px.x, px.y, id)
                                                  : objects_find_plane_at(px.x, px.y, id);
            s.picked_id = found ? id : -1;
        });
        break;
    case STEP_SLOPEEDGE:
        feedback_update(*m, [&] {
            int i = -1, j = -1;
            if (objects_hittest_plane(s.object_id, px.x, px.y, 1, i, j)) {
                s.index = i;
                s.second_index = j;
            } else {
                s.index = s.second_index = -1;
            }
        });
        break;
    case STEP_WINDOW2:
        feedback_update(*m, [&] {
            double x = 0, y = 0;
            screentoworld(px.x, px.y, x, y);
            s.second_point = PNT2D{x, y, 0};
        });
        break;
    case STEP_PARTIAL: {
        const PNT2D r = objmode_refpoint();
        double x = 0, y = 0, along = 0, across = 0;
        get_inputpoint_along(px.x, px.y, x, y, PICK_ANY, IS_SNAP_XY, r.x, r.y, s.plane.slope_direction, along,
                             across);
        // The snap marker is part of the step's figure. It moves inside the change, after the old
        // marker was erased at its old place.
        feedback_update(*m, [&] {
            s.first_point = PNT2D{x, y, 0};
            snapmarker_set(1, x, y);
        });
        // Shows the distance from the reference point across the slope, in feet. With a slope
        // direction of 0 it is measured along bearing 90.
        const double d = dist_along_bearing(r, s.first_point, normalize_angle(s.plane.slope_direction + 90.0));
        coorddisp_setvalues(1, d / world_units_per_foot(), 0.0);
        break;
    }
    default: break;
    }
    return 0;
}

LRESULT objectprops_on_lbuttondown(HWND main, WPARAM, LPARAM lparam)
{
    PropsMode* m = g_props.get();
    objmode_overview(lparam);
    if (!m)
        return 0;
    OBJECTPROPS_STATE& s = m->s;
    const POINT px = lparam_point(lparam);
    switch (s.step) {
    case STEP_OWNER: {
        int id = -1;
        const int found =
            s.kind == OBJ_PLANE ? objects_find_group_at(px.x, px.y, id) : objects_find_plane_at(px.x, px.y, id);
        // A click that hits nothing leaves the step running, with its feedback still on the view.
        if (!found)
            break;
        if (s.kind == OBJ_PLANE)
            s.plane.owner_group = id;
        else if (s.kind == OBJ_HOLE)
            s.hole.owner_plane = id;
        else
            s.detail.owner_plane = id;
        feedback_erase(*m);
        objectprops_dlg(main);
        break;
    }
    case STEP_SLOPEEDGE: {
        int i = -1, j = -1;
        if (!objects_hittest_plane(s.object_id, px.x, px.y, 1, i, j))
            break;
        feedback_erase(*m);
        s.index = i;
        s.second_index = j;
        objectprops_setslopedir(s);
        objectprops_dlg(main);
        break;
    }
    case STEP_WINDOW1: {
        double x = 0, y = 0;
        screentoworld(px.x, px.y, x, y);
        feedback_erase(*m);
        // Both corners start at the same point, so the first window drawn has no size and no
        // corner from an earlier pick shows up.
        s.first_point = s.second_point = PNT2D{x, y, 0};
        enter_step(main, *m, STEP_WINDOW2, CURSOR_CROSS, false, true);
        break;
    }
    case STEP_WINDOW2: {
        double x = 0, y = 0;
        screentoworld(px.x, px.y, x, y);
        feedback_erase(*m);
        s.second_point = PNT2D{x, y, 0};
        // The window only adds to the list; planes outside it stay owned. Nothing is stored in the
        // plane records until OK.
        for (const PLANEOBJ_REC& p : object_lists().planes)
            if (window_touches(s, p))
                objects_add_unique_id(s.owned_planes, p.id);
        objectprops_dlg(main);
        break;
    }
    case STEP_LOCATOR: {
        int i = -1, j = -1;
        if (!objects_hittest_plane(s.object_id, px.x, px.y, 0, i, j))
            break;
        // Only the plane's own locator point is known now. The elevation is worked out after the
        // next step has supplied the point to match.
        s.index = i;
        enter_step(main, *m, STEP_MATCH, CURSOR_SELECT, false, false);
        break;
    }
    case STEP_MATCH: {
        int id = -1, kind = OBJ_NONE, i = -1, j = -1;
        if (!objects_hittest_any(px.x, px.y, 0, s.object_id, s.kind, id, kind, i, j))
            break;
        s.picked_id = id;
        s.picked_kind = kind;
        s.second_index = i;
        objectprops_matchelevation(s);
        objectprops_dlg(main);
        break;
    }
    case STEP_PARTIAL: {
        const PNT2D r = objmode_refpoint();
        double x = 0, y = 0, along = 0, across = 0;
        get_inputpoint_along(px.x, px.y, x, y, PICK_ANY, IS_SNAP_XY, r.x, r.y, s.plane.slope_direction, along,
                             across);
        feedback_erase(*m);
        snapmarker_off();
        s.first_point = PNT2D{x, y, 0};
        objectprops_setpartialoffset(s);
        objectprops_dlg(main);
        break;
    }
    default: break;
    }
    return 0;
}

// The right button goes back without taking a pick. From the second window corner it returns to
// the first; from every other step, step 6 included, it returns to the dialog with the working
// copy kept.
LRESULT objectprops_on_rbuttondown(HWND main, WPARAM, LPARAM)
{
    PropsMode* m = g_props.get();
    if (!m || m->s.step == STEP_DIALOG)
        return 0;
    feedback_erase(*m);
    if (m->s.step == STEP_WINDOW2) {
        enter_step(main, *m, STEP_WINDOW1, CURSOR_CROSS, false, true);
        return 0;
    }
    snapmarker_off();
    objectprops_dlg(main);
    return 0;
}

// Key A in step 7: the offset typed as a distance from the reference point
// across the slope.
void typed_partial_offset(HWND main, PropsMode& m)
{
    OBJECTPROPS_STATE& s = m.s;
    feedback_erase(m);
    objmode_snapmarker_erase();
    const PNT2D r = objmode_refpoint();
    const double u = world_units_per_foot();
    // This bearing is opposite to the one used for the display during mouse moves (+270 against
    // +90), so the same point has the other sign here.
    const double bearing = normalize_angle(s.plane.slope_direction + 270.0);
    // Before the first mouse move there is no point yet, so the reference point stands in and the
    // distance starts at 0.
    const PNT2D held = s.first_point.x == -1.0 ? r : s.first_point;
    const double d0 = dist_along_bearing(r, held, bearing) / u;
    // The user sees and types a distance without sign; the side comes from d0. With d0 = -3, the
    // prompt offers 3, and typing 5 gives -5, five feet out on the same side.
    double value = std::fabs(d0);
    if (cmdline_getvalue(main, "DISTANCE:", value, UT_FEET)) {
        PNT2D p;
        pnt_at_bearing(p, r, (d0 < 0.0 ? -value : value) * u, bearing);
        s.first_point = PNT2D{p.x, p.y, 0};
        objectprops_setpartialoffset(s);
    }
    // The dialog returns whether or not a value was entered; without one the offset stays
    // unchanged.
    objectprops_dlg(main);
}

LRESULT objectprops_on_keydown(HWND main, WPARAM key, LPARAM)
{
    PropsMode* m = g_props.get();
    if (!m)
        return 0;
    OBJECTPROPS_STATE& s = m->s;
    // These three steps pick a point or edge that can also be chosen with F2 from a list. The
    // result arrives in objectprops_on_walkdone.
    const bool walk_step = s.step == STEP_SLOPEEDGE || s.step == STEP_LOCATOR || s.step == STEP_PARTIAL;
    if (walk_step && key == VK_F2) {
        // The erase comes before the index is cleared, because the arrow of the old edge can be
        // redrawn only with the old index.
        feedback_erase(*m);
        if (s.step == STEP_SLOPEEDGE)
            s.index = s.second_index = -1;
        if (s.step == STEP_PARTIAL)
            objmode_snapmarker_erase();
        objectwalk_start(s.object_id, OBJ_PLANE, s.step == STEP_SLOPEEDGE ? 1 : 0, 1, 0);
    } else if (s.step == STEP_SLOPEEDGE && key == 'T') {
        // The arrow is redrawn with the new toggle, and the prompt is set again because its
        // wording changes between "down to" and "down from".
        feedback_update(*m, [&] { s.direction_toggle = s.direction_toggle ? 0 : 1; });
        set_prompt(objectprops_prompt(s).c_str());
    } else if (s.step == STEP_PARTIAL && key == 'A') {
        typed_partial_offset(main, *m);
    } else if (s.step == STEP_PARTIAL && key == 'R') {
        objmode_refpoint_key();
    } else if (s.step != STEP_DIALOG) {
        objmode_defaultkeys(main, key);
    }
    return 0;
}

LRESULT objectprops_on_walkdone(HWND main, WPARAM accepted, LPARAM)
{
    PropsMode* m = g_props.get();
    if (!m)
        return 0;
    OBJECTPROPS_STATE& s = m->s;
    int count = 0;
    OBJWALK_ENTRIES entries{};
    objectwalk_get(count, entries);
    // An accepted walk with no entries counts as not taken, which keeps the reads of entries[0]
    // below to a filled entry.
    const bool taken = accepted && count > 0;
    switch (s.step) {
    case STEP_SLOPEEDGE:
        if (taken) {
            s.index = entries[0].i;
            s.second_index = entries[0].j;
            objectprops_setslopedir(s);
        }
        objectprops_dlg(main);
        break;
    case STEP_LOCATOR:
        if (!taken) {
            objectprops_dlg(main);
            break;
        }
        // A taken locator point continues with the match step, just as a click does, while a walk
        // given up goes back to the dialog.
        s.index = entries[0].i;
        enter_step(main, *m, STEP_MATCH, CURSOR_SELECT, false, false);
        break;
    case STEP_PARTIAL: {
        PNT2D a, b;
        // Only the start point of the chosen edge is used as the offset point; b is just the
        // required second output.
        if (taken && objects_get_edge(entries[0].id, entries[0].kind, entries[0].i, a, b)) {
            s.first_point = PNT2D{a.x, a.y, 0};
            objectprops_setpartialoffset(s);
        }
        objectprops_dlg(main);
        break;
    }
    default: break;
    }
    return 0;
}

LRESULT objectprops_on_resetcursor(HWND, WPARAM, LPARAM)
{
    if (g_props && g_props->s.step == STEP_PARTIAL)
        set_modecursor(CURSOR_CROSS2);
    return 0;
}

LRESULT objectprops_on_redraw(HWND, WPARAM, LPARAM)
{
    PropsMode* m = g_props.get();
    if (!m)
        return 0;
    // Only the steps with a figure draw it again after a repaint. The locator and match steps have
    // none.
    switch (m->s.step) {
    case STEP_OWNER:
    case STEP_SLOPEEDGE:
    case STEP_WINDOW1:
    case STEP_WINDOW2:
    case STEP_PARTIAL: feedback_show(*m); break;
    default: break;
    }
    return 0;
}

}  // namespace

// The pointer is null outside the mode and is valid only until the mode ends, so callers should
// not keep it.
const OBJECTPROPS_STATE* objectprops_state() { return g_props ? &g_props->s : nullptr; }

int objectprops_hides_highlight()
{
    if (!g_props)
        return 0;
    const int step = g_props->s.step;
    return step == STEP_OWNER || step == STEP_WINDOW1 || step == STEP_WINDOW2;
}

LRESULT objectprops_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // The handlers are matched to the route members by position, so their order must follow the
    // declaration of OBJMODE_ROUTES.
    static constexpr OBJMODE_ROUTES routes{
        objectprops_on_initmode,    objectprops_on_mousemove, objectprops_on_keydown,
        objectprops_on_lbuttondown, objectprops_on_rbuttondown, objectprops_on_endmode,
        objectprops_on_resetcursor, objectprops_on_walkdone,  objectprops_on_redraw};
    return objmode_route(routes, main, msg, wparam, lparam);
}

// Each pass closes the current step, shows the dialog on the working copy and acts on its result.
// OK and Cancel end the mode; a pick result starts a step, whose handler calls this function again
// when done.
void objectprops_dlg(HWND main)
{
    PropsMode* m = g_props.get();
    if (!m)
        return;
    OBJECTPROPS_STATE& s = m->s;
    // The erase must come before the step becomes STEP_DIALOG: that step has no figure, so the old
    // one would stay on the view.
    feedback_erase(*m);
    s.step = STEP_DIALOG;
    set_modecursor(CURSOR_ARROW);
    set_prompt("");
    redraw_view(0, 0);
    const int result = objectprops_dialog(main, 1, s);
    switch (result) {
    case OBJPROPS_OK:
    case OBJPROPS_CANCEL: {
        if (result == OBJPROPS_OK)
            apply(s);
        // Read before end_mode, because ending the mode can release the state s refers to.
        const bool again = s.suboption == OBJECTPROPS_ADDED;
        end_mode();
        if (again && get_repeatflag(MODE_ENTEROBJECT, 0)) {
            set_helptopic(HELP_ENTEROBJECT);
            toolbar_setbutton(CMD_ENTEROBJECT, 1);
            start_mode(MODE_ENTEROBJECT, 0);
        }
        break;
    }
    case OBJPROPS_PICK_OWNER:
        s.picked_id = -1;
        enter_step(main, *m, STEP_OWNER, CURSOR_SELECT, true, true);
        break;
    case OBJPROPS_PICK_DIRECTION:
        s.index = s.second_index = -1;
        s.direction_toggle = 0;
        enter_step(main, *m, STEP_SLOPEEDGE, CURSOR_SELECT, false, true);
        break;
    case OBJPROPS_PICK_ELEVATION:
        s.picked_id = -1;
        s.picked_kind = OBJ_NONE;
        s.index = s.second_index = -1;
        enter_step(main, *m, STEP_LOCATOR, CURSOR_SELECT, false, false);
        break;
    case OBJPROPS_PICK_PLANES:
        enter_step(main, *m, STEP_WINDOW1, CURSOR_CROSS, true, true);
        break;
    case OBJPROPS_PICK_PARTIAL:
        // Marks the point as not set. The step starts without feedback, and the first mouse move
        // supplies a point and draws the line.
        s.first_point = PNT2D{-1.0, 0.0, 0};
        enter_step(main, *m, STEP_PARTIAL, CURSOR_CROSS2, false, false);
        break;
    default: break;
    }
}

std::string objectprops_prompt(const OBJECTPROPS_STATE& s)
{
    switch (s.step) {
    case STEP_OWNER: return s.kind == OBJ_PLANE ? "SELECT OWNER GROUP" : "SELECT OWNER PLANE";
    case STEP_SLOPEEDGE:
        return s.direction_toggle
                   ? "SELECT PLANE EDGE TO SLOPE DOWN FROM (F2 to walk through list)    T (Toggle Direction)"
                   : "SELECT PLANE EDGE TO SLOPE DOWN TO (F2 to walk through list)    T (Toggle Direction)";
    case STEP_WINDOW1: return "ENTER FIRST ADD PLANE WINDOW CORNER";
    case STEP_WINDOW2: return "ENTER SECOND ADD PLANE WINDOW CORNER";
    case STEP_LOCATOR: return "SELECT PLANE ELEVATION LOCATOR POINT (F2 to walk through list)";
    case STEP_MATCH: return "SELECT MATCHING OBJECT ELEVATION POINT";
    case STEP_PARTIAL: return "SELECT PARTIAL PANEL OFFSET (F2 to walk through list)    A (Adjust), R (Reference)";
    default: return "";
    }
}

// Gives the direction square to edge i that points out of the polygon, or into it with the toggle
// set. It does not matter which way round the points run. An invalid index or fewer than two
// points gives 0.0.
double objects_edge_slopedir(int count, const PNT2D* points, const OBJ_BOX& box, int i, int toggle)
{
    if (count < 2 || i < 0 || i >= count)
        return 0.0;
    const PNT2D& a = points[i];
    const PNT2D& b = points[(i + 1) % count];
    const double across = normalize_angle(pnt_bearing(a, b) + 270.0);
    const PNT2D mid{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, 0};
    PNT2D probe;
    pnt_at_bearing(probe, mid, world_units_per_foot(), across);
    // The probe lies one foot to one side of the edge's middle. If it falls inside the polygon,
    // the other side is the outer one: an edge bearing of 90 gives a direction of 0, turned to 180
    // when the probe is inside.
    double dir = polygon_contains_point(probe.x, probe.y, count, points, box) ? normalize_angle(across + 180.0) : across;
    if (toggle)
        dir = normalize_angle(dir + 180.0);
    return dir;
}

void objectprops_setslopedir(OBJECTPROPS_STATE& s)
{
    PLANEOBJ_REC& p = s.plane;
    // Without a valid edge the slope direction stays as it was.
    if (s.index < 0 || s.index >= p.count)
        return;
    p.slope_direction = objects_edge_slopedir(p.count, p.points.data(), p.box, s.index, s.direction_toggle);
}

namespace {

double rise_at(const PLANEOBJ_REC& p, const PNT2D& at)
{
    double rise = 0.0;
    objects_plane_rise_at(at.x, at.y, p.slope, p.slope_direction, p.count, p.points.data(), rise);
    return rise;
}

}  // namespace

// Sets the elevation of the working plane so that its locator point comes to the same height as
// the picked point. Any lookup that fails leaves the elevation unchanged.
void objectprops_matchelevation(OBJECTPROPS_STATE& s)
{
    PNT2D match, unused;
    if (!objects_get_edge(s.picked_id, s.picked_kind, s.second_index, match, unused))
        return;
    int plane_id = s.picked_id;
    // For a hole or detail the height is taken from the plane that owns it, at the picked point.
    if (s.picked_kind == OBJ_HOLE) {
        HOLEOBJ_REC h;
        if (!objects_get_hole(s.picked_id, h))
            return;
        plane_id = h.owner_plane;
    } else if (s.picked_kind == OBJ_DETAIL) {
        DETAILOBJ_REC d;
        if (!objects_get_detail(s.picked_id, d))
            return;
        plane_id = d.owner_plane;
    } else if (s.picked_kind != OBJ_PLANE) {
        return;
    }
    PLANEOBJ_REC matched;
    if (!objects_get_plane(plane_id, matched))
        return;
    PLANEOBJ_REC& p = s.plane;
    if (s.index < 0 || s.index >= p.count)
        return;
    const PNT2D locator = p.points[static_cast<std::size_t>(s.index)];
    // The rise of the plane at its own locator is subtracted because elevation is the base to
    // which the rise is added. Matched elevation 10 with rise 4 makes 14; with a rise of 1.5 at
    // the locator, the new elevation is 12.5.
    p.elevation = rise_at(matched, match) + matched.elevation - rise_at(p, locator);
}

void objectprops_setpartialoffset(OBJECTPROPS_STATE& s)
{
    PLANEOBJ_REC& p = s.plane;
    // Set before the search for the farthest point, so the type becomes customized even when no
    // offset can be worked out.
    p.partial_type = PARTIAL_CUSTOMIZED;
    const double b = normalize_angle(p.slope_direction + 90.0);
    PNT2D far;
    if (!polygon_farthest_point(b, p.count, p.points.data(), far))
        return;
    // The offset runs from the polygon's farthest point along bearing b back to the picked point.
    // With the farthest point at 30 along b and the picked one at 12, the distance handed to
    // scl_num is 18.
    p.partial_offset = scl_num(dist_along_bearing(far, s.first_point, normalize_angle(b + 180.0)));
}

void install_objectprops_mode() { register_modeproc(MODE_OBJECTPROPS, objectprops_proc); }
