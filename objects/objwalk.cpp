/*
 * Runs one walk at a time on the single record g_walk. Starting resets the record, raises the
 * active flag and sends UM_WALKLIST, whose handler picks the first member and makes the first
 * step. Keys and clicks then move the index or end the walk; ending stores the result entries,
 * leaves the mode and reports to the object mode. The marker is drawn inverting, so it must be
 * erased while the old member and index are still in place.
 */
#include "objects/objwalk.h"

#include <algorithm>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/modes.h"
#include "planview/draw/planmarks.h"
#include "planview/bars/prompt.h"
#include "planview/draw/viewmap.h"
#include "model/winutil.h"
#include "objects/objlists.h"
#include "objects/objmodes.h"
#include "objects/objnames.h"
#include "platform/user.h"

namespace {

OBJWALK_STATE g_walk;

// The points or edges a member offers: its points; a detail's edges, one
// less (its one edge when it has both ends).
int walkable(int id, int kind)
{
    // A polygon closes on itself, so 4 points give 4 edges; a detail is one open line, so 2 points
    // give 1 edge and 1 point gives none.
    const int n = objects_pointcount(id, kind);
    if (kind == OBJ_DETAIL && g_walk.edges)
        return std::max(n - 1, 0);
    return n;
}

bool walks_group() { return g_walk.object_kind == OBJ_GROUP; }

// The group's members that have something to walk, in walk order.
std::vector<OBJ_MEMBER> walkable_members()
{
    std::vector<OBJ_MEMBER> out;
    for (const OBJ_MEMBER& m : objects_group_members(g_walk.object_id, g_walk.details))
        if (walkable(m.id, m.kind) > 0)
            out.push_back(m);
    return out;
}

// The member after (step 1) or before (step -1) the current one, wrapping.
OBJ_MEMBER neighbour_member(int step)
{
    const std::vector<OBJ_MEMBER> members = walkable_members();
    OBJ_MEMBER current{g_walk.member_id, g_walk.member_kind};
    if (members.empty())
        return current;
    const int n = static_cast<int>(members.size());
    auto it = std::find_if(members.begin(), members.end(),
                           [&](const OBJ_MEMBER& m) { return m.id == current.id && m.kind == current.kind; });
    const int at = it == members.end() ? 0 : static_cast<int>(it - members.begin());
    // The extra + n keeps the remainder from going negative: with 3 members, at 0 and step -1, (-1
    // % 3 + 3) % 3 gives 2, the last.
    return members[static_cast<std::size_t>(((at + step) % n + n) % n)];
}

// The marked point (an edge's first end) and the other end of the edge.
bool marked_points(PNT2D& a, PNT2D& b)
{
    return objects_get_edge(g_walk.member_id, g_walk.member_kind, g_walk.index, a, b) == 1;
}

// The marker of the current index, inverting: drawn twice it is gone.
void toggle_marker()
{
    PNT2D a, b;
    if (g_walk.index < 0 || !marked_points(a, b))
        return;
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    if (!dc)
        return;
    draw_pntmarker(dc, a.x, a.y);
    if (g_walk.edges && !pnts_equal(a, b))
        draw_pntmarker(dc, b.x, b.y);
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
    g_walk.marked = !g_walk.marked;
}

void erase_marker()
{
    if (g_walk.marked)
        toggle_marker();
}

void send_main(UINT msg, WPARAM wparam)
{
    if (HWND main = main_window())
        SendMessageA(main, msg, wparam, 0);
}

// The accepted place of a group walk turned into every member point or
// edge found there.
void collect_group_hits()
{
    PNT2D a, b;
    if (!marked_points(a, b))
        return;
    PNT2D place = a;
    // The middle is tested and not an end, since ends are shared with adjoining edges: (0,0) to
    // (200,100) gives (100,50).
    if (g_walk.edges)
        place = PNT2D{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, 0};
    std::int32_t px = 0, py = 0;
    worldtoscreen(place.x, place.y, px, py);
    g_walk.count = objects_group_hits(g_walk.object_id, px, py, g_walk.edges, g_walk.details, g_walk.entries);
}

LRESULT walk_on_endmode(HWND main)
{
    erase_marker();
    ReleaseCapture();
    // Cleared before the answer is sent: while the flag is set the mode router would hand
    // UM_WALKDONE to the walk, not to the object mode.
    g_walk.active = 0;
    if (main)
        SendMessageA(main, UM_WALKDONE, g_walk.accepted ? 1 : 0, 0);
    return 0;
}

}  // namespace

const OBJWALK_STATE& objectwalk_state() { return g_walk; }

// Copies at most the fixed array's size; further hits are dropped, and the returned number is what
// was copied, not what was found.
int objects_group_hits(int group_id, std::int32_t px, std::int32_t py, int edges, int details,
                       OBJWALK_ENTRIES& entries)
{
    int count = 0;
    std::vector<OBJWALK_ENTRY> hits;
    objects_hittest_group(group_id, px, py, edges, 0, details, count, hits);
    const std::size_t n = std::min(hits.size(), entries.size());
    std::copy_n(hits.begin(), n, entries.begin());
    return static_cast<int>(n);
}

// The result is 1 even when there was nothing to walk: SendMessage returns only after the start
// handler has run, which may already have ended the walk.
int objectwalk_start(int id, int kind, int edges, int member_only, int details)
{
    g_walk = OBJWALK_STATE{};
    g_walk.object_id = id;
    g_walk.object_kind = kind;
    g_walk.edges = edges ? 1 : 0;
    g_walk.member_only = member_only ? 1 : 0;
    g_walk.details = details ? 1 : 0;
    g_walk.active = 1;
    send_main(UM_WALKLIST, 0);
    return 1;
}

int objectwalk_active() { return g_walk.active; }

int objectwalk_setflag(int flag)
{
    g_walk.active = flag ? 1 : 0;
    return 1;
}

int objectwalk_get(int& count, OBJWALK_ENTRIES& entries)
{
    count = g_walk.count;
    entries = g_walk.entries;
    return 1;
}

// Forward past the last index goes to the next member's first point or edge; backward past 0 goes
// to the last one of the member before. Outside a group the index wraps within the object.
int objectwalk_step(int backward)
{
    erase_marker();
    const int n = walkable(g_walk.member_id, g_walk.member_kind);
    // The start handler leaves index at -1, so its first step lands on 0.
    if (g_walk.index < 0 || n <= 0) {
        g_walk.index = 0;
    } else if (!backward) {
        if (g_walk.index + 1 < n) {
            ++g_walk.index;
        } else {
            if (walks_group()) {
                const OBJ_MEMBER m = neighbour_member(1);
                g_walk.member_id = m.id;
                g_walk.member_kind = m.kind;
            }
            g_walk.index = 0;
        }
    } else if (g_walk.index > 0) {
        --g_walk.index;
    } else {
        if (walks_group()) {
            const OBJ_MEMBER m = neighbour_member(-1);
            g_walk.member_id = m.id;
            g_walk.member_kind = m.kind;
        }
        g_walk.index = std::max(walkable(g_walk.member_id, g_walk.member_kind) - 1, 0);
    }
    const int points = objects_pointcount(g_walk.member_id, g_walk.member_kind);
    // Taken modulo the points, not the edges: point 3 of 4 is followed by 0, while a detail's only
    // edge, index 0 of 2 points, ends at 1.
    g_walk.next = points > 0 ? (g_walk.index + 1) % points : -1;
    toggle_marker();
    return 1;
}

// The entries and accepted must be final before end_mode, because the end handler reports accepted
// to the object mode.
int objectwalk_end(int accept)
{
    erase_marker();
    g_walk.accepted = accept ? 1 : 0;
    g_walk.count = 0;
    if (g_walk.accepted) {
        if (!walks_group()) {
            g_walk.entries[0] = OBJWALK_ENTRY{g_walk.object_id, g_walk.object_kind, g_walk.edges, g_walk.index, g_walk.next};
            g_walk.count = 1;
        } else if (g_walk.member_only) {
            g_walk.entries[0] = OBJWALK_ENTRY{g_walk.member_id, g_walk.member_kind, g_walk.edges, g_walk.index, g_walk.next};
            g_walk.count = 1;
        } else {
            collect_group_hits();
        }
        // An accepted group place where the hit test found nothing is reported as cancelled.
        if (g_walk.count == 0)
            g_walk.accepted = 0;
    }
    end_mode();
    return 1;
}

LRESULT objectwalk_on_start(HWND main, WPARAM, LPARAM)
{
    set_modecursor(CURSOR_ARROW);
    // Held until the end handler releases it, so clicks outside the window reach the walk too.
    if (main)
        SetCapture(main);
    set_prompt(g_walk.edges ? "[<Shift>] <Tab> Next Edge, <Enter> Accept, <Esc> Quit"
                            : "[<Shift>] <Tab> Next Point, <Enter> Accept, <Esc> Quit");
    g_walk.index = -1;
    if (walks_group()) {
        const std::vector<OBJ_MEMBER> members = walkable_members();
        if (members.empty()) {
            end_mode();
            return 0;
        }
        g_walk.member_id = members.front().id;
        g_walk.member_kind = members.front().kind;
    } else {
        g_walk.member_id = g_walk.object_id;
        g_walk.member_kind = g_walk.object_kind;
        if (walkable(g_walk.member_id, g_walk.member_kind) <= 0) {
            end_mode();
            return 0;
        }
    }
    objectwalk_step(0);
    return 0;
}

LRESULT objectwalk_on_keydown(HWND, WPARAM wparam, LPARAM)
{
    switch (wparam) {
    // GetKeyState is negative while the key is down, so Shift+Tab steps backward.
    case VK_TAB: objectwalk_step(GetKeyState(VK_SHIFT) < 0 ? 1 : 0); break;
    case VK_RETURN: objectwalk_end(1); break;
    case VK_ESCAPE: objectwalk_end(0); break;
    default: break;
    }
    return 0;
}

LRESULT objectwalk_on_redraw(HWND, WPARAM, LPARAM)
{
    // The plan was drawn afresh: the marker is drawn once more.
    if (g_walk.marked) {
        // Without this reset the toggle would draw the marker yet leave marked false, and the next
        // erase would leave it on the plan.
        g_walk.marked = false;
        toggle_marker();
    }
    return 0;
}

LRESULT objectwalk_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case UM_WALKLIST: return objectwalk_on_start(main, wparam, lparam);
    case WM_MOUSEMOVE: objmode_overview(lparam); return 0;
    case WM_KEYDOWN: return objectwalk_on_keydown(main, wparam, lparam);
    case WM_LBUTTONDOWN: objectwalk_step((wparam & MK_SHIFT) ? 1 : 0); return 0;
    case WM_RBUTTONDOWN: objectwalk_end(0); return 0;
    case UM_ENDMODE: return walk_on_endmode(main);
    case UM_REDRAWTEMP: return objectwalk_on_redraw(main, wparam, lparam);
    default: return 0;
    }
}
