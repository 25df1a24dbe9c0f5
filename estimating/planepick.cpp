#include "estimating/planepick.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "planview/modes/picking.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "geometry/xybounds.h"
#include "model/storehooks.h"

namespace {

constexpr double PARALLEL = 0.9999;
constexpr double ON_SEGMENT = 0.0001;

// Names of one project differ mostly in their last characters (numbered
// roofs): those are compared first, ignoring case.
bool same_name(const std::string& a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = a.size(); i-- > 0;)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const V3D_SECTLIST* scan_named(std::string_view name)
{
    for (const V3D_SECTLIST& n : coverage_list_read())
        if (same_name(n.name, name))
            return &n;
    return nullptr;
}

// The bounds in feet of a node's planes (x and y of every vertex).
XY_BOUNDS bounds_of(const V3D_SECTLIST& node)
{
    XY_BOUNDS b;
    for (const V3D_POLYLIST& plane : node.planes)
        if (plane.polygon)
            for (const V3D_POINT& v : plane.polygon->vertices)
                b.add(v.x, v.y);
    return b;
}

// What picking keeps of the coverage list while no planes are built (the
// rebuild and the freeing of the list count a build; nothing else makes or
// moves planes): the sections' nodes by section number; by name (upper
// case, the first node of a name) only when a section asked has no node of
// its number; the bounds of each node's planes as it is first searched.
struct LIST_INDEX {
    std::uint64_t builds = 0;
    bool numbered = false;
    std::vector<const V3D_SECTLIST*> by_number;
    bool named = false;
    std::unordered_map<std::string, const V3D_SECTLIST*> by_name;
    std::unordered_map<const V3D_SECTLIST*, XY_BOUNDS> bounds;
};

LIST_INDEX& list_index()
{
    static LIST_INDEX index;
    if (index.builds != planes_builds()) {
        index.numbered = false;
        index.by_number.clear();
        index.named = false;
        index.by_name.clear();
        index.bounds.clear();
        index.builds = planes_builds();
    }
    return index;
}

std::string upper(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

const V3D_SECTLIST* indexed(const PICK_PLANES_ASK& ask)
{
    LIST_INDEX& index = list_index();
    if (!index.numbered) {
        for (const V3D_SECTLIST& n : coverage_list_read()) {
            if (n.owner != OWNER_SECTION || n.section_no < 0)
                continue;
            const auto at = static_cast<std::size_t>(n.section_no);
            if (at >= index.by_number.size())
                index.by_number.resize(at + 1, nullptr);
            if (!index.by_number[at])
                index.by_number[at] = &n;
        }
        index.numbered = true;
    }
    const auto at = static_cast<std::size_t>(ask.section);
    return at < index.by_number.size() ? index.by_number[at] : nullptr;
}

// The node of the section asked: during a pick_point pass through the
// index by the number asked (when that node has the name), else by name.
const V3D_SECTLIST* node_named(const char* section)
{
    if (!section)
        return nullptr;
    const std::string_view name(section);
    const PICK_PLANES_ASK& ask = pick_planes_ask();
    if (ask.pass == 0 || ask.section < 0)
        return scan_named(name);
    if (const V3D_SECTLIST* n = indexed(ask); n && same_name(n->name, name))
        return n;
    LIST_INDEX& index = list_index();
    if (!index.named) {
        for (const V3D_SECTLIST& n : coverage_list_read())
            index.by_name.emplace(upper(n.name), &n);
        index.named = true;
    }
    const auto found = index.by_name.find(upper(name));
    return found == index.by_name.end() ? nullptr : found->second;
}

PNT2D to_world(const V3D_POINT& p)
{
    const double upf = world_units_per_foot();
    return PNT2D{world_corner_x() - upf * p.x, world_corner_y() - upf * p.y, 0};
}

void fill(POINT_REC& r, const V3D_POINT& p, double tag, const V3D_POLYLIST& plane)
{
    const PNT2D w = to_world(p);
    r.x = w.x;
    r.y = w.y;
    r.z = p.z;
    r.angle = tag;
    r.panel_offset = plane.partial_offset;
    r.partial_panel = static_cast<std::int16_t>(plane.partial_placement);
}

V3D_POINT sub(const V3D_POINT& a, const V3D_POINT& b) { return V3D_POINT{a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
double dot(const V3D_POINT& a, const V3D_POINT& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool unit(V3D_POINT& v)
{
    const double len = std::sqrt(dot(v, v));
    if (len <= 0)
        return false;
    v.x /= len;
    v.y /= len;
    v.z /= len;
    return true;
}

// The position of x on the segment p-q, 0 at p and 1 at q (snapped to the
// ends within the tolerance), or -1 when x is off the segment.
double position_on(const V3D_POINT& x, const V3D_POINT& p, const V3D_POINT& q)
{
    const V3D_POINT pq = sub(q, p), px = sub(x, p);
    const double len2 = dot(pq, pq);
    if (len2 <= 0)
        return -1;
    const double t = dot(px, pq) / len2;
    if (t < -ON_SEGMENT || t > 1 + ON_SEGMENT)
        return -1;
    const V3D_POINT foot{p.x + t * pq.x, p.y + t * pq.y, p.z + t * pq.z, 0};
    const V3D_POINT off = sub(x, foot);
    if (std::sqrt(dot(off, off)) > ON_SEGMENT * std::sqrt(len2))
        return -1;
    return t < ON_SEGMENT ? 0.0 : (t > 1 - ON_SEGMENT ? 1.0 : t);
}

bool same(const V3D_POINT& a, const V3D_POINT& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The pick box in the planes' feet, widened by far more than to_world's
// rounding: a vertex outside it lies outside the box in world units too.
// Not valid when the plan scale gives no such box; then every plane is
// tested.
struct FEET_BOX {
    bool valid = false;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

FEET_BOX feet_box(const PNT2D& lo, const PNT2D& hi)
{
    const double upf = world_units_per_foot();
    FEET_BOX box;
    if (!std::isfinite(upf) || upf == 0)
        return box;
    auto span = [upf](double corner, double a, double b, double& f0, double& f1) {
        const double fa = (corner - a) / upf, fb = (corner - b) / upf;
        const double margin = 1e-9 * (std::fabs(corner) + std::fabs(a) + std::fabs(b) + 1) / std::fabs(upf);
        f0 = std::min(fa, fb) - margin;
        f1 = std::max(fa, fb) + margin;
        return std::isfinite(f0) && std::isfinite(f1);
    };
    box.valid = span(world_corner_x(), lo.x, hi.x, box.x0, box.x1) &&
                span(world_corner_y(), lo.y, hi.y, box.y0, box.y1) && pick_bounds();
    return box;
}

// False when no vertex or edge of the node's planes can meet the pick box:
// their bounds, kept until the list changes, lie wholly outside the
// widened box. A vertex in the box lies within them, and an edge that
// crosses the box reaches it on both axes.
bool section_may_hit(const V3D_SECTLIST& node, const FEET_BOX& box)
{
    if (!box.valid)
        return true;
    LIST_INDEX& index = list_index();
    auto found = index.bounds.find(&node);
    if (found == index.bounds.end())
        found = index.bounds.emplace(&node, bounds_of(node)).first;
    return !found->second.misses(box.x0, box.x1, box.y0, box.y1);
}

// The same for one plane, its bounds taken as it is searched.
bool plane_may_hit(const V3D_POLYLIST& plane, const FEET_BOX& box)
{
    if (!plane.polygon)
        return false;
    if (!box.valid)
        return true;
    XY_BOUNDS b;
    for (const V3D_POINT& v : plane.polygon->vertices)
        b.add(v.x, v.y);
    return !b.misses(box.x0, box.x1, box.y0, box.y1);
}

}  // namespace

int pick_planevertex(int px, int py, const char* section, POINT_REC& a)
{
    const V3D_SECTLIST* node = node_named(section);
    if (!node)
        return 0;
    PNT2D lo, hi;
    pick_box(px, py, lo, hi);
    const FEET_BOX box = feet_box(lo, hi);
    if (!section_may_hit(*node, box))
        return 0;
    for (const V3D_POLYLIST& plane : node->planes) {
        if (!plane_may_hit(plane, box))
            continue;
        for (const V3D_POINT& v : plane.polygon->vertices)
            if (point_in_box(to_world(v), lo, hi)) {
                fill(a, v, v.w, plane);
                return 1;
            }
    }
    return 0;
}

int pick_planeedge(int px, int py, const char* section, POINT_REC& ra, POINT_REC& rb)
{
    const V3D_SECTLIST* node = node_named(section);
    if (!node)
        return 0;
    PNT2D lo, hi;
    pick_box(px, py, lo, hi);
    const FEET_BOX box = feet_box(lo, hi);
    if (!section_may_hit(*node, box))
        return 0;
    const V3D_POLYLIST* picked = nullptr;
    int picked_index = 0, edge_start = 0;
    for (const V3D_POLYLIST& plane : node->planes) {
        const int n = plane_may_hit(plane, box) ? plane.polygon->count() : 0;
        for (int i = 0; i < n && !picked; ++i) {
            const V3D_POINT& p = (*plane.polygon)[i];
            const V3D_POINT& q = (*plane.polygon)[(i + 1) % n];
            if (p.w != EDGE_HIDDEN && segment_in_box(to_world(p), to_world(q), lo, hi, 1)) {
                picked = &plane;
                edge_start = i;
            }
        }
        if (picked)
            break;
        ++picked_index;
    }
    if (!picked)
        return 0;
    const V3D_POLYGON& poly = *picked->polygon;
    const V3D_POINT& start = poly[edge_start];
    const V3D_POINT& end = poly[(edge_start + 1) % poly.count()];
    V3D_POINT a = start, b = end;
    V3D_POINT d = sub(b, a);
    if (unit(d)) {
        std::vector<char> visited(node->planes.size(), 0);
        visited[static_cast<std::size_t>(picked_index)] = 1;
        for (bool changed = true; changed;) {
            changed = false;
            std::size_t k = 0;
            for (auto it = node->planes.begin(); it != node->planes.end() && !changed; ++it, ++k) {
                const int n = it->polygon ? it->polygon->count() : 0;
                if (visited[k] || n == 0)
                    continue;
                bool plane_changed = false;
                for (int i = 0; i < n; ++i) {
                    const V3D_POINT& p = (*it->polygon)[i];
                    const V3D_POINT& q = (*it->polygon)[(i + 1) % n];
                    V3D_POINT u = sub(q, p);
                    if (!unit(u) || dot(u, d) <= PARALLEL)
                        continue;
                    const double ta = position_on(a, p, q), tb = position_on(b, p, q);
                    V3D_POINT na = a, nb = b;
                    if (ta > 0 && ta < 1 && tb > 0 && tb < 1) {
                        na = p;
                        nb = q;
                    } else if (tb >= 0 && ta < 0) {
                        nb = q;
                    } else if (ta >= 0 && tb < 0) {
                        na = p;
                    }
                    if (!same(na, a) || !same(nb, b)) {
                        a = na;
                        b = nb;
                        plane_changed = true;
                    }
                }
                if (plane_changed) {
                    visited[k] = 1;
                    changed = true;  // the scan starts again from the first plane
                }
            }
        }
    }
    a.w = start.w;
    b.w = end.w;
    fill(ra, a, start.w, *picked);
    fill(rb, b, end.w, *picked);
    return 1;
}
