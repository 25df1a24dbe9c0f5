/*
 * Groups roof planes that lie in one plane and touch, hides the edges they share, and makes offset
 * copies and joined outlines of planes. The node passes work on a list of roof nodes whose planes
 * hold an edge's tag in the w of its start vertex; they find each node's section in the catalogue
 * by name without case. Merging splices planes between nodes, grouping then rebuilds chains and
 * tags, and the offset step copies planes with those chains. Eave and edge tagging take an
 * optional index of dormer planes built from the same nodes. A scope object publishes a sorted
 * name index that section lookups use while it lives.
 */
#include "geometry/planegroups.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "geometry/conventions.h"
#include "geometry/polyclean.h"
#include "model/message.h"

using geom::EPS;

namespace {

bool same_name(const std::string& a, const std::string& b)
{
    // The size test comes first because std::equal reads b for the whole length of a. The casts to
    // unsigned char are needed because std::tolower is undefined for negative char values.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Makes the key for every name index here. Stored names and searched names must both pass through
// it, or lookups that differ only in case would miss.
std::string lower_name(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool on_seg(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p)
{
    return pnt_on_segment(vec_sub(b, a), a, p) != -1.0;
}

// The nodes of a list by lower-case name, each name's nodes in list order;
// kept in step with the list as nodes are erased.
class NodesByName {
public:
    // Keeps list iterators, which stay valid while other nodes are erased or planes are spliced.
    // The list must outlive this object, and node names must not change, since erase looks the
    // node up by its current name.
    explicit NodesByName(RoofNodeList& nodes)
    {
        for (auto it = nodes.begin(); it != nodes.end(); ++it)
            named_[lower_name(it->name)].push_back(it);
    }
    // The first node of that name (case-insensitive) that `fits`.
    template <class Fits>
    std::optional<RoofNodeList::iterator> first(const std::string& name, Fits fits) const
    {
        // Uses find rather than operator[] so that a lookup neither adds an empty entry nor needs
        // a mutable map.
        auto found = named_.find(lower_name(name));
        if (found != named_.end())
            for (RoofNodeList::iterator it : found->second)
                if (fits(*it))
                    return it;
        return std::nullopt;
    }
    ROOF_NODE* first(const std::string& name) const
    {
        std::optional<RoofNodeList::iterator> found = first(name, [](const ROOF_NODE&) { return true; });
        if (!found)
            return nullptr;
        ROOF_NODE& node = **found;  // the list's element, not the iterator
        return &node;
    }
    // The map entry goes before the list element: the name is read through the iterator, which is
    // dead once the list has erased it. The node must still be held in the map, because the result
    // of std::find is erased without a check.
    void erase(RoofNodeList& nodes, RoofNodeList::iterator it)
    {
        auto& same = named_[lower_name(it->name)];
        same.erase(std::find(same.begin(), same.end(), it));
        nodes.erase(it);
    }

private:
    std::unordered_map<std::string, std::vector<RoofNodeList::iterator>> named_;
};

}  // namespace

// The catalogue indexed by lower-case name while a RoofCatalogueScope
// lives: the first section of each name.
// The catalogue's sections by name without case, sorted (the first of a
// name in the catalogue first among its equals): one block, made at once.
struct CatalogueIndex {
    // Compared by address to tell which catalogue the index serves, so a copy of the catalogue
    // with equal contents does not match.
    const RoofSectionCatalogue* catalogue = nullptr;
    // The pointers lead into the catalogue's own vector, so they are valid only while that vector
    // is neither resized nor reallocated.
    std::vector<std::pair<std::string, const ROOF_SECTION_INFO*>> by_name;
};

namespace {

// Returns a reference to the static pointer so that a scope can both read and replace it. Null
// means that no index is active and lookups read the catalogue in order.
const CatalogueIndex*& active_catalogue_index()
{
    static const CatalogueIndex* active = nullptr;
    return active;
}

bool curved_kind(char k) { return k == '5' || k == '6' || k == '7'; }

// Follows prev_connected back from s; with A before B before C, starting at C gives A. A name not
// in the catalogue ends the walk at the last section found. The guard allows at most as many steps
// as there are sections, so a ring of links ends too, on some member of the ring.
const ROOF_SECTION_INFO* chain_first(const RoofSectionCatalogue& sections, const ROOF_SECTION_INFO* s)
{
    for (std::size_t guard = 0; s && !s->prev_connected.empty() && guard < sections.size(); ++guard) {
        const ROOF_SECTION_INFO* p = find_roof_section(sections, s->prev_connected);
        if (!p)
            break;
        s = p;
    }
    return s;
}

// The members of a connection chain from its first section on.
std::vector<const ROOF_SECTION_INFO*> chain_members(const RoofSectionCatalogue& sections,
                                                    const ROOF_SECTION_INFO* first)
{
    std::vector<const ROOF_SECTION_INFO*> out;
    for (const ROOF_SECTION_INFO* s = first; s && out.size() <= sections.size();) {
        // A section seen before means the links form a ring; stopping here lists each member once
        // and ends the walk.
        if (std::find(out.begin(), out.end(), s) != out.end())
            break;
        out.push_back(s);
        s = s->next_connected.empty() ? nullptr : find_roof_section(sections, s->next_connected);
    }
    return out;
}

void join_chains(V3D_POLYLIST* b, V3D_POLYLIST* r, const V3D_POINT& h)
{
    // Every member of b's chain joins r's, so that touching groups merge
    // into one chain instead of one plane being pulled out of its group.
    std::vector<V3D_POLYLIST*> members;
    // Walks back to the head of b's chain first, since b may stand anywhere in it. The step limits
    // keep a chain linked into a ring from looping forever.
    V3D_POLYLIST* head = b;
    for (std::size_t g = 0; head->group_prev && g < 1000000; ++g)
        head = head->group_prev;
    for (V3D_POLYLIST* m = head; m && members.size() < 1000000; m = m->group_next)
        members.push_back(m);
    // Insertion starts only after all members are collected, so the walk along group_next does not
    // depend on links that insertion changes.
    for (V3D_POLYLIST* m : members)
        insert_in_group_chain(m, r, h);
}

}  // namespace

std::shared_ptr<const CatalogueIndex> index_roof_catalogue(const RoofSectionCatalogue& sections)
{
    auto index = std::make_shared<CatalogueIndex>();
    index->catalogue = &sections;
    index->by_name.reserve(sections.size());
    for (const ROOF_SECTION_INFO& s : sections)
        index->by_name.emplace_back(lower_name(s.name), &s);
    // The stable sort keeps sections with equal names in catalogue order. A lower_bound search
    // therefore lands on the first of a name, the same section a reading from the front would
    // give.
    std::stable_sort(index->by_name.begin(), index->by_name.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return index;
}

// Searches for the entry's present name and requires the hit to be that very entry. A later
// section with a repeated name therefore gives false: with "Main" and "main" at positions 0 and 1,
// entry 0 holds and entry 1 does not. A changed catalogue size or an entry beyond the end also
// gives false.
bool roof_catalogue_index_holds(const CatalogueIndex& index, const RoofSectionCatalogue& sections,
                                std::size_t entry)
{
    if (index.catalogue != &sections || index.by_name.size() != sections.size() || entry >= sections.size())
        return false;
    const ROOF_SECTION_INFO& s = sections[entry];
    const std::string lowered = lower_name(s.name);
    auto found = std::lower_bound(index.by_name.begin(), index.by_name.end(), lowered,
                                  [](const auto& e, const std::string& key) { return e.first < key; });
    return found != index.by_name.end() && found->first == lowered && found->second == &s;
}

// The name must already be in lower case, as it is compared with the keys unchanged. Equal keys
// stand next to each other in catalogue order, so the positions come out ascending, and the result
// is empty when the name is absent.
std::vector<std::size_t> roof_catalogue_entries_named(const CatalogueIndex& index,
                                                      const RoofSectionCatalogue& sections,
                                                      const std::string& lowered)
{
    std::vector<std::size_t> out;
    auto first = std::lower_bound(index.by_name.begin(), index.by_name.end(), lowered,
                                  [](const auto& e, const std::string& key) { return e.first < key; });
    for (auto it = first; it != index.by_name.end() && it->first == lowered; ++it)
        out.push_back(static_cast<std::size_t>(it->second - sections.data()));
    return out;
}

RoofCatalogueScope::RoofCatalogueScope(const RoofSectionCatalogue& sections)
    : RoofCatalogueScope(sections, nullptr)
{
}

RoofCatalogueScope::RoofCatalogueScope(const RoofSectionCatalogue& sections,
                                       std::shared_ptr<const CatalogueIndex> index)
    : previous_(active_catalogue_index())
{
    // An enclosing scope already serves this catalogue, so its index stays active and index_ stays
    // empty. Passes can thus open a scope of their own without sorting the names again.
    if (previous_ && previous_->catalogue == &sections)
        return;
    // A given index is taken only if it was made from this very catalogue object; otherwise a new
    // one is built. The shared pointer in index_ keeps it alive as long as the raw active pointer
    // refers to it.
    index_ = index && index->catalogue == &sections ? std::move(index) : index_roof_catalogue(sections);
    active_catalogue_index() = index_.get();
}

// Puts back what was active before, which changes nothing for a scope that reused the enclosing
// index. Scopes must therefore end in the reverse order of their making.
RoofCatalogueScope::~RoofCatalogueScope() { active_catalogue_index() = previous_; }

const ROOF_SECTION_INFO* find_roof_section(const RoofSectionCatalogue& sections,
                                           const std::string& name)
{
    // The index is used only for the catalogue it was made from; lookups in another catalogue fall
    // through to the plain reading below. Both ways return the first section of the name.
    if (const CatalogueIndex* index = active_catalogue_index(); index && index->catalogue == &sections) {
        const std::string lowered = lower_name(name);
        auto found = std::lower_bound(index->by_name.begin(), index->by_name.end(), lowered,
                                      [](const auto& entry, const std::string& key) { return entry.first < key; });
        return found == index->by_name.end() || found->first != lowered ? nullptr : found->second;
    }
    for (const ROOF_SECTION_INFO& s : sections)
        if (same_name(s.name, name))
            return &s;
    return nullptr;
}

// Compares every edge of a with every edge of b. For flat kinds only the directions of the normals
// are checked, not whether the planes lie at the same distance, so a caller that needs one common
// plane must test that first, as group_coplanar_planes does.
int mark_shared_coplanar_edges(V3D_POLYLIST& a, V3D_POLYLIST& b, char kind)
{
    if (!a.polygon || !b.polygon)
        return 0;
    bool curved = curved_kind(kind);
    if (!curved && vec_dot(a.normal, b.normal) <= geom::PARALLEL_COS)
        return 0;
    V3D_POLYGON& pa = *a.polygon;
    V3D_POLYGON& pb = *b.polygon;
    int na = pa.count(), nb = pb.count();
    int tagged = 0;
    for (int i = 0; i < na; ++i) {
        // Flat reference edges keep their tag: they are never hidden on either plane.
        if (pa[i].w == EDGE_FLAT_REFERENCE)
            continue;
        for (int j = 0; j < nb; ++j) {
            if (pb[j].w == EDGE_FLAT_REFERENCE || pa[i].w == EDGE_FLAT_REFERENCE)
                continue;
            const V3D_POINT a0 = pa[i], a1 = pa[(i + 1) % na];
            const V3D_POINT b0 = pb[j], b1 = pb[(j + 1) % nb];
            // Neighbouring facets of a curved kind differ in normal, so the normal test is skipped
            // for them. Instead both edges must be level and at the same height to be compared.
            if (curved && !(std::fabs(b0.z - b1.z) < EPS && std::fabs(a0.z - a1.z) < EPS &&
                            std::fabs(b0.z - a0.z) < EPS))
                continue;
            // Two outlines that run the same way round pass a common edge in opposite directions,
            // so the start of one is matched with the end of the other.
            if (vec_distance(a0, b1) < EPS && vec_distance(a1, b0) < EPS) {
                pa[i].w = EDGE_HIDDEN;
                pb[j].w = EDGE_HIDDEN;
                tagged = 1;
                continue;
            }
            // The full match above is tested first, so it reports 1 even for edges already hidden.
            // A partial overlap of two hidden edges has no tag left to write and does not affect
            // the result.
            if (pa[i].w == EDGE_HIDDEN && pb[j].w == EDGE_HIDDEN)
                continue;
            // Bits 1 and 2 say that b0 and b1 lie on edge a, bits 4 and 8 that a0 and a1 lie on
            // edge b. An overlap needs two such points farther apart than the least kept segment.
            // With a from x = 0 to 10 and b from 15 to 5, b1 and a1 give f = 10 and an overlap 5
            // long. With b from 20 to 10, f is again 10 but the points coincide, so meeting at a
            // corner hides nothing.
            int f = 0;
            if (on_seg(a0, a1, b0)) f |= 1;
            if (on_seg(a0, a1, b1)) f |= 2;
            if (on_seg(b0, b1, a0)) f |= 4;
            if (on_seg(b0, b1, a1)) f |= 8;
            auto apart = [](const V3D_POINT& p, const V3D_POINT& q) { return vec_distance(p, q) > geom::LEAST_KEPT_SEGMENT; };
            bool hide = ((f & 1) && (f & 2) && apart(b0, b1)) || ((f & 4) && (f & 8) && apart(a0, a1)) ||
                        ((f & 1) && (f & 4) && apart(b0, a0)) || ((f & 1) && (f & 8) && apart(b0, a1)) ||
                        ((f & 2) && (f & 4) && apart(b1, a0)) || ((f & 2) && (f & 8) && apart(b1, a1));
            if (hide) {
                pa[i].w = EDGE_HIDDEN;
                pb[j].w = EDGE_HIDDEN;
                tagged = 1;
            }
        }
    }
    return tagged;
}

// Runs in two rounds. Dormers go into their parents first, so that a parent which is itself a
// later chain member takes its dormers' planes along in the second round. Splicing moves the list
// elements themselves, so pointers between planes, such as group links, stay valid.
void merge_connected_sections(RoofNodeList& nodes, const RoofSectionCatalogue& sections)
{
    RoofCatalogueScope indexed(sections);
    NodesByName named(nodes);
    for (auto it = nodes.begin(); it != nodes.end();) {
        // The successor is taken first because the node may be erased below.
        auto next = std::next(it);
        if (it->owner_kind == 0 && it->sect_kind == '3') {
            const ROOF_SECTION_INFO* s = find_roof_section(sections, it->name);
            ROOF_NODE* parent = (s && !s->parent.empty()) ? named.first(s->parent) : nullptr;
            // A dormer whose parent is missing, is the node itself or is not of kind '0' keeps its
            // own node.
            if (parent && parent != &*it && parent->sect_kind == '0') {
                parent->planes.splice(parent->planes.end(), it->planes);
                named.erase(nodes, it);
            }
        }
        it = next;
    }
    for (ROOF_NODE& n : nodes) {
        if (n.owner_kind != 0)
            continue;
        const ROOF_SECTION_INFO* s = find_roof_section(sections, n.name);
        // Only the first section of a chain with at least one successor gathers planes; single
        // sections and later members are passed over.
        if (!s || !s->prev_connected.empty() || s->next_connected.empty())
            continue;
        for (const ROOF_SECTION_INFO* m : chain_members(sections, s)) {
            if (m == s)
                continue;
            // The node must differ from n, since n is still being filled and visited. Erasing
            // another list node leaves the loop's place at n valid, and the loop steps on only
            // afterwards.
            auto member = named.first(m->name, [&](const ROOF_NODE& o) { return &o != &n && o.owner_kind == 0; });
            if (member) {
                n.planes.splice(n.planes.end(), (*member)->planes);
                named.erase(nodes, *member);
            }
        }
    }
}

void group_coplanar_planes(RoofNodeList& nodes, const RoofSectionCatalogue& sections)
{
    RoofCatalogueScope indexed(sections);
    const NodesByName named(nodes);
    // All nodes are reset before any grouping starts. Chains can run across the nodes of connected
    // sections, so resetting node by node in the main loop would break up groups just made.
    for (ROOF_NODE& node : nodes)
        for (V3D_POLYLIST& p : node.planes) {
            p.kind = 0;
            p.group = 0;
            leave_group_chain(p);
        }
    for (ROOF_NODE& node : nodes) {
        // Curved kinds only get hidden edges between their own planes; they form no groups.
        if (curved_kind(node.sect_kind)) {
            for (V3D_POLYLIST& s : node.planes)
                for (V3D_POLYLIST& r : node.planes)
                    if (&s != &r)
                        mark_shared_coplanar_edges(s, r, node.sect_kind);
            continue;
        }
        std::vector<ROOF_NODE*> searched;
        // A group object, or a node whose section is not found, is compared with its own planes
        // only. Other nodes are compared with those of the whole connection chain.
        const ROOF_SECTION_INFO* own = node.owner_kind != 0 ? nullptr : find_roof_section(sections, node.name);
        std::vector<const ROOF_SECTION_INFO*> chain;
        if (!own) {
            searched.push_back(&node);
        } else {
            chain = chain_members(sections, chain_first(sections, own));
            // A member whose planes were merged into another node has no node under its name and
            // is skipped.
            for (const ROOF_SECTION_INFO* m : chain)
                if (ROOF_NODE* mn = named.first(m->name))
                    if (std::find(searched.begin(), searched.end(), mn) == searched.end())
                        searched.push_back(mn);
        }
        // The planes of connected sections share one node: each plane goes
        // by its own section's partial panel (a dormer's planes by the node's).
        auto partial_panel_of = [&](const V3D_POLYLIST& p) {
            for (const ROOF_SECTION_INFO* m : chain)
                if (m->number == p.id)
                    return m->partial_panel;
            // Reached when no chain member has the plane's id as its number; without a section the
            // value is 0, so all planes of such a node agree.
            return own ? own->partial_panel : 0;
        };
        for (V3D_POLYLIST& r : node.planes) {
            if (!r.polygon)
                continue;
            const int r_panel = partial_panel_of(r);
            V3D_POINT n{}, h{};
            plane_horizontal_dir(r, n, h);
            // Turns h by a quarter turn within the plane and points it down the slope. For n = (0,
            // -0.71, 0.71) and h = (1, 0, 0) the cross product lies along (0, 0.71, 0.71); its z
            // is positive, so it is reversed to (0, -0.71, -0.71).
            if (node.grid_horizontal == 1) {
                V3D_POINT f{};
                vec_cross(n, h, f);
                if (f.z > 0.0)
                    f = vec_scale(f, -1.0);
                vec_normalize(f);
                h = f;
            }
            for (ROOF_NODE* m : searched)
                for (V3D_POLYLIST& b : m->planes) {
                    if (&b == &r || !b.polygon || partial_panel_of(b) != r_panel)
                        continue;
                    // The order of the tests matters: marking writes tags, so it may run only once
                    // the planes are known to face the same way and lie at the same distance along
                    // n. Planes that are parallel but apart keep their visible edges.
                    if (vec_dot(b.normal, n) > geom::PARALLEL_COS &&
                        std::fabs(vec_dot(n, (*r.polygon)[0]) - vec_dot(n, (*b.polygon)[0])) < EPS &&
                        mark_shared_coplanar_edges(b, r, node.sect_kind) == 1)
                        join_chains(&b, &r, h);
                }
        }
    }
}

// Copies the planes, rebuilds the group links among the copies and then, if asked, moves the
// tagged edges. The source planes are left untouched.
PlaneList create_offset_planes(const PlaneList& planes, double ridge, double hip, double valley,
                               double eave, bool apply)
{
    PlaneList copies;
    for (const V3D_POLYLIST& p : planes)
        copies.push_back(copy_plane(p));
    // Maps each source plane to its copy. Both lists have the same order, so one pass in step
    // pairs them.
    std::map<const V3D_POLYLIST*, V3D_POLYLIST*> twin;
    auto ci = copies.begin();
    for (const V3D_POLYLIST& p : planes)
        twin[&p] = &*ci++;
    // Only group_prev is read, and each link sets both directions on the copies. A chain must lie
    // wholly within the given list: a predecessor outside it has no copy to point to, and the
    // result is then empty.
    for (const V3D_POLYLIST& p : planes) {
        if (!p.group_prev)
            continue;
        auto found = twin.find(p.group_prev);
        if (found == twin.end()) {
            show_message("Error(create_offset_polylist) - Loose Pointer");
            return PlaneList{};
        }
        V3D_POLYLIST* me = twin[&p];
        me->group_prev = found->second;
        found->second->group_next = me;
    }
    if (!apply)
        return copies;
    for (V3D_POLYLIST& c : copies) {
        if (!c.polygon)
            continue;
        std::vector<V3D_POINT>& P = c.polygon->vertices;
        int n = static_cast<int>(P.size());
        if (n < 3)
            continue;
        const V3D_POINT nn = c.normal;
        // Each moved line is placed from the edge as it was before any
        // move: an end moved straight across (below) no longer lies on its
        // other edge's line, and that edge's own offset must not add to it.
        const std::vector<V3D_POINT> orig = P;
        auto was = [&](int k) -> const V3D_POINT& { return orig[static_cast<std::size_t>((k % n + n) % n)]; };
        for (int i = 0; i < n; ++i) {
            // A vertex's tag belongs to the edge from it to the next vertex. Edges with any other
            // tag get an offset of 0 and are skipped, though their ends may still move with a
            // neighbouring edge.
            double tag = P[static_cast<std::size_t>(i)].w;
            double inches = tag == EDGE_RIDGE ? ridge : tag == EDGE_HIP ? hip
                          : tag == EDGE_VALLEY ? valley : tag == EDGE_EAVE ? eave : 0.0;
            // Offsets are given in inches and the points are in units of twelve inches, so an
            // offset of 6 moves the edge by 0.5.
            double f = inches / 12.0;
            int g = (i + 1) % n;
            auto at = [&](int k) -> V3D_POINT& { return P[static_cast<std::size_t>((k % n + n) % n)]; };
            // An edge of no length has no direction to move across, so it is skipped along with
            // zero offsets.
            if (std::fabs(f) <= EPS || vec_distance(was(i), was(g)) <= EPS)
                continue;
            // The vector m lies in the plane, square to the edge, and the moved line is where the
            // dot product with m equals target. For a normal (0, 0, 1) and an edge from (0, 0) to
            // (10, 0), m is (0, 1, 0); with f = 0.5 the target is -0.5, so the edge moves to y =
            // -0.5, away from an interior at positive y.
            V3D_POINT d = vec_unit(vec_sub(was(g), was(i)));
            V3D_POINT m{};
            vec_cross(nn, d, m);
            vec_normalize(m);
            double target = vec_dot(m, was(i)) - f;
            // Each end slides along its other edge to the moved line; an
            // other edge parallel to the moved one gives no meeting point, so
            // that end moves straight across instead.
            auto slide = [&](int k, int from) {
                V3D_POINT& pk = at(k);
                const V3D_POINT& pf = at(from);
                V3D_POINT u = vec_sub(pk, pf);
                double len = vec_length(u);
                // The tag is kept aside and written back after the vector arithmetic, since the
                // loop still reads the tags of later vertices.
                double w = pk.w;
                if (len > EPS) {
                    u = vec_scale(u, 1.0 / len);
                    double mu = vec_dot(m, u);
                    if (std::fabs(mu) > EPS) {
                        // Solves for the distance s from pf at which the other edge's line meets
                        // the moved line. In the example above, the end (0, 0) with its neighbour
                        // at (0, 10) has u = (0, -1) and mu = -1, so s = (-0.5 - 10) / -1 = 10.5
                        // and the end lands on (0, -0.5).
                        double s = (target - vec_dot(m, pf)) / mu;
                        pk = vec_add(pf, vec_scale(u, s));
                        pk.w = w;
                        return;
                    }
                }
                pk = vec_sub(pk, vec_scale(m, vec_dot(m, pk) - target));
                pk.w = w;
            };
            // The ends slide from the current points, not the original ones, so a corner between
            // two moved edges gathers both moves.
            slide(i, i - 1);
            slide(g, g + 1);
        }
        // Runs once all edges have moved, because the shifted edges of an outline may cross.
        untangle_polygon(c);
    }
    return copies;
}

PlaneList create_offset_polylist(const ROOF_NODE& node, const RoofSectionCatalogue& sections)
{
    if (node.planes.empty())
        return PlaneList{};
    // Group objects have no section defaults, so their planes are copied with their groups but not
    // moved.
    if (node.owner_kind != 0)
        return create_offset_planes(node.planes, 0, 0, 0, 0, false);
    const ROOF_SECTION_INFO* s = find_roof_section(sections, node.name);
    if (!s)
        return PlaneList{};
    // One section's offsets apply to all planes of the node, including those merged in from
    // dormers or connected sections.
    return create_offset_planes(node.planes, s->ridge_offset, s->hip_offset, s->valley_offset,
                                s->eave_offset, true);
}

// Replaces two planes by one joined plane and starts over from the front until a full round finds
// no pair. Only edges are compared, not normals, so the list should hold planes that already lie
// in one plane. Each join shortens the list by one, so the loop ends.
void merge_adjacent_planes(PlaneList& planes)
{
    for (bool joined = true; joined;) {
        joined = false;
        for (auto di = planes.begin(); di != planes.end() && !joined; ++di) {
            for (auto gi = std::next(di); gi != planes.end() && !joined; ++gi) {
                if (!di->polygon || !gi->polygon)
                    continue;
                const V3D_POLYGON& D = *di->polygon;
                const V3D_POLYGON& G = *gi->polygon;
                int nd = D.count(), ng = G.count();
                auto d = [&](int k) { return D[(k % nd + nd) % nd]; };
                auto g = [&](int k) { return G[(k % ng + ng) % ng]; };
                std::vector<V3D_POINT> outline;
                for (int F = 0; F < nd && !joined; ++F) {
                    for (int I = 0; I < ng && !joined; ++I) {
                        // A joined outline longer than the work arrays would
                        // have to be cut short: such a pair stays apart.
                        if (vec_distance(d(F), g(I + 1)) < EPS && vec_distance(d(F + 1), g(I)) < EPS) {
                            if (static_cast<std::size_t>(nd + ng - 2) > geom::MAX_VERTICES)
                                continue;
                            // Takes D's vertices from F + 1 round to F - 1, then G's from I + 1
                            // round to I - 1. The two points of the shared edge are thus written
                            // once each: two squares give 4 + 4 - 2 = 6 points.
                            for (int k = 1; k <= nd - 1; ++k)
                                outline.push_back(d(F + k));
                            for (int k = 1; k <= ng - 1; ++k)
                                outline.push_back(g(I + k));
                            // Covers a shared edge where one plane's edge lies wholly within the
                            // other's; edges that only overlap in part, each sticking out past the
                            // other, are not joined.
                            joined = true;
                        } else if ((on_seg(d(F), d(F + 1), g(I)) && on_seg(d(F), d(F + 1), g(I + 1))) ||
                                   (on_seg(g(I), g(I + 1), d(F)) && on_seg(g(I), g(I + 1), d(F + 1)))) {
                            if (static_cast<std::size_t>(nd + ng) > geom::MAX_VERTICES)
                                continue;
                            // Goes from g(I) through all of D, ending at d(F), and on through the
                            // rest of G. No point is dropped, as the ends of the two edges may
                            // differ, so two squares give 8 points.
                            outline.push_back(g(I));
                            for (int k = 1; k <= nd; ++k)
                                outline.push_back(d(F + k));
                            for (int k = 1; k <= ng - 1; ++k)
                                outline.push_back(g(I + k));
                            joined = true;
                        }
                    }
                }
                if (!joined)
                    continue;
                // The new plane takes its attributes and group from the earlier of the two, so it
                // must be filled before that one is erased.
                V3D_POLYLIST merged;
                merged.copy_attributes_from(*di);
                merged.group = di->group;
                merged.kind = 0;
                set_clockwise_polygon(merged, std::move(outline));
                planes.erase(gi);
                planes.erase(di);
                planes.push_front(std::move(merged));
                // Both loop iterators now point to erased elements, so the loops must be left
                // before either is advanced.
                break;
            }
            if (joined)
                break;
        }
    }
}

// Spreads outwards from the given planes: positions found are added to the end of the same vector
// that the loop is reading, so their neighbours are searched in turn. On a return of 0 the vector
// is unchanged.
int collect_coplanar_planes(const PlaneList& planes, std::vector<int>& positions)
{
    if (positions.empty())
        return 0;
    std::vector<const V3D_POLYLIST*> at;
    for (const V3D_POLYLIST& p : planes)
        at.push_back(&p);
    for (int pos : positions)
        if (pos < 0 || pos >= static_cast<int>(at.size()))
            return 0;
    const V3D_POLYLIST& ref = *at[static_cast<std::size_t>(positions[0])];
    if (!ref.polygon)
        return 1;
    // Every candidate is measured against the first plane given, not against the neighbour it
    // touches, so small deviations cannot add up along a row of planes.
    V3D_POINT n = ref.normal;
    double nf = vec_dot(n, (*ref.polygon)[0]);
    // Reads by index and tests the size afresh each time, because push_back may move the vector's
    // storage.
    for (std::size_t m = 0; m < positions.size(); ++m) {
        const V3D_POLYLIST& member = *at[static_cast<std::size_t>(positions[m])];
        std::vector<std::pair<V3D_POINT, V3D_POINT>> segs;
        if (member.polygon) {
            const V3D_POLYGON& mp = *member.polygon;
            for (int i = 0; i < mp.count(); ++i)
                if (mp[i].w == EDGE_HIDDEN)
                    segs.push_back({mp[i], mp[(i + 1) % mp.count()]});
        }
        for (std::size_t q = 0; q < at.size(); ++q) {
            if (std::find(positions.begin(), positions.end(), static_cast<int>(q)) != positions.end())
                continue;
            const V3D_POLYLIST& c = *at[q];
            if (!c.polygon || vec_dot(c.normal, n) <= geom::PARALLEL_COS ||
                std::fabs(vec_dot(n, (*c.polygon)[0]) - nf) >= EPS)
                continue;
            const V3D_POLYGON& cp = *c.polygon;
            bool touch = false;
            for (int i = 0; i < cp.count() && !touch; ++i) {
                if (cp[i].w != EDGE_HIDDEN)
                    continue;
                V3D_POINT e0 = cp[i], e1 = cp[(i + 1) % cp.count()];
                // One end point of either hidden edge lying on the other is enough here, so edges
                // that meet only at a point also connect; mark_shared_coplanar_edges asks for a
                // real length of overlap.
                for (const auto& s : segs)
                    if (on_seg(e0, e1, s.first) || on_seg(e0, e1, s.second) ||
                        on_seg(s.first, s.second, e0) || on_seg(s.first, s.second, e1)) {
                        touch = true;
                        break;
                    }
            }
            if (touch)
                positions.push_back(static_cast<int>(q));
        }
    }
    return 1;
}

// The planes of every dormer and barrel dormer section, gathered from all
// nodes by plane id (copies: the passes change the tags of the originals,
// never their points, and the test reads only points), and the dormers of
// each section by the section's name.
struct RoofDormerIndex {
    // This map owns the copied planes, and by_parent points to its values. A std::map keeps those
    // addresses when entries are added; replacing or removing an entry would leave the pointers
    // dangling.
    std::map<std::int16_t, PlaneList> by_dormer;
    // The section a plane id names (the last of the catalogue with it).
    std::unordered_map<std::int16_t, const ROOF_SECTION_INFO*> by_number;
    // Lower-case parent name -> the plane sets of its dormer children.
    std::unordered_map<std::string, DormerPlaneSets> by_parent;
};

namespace {

// Returns an empty test for group objects and when there is no dormer index, so the tagging passes
// run without one.
DormerTest dormer_test_for(const ROOF_NODE& node, const std::shared_ptr<const RoofDormerIndex>& index)
{
    if (node.owner_kind != 0 || !index)
        return {};
    // The returned test holds its own share of the index, so it stays usable after the caller lets
    // go of its pointer.
    std::shared_ptr<const RoofDormerIndex> keep = index;
    return [keep](const V3D_POINT& a, const V3D_POINT& b, std::int16_t id, int exclude) {
        // The plane's id leads to its section, and that section's name to the dormers lying in it.
        // An unknown id, a section of another kind or one without dormers gives 0, meaning that
        // the edge lies in no dormer.
        auto own = keep->by_number.find(id);
        if (own == keep->by_number.end())
            return 0;
        const char kind = own->second->kind;
        if (!(kind == '0' || kind == '4' || kind == '5' || kind == '6'))
            return 0;
        auto sets = keep->by_parent.find(lower_name(own->second->name));
        if (sets == keep->by_parent.end())
            return 0;
        return edge_in_dormer(a, b, sets->second, exclude);
    };
}

}  // namespace

std::shared_ptr<const RoofDormerIndex> index_roof_dormers(const RoofNodeList& nodes,
                                                          const RoofSectionCatalogue& sections)
{
    // Without dormers no edge lies in one: no test at all.
    if (std::none_of(sections.begin(), sections.end(),
                     [](const ROOF_SECTION_INFO& s) { return s.kind == '3' || s.kind == '7'; }))
        return nullptr;
    // Sections may share a number, so all of them are kept in catalogue order; by_number then
    // takes the last.
    std::unordered_map<std::int16_t, std::vector<const ROOF_SECTION_INFO*>> numbered;
    for (const ROOF_SECTION_INFO& s : sections)
        numbered[s.number].push_back(&s);
    auto index = std::make_shared<RoofDormerIndex>();
    for (const auto& [number, list] : numbered)
        index->by_number[number] = list.back();
    for (const ROOF_NODE& n : nodes)
        for (const V3D_POLYLIST& p : n.planes) {
            // A plane whose id matches no section's number belongs to no dormer and is left out.
            auto found = numbered.find(p.id);
            if (found == numbered.end())
                continue;
            for (const ROOF_SECTION_INFO* s : found->second)
                if (s->kind == '3' || s->kind == '7')
                    index->by_dormer[p.id].push_back(copy_plane(p));
        }
    // There are dormer sections but none has planes in these nodes, which the callers treat like a
    // catalogue without dormers.
    if (index->by_dormer.empty())
        return nullptr;
    for (const auto& [dormer_id, planes] : index->by_dormer)
        for (const ROOF_SECTION_INFO* s : numbered[dormer_id])
            index->by_parent[lower_name(s->parent)].push_back(&planes);
    return index;
}

// Only section nodes outside the kinds '4' to '7' get eaves, since the eave input comes from the
// node's own section. A node whose section is not found is left as it is.
void assign_eaves(ROOF_NODE& node, const RoofSectionCatalogue& sections,
                  const std::shared_ptr<const RoofDormerIndex>& dormers)
{
    if (node.planes.empty() || node.owner_kind != 0)
        return;
    if (node.sect_kind >= '4' && node.sect_kind <= '7')
        return;
    const ROOF_SECTION_INFO* s = find_roof_section(sections, node.name);
    if (!s)
        return;
    assign_eaves(node.planes, s->eaves, dormer_test_for(node, dormers));
}

// Needs no catalogue entry, so group objects are tagged too, though without a dormer test.
void tag_plane_edges(ROOF_NODE& node, const std::shared_ptr<const RoofDormerIndex>& dormers)
{
    if (node.planes.empty() || (node.sect_kind >= '4' && node.sect_kind <= '7'))
        return;
    tag_plane_edges(node.planes, dormer_test_for(node, dormers));
}

void assign_eaves(ROOF_NODE& node, const RoofNodeList& nodes, const RoofSectionCatalogue& sections)
{
    // These checks are repeated in the overload called below; made here as well, they avoid
    // copying all dormer planes for a node that would be skipped.
    if (node.planes.empty() || node.owner_kind != 0)
        return;
    if (node.sect_kind >= '4' && node.sect_kind <= '7')
        return;
    assign_eaves(node, sections, index_roof_dormers(nodes, sections));
}

void tag_plane_edges(ROOF_NODE& node, const RoofNodeList& nodes, const RoofSectionCatalogue& sections)
{
    if (node.planes.empty() || (node.sect_kind >= '4' && node.sect_kind <= '7'))
        return;
    tag_plane_edges(node, index_roof_dormers(nodes, sections));
}
