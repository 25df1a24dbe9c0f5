// Moving and turning whole sections with their chains and subtrees.
#include "editing/sectmove.h"

#include <set>

#include "model/points.h"
#include "model/sectchains.h"
#include "model/sectnames.h"
#include "model/sections.h"
#include "objects/editpoints.h"

namespace {

// Finds the sections an edit of a roof reaches and moves or turns their stored points.
// moving_chain gives the sections to start from and subtree_of what hangs below them;
// mapped_points_positive tries a transform without writing, and transform_sections writes it. The
// writers act on the global current section, so they switch it for each section and put the old
// one back. Walks along linked ids keep a set of ids already met, so a damaged link ends the walk
// instead of looping.
constexpr int LISTS[] = {PL_OUTLINE, PL_LOWAREA, PL_DETAILS};

void add_subtree(int number, std::vector<int>& out, std::set<int>& seen)
{
    const SECT_NODE* node = sect_node_numbered(number);
    if (!node)
        return;
    // The set is shared by the whole recursion, so a section reachable by two paths is listed
    // once.
    for (int child = node->rec.first_child; child != -1 && seen.insert(child).second;) {
        const SECT_NODE* c = sect_node_numbered(child);
        if (!c)
            break;
        out.push_back(child);
        add_subtree(child, out, seen);
        child = c->rec.next_sibling;
    }
}

// Each point of a list of a node in chain order, stopping at a repeat.
template <class Fn>
void each_point(SECT_NODE& node, int list, Fn&& fn)
{
    const int slot = point_list_slot(list);
    SECT_POINTS& pts = node.points[static_cast<std::size_t>(slot)];
    std::set<int> seen;
    for (int id = node.first_id[static_cast<std::size_t>(slot)]; id != -1 && seen.insert(id).second;) {
        POINT_REC* p = nullptr;
        // Links are ids, not positions in the vector, so each step searches for its record.
        for (POINT_REC& q : pts)
            if (q.id == id) {
                p = &q;
                break;
            }
        if (!p)
            break;
        fn(*p);
        id = p->next_id;
    }
}

}  // namespace

std::vector<int> moving_chain(int number)
{
    const SECT_NODE* node = sect_node_numbered(number);
    if (!node)
        return {};
    if (node->rec.kind == SK_REGULAR || node->rec.kind == SK_DORMER)
        return chain_members(number);
    return {number};
}

std::vector<int> subtree_of(int number)
{
    std::vector<int> out;
    // Starting with the number itself keeps a link back to the root from listing the root as its
    // own descendant.
    std::set<int> seen{number};
    add_subtree(number, out, seen);
    return out;
}

std::vector<int> with_subtrees(const std::vector<int>& sections)
{
    std::vector<int> out;
    std::set<int> seen;
    for (int n : sections) {
        // For {4, 7} with 7 below 4, the first pass adds 4 and 7 and the second adds nothing.
        if (seen.insert(n).second)
            out.push_back(n);
        for (int s : subtree_of(n))
            if (seen.insert(s).second)
                out.push_back(s);
    }
    return out;
}

int mapped_points_positive(const std::vector<int>& sections, const std::function<void(PNT2D&)>& map)
{
    for (int n : with_subtrees(sections)) {
        SECT_NODE* node = sect_node_numbered(n);
        if (!node)
            continue;
        bool ok = true;
        for (int list : LISTS)
            each_point(*node, list, [&](const POINT_REC& p) {
                if (!ok || p.x < 0.0)
                    return;
                PNT2D q{p.x, p.y, 0};
                map(q);
                if (q.x < 0.0 || q.y < 0.0)
                    ok = false;
            });
        if (!ok)
            return 0;
    }
    return 1;
}

void transform_sectpnts(double a, double b, double angle, int mode)
{
    SECT_NODE* cur = current_section();
    if (!cur)
        return;
    const PNT2D centre{a, b, 0};
    for (int list : LISTS)
        each_point(*cur, list, [&](POINT_REC& p) {
            // A closer is told by its negative x, and in the details list its y holds a code that
            // a transform would spoil.
            if (p.x < 0.0)
                return;
            if (mode == 0) {
                p.x += a;
                p.y += b;
            } else {
                PNT2D q{p.x, p.y, 0};
                rotate_pnt(q, centre, angle);
                p.x = q.x;
                p.y = q.y;
            }
        });
    update_sect_extents();
}

void transform_subtree(double a, double b, double angle, int mode)
{
    SECT_NODE* cur = current_section();
    if (!cur)
        return;
    for (int child : subtree_of(cur->rec.number)) {
        set_current_section(sect_node_numbered(child));
        transform_sectpnts(a, b, angle, mode);
    }
    set_current_section(cur);
}

void transform_sections(const std::vector<int>& sections, double a, double b, double angle, int mode)
{
    SECT_NODE* saved = current_section();
    for (int n : sections) {
        SECT_NODE* node = sect_node_numbered(n);
        if (!node)
            continue;
        set_current_section(node);
        transform_sectpnts(a, b, angle, mode);
        // The list should not name a section together with one of its descendants, since the
        // descendant would be transformed once for itself and again through its ancestor.
        transform_subtree(a, b, angle, mode);
    }
    set_current_section(saved);
}
