// Mode 67, Adjust Panel Offset and Adjust Tile Offset.
#include "editing/offset.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "planview/modes/appmsg.h"
#include "planview/draw/backbuffer.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/modes/repeatflag.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "planview/modes/walks.h"
#include "editing/modeparts.h"
#include "editing/modetable.h"
#include "estimating/coverdraw.h"
#include "estimating/sectlist.h"
#include "geometry/kernel3d.h"
#include "geometry/plan_scale.h"
#include "materials/metpan.h"
#include "model/message.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/units.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace {

// The two placement codes this mode switches between: 5 goes with sub 0, a signed offset, and 7
// with sub 2, an offset whose sign is the arrow's side.
constexpr int TYPE_CUSTOMIZED = 5;
constexpr int TYPE_ARROWED = 7;
// The largest difference between plane constants at which an edge end still counts as lying on a
// plane in find_origin().
constexpr double PLANE_TOLERANCE = 0.0001;

constexpr const char* EDGE_PROMPT = "SELECT LOW AREA EDGE (F2 to walk through list)";
constexpr const char* PANEL_PROMPT = "ADJUST PANEL OFFSET    <-, ->, L, R, E, D, M, S, B";
constexpr const char* TILE_PROMPT = "ADJUST TILE OFFSET    <-, ->";
constexpr const char* START_PROMPT = "ADJUST START POINT    <-, ->, Z, X, T, S, B";

// Created by start() and freed by finish() or by a refused start. While it is null, cv_offset()
// ignores every message except start and end.
std::unique_ptr<OFFSET_STATE> g_state;
// The picture offset_restorescreen() copies back under the changing layout. This file owns the
// bitmap, and delete_kept() frees it.
HBITMAP g_kept = nullptr;

const char* sub_prompt(const OFFSET_STATE& s)
{
    return s.sub == 1 ? TILE_PROMPT : s.sub == 2 ? START_PROMPT : PANEL_PROMPT;
}

// The handle goes back to null so that a second call does nothing and offset_restorescreen() skips
// its copy.
void delete_kept()
{
    if (g_kept)
        DeleteObject(g_kept);
    g_kept = nullptr;
}

// The record that holds the placement type: the Regular parent's for a dormer standing on one,
// otherwise the section's own.
int governing_index(const OFFSET_STATE& s) { return s.info_owner != -1 ? s.info_owner : s.info_index; }

// Returns a copy. A change to it reaches the store only through i_put_rec(), as in put_partial().
INF_REC governing_inf(const OFFSET_STATE& s)
{
    INF_REC inf;
    i_get_rec(governing_index(s), inf);
    return inf;
}

// Reads the whole record, changes one field and writes it back, so the other section defaults keep
// their values.
void put_partial(const OFFSET_STATE& s, int code)
{
    INF_REC inf = governing_inf(s);
    inf.partial_panel = static_cast<std::int16_t>(code);
    i_put_rec(governing_index(s), inf);
}

// Copies the list in link order, from its head until next_id is -1 or a record can't be read. The
// copies serve as the undo data of an edit.
std::vector<POINT_REC> list_records(int list)
{
    std::vector<POINT_REC> out;
    POINT_REC p;
    for (int id = get_mem_list(list); id != -1 && get_mem_rec(list, id, p) != -1; id = p.next_id) {
        out.push_back(p);
        // Ends the walk if the links ever form a loop.
        if (out.size() > 100000)
            break;
    }
    return out;
}

// Writes whole records back under their own ids, links included, so the list must still hold the
// same records as when they were copied.
void put_records(int list, const std::vector<POINT_REC>& records)
{
    for (const POINT_REC& p : records)
        put_mem_rec(list, p.id, p);
}

// Takes no values from the mode's state: whatever the new planes should show must be in the point
// list and the section defaults before the call.
void rebuild_planes()
{
    project_flags().planes_dirty = 1;
    metaldata_to_view3d(9);
}

// The refresh after every change.
void refresh(OFFSET_STATE& s)
{
    // s.point is a working copy, so it has to be stored before the planes are rebuilt, and the
    // planes rebuilt before they are drawn.
    put_mem_rec(s.list, s.point.id, s.point);
    rebuild_planes();
    offset_restorescreen(s);
}

// Everything the edge had when it was taken, put back.
void restore_saved(OFFSET_STATE& s)
{
    put_records(s.list, s.saved_records);
    // The working copy must go back too, or the next refresh() would store the edited values
    // again.
    for (const POINT_REC& p : s.saved_records)
        if (p.id == s.point.id)
            s.point = p;
    // Skipped only for tile offset on an outline, where the mode never writes the section's
    // placement code.
    if (s.sub != 1 || s.list == 1)
        put_partial(s, s.saved_partial);
}

// Turns world units into feet, counted from the world corner with both axes reversed. With a
// corner x of 5000, a point x of 3800 and 120 units per foot the result is 10. z stays 0, so
// callers take the height from the record.
PNT2D feet_of(const POINT_REC& p)
{
    const double u = world_units_per_foot();
    return PNT2D{(world_corner_x() - p.x) / u, (world_corner_y() - p.y) / u, 0};
}

// The first-panel origin of the plane the taken edge bounds.
void find_origin(OFFSET_STATE& s)
{
    // Cleared first, so an edge without a matching plane does not keep the origin of the edge
    // before it. The fourth number becomes 1 once a plane is found.
    s.origin = {0, 0, 0, 0};
    V3D_SECTLIST* node = nullptr;
    for (V3D_SECTLIST& n : coverage_list())
        if (n.name == s.chain_name) {
            node = &n;
            break;
        }
    if (!node)
        return;
    const PNT2D a = feet_of(s.point), b = feet_of(s.other);
    const V3D_POINT pa{a.x, a.y, s.point.z, 1}, pb{b.x, b.y, s.other.z, 1};
    // The layout's planes, whose first vertices its strips start from.
    const PlaneList& planes = node->offset_planes.empty() ? node->planes : node->offset_planes;
    std::vector<const V3D_POLYLIST*> visited;
    // Negative means that no plane has matched yet, so the first match is taken at any distance.
    double best = -1;
    for (const V3D_POLYLIST& plane : planes) {
        if (std::find(visited.begin(), visited.end(), &plane) != visited.end())
            continue;
        // The whole group counts as visited.
        const V3D_POLYLIST* g = &plane;
        // Goes back to the first member of the group. The second test stops the walk if the links
        // lead round to the plane it began with.
        while (g->group_prev && g->group_prev != &plane)
            g = g->group_prev;
        for (const V3D_POLYLIST* m = g; m; m = m->group_next) {
            if (std::find(visited.begin(), visited.end(), m) != visited.end())
                break;
            // Later members of this group are then skipped by the outer loop, so the member met
            // first stands for the group.
            visited.push_back(m);
        }
        if (!plane.polygon || plane.polygon->count() < 3)
            continue;
        const V3D_POINT v0 = (*plane.polygon)[0];
        // A point lies on the plane when its dot product with the normal equals that of a vertex.
        // With normal (0, 0, 1) and a vertex at z 10, an end at 10.00005 passes and one at 10.001
        // does not. Both ends must pass.
        const double d0 = vec_dot(plane.normal, v0);
        if (std::fabs(vec_dot(plane.normal, pa) - d0) > PLANE_TOLERANCE ||
            std::fabs(vec_dot(plane.normal, pb) - d0) > PLANE_TOLERANCE)
            continue;
        // Several planes can contain the edge, for instance two parts of one slope. The one whose
        // first vertex is nearest the edge's start wins.
        const double d = vec_distance(v0, pa);
        if (best < 0 || d < best) {
            best = d;
            s.origin = {v0.x, v0.y, v0.z, 1};
        }
    }
}

// Without saved records finish() has nothing to put back, so ending the mode while it waits for an
// edge changes no value.
void to_step0(OFFSET_STATE& s)
{
    s.step = 0;
    s.saved_records.clear();
    set_prompt(EDGE_PROMPT);
    set_modecursor(CURSOR_SELECT);
}

// Begins an edit on s.point, with s.other as the far end. The records and the placement code are
// saved before anything is changed, because restore_saved() depends on them.
void take_edge(OFFSET_STATE& s)
{
    s.step = 1;
    s.saved_type = s.point.partial_panel;
    s.saved_records = list_records(s.list);
    s.saved_partial = governing_inf(s).partial_panel;
    if (s.sub == 1) {
        s.saved_offset = s.point.tile_offset;
        // Brings the offset into the range from 0 up to, but not including, one tile. With a
        // length of 1.25, 3 becomes 0.5 and -0.5 becomes 0.75. The loops end only because start()
        // refuses a zero length.
        while (s.point.tile_offset >= s.tile_length)
            s.point.tile_offset -= s.tile_length;
        while (s.point.tile_offset < 0)
            s.point.tile_offset += s.tile_length;
        set_prompt(TILE_PROMPT);
    } else {
        // The stored code decides the sub-option afresh for each edge, so with Repeat one edge may
        // open in arrow format and the next in offset format.
        if (s.saved_partial == TYPE_ARROWED) {
            s.sub = 2;
        } else {
            // Changes the section defaults before any key is pressed. saved_partial already holds
            // the old code, so a cancel undoes this as well.
            if (s.saved_partial != TYPE_CUSTOMIZED)
                put_partial(s, TYPE_CUSTOMIZED);
            s.sub = 0;
        }
        s.saved_offset = s.point.panel_offset;
        set_prompt(sub_prompt(s));
    }
    // Must come before refresh() rebuilds the planes. The origin is that of the layout as the edge
    // was taken and stays fixed during the edit, so key S measures from the same place each time.
    find_origin(s);
    set_modecursor(CURSOR_ARROW);
    refresh(s);
}

bool ask(HWND main, const char* text)
{
    return MessageBoxA(main, text, "Vantrel", MB_YESNO | MB_TASKMODAL) == IDYES;
}

// The placement point picked with key S.
void take_point(OFFSET_STATE& s, const POINT_REC& picked)
{
    // The direction runs from the edge's end to its start, and the signs of the distances below
    // depend on it.
    const PNT2D a = feet_of(s.other), b = feet_of(s.point), p = feet_of(picked);
    V3D_POINT d{b.x - a.x, b.y - a.y, 0, 1};
    const double len = std::hypot(d.x, d.y);
    // An edge without length has no direction to divide by, so the offset stays as it was.
    if (len == 0)
        return;
    d.x /= len;
    d.y /= len;
    // The direction turned a quarter to the left in plan and tilted by the edge's slope. For d (1,
    // 0) and 45 degrees it is (0, 1, 1) scaled to length 1, so distances along it are measured on
    // the slope.
    const V3D_POINT n = vec_unit(V3D_POINT{-d.y, d.x, tan_deg(s.point.angle), 1});
    const V3D_POINT P{p.x, p.y, picked.z, 1};
    const V3D_POINT origin{s.origin[0], s.origin[1], s.origin[2], 1};
    double h = 0;
    // With a 'V' grid the offset runs along the edge, point minus origin: for d (1, 0), origin x 4
    // and a picked x of 6.5 it is 2.5. Otherwise it runs up the slope, origin minus point.
    if (governing_inf(s).grid_orientation == 'V')
        h = (d.x * P.x + d.y * P.y) - (d.x * origin.x + d.y * origin.y);
    else
        h = vec_dot(n, origin) - vec_dot(n, P);
    if (s.sub == 0) {
        s.point.partial_panel = TYPE_CUSTOMIZED;
        s.point.panel_offset = h;
    } else {
        // In arrow format the sign is the arrow's side, so a pick sets just the size. An offset of
        // -3 with h 2 becomes -2, and a negative h becomes 0.
        h = std::max(h, 0.0);
        s.point.panel_offset = s.point.panel_offset < 0 ? -h : h;
    }
}

// A key in step 1; true when it changed something.
bool step1_key(HWND main, OFFSET_STATE& s, int key)
{
    const double step = offset_arrow_step();
    // A reference into the working copy: the keys change s.point at once, and the caller's
    // refresh() stores it.
    double& off = s.point.panel_offset;
    const double width = governing_inf(s).panel_width;
    // Stops at 0 instead of crossing it, so a step never flips the arrow's side: 0.3 less 0.5
    // gives 0. Key T is the way to change sides.
    auto towards_zero = [&off](double by) { off = off >= 0 ? std::max(0.0, off - by) : std::min(0.0, off + by); };
    // Zero counts as positive, so from 0 the offset grows on the positive side, while -2 moved by
    // 0.5 becomes -2.5.
    auto away_from_zero = [&off](double by) { off = off >= 0 ? off + by : off - by; };
    if (key == VK_UP || key == VK_DOWN)
        return false;
    if (s.sub == 1) {
        double& t = s.point.tile_offset;
        if (key == VK_LEFT) {
            t += step;
            // The small slack makes a sum that rounding left just short of a full tile count as
            // full. With a length of 1 and steps of 1/24, 24 presses come back to 0.
            if (t >= s.tile_length - 1e-9)
                t -= s.tile_length;
        } else if (key == VK_RIGHT) {
            t -= step;
            if (t < -1e-9)
                t += s.tile_length;
        } else {
            mode_defaultkeys(main, key, 0, 0);
            // False keeps the caller from using the state after the default keys have run.
            return false;
        }
        // Clears the tiny remainder, of either sign, that the slack above lets through.
        if (std::fabs(t) < 1e-9)
            t = 0;
        return true;
    }
    if (s.sub == 0) {
        switch (key) {
        case VK_LEFT: s.point.partial_panel = TYPE_CUSTOMIZED; off += step; return true;
        case VK_RIGHT: s.point.partial_panel = TYPE_CUSTOMIZED; off -= step; return true;
        // The letter keys pick a fixed layout code and drop the offset. The next arrow key turns
        // the edge back to customized and counts from 0.
        case 'L': s.point.partial_panel = 1; off = 0; return true;
        case 'R': s.point.partial_panel = 2; off = 0; return true;
        case 'E': s.point.partial_panel = 3; off = 0; return true;
        case 'D': s.point.partial_panel = 8; off = 0; return true;
        case 'M': s.point.partial_panel = 4; off = 0; return true;
        default: break;
        }
    } else {
        switch (key) {
        case VK_LEFT: away_from_zero(step); return true;
        case VK_RIGHT: towards_zero(step); return true;
        case 'Z': away_from_zero(width); return true;
        case 'X': towards_zero(width); return true;
        case 'T': off = -off; return true;
        default: break;
        }
    }
    if (key == 'S') {
        set_prompt("SELECT POINT");
        set_modecursor(CURSOR_SELECT);
        s.step = 2;
        // False although the state changed: a refresh by the caller would put the sub-option's
        // prompt over this one.
        return false;
    }
    if (key == 'B') {
        if (s.sub == 0) {
            if (ask(main, "Do you wish to switch to arrow format?")) {
                // Changes the section defaults alone. The edges keep their own codes and offsets,
                // and restore_saved() can still undo the switch.
                put_partial(s, TYPE_ARROWED);
                s.sub = 2;
            }
        } else if (ask(main, "Do you wish to switch to offset format?")) {
            put_partial(s, TYPE_CUSTOMIZED);
            // The way back gives every record of the list the customized code, not just the edited
            // one. Offsets are kept.
            std::vector<POINT_REC> all = list_records(s.list);
            for (POINT_REC& p : all)
                p.partial_panel = TYPE_CUSTOMIZED;
            put_records(s.list, all);
            // The working copy needs the code too, since refresh() writes it over the record just
            // stored.
            s.point.partial_panel = TYPE_CUSTOMIZED;
            s.sub = 0;
        }
        return true;
    }
    mode_defaultkeys(main, key, 0, 0);
    return false;
}

// Goes on to the next edge when Repeat is on for the low area. A barrel's outline has no edge to
// choose, so there the mode ends.
void after_edit(OFFSET_STATE& s)
{
    if (s.list == 1 && get_repeatflag(OFFSET_MODE, s.command == TILEOFFSET_CMD ? 1 : 0)) {
        rebuild_planes();
        delete_kept();
        // The kept picture still shows the values from before the edit, so it is taken anew from
        // the rebuilt planes before the next edge is asked for.
        offset_savescreen(s);
        offset_restorescreen(s);
        to_step0(s);
    } else {
        // finish() puts back whatever records are still saved, so they must be gone before the
        // mode ends or an accepted edit would be lost.
        s.saved_records.clear();
        end_mode();
    }
}

void on_lbutton(OFFSET_STATE& s, int px, int py)
{
    if (s.step == 0) {
        // An angle of -1 marks an edge without slope. It has no panels to shift, so the click is
        // ignored and the prompt stays.
        if (pick_listrange(px, py, PL_LOWAREA, s.other, s.point, 2, s.first.id, s.last.id) && s.point.angle != -1.0)
            take_edge(s);
        return;
    }
    if (s.step == 2) {
        // A click that hits no point leaves step 2 running.
        POINT_REC a, b;
        if (!pick_point(px, py, PICK_ANY, a, b, 0))
            return;
        take_point(s, a);
        refresh(s);
        set_prompt(sub_prompt(s));
        s.step = 1;
        set_modecursor(CURSOR_ARROW);
        return;
    }
    // Accepted.
    put_mem_rec(s.list, s.point.id, s.point);
    project_changed();
    s.saved_records.clear();
    after_edit(s);
}

void on_rbutton(OFFSET_STATE& s)
{
    if (s.step == 0) {
        end_mode();
        return;
    }
    // Cancels just the point pick; the offset set so far stays and adjusting goes on.
    if (s.step == 2) {
        s.step = 1;
        set_prompt(sub_prompt(s));
        set_modecursor(CURSOR_ARROW);
        return;
    }
    // Must run before the records are cleared, as they are its only source.
    restore_saved(s);
    s.saved_records.clear();
    if (s.list == 1) {
        rebuild_planes();
        offset_restorescreen(s);
        after_edit(s);
    } else {
        end_mode();
    }
}

// Makes both pictures anew. The kept one has to show the values from before the edit, so during an
// edit these are put into the store, drawn and kept, and then the current ones return.
void redraw_temp(OFFSET_STATE& s)
{
    delete_kept();
    if (s.step == 1 || s.step == 2) {
        const std::vector<POINT_REC> current = list_records(s.list);
        // restore_saved() overwrites the working copy and the placement code, so both are set
        // aside first.
        const POINT_REC point = s.point;
        const int partial = governing_inf(s).partial_panel;
        restore_saved(s);
        rebuild_planes();
        offset_savescreen(s);
        put_records(s.list, current);
        s.point = point;
        put_mem_rec(s.list, s.point.id, s.point);
        put_partial(s, partial);
    } else {
        rebuild_planes();
        offset_savescreen(s);
    }
    // The planes may still be those of the saved values, so they are rebuilt before the current
    // layout is drawn over the kept picture.
    rebuild_planes();
    offset_restorescreen(s);
    if (s.step == 0) {
        set_modecursor(CURSOR_SELECT);
        set_prompt(EDGE_PROMPT);
    } else if (s.step == 2) {
        set_modecursor(CURSOR_SELECT);
        set_prompt("SELECT POINT");
    } else {
        set_modecursor(CURSOR_ARROW);
        set_prompt(sub_prompt(s));
    }
}

// Checks the project, the section and its coverage before it creates the state, then the tile size
// and the point list. Any refusal leaves the mode through refuse().
LRESULT start(int sub)
{
    const int command = sub == 1 ? TILEOFFSET_CMD : PANELOFFSET_CMD;
    auto refuse = [command] {
        g_state.reset();
        set_current_mode(0);
        toolbar_setbutton(command, 0);
        return 0;
    };
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return refuse();
    }
    const int mask =
        sub == 1 ? (SKM_REGULAR | SKM_BARREL | SKM_DORMER | SKM_BARREL_DORMER) : (SKM_REGULAR | SKM_DORMER);
    if (require_section_kind(mask) == 0)
        return refuse();
    // Read after the kind check, which may make another section current.
    const SECT_REC rec = current_section()->rec;
    SECT_REC governing = rec;
    SECT_REC parent;
    const bool has_parent = s_find_parent(rec.number, parent, 1) != -1;
    // A dormer is judged by the coverage of its parent's chain, other sections by that of their
    // own.
    if ((rec.kind == SK_DORMER || rec.kind == SK_BARREL_DORMER) && has_parent)
        governing = parent;
    s_chain_head(governing);
    INF_REC ginf;
    get_sect_inf(governing, ginf);
    if (ginf.coverage_type == 1) {
        // Tiles and shingles have no panel layout to shift: say so
        // rather than doing nothing.
        show_message("WARNING: The Current Section is covered with Tiles/Shingles.");
        return refuse();
    }
    try {
        g_state = std::make_unique<OFFSET_STATE>();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_offset");
        set_current_mode(0);
        toolbar_setbutton(PANELOFFSET_CMD, 0);
        return 0;
    }
    OFFSET_STATE& s = *g_state;
    s.sub = sub;
    s.command = command;
    s.info_index = rec.info_index;
    if (sub == 1) {
        INF_REC inf;
        get_sect_inf(rec, inf);
        METPAN_REC panel;
        int row = -1;
        opn_metpan();
        const bool found = get_metpan_rec(inf.panel_material, panel) == 1;
        cls_metpan();
        if (found)
            row = find_panel_size(inf.panel_width, inf.panel_length, panel.size_count, panel.sizes);
        // Inches to feet, with the sign dropped: an interval of -18 gives 1.5. A panel or size
        // that was not found gives 0 and is refused below.
        s.tile_length = row < 0 ? 0 : std::fabs(panel.sizes[static_cast<std::size_t>(row)].tile_interval) / 12.0;
        if (s.tile_length == 0) {
            show_message("WARNING: The panel of the Current Section has no tile length.");
            return refuse();
        }
    }
    if (rec.kind == SK_REGULAR || rec.kind == SK_DORMER) {
        if (get_first_last_pnt(PL_LOWAREA, s.first, s.last) == -1)
            return refuse();
        s.step = 0;
        s.list = 1;
        // From here on the placement code is read from and written to the parent's record.
        if (rec.kind == SK_DORMER && has_parent && parent.kind == SK_REGULAR)
            s.info_owner = parent.info_index;
        // The name of the chain's first section, by which find_origin() looks up the coverage
        // entry.
        SECT_REC head = rec;
        s_chain_head(head);
        std::memcpy(s.chain_name, head.name, sizeof s.chain_name);
        s.chain_name[sizeof s.chain_name - 1] = '\0';
        set_prompt(EDGE_PROMPT);
        set_modecursor(CURSOR_SELECT);
    } else {
        s.info_owner = -1;
        // Barrels skip the edge pick. The first outline record is edited at once, so what
        // take_edge() would save is saved here.
        s.step = 1;
        s.list = 0;
        if (get_first_last_pnt(PL_OUTLINE, s.first, s.last) == -1)
            return refuse();
        s.point = s.first;
        s.saved_offset = s.point.tile_offset;
        s.saved_type = s.point.partial_panel;
        s.saved_partial = governing_inf(s).partial_panel;
        s.saved_records = list_records(s.list);
        set_prompt(TILE_PROMPT);
        set_modecursor(CURSOR_ARROW);
    }
    // Comes after the last possible refusal, because refuse() does not unlock anything.
    mode_lock_ui();
    rebuild_planes();
    offset_savescreen(s);
    offset_restorescreen(s);
    return 0;
}

// Runs for each way out of the mode. Saved records that are still there mean the edit was not
// accepted, and they are put back before the state is freed.
void finish()
{
    set_modecursor(CURSOR_ARROW);
    int command = PANELOFFSET_CMD;
    if (g_state) {
        command = g_state->command;
        // Ended in the middle of an edit without the accepting click.
        if (!g_state->saved_records.empty())
            restore_saved(*g_state);
    }
    g_state.reset();
    mode_finish_ui(0, command);
    delete_kept();
    // The plan is redrawn here only if the checkpoint reports that it did nothing.
    if (!mode_end_checkpoint(command))
        redraw_view(1, 1);
}

}  // namespace

const OFFSET_STATE* offset_state() { return g_state.get(); }

// Half an inch, 1/24 of a foot, or 0.1 of the metric display unit converted to feet.
double offset_arrow_step()
{
    return is_metric() ? from_display_units(0.1, UT_FEET) : 1.0 / 24.0;
}

// Draws the plan with the stored values and copies it into g_kept. The planes must be rebuilt
// before the call.
void offset_savescreen(const OFFSET_STATE& s)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    if (!dc)
        return;
    draw_roofplan(dc, 0, 0, 1, COVERAGE_GRID, PURPOSE_ALL);
    draw_roofplan(dc, 0, 0, 0, COVERAGE_GRID, s.sub == 1 ? 12 : 10);
    // Dropped before the back buffer is looked up, so a failure leaves no picture rather than an
    // outdated one.
    delete_kept();
    BITMAP info{};
    if (HBITMAP back = backbuffer_bitmap(HDC_PLANVIEW); back && GetObjectA(back, sizeof info, &info)) {
        g_kept = CreateCompatibleBitmap(dc, info.bmWidth, info.bmHeight);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, g_kept);
        BitBlt(mem, 0, 0, info.bmWidth, info.bmHeight, dc, 0, 0, SRCCOPY);
        // GDI does not delete a bitmap that is still selected into a DC, so it is taken out before
        // anyone can free it.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
}

// Copies the kept picture back, which wipes the layout drawn last, and draws the current one on
// top. Without a kept picture it just draws.
void offset_restorescreen(const OFFSET_STATE& s)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    if (!dc)
        return;
    BITMAP info{};
    if (g_kept && GetObjectA(g_kept, sizeof info, &info)) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, g_kept);
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    draw_roofplan(dc, 0, 0, 0, COVERAGE_GRID, s.sub == 1 ? 11 : 9);
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
}

LRESULT cv_offset(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE)
        return start(HIWORD(wparam));
    // Handled before the null check, so the controls are released even when no state exists.
    if (msg == UM_ENDMODE) {
        finish();
        return 0;
    }
    if (!g_state)
        return 0;
    OFFSET_STATE& s = *g_state;
    const POINT at = lparam_point(lparam);
    const int px = at.x, py = at.y;
    switch (msg) {
    case WM_LBUTTONDOWN: on_lbutton(s, px, py); return 0;
    case WM_RBUTTONDOWN: on_rbutton(s); return 0;
    case WM_KEYDOWN: {
        const int key = static_cast<int>(wparam);
        if (s.step == 0) {
            if (key == VK_F2)
                walklist_start(PL_LOWAREA, 1, 0);
            else
                mode_defaultkeys(main, key, 0, 0);
            return 0;
        }
        if (s.step == 2) {
            mode_defaultkeys(main, key, 0, 0);
            return 0;
        }
        // Keys that changed nothing, opened the point pick or went to the default handler cause no
        // redraw.
        if (step1_key(main, s, key)) {
            refresh(s);
            set_prompt(sub_prompt(s));
        }
        return 0;
    }
    case UM_WALKDONE:
        if (s.step != 0)
            return 0;
        if (LOWORD(wparam) != 1) {
            end_mode();
            return 0;
        }
        // The walk returns the edge as two points: its end goes to s.other and its start, the
        // record to edit, to s.point.
        walklist_get_point(s.other);
        walklist_get_partnerpoint(s.point);
        if (s.point.angle == -1.0) {
            set_prompt(EDGE_PROMPT);
            set_modecursor(CURSOR_SELECT);
            return 0;
        }
        take_edge(s);
        return 0;
    case WM_MOUSEMOVE: {
        double x = 0, y = 0;
        screentoworld(px, py, x, y);
        follow_planwindow(x, y);
        return 0;
    }
    case UM_REDRAWTEMP: redraw_temp(s); return 0;
    case UM_RESETCURSOR: set_modecursor(s.step == 1 ? CURSOR_ARROW : CURSOR_SELECT); return 0;
    default: return 0;
    }
}
