// Mode 32: Match Edge, and its dialog "MatchEdgeDlg".
#include "editing/matchedge.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/draw/planmarks.h"
#include "planview/bars/prompt.h"
#include "planview/modes/repeatflag.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "editing/modetable.h"
#include "editing/sectmove.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/elevations.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/sectchains.h"
#include "model/sectnames.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr int MATCH_KINDS = 0xf3;  // every kind but Cone and Dome
constexpr int MSG_NEGATIVE_POINT = 601;
constexpr int ME_ELEVATION = 100, ME_ALIGN = 110;
constexpr int REBUILD_PLANES = 6;

// on_start creates this and on_end frees it. A reference to the state must not be used after
// end_mode(), so the handlers here return right after that call.
std::unique_ptr<MATCHEDGE_STATE> g_state;

const char* first_prompt(int edge)
{
    return edge ? "SELECT FIRST SECTION EDGE    S (Select Point)" : "SELECT FIRST SECTION POINT    S (Select Edge)";
}
const char* second_prompt(int edge)
{
    return edge ? "SELECT SECOND SECTION EDGE    S (Select Point)" : "SELECT SECOND SECTION POINT    S (Select Edge)";
}

// The unit direction p1 - p2 in world units (z from feet).
bool direction(const POINT_REC& p1, const POINT_REC& p2, double (&d)[3])
{
    // x and y are in world units but z is in feet, so z is scaled first; otherwise a sloped edge
    // would get the wrong direction.
    const double u = world_units_per_foot();
    d[0] = p1.x - p2.x;
    d[1] = p1.y - p2.y;
    d[2] = (p1.z - p2.z) * u;
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Two coincident ends give no direction, and the division below would be by zero.
    if (len <= 0.0)
        return false;
    for (double& v : d)
        v /= len;
    return true;
}

// Exact comparison is enough because pick_on_planes copies a into b for a point pick, which makes
// the two records equal.
bool is_point(const POINT_REC& a, const POINT_REC& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Picks on the generated planes into a and b; a point is doubled.
int pick_on_planes(LPARAM lparam, int edge, POINT_REC& a, POINT_REC& b)
{
    const int px = GET_X_LPARAM(lparam), py = GET_Y_LPARAM(lparam);
    if (!pick_point(px, py, PICK_PLANES, a, b, edge))
        return 0;
    if (!edge)
        b = a;
    return 1;
}

// on_second_pick calls this once before the dialog and once after it, with the same four points.
// The second call comes before the answer is tested, so OK and Cancel both get it.
void toggle_markers(const MATCHEDGE_STATE& s)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    if (!dc)
        return;
    for (const POINT_REC* p : {&s.first_p1, &s.first_p2, &s.second_p1, &s.second_p2})
        draw_pntmarker(dc, p->x, p->y);
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
}

// Both picks go back to edge mode. first_section is left alone, so a repeated run carries on with
// the same section.
void to_first_pick(MATCHEDGE_STATE& s)
{
    s.step = 0;
    s.first_is_edge = 1;
    s.second_is_edge = 1;
    set_prompt(first_prompt(1));
}

void on_first_pick(MATCHEDGE_STATE& s, LPARAM lparam)
{
    // A miss leaves step at 0, so the user can click again.
    if (!pick_on_planes(lparam, s.first_is_edge, s.first_p1, s.first_p2))
        return;
    set_prompt("SELECT OTHER SECTION");
    set_rooflist_name(s.first_section.name);
    char name[SECT_NAME_LEN + 1] = {};
    // Stays null when the list returns 0 or the name finds no node; either way the mode ends.
    SECT_NODE* chosen = nullptr;
    if (open_rooflist(RL_MATCHEDGE)) {
        get_rooflist_name(name);
        chosen = sect_node_named(name);
    }
    if (!chosen) {
        end_mode();
        return;
    }
    set_current_section(chosen);
    s.second_section = chosen->rec;
    s.step = 1;
    // The second pick starts in the kind used for the first. S can still change it, so an edge may
    // be matched with a point.
    s.second_is_edge = s.first_is_edge;
    set_prompt(second_prompt(s.second_is_edge));
}

void on_second_pick(HWND main, MATCHEDGE_STATE& s, LPARAM lparam)
{
    if (!pick_on_planes(lparam, s.second_is_edge, s.second_p1, s.second_p2))
        return;
    toggle_markers(s);
    worldmap_enable(0);
    enable_planwindow(0);
    const INT_PTR ok = DialogBoxParamA(nullptr, "MatchEdgeDlg", main, MatchEdgeDlgProc, 0);
    enable_planwindow(1);
    worldmap_enable(1);
    toggle_markers(s);
    if (ok != 1) {
        end_mode();
        return;
    }
    // The result is not looked at: a move refused with message 601 goes on to the repeat test just
    // like a completed one.
    matchedge_apply(s);
    if (!get_repeatflag(MATCHEDGE_MODE, -1)) {
        end_mode();
        return;
    }
    // on_first_pick made the other section current, so the first one is made current again and the
    // planes are rebuilt before the next pick.
    set_current_section(sect_node_named(s.first_section.name));
    metaldata_to_view3d(REBUILD_PLANES);
    to_first_pick(s);
}

void on_start()
{
    try {
        g_state = std::make_unique<MATCHEDGE_STATE>();
    } catch (const std::bad_alloc&) {
        // There is no state to work with, so the mode is dropped directly: current mode back to 0
        // and the toolbar button released.
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_matchedge");
        set_current_mode(0);
        toolbar_setbutton(MATCHEDGE_COMMAND, 0);
        return;
    }
    MATCHEDGE_STATE& s = *g_state;
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return;
    }
    // The current section is tested again after the kind check because its record is dereferenced
    // below.
    if (require_section_kind(MATCH_KINDS) == 0 || !current_section()) {
        end_mode();
        return;
    }
    s.first_section = current_section()->rec;
    metaldata_to_view3d(REBUILD_PLANES);
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    set_modecursor(CURSOR_SELECT);
    to_first_pick(s);
}

void on_end()
{
    // Must come before the reset, which frees the name used for the lookup. The state is null here
    // if its allocation failed.
    if (g_state)
        if (SECT_NODE* first = sect_node_named(g_state->first_section.name))
            set_current_section(first);
    g_state.reset();
    mode_end_checkpoint(MATCHEDGE_COMMAND);
    mode_finish_ui(0, MATCHEDGE_COMMAND);
}

// dz added to the z of every point (closers left alone) of a list.
void raise_list(SECT_NODE* node, int list, double dz)
{
    // The list calls take no section argument, so the node is made current first. This changes the
    // current section for the caller, and matchedge_apply puts it back.
    set_current_section(node);
    POINT_REC rec;
    for (int id = get_mem_list(list); id != -1; id = rec.next_id) {
        // The next id comes from the record just read, so a failed read has to end the walk.
        if (get_mem_rec(list, id, rec) == -1)
            break;
        if (is_separator(rec))
            continue;
        rec.z += dz;
        put_mem_rec(list, id, rec);
    }
}

}  // namespace

MATCHEDGE_STATE* matchedge_state() { return g_state.get(); }

int matchedge_parallel(const MATCHEDGE_STATE& s, int& dir)
{
    dir = 1;
    // A point has no direction, so it lines up with anything and dir stays 1.
    if (is_point(s.first_p1, s.first_p2) || is_point(s.second_p1, s.second_p2))
        return 1;
    double a[3], b[3];
    if (!direction(s.first_p1, s.first_p2, a) || !direction(s.second_p1, s.second_p2, b))
        return 0;
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // Both vectors have length 1, so dot is the cosine of the angle between them; 0.9999 allows
    // about 0.8 degrees. Its sign tells whether the ends were picked in the same order.
    if (dot > 0.9999)
        return 1;
    if (dot < -0.9999) {
        dir = -1;
        return 1;
    }
    return 0;
}

std::vector<int> matchedge_roof(const MATCHEDGE_STATE& s)
{
    const SECT_NODE* first = sect_node_named(s.first_section.name);
    if (!first)
        return {};
    int owner = first->rec.number;
    SECT_REC parent;
    // A section on another roof moves with that roof. With first section 7 and parent 3 the chain
    // of 3 is returned; with parent 0, the root, it is the chain of 7 itself.
    if (s_find_parent(owner, parent, 1) != -1 && parent.number != 0)
        owner = parent.number;
    return chain_members(owner);
}

int matchedge_apply(MATCHEDGE_STATE& s)
{
    SECT_NODE* saved = current_section();
    const std::vector<int> roof = matchedge_roof(s);
    // The lower ends are compared. A first edge at 10 and 12 feet and a second at 8 and 15 give dz
    // = 8 - 10 = -2, so the roof drops 2 feet.
    const double dz = s.match_elevation ? std::min(s.second_p1.z, s.second_p2.z) - std::min(s.first_p1.z, s.first_p2.z)
                                        : 0.0;
    int dir = 1;
    const bool align = s.align_edges && matchedge_parallel(s, dir);
    // Picks the end of the first edge that lands on second_p1. With a first edge (0,0)-(10,0) and
    // a second (30,5)-(20,5), dir is -1, r is (10,0) and the shift is (20,5), which puts (0,0) on
    // (20,5).
    const POINT_REC& r = dir == 1 ? s.first_p1 : s.first_p2;
    const double dx = s.second_p1.x - r.x, dy = s.second_p1.y - r.y;
    // Tested before any height is changed, so a refused alignment also leaves the elevations as
    // they were.
    if (align && !mapped_points_positive(roof, [dx, dy](PNT2D& p) {
            p.x += dx;
            p.y += dy;
        })) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        return 0;
    }
    const bool raise = dz != 0.0;
    if (raise)
        for (int n : roof) {
            SECT_NODE* node = sect_node_numbered(n);
            if (!node)
                continue;
            raise_list(node, node->rec.kind == SK_REGULAR ? PL_LOWAREA : PL_OUTLINE, dz);
            // Only direct children of the two dormer kinds are raised here, each through the list
            // that fits its kind; other children keep their z.
            for (int child = node->rec.first_child; child != -1;) {
                SECT_NODE* c = sect_node_numbered(child);
                if (!c)
                    break;
                if (c->rec.kind == SK_DORMER)
                    raise_list(c, PL_LOWAREA, dz);
                else if (c->rec.kind == SK_BARREL_DORMER)
                    raise_list(c, PL_OUTLINE, dz);
                // A child linked to itself as next sibling ends the loop, which would otherwise
                // never stop.
                child = c->rec.next_sibling == child ? -1 : c->rec.next_sibling;
            }
        }
    if (align)
        transform_sections(roof, dx, dy, 0, 0);
    // raise_list has moved the current section. If nothing was changed the caller keeps the one it
    // had; otherwise the first section becomes current for the steps below.
    set_current_section(saved);
    if (!raise && !align)
        return 0;
    set_current_section(sect_node_named(s.first_section.name));
    if (s.match_elevation)
        fix_negative_elevations();
    project_changed();
    redraw_view(1, 1);
    return 1;
}

INT_PTR MatchEdgeDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    MATCHEDGE_STATE* s = g_state.get();
    switch (message) {
    case WM_INITDIALOG: {
        CheckDlgButton(dialog, ME_ELEVATION, BST_CHECKED);
        int dir = 1;
        // Align is offered only when the picks line up. When greyed out it is also unticked, so
        // IDOK reads it as 0.
        const bool parallel = s && matchedge_parallel(*s, dir);
        CheckDlgButton(dialog, ME_ALIGN, parallel ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, ME_ALIGN), parallel ? TRUE : FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK: {
            const int elevation = IsDlgButtonChecked(dialog, ME_ELEVATION) == BST_CHECKED ? 1 : 0;
            const int align = IsDlgButtonChecked(dialog, ME_ALIGN) == BST_CHECKED ? 1 : 0;
            if (s) {
                s->match_elevation = elevation;
                s->align_edges = align;
            }
            // OK with neither box ticked ends with 0, the same as Cancel, and on_second_pick then
            // ends the mode.
            EndDialog(dialog, elevation || align ? 1 : 0);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

LRESULT cv_matchedge(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        on_start();
        return 0;
    }
    if (msg == UM_ENDMODE) {
        on_end();
        return 0;
    }
    MATCHEDGE_STATE* s = g_state.get();
    // Start and end are handled above because one creates the state and the other must run even
    // without it; everything below needs it.
    if (!s)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: update_planwindow_at(lparam); break;
    case WM_LBUTTONDOWN:
        if (s->step == 0)
            on_first_pick(*s, lparam);
        else
            on_second_pick(main, *s, lparam);
        break;
    case WM_RBUTTONDOWN: end_mode(); break;
    case WM_KEYDOWN:
        if (wparam == 'S') {
            // S switches only the pick now being made; a first pick already taken is not affected.
            if (s->step == 0) {
                s->first_is_edge = !s->first_is_edge;
                set_prompt(first_prompt(s->first_is_edge));
            } else {
                s->second_is_edge = !s->second_is_edge;
                set_prompt(second_prompt(s->second_is_edge));
            }
        } else {
            mode_defaultkeys(main, static_cast<int>(wparam), ref_point().x, ref_point().y);
        }
        break;
    default: break;
    }
    return 0;
}
