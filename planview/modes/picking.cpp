/*
 * Finds what lies under a mouse pixel: a point, an edge, a detail run or a whole section. The
 * point and edge picks widen the pixel into a world-space box and walk the id chains of the
 * section lists against it. pick_point tries the section lists first, then the view hooks, the DXF
 * underlay, help lines and roof planes, and returns at the first hit. The section picks test whole
 * outlines instead and go down one level from the root's children. The turn counter, the bounds
 * switch and the roof-plane question are file-wide and outlive a call.
 */
#include "planview/modes/picking.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "planview/hooks/annothooks.h"
#include "planview/draw/drawmath.h"
#include "planview/hooks/dxfhooks.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "geometry/plantests.h"
#include "geometry/xybounds.h"
#include "model/points.h"
#include "model/settings.h"
#include "platform/paths.h"

namespace {

// The number of hits pick_section passes over before it answers. It survives between calls, so a
// new pixel starts with the old count unless a miss or pick_cycle_reset has set it to 0.
int g_cycle = 0;
// Read in two places: list_may_hit for its bounds test and pick_point for leaving out lists it has
// already searched.
int g_bounds = 1;

// The view points into rec.name, so rec must outlive it. strnlen stops at the size of the field,
// so a name that fills it needs no terminating zero; a name of blanks becomes empty.
std::string_view name_of(const SECT_REC& rec)
{
    std::string_view s(rec.name, strnlen(rec.name, sizeof rec.name));
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}
// The root is told by its trimmed name, not by its place in sec_list().
bool is_project(const SECT_REC& rec) { return iequals(name_of(rec), "PROJECT"); }

PNT2D xy(const POINT_REC& p) { return PNT2D{p.x, p.y, 0}; }

// Walks one point list of a section in its id order without touching the
// list cursors of the point-list operations and without allocating. The
// records usually lie in chain order, so the next one is looked for just
// after the last one found first.
class ListWalk {
public:
    // A null node or an unknown list leaves pts_ null, and find then answers null for every id.
    // The walker keeps a pointer to the node's own vector, so the list must not change while it is
    // in use.
    ListWalk(const SECT_NODE* node, int list)
    {
        int slot = point_list_slot(list);
        if (node && slot >= 0) {
            pts_ = &node->points[static_cast<std::size_t>(slot)].read();
            first_ = node->first_id[static_cast<std::size_t>(slot)];
        }
    }
    const POINT_REC* first() { return find(first_); }
    // steps_ is never set back, so one walker serves for one pass over its list. A non-null p must
    // come from this walker, which implies that pts_ is set.
    const POINT_REC* next(const POINT_REC* p)
    {
        // A damaged chain that loops ends after as many steps as there are
        // records.
        if (!p || ++steps_ > pts_->size())
            return nullptr;
        return find(p->next_id);
    }
    // Tries position at_ first and scans the whole vector only if that fails; both ways leave at_
    // just past the record found. With the chain 5, 6, 9 stored as 5, 9, 6, find(5) hits at once
    // and sets at_ to 1, find(6) sees 9 there and scans to position 2.
    const POINT_REC* find(int id)
    {
        // A negative id stands for the end of the chain, and first_ starts out as -1 for the same
        // reason.
        if (!pts_ || id < 0)
            return nullptr;
        const std::size_t n = pts_->size();
        if (at_ < n && (*pts_)[at_].id == id)
            return &(*pts_)[at_++];
        for (std::size_t i = 0; i < n; ++i)
            if ((*pts_)[i].id == id) {
                at_ = i + 1;
                return &(*pts_)[i];
            }
        return nullptr;
    }

private:
    const std::vector<POINT_REC>* pts_ = nullptr;
    int first_ = -1;
    std::size_t at_ = 0;
    std::size_t steps_ = 0;
};

// A hit on anything but a section's own point list: only the place.
void set_place(POINT_REC& r, const PNT2D& p)
{
    r.x = p.x;
    r.y = p.y;
    r.z = 0;
    r.angle = -1;
    r.panel_offset = 0;
    r.partial_panel = 0;
}

bool seg_hit(const POINT_REC& a, const POINT_REC& b, const PNT2D& lo, const PNT2D& hi)
{
    // ends is 1 so that a segment lying wholly inside the box, which crosses none of its sides,
    // still hits.
    return segment_in_box(xy(a), xy(b), lo, hi, 1) != 0;
}

// Point pick of one list: the first point in the box (run closers and
// detail markers, x < 0, skipped).
bool points_hit(const SECT_NODE* node, int list, const PNT2D& lo, const PNT2D& hi, POINT_REC& r1)
{
    ListWalk w(node, list);
    for (const POINT_REC* p = w.first(); p; p = w.next(p))
        if (p->x >= 0 && point_in_box(xy(*p), lo, hi)) {
            r1 = *p;
            return true;
        }
    return false;
}

// Edge pick of the first polygon of the outline or the low area, the
// closing edge last.
bool polygon_edges_hit(const SECT_NODE* node, int list, const PNT2D& lo, const PNT2D& hi, POINT_REC& r1,
                       POINT_REC& r2)
{
    ListWalk w(node, list);
    const POINT_REC* first = w.first();
    // An empty list, or one that opens with a run closer, has no first polygon; later runs are not
    // looked at.
    if (!first || is_separator(*first))
        return false;
    // Each point is paired with its successor, and at the end of the run with the first point
    // instead. For A, B, C the edges tested are A-B, B-C and C-A; a lone point gives A-A, which
    // hits when A lies in the box.
    for (const POINT_REC* p = first; p;) {
        const POINT_REC* q = w.next(p);
        const bool closing = !q || is_separator(*q);
        const POINT_REC& end = closing ? *first : *q;
        if (seg_hit(*p, end, lo, hi)) {
            r1 = *p;
            r2 = end;
            return true;
        }
        if (closing)
            break;
        p = q;
    }
    return false;
}

// Edge pick of the detail runs: the segment of each run's two points.
bool detail_edges_hit(const SECT_NODE* node, const PNT2D& lo, const PNT2D& hi, POINT_REC& r1, POINT_REC& r2)
{
    ListWalk w(node, PL_DETAILS);
    const POINT_REC* prev = nullptr;
    for (const POINT_REC* p = w.first(); p; p = w.next(p)) {
        // Forgetting prev here keeps the last point of one run from being joined to the first
        // point of the next.
        if (p->x < 0) {
            prev = nullptr;
            continue;
        }
        if (prev && seg_hit(*prev, *p, lo, hi)) {
            r1 = *prev;
            r2 = *p;
            return true;
        }
        prev = p;
    }
    return false;
}

// False when no point or edge of a list can meet the box: the bounds of
// its points (run closers left out) lie wholly outside it. Every test of
// a point or an edge against the box compares with the same bounds, so
// nothing that would hit is passed over. A coordinate that is not a
// number leaves the list to the full test.
bool list_may_hit(const SECT_NODE* node, int list, const PNT2D& lo, const PNT2D& hi)
{
    const int slot = point_list_slot(list);
    // With the switch off, or with nothing to measure, the answer is true and the full walk
    // decides.
    if (!g_bounds || !node || slot < 0)
        return true;
    XY_BOUNDS b;
    // This goes through the stored vector, not the id chain. A record outside the chain can only
    // widen the bounds, which costs a needless walk but loses no hit.
    for (const POINT_REC& p : node->points[static_cast<std::size_t>(slot)])
        if (!is_separator(p))
            b.add(p.x, p.y);
    return !b.misses(lo.x, hi.x, lo.y, hi.y);
}

// The order outline, low area, details decides ties: an outline point wins over a detail point in
// the same box. r2 is written for edge hits only; a point hit leaves it as the caller had it.
bool lists_hit(const SECT_NODE* node, int flags, const PNT2D& lo, const PNT2D& hi, POINT_REC& r1, POINT_REC& r2,
               int edge)
{
    if (!node)
        return false;
    if ((flags & PICK_OUTLINE) && list_may_hit(node, PL_OUTLINE, lo, hi)) {
        if (edge ? polygon_edges_hit(node, PL_OUTLINE, lo, hi, r1, r2) : points_hit(node, PL_OUTLINE, lo, hi, r1))
            return true;
    }
    if ((flags & PICK_LOWAREA) && list_may_hit(node, PL_LOWAREA, lo, hi)) {
        if (edge ? polygon_edges_hit(node, PL_LOWAREA, lo, hi, r1, r2) : points_hit(node, PL_LOWAREA, lo, hi, r1))
            return true;
    }
    if ((flags & PICK_DETAILS) && list_may_hit(node, PL_DETAILS, lo, hi)) {
        if (edge ? detail_edges_hit(node, lo, hi, r1, r2) : points_hit(node, PL_DETAILS, lo, hi, r1))
            return true;
    }
    return false;
}

// A section's number is its index in sec_list(). A number out of range, such as the -1 that ends a
// sibling chain, gives null.
SECT_NODE* node_at(int number)
{
    auto& list = sec_list();
    if (number < 0 || number >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<std::size_t>(number)].get();
}

// Null when no section bears the root's name; callers have to allow for that.
SECT_NODE* root_node()
{
    for (auto& n : sec_list())
        if (is_project(n->rec))
            return n.get();
    return nullptr;
}

// The one shared question: PlanesPass opens and closes it, planes_hit fills in the section, and
// pick_planes_ask() hands it out read-only.
PICK_PLANES_ASK& planes_ask()
{
    static PICK_PLANES_ASK ask;
    return ask;
}

// A pass of questions to the roof-plane hooks, numbered anew each time.
class PlanesPass {
public:
    PlanesPass()
    {
        // The counter outlives the object, so each pass gets a new number. When it wraps round to
        // 0 it moves on to 1, because 0 means that no pass is running.
        static unsigned passes = 0;
        if (++passes == 0)
            passes = 1;
        planes_ask() = PICK_PLANES_ASK{passes, -1};
    }
    // Puts back pass 0 and section -1 on whichever path planes_hit returns.
    ~PlanesPass() { planes_ask() = PICK_PLANES_ASK{}; }
    // A copy would clear the shared question when it was destroyed, while the pass was still
    // running.
    PlanesPass(const PlanesPass&) = delete;
    PlanesPass& operator=(const PlanesPass&) = delete;
};

// The roof planes' vertex or edge under the pixel for the section whose
// planes stand for the current one: a cutout or interior stands for its
// parent, a dormer for a regular parent; connected sections for the
// chain's first member.
bool planes_hit(int px, int py, POINT_REC& a, POINT_REC& b, int edge)
{
    const VIEW_HOOKS& h = view_hooks();
    if (edge ? !h.pick_planeedge : !h.pick_planevertex)
        return false;
    // Has to live to the end of the function, so that the current section and all the siblings
    // below are asked under one pass number.
    const PlanesPass pass;
    auto ask = [&](const SECT_REC& r) {
        // The number must be in the shared question before the hook is called, since the hook's
        // own arguments carry only the name.
        planes_ask().section = r.number;
        const std::string_view name = name_of(r);
        // The array is zeroed and one character longer than the longest copy, so the name handed
        // to the hook is terminated even at full length.
        char n[SECT_NAME_LEN + 1] = {};
        name.copy(n, std::min(name.size(), static_cast<std::size_t>(SECT_NAME_LEN)));
        return edge ? h.pick_planeedge(px, py, n, a, b) != 0 : h.pick_planevertex(px, py, n, a) != 0;
    };
    SECT_REC rec;
    // rec is a local copy, so replacing it by a parent or chain head below does not change the
    // current section.
    if (get_current_section(rec, 1) == 0 && !is_project(rec)) {
        SECT_REC parent;
        if (rec.kind == SK_CUTOUT || rec.kind == SK_INTERIOR) {
            if (s_find_parent(rec.number, parent, 1) == 0)
                rec = parent;
        } else if (rec.kind == SK_DORMER) {
            // A dormer on a parent of another kind, or one whose parent is not found, is asked
            // about under its own name.
            if (s_find_parent(rec.number, parent, 1) == 0 && parent.kind == SK_REGULAR)
                rec = parent;
        }
        s_chain_head(rec);
        if (ask(rec))
            return true;
    }
    // Next come the root's children in sibling order. The section asked above may turn up here
    // again.
    SECT_NODE* root = root_node();
    int number = root ? root->rec.first_child : -1;
    // A sibling chain cannot have more members than there are sections, so the guard ends one that
    // loops.
    for (std::size_t guard = 0; number != -1 && guard < sec_list().size(); ++guard) {
        SECT_NODE* n = node_at(number);
        if (!n)
            break;
        if (ask(n->rec))
            return true;
        number = n->rec.next_sibling;
    }
    return false;
}

// The outline of a section (up to the first run closer, at most 500
// points) into the scratch array; the count.
int outline_of(const SECT_NODE* node, PNT2D* out)
{
    // out must have room for MAX_POLY_PNTS points. A null node gives an empty walk and the count
    // 0.
    ListWalk w(node, PL_OUTLINE);
    int n = 0;
    for (const POINT_REC* p = w.first(); p && !is_separator(*p) && n < MAX_POLY_PNTS; p = w.next(p))
        out[n++] = xy(*p);
    return n;
}

// Overwrites scratch with this node's outline. Cones and domes are tested as an arc sector at the
// exact cursor position, without a pick box; for other kinds pick_polygon also accepts a near miss
// within the box.
bool section_hit(int px, int py, const SECT_NODE* node, PNT2D* scratch)
{
    const int n = outline_of(node, scratch);
    if (node->rec.kind == SK_CONE || node->rec.kind == SK_DOME) {
        // pnt_in_arc_sector is given no count, so an outline with fewer than three points has to
        // be stopped here.
        if (n < 3)
            return false;
        double x = 0, y = 0;
        screentoworld(px, py, x, y);
        return pnt_in_arc_sector(x, y, scratch) != 0;
    }
    return pick_polygon(px, py, scratch, n) != 0;
}

// Visits the direct children only and stops as soon as f answers true. A null parent visits
// nothing. next_sibling is read after f returns, so f must leave the node alive.
template <class F>
void for_children(const SECT_NODE* parent, F f)
{
    int number = parent ? parent->rec.first_child : -1;
    for (std::size_t guard = 0; number != -1 && guard < sec_list().size(); ++guard) {
        SECT_NODE* n = node_at(number);
        if (!n || f(n))
            return;
        number = n->rec.next_sibling;
    }
}

}  // namespace

// ---- Box tests ------------------------------------------------------------------

int pick_box_half() { return 2 * std::clamp(program_settings().selectboxsize, 0, 4) + 4; }

// Both corners are converted and then sorted, since the view may turn an axis round. With
// selectboxsize 2 the half side is 8, so pixel 100, 100 gives the box between pixels 92, 92 and
// 108, 108.
void pick_box(int px, int py, PNT2D& lo, PNT2D& hi)
{
    const int h = pick_box_half();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    screentoworld(px - h, py - h, x1, y1);
    screentoworld(px + h, py + h, x2, y2);
    lo = PNT2D{std::min(x1, x2), std::min(y1, y2), 0};
    hi = PNT2D{std::max(x1, x2), std::max(y1, y2), 0};
}

// lo and hi must be sorted as pick_box leaves them. A coordinate that is not a number fails its
// comparisons and so does not hit.
int point_in_box(const PNT2D& p, const PNT2D& lo, const PNT2D& hi)
{
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y ? 1 : 0;
}

int segment_in_box(const PNT2D& a, const PNT2D& b, const PNT2D& lo, const PNT2D& hi, int ends)
{
    if (ends && (point_in_box(a, lo, hi) || point_in_box(b, lo, hi)))
        return 1;
    // A segment wholly to one side of the box cannot cross it.
    if (std::max(a.x, b.x) < lo.x || std::min(a.x, b.x) > hi.x || std::max(a.y, b.y) < lo.y ||
        std::min(a.y, b.y) > hi.y)
        return 0;
    // The corners run round the box, so the pairs below are its left, bottom, right and top sides.
    // The crossing point itself is not used.
    const PNT2D c1{lo.x, lo.y, 0}, c2{lo.x, hi.y, 0}, c3{hi.x, hi.y, 0}, c4{hi.x, lo.y, 0};
    PNT2D at;
    return seg_intersect(at, a, b, c1, c2) == 1 || seg_intersect(at, a, b, c1, c4) == 1 ||
                   seg_intersect(at, a, b, c3, c4) == 1 || seg_intersect(at, a, b, c3, c2) == 1
               ? 1
               : 0;
}

// With edge 0 only a is looked at; b may hold anything.
int pick_pointoredge(int px, int py, const POINT_REC& a, const POINT_REC& b, int edge)
{
    PNT2D lo, hi;
    pick_box(px, py, lo, hi);
    return edge ? segment_in_box(xy(a), xy(b), lo, hi, 1) : point_in_box(xy(a), lo, hi);
}

// The exact cursor position is tested against the inside first, then the box against points and
// edges, so a pixel just outside the outline still hits.
int pick_polygon(int px, int py, const PNT2D* points, int count)
{
    if (count <= 0 || !points)
        return 0;
    if (count > 2) {
        double x = 0, y = 0;
        screentoworld(px, py, x, y);
        if (pnt_in_polygon(x, y, points, count))
            return 1;
    }
    PNT2D lo, hi;
    pick_box(px, py, lo, hi);
    if (count == 1)
        return point_in_box(points[0], lo, hi);
    // The modulo closes the polygon: with count 4, i = 3 pairs point 3 with point 0. Two points
    // give the same segment twice, once each way.
    for (int i = 0; i < count; ++i)
        if (point_in_box(points[i], lo, hi) || segment_in_box(points[i], points[(i + 1) % count], lo, hi, 1))
            return 1;
    return 0;
}

// ---- Lists of the current section ---------------------------------------------------

int pick_listrange(int px, int py, int list, POINT_REC& r1, POINT_REC& r2, int mode, int first, int last)
{
    PNT2D lo, hi;
    pick_box(px, py, lo, hi);
    ListWalk w(current_section(), list);
    // Both ids must be in the list; otherwise the answer is 0 and r1 and r2 stay untouched.
    const POINT_REC* f = w.find(first);
    const POINT_REC* l = w.find(last);
    if (!f || !l)
        return 0;
    // The walk ends at the record that follows last, so last itself is still tested. If last ends
    // the chain, next answers null instead.
    const int after_last = l->next_id;
    r1 = *f;
    r2 = *l;
    // For the range 3, 4, 5 the pairs tested as r2-r1 are 5-3, 3-4 and 4-5. r1 and r2 are the
    // working variables, so a miss overwrites them too.
    for (const POINT_REC* p = f;;) {
        if (mode == 1 ? point_in_box(xy(r1), lo, hi) : seg_hit(r1, r2, lo, hi))
            return 1;
        r2 = r1;
        p = w.next(p);
        if (!p || p->id == after_last)
            return 0;
        r1 = *p;
    }
}

// Stays within the current section; without one, lists_hit gets a null node and the answer is 0.
int pick_sectionlists(int px, int py, int flags, POINT_REC& r1, POINT_REC& r2, int edge)
{
    PNT2D lo, hi;
    pick_box(px, py, lo, hi);
    return lists_hit(current_section(), flags, lo, hi, r1, r2, edge) ? 1 : 0;
}

// ---- pick_point -------------------------------------------------------------------

const PICK_PLANES_ASK& pick_planes_ask() { return planes_ask(); }

void set_pick_bounds(int on) { g_bounds = on ? 1 : 0; }
int pick_bounds() { return g_bounds; }

int pick_point(int px, int py, int flags, POINT_REC& a, POINT_REC& b, int edge)
{
    PNT2D lo, hi;
    pick_box(px, py, lo, hi);
    SECT_NODE* const remembered = current_section();
    // With the root current, the list flags stand for the whole project: they search every section
    // that is neither deleted nor the root.
    const bool all = remembered && is_project(remembered->rec);
    bool hit = false;

    if (flags & (PICK_OUTLINE | PICK_LOWAREA | PICK_DETAILS)) {
        if (all) {
            for (auto& n : sec_list())
                if (!is_project(n->rec) && !n->rec.deleted() && lists_hit(n.get(), flags, lo, hi, a, b, edge)) {
                    hit = true;
                    break;
                }
        } else {
            hit = lists_hit(remembered, flags, lo, hi, a, b, edge);
        }
    }
    if (!hit && (flags & PICK_OTHERSECTIONS)) {
        // With the root current the lists searched above missed in every
        // section: they would miss again.
        constexpr int lists = PICK_OUTLINE | PICK_LOWAREA | PICK_DETAILS;
        // With the root current, bounds on and flags 0x009, lists is 0x007 and others becomes
        // 0x006, as the outlines have already missed. With any other section current, all three
        // lists of the others are searched, whichever list flags were given.
        const int others = all && g_bounds ? lists & ~flags : lists;
        for (auto& n : sec_list()) {
            if (others == 0)
                break;
            // The current section is left out here, so its lists count only when their own flags
            // are set.
            if (n.get() == remembered || is_project(n->rec) || n->rec.deleted())
                continue;
            if (lists_hit(n.get(), others, lo, hi, a, b, edge)) {
                hit = true;
                break;
            }
        }
    }
    // Up to here a and b are full copies of list records, with their ids; the sources below have
    // only places to give.
    if (hit)
        return 1;

    PNT2D p1, p2;
    const VIEW_HOOKS& h = view_hooks();
    // A hook may be unset, so the pointer is tested before the call.
    if ((flags & PICK_OBJECTS) && h.objects_pick_point && h.objects_pick_point(px, py, edge, p1, p2)) {
        set_place(a, p1);
        if (edge)
            set_place(b, p2);
        return 1;
    }
    if ((flags & PICK_DXF) && planview_dxf_pickpoint(px, py, p1, p2, edge)) {
        set_place(a, p1);
        set_place(b, p2);
        return 1;
    }
    // The last argument chooses between snap points (0) and lines (1). Each of the two flags works
    // for one value of edge and is ignored for the other.
    if (!edge && (flags & PICK_HELPSNAP) && planview_pick_helpline(px, py, p1, p2, 0)) {
        set_place(a, p1);
        return 1;
    }
    if (edge && (flags & PICK_HELPLINES) && planview_pick_helpline(px, py, p1, p2, 1)) {
        set_place(a, p1);
        set_place(b, p2);
        return 1;
    }
    if ((flags & PICK_PLANES) && planes_hit(px, py, a, b, edge))
        return 1;
    return 0;
}

// ---- Sections and details --------------------------------------------------------------

int pick_cycle_reset()
{
    g_cycle = 0;
    return 1;
}
int pick_cycle_next()
{
    ++g_cycle;
    return 1;
}
int pick_cycle_counter() { return g_cycle; }

int pick_section(int px, int py, char* name, int advance)
{
    // The view is not zero-terminated, hence the explicit length. name may be null; otherwise it
    // needs room for SECT_NAME_LEN + 1 characters.
    auto answer = [&](std::string_view s) {
        if (name)
            std::snprintf(name, SECT_NAME_LEN + 1, "%.*s", static_cast<int>(s.size()), s.data());
        return 1;
    };
    SECT_NODE* root = root_node();
    if (!root || root->rec.first_child == -1) {
        g_cycle = 0;
        return answer("PROJECT");
    }
    std::vector<PNT2D> scratch(MAX_POLY_PNTS);
    const SECT_NODE* first_answer = nullptr;
    const SECT_NODE* chosen = nullptr;
    int found = 0;
    for_children(root, [&](const SECT_NODE* top) {
        const SECT_NODE* tree_answer = nullptr;
        // Kept aside because the children have precedence: the top section answers only if none of
        // them hits. A child reaching beyond its parent's outline is found as well.
        const bool top_hit = section_hit(px, py, top, scratch.data());
        for_children(top, [&](const SECT_NODE* child) {
            if (section_hit(px, py, child, scratch.data()))
                tree_answer = child;
            return tree_answer != nullptr;
        });
        if (!tree_answer && top_hit)
            tree_answer = top;
        if (!tree_answer)
            return false;
        if (!first_answer)
            first_answer = tree_answer;
        // Counts the trees hit, each giving one answer. With three roofs under the pixel and
        // advance 1, calls from a counter of 0 answer trees 0, 1 and 2; the fourth finds no tree 3
        // and wraps to tree 0 below.
        if (found++ == g_cycle) {
            chosen = tree_answer;
            return true;
        }
        return false;
    });
    if (!first_answer) {
        g_cycle = 0;
        return answer("PROJECT");
    }
    if (chosen) {
        if (advance)
            ++g_cycle;
        return answer(name_of(chosen->rec));
    }
    // The counter ran past the last hit, so the turn starts over. The first tree is being answered
    // now, so with advance the next call should begin at 1.
    g_cycle = advance ? 1 : 0;
    return answer(name_of(first_answer->rec));
}

// Keeps no turn of its own: the caller supplies n, and g_cycle is not touched. number is written
// only on a hit.
int pick_sections_cycle(int px, int py, int n, int& number)
{
    SECT_NODE* root = root_node();
    if (!root)
        return 0;
    std::vector<PNT2D> scratch(MAX_POLY_PNTS);
    std::vector<int> numbers;
    for_children(root, [&](const SECT_NODE* top) {
        // The top section's own outline counts only for a regular roof, but a hit on a child
        // counts for a top section of any kind.
        bool hit = top->rec.kind == SK_REGULAR && section_hit(px, py, top, scratch.data());
        for_children(top, [&](const SECT_NODE* child) {
            const int count = outline_of(child, scratch.data());
            hit = hit || pick_polygon(px, py, scratch.data(), count);
            return hit;
        });
        if (hit)
            numbers.push_back(top->rec.number);
        return false;
    });
    if (numbers.empty())
        return 0;
    const int k = static_cast<int>(numbers.size());
    // In C++ the remainder takes the sign of n, so k is added before the second modulo. With k =
    // 3, n = -1 gives -1, then 2: the last roof.
    number = numbers[static_cast<std::size_t>(((n % k) + k) % k)];
    return 1;
}

// index is the number of run closers passed before the hit, so the first run is 0 and an empty run
// still counts. It is left alone on a miss.
int pick_detail(int px, int py, int& index)
{
    SECT_NODE* cur = current_section();
    if (!cur || count_details() <= 0)
        return 0;
    ListWalk w(cur, PL_DETAILS);
    std::array<PNT2D, 2> run{};
    int count = 0, i = 0;
    for (const POINT_REC* p = w.first(); p; p = w.next(p)) {
        if (is_separator(*p)) {
            // A run is tested when its closer is reached, using at most its first two points.
            if (pick_polygon(px, py, run.data(), count)) {
                index = i;
                return 1;
            }
            ++i;
            count = 0;
        } else if (count < 2) {
            run[static_cast<std::size_t>(count++)] = xy(*p);
        }
    }
    return 0;
}
