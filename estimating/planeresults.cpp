/*
 * Keeps a node's results by plane group: the records, the panel cuts counted into them and the
 * areas summed from the planes. add_plane_result has to make a group's record before
 * add_panel_length or the area sums can put anything in it. Both forms of sum_plane_areas and the
 * check plane_areas_summed run through one summing routine, which is what lets stored sums be
 * compared bit for bit. The remaining functions are geometry: area, pitch, extents along a
 * direction and a section's reference edge.
 */
#include "estimating/planeresults.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/plan_scale.h"
#include "geometry/plangeom.h"
#include "model/message.h"
#include "model/points.h"
#include "model/sectnames.h"

namespace {
constexpr double EPS = geom::EPS;
}

// Keeps the results in ascending group order by inserting before the first larger group: with 1
// and 4 present, 3 goes in front of 4. A group already there is returned as it is, and the pitch
// passed in is ignored.
PLANE_RESULT* add_plane_result(V3D_SECTLIST* node, int group, double pitch)
{
    if (!node || group < 1)
        return nullptr;
    auto it = node->results.begin();
    for (; it != node->results.end(); ++it) {
        if (it->group == group)
            return &*it;
        if (it->group > group)
            break;
    }
    PLANE_RESULT result;
    result.group = group;
    result.pitch = pitch;
    return &*node->results.insert(it, std::move(result));
}

// Returns the count of the cut entry the piece went into, 1 for a new entry. A group without a
// record also gives 1, and then nothing is stored.
int add_panel_length(V3D_SECTLIST* node, double length, double value, double net_length,
                     double waste, double area, int group, int run)
{
    if (!node)
        return 0;
    if (group < 1)
        return show_message("add_panel_length - Missing Plane Number");
    PLANE_RESULT* result = nullptr;
    for (PLANE_RESULT& r : node->results) {
        if (r.group == group) {
            result = &r;
            break;
        }
    }
    if (!result)
        return 1;
    // Added before the merge below, so a piece counts its area whether or not it gets an entry of
    // its own.
    result->net_area += area;
    if (!result->cuts.empty()) {
        CUTLIST_NODE& last = result->cuts.back();
        // Only the last entry is compared, which keeps the cuts in laying order: lengths 10, 10,
        // 12, 10 in one run give three entries with counts 2, 1 and 1. A merged piece adds its
        // waste, while value and net_length stay those of the first piece.
        if (std::fabs(last.length - length) < EPS && last.run == run) {
            last.count += 1;
            last.waste += waste;
            return last.count;
        }
    }
    CUTLIST_NODE cut;
    cut.waste_factor = node->waste_factor;
    cut.waste = waste;
    cut.value = value;
    cut.length = length;
    cut.net_length = net_length;
    cut.count = 1;
    cut.run = run;
    result->cuts.push_back(cut);
    return 1;
}

namespace {

// The node's total area and its results' areas (in order) summed from its
// planes' areas.
template <class Area>
void summed_areas(const V3D_SECTLIST& node, Area&& area_of, double& total, std::vector<double>& results)
{
    total = 0.0;
    results.assign(node.results.size(), 0.0);
    const bool curved = node.kind == SK_CONE || node.kind == SK_BARREL || node.kind == SK_DOME ||
                        node.kind == SK_BARREL_DORMER;
    std::size_t k = 0;
    for (const V3D_POLYLIST& plane : node.planes) {
        // k moves on for each plane, even one without a polygon, so it stays in step with a list
        // of areas in plane order.
        double a = area_of(plane, k++);
        // Planes of curved sections count slightly larger: 200 becomes 200.2, in the total and in
        // the group alike.
        if (curved)
            a *= 1.001;
        total += a;
        std::size_t r = 0;
        // A plane whose group has no record still counts in the total, so the total can exceed the
        // sum of the results.
        for (const PLANE_RESULT& result : node.results) {
            if (result.group == plane.group) {
                results[r] += a;
                break;
            }
            ++r;
        }
    }
}

template <class Area>
void sum_areas(V3D_SECTLIST& node, Area&& area_of)
{
    thread_local std::vector<double> results;
    summed_areas(node, area_of, node.total_area, results);
    auto area = results.begin();
    for (PLANE_RESULT& r : node.results)
        r.area = *area++;
}

// Compares representations, not values: 0.0 and -0.0 differ, and a NaN equals its own copy.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Tells whether the node's stored sums are exactly what these areas give. The sums are redone in
// the same order, so equal input rounds the same way and no tolerance is needed.
bool plane_areas_summed(const V3D_SECTLIST& node, const std::vector<double>& areas)
{
    if (areas.size() != node.planes.size())
        return false;
    thread_local std::vector<double> results;
    double total = 0.0;
    summed_areas(node, [&areas](const V3D_POLYLIST&, std::size_t k) { return areas[k]; }, total, results);
    if (!same_bits(total, node.total_area))
        return false;
    auto area = results.begin();
    for (const PLANE_RESULT& r : node.results)
        if (!same_bits(*area++, r.area))
            return false;
    return true;
}

void sum_plane_areas(V3D_SECTLIST& node)
{
    sum_areas(node, [](const V3D_POLYLIST& plane, std::size_t) { return plane_area(&plane); });
}

void sum_plane_areas(V3D_SECTLIST& node, const std::vector<double>& areas)
{
    // Areas that don't match the planes one for one can't be assigned by position, so the planes
    // are measured instead.
    if (areas.size() != node.planes.size()) {
        sum_plane_areas(node);
        return;
    }
    sum_areas(node, [&areas](const V3D_POLYLIST&, std::size_t k) { return areas[k]; });
}

// Takes two edge vectors from a shared corner, not two corners: (3,0,0) and (0,4,0) give 6.
double triangle_area(const V3D_POINT& a, const V3D_POINT& b)
{
    V3D_POINT c;
    vec_cross(a, b, c);
    return vec_length(c) / 2.0;
}

// Cuts off one corner triangle at a time and adds its area in space, so a sloped plane gives its
// sloped area, not its plan area. A unit square adds 0.5 for the corner cut and 0.5 for the
// triangle left over.
double plane_area(const V3D_POLYLIST* plane)
{
    if (!plane || !plane->polygon || plane->polygon->count() < 3)
        return 0.0;
    // The corners cut off one by one, in room kept on this thread: the
    // count measures a piece or two of every strip it lays.
    thread_local std::vector<V3D_POINT> room;
    std::vector<V3D_POINT>& v = room;
    v.assign(plane->polygon->vertices.begin(), plane->polygon->vertices.end());
    double area = 0.0;
    // Edges that start or end at a skipped corner are ignored, since they meet the tested line
    // there anyway. The strict form counts a hit only well inside from-to, so touching either end
    // is no crossing.
    auto edge_crossed = [&](const V3D_POINT& from, const V3D_POINT& to, std::size_t skip1, std::size_t skip2,
                            std::size_t skip3, bool strict) {
        V3D_POINT d = vec_sub(to, from);
        const std::size_t n = v.size();
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t k1 = (k + 1) % n;
            if (k == skip1 || k == skip2 || k == skip3 || k1 == skip1 || k1 == skip2 || k1 == skip3)
                continue;
            V3D_POINT e = vec_sub(v[k1], v[k]);
            V3D_POINT hit;
            if (!seg_intersect3d(d, from, e, v[k], hit))
                continue;
            if (!strict) {
                if (pnt_on_segment(e, v[k], hit) >= 0.0)
                    return true;
                continue;
            }
            double t = pnt_on_segment(d, from, hit);
            if (t > 0.0001 && t < 0.9999)
                return true;
        }
        return false;
    };
    while (v.size() > 3) {
        bool dropped = false;
        const std::size_t n = v.size();
        for (std::size_t i = 0; i < n && !dropped; ++i) {
            std::size_t ib = (i + 1) % n, ic = (i + 2) % n;
            const V3D_POINT& a = v[i];
            const V3D_POINT& b = v[ib];
            const V3D_POINT& c = v[ic];
            V3D_POINT ab = vec_sub(b, a), bc = vec_sub(c, b), x;
            vec_cross(ab, bc, x);
            // A repeated corner or one on a straight line encloses nothing, so it is dropped
            // without adding area.
            if (vec_length(ab) < EPS || vec_length(bc) < EPS || vec_length(x) < EPS) {
                // a, b and c refer into v and are stale after the erase, so the scan leaves at
                // once and restarts on the shorter outline.
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(ib));
                dropped = true;
                break;
            }
            // Only corners whose cross product points down are cut; the outline's winding must
            // therefore give its convex corners a negative z.
            if (x.z >= 0.0)
                continue;
            // The diagonal a-c must not cross an edge away from a and c, nor
            // may an edge come between the diagonal's middle and b.
            if (edge_crossed(a, c, i, ic, ic, false))
                continue;
            V3D_POINT mid = vec_scale(vec_add(a, c), 0.5);
            if (edge_crossed(mid, b, ib, ib, ib, true))
                continue;
            area += vec_length(x) / 2.0;
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(ib));
            dropped = true;
        }
        // Without this exit the loop would never end, as no pass would shorten the outline.
        if (!dropped)
            return area;
    }
    if (v.size() == 3)
        area += triangle_area(vec_sub(v[1], v[0]), vec_sub(v[2], v[0]));
    return area;
}

double plane_pitch_of(const V3D_POLYLIST& plane)
{
    V3D_POINT n;
    plane_normal(plane, n);
    return get_plane_pitch(n);
}

// The ranges start at 0, the origin's first corner, and only widen: corners at 2 and 5 give 0 to
// 5. The chain may end in null or lead back to first.
void group_extents(V3D_POLYLIST* first, const V3D_POLYLIST& origin, double& min_a, double& max_a,
                   double& min_b, double& max_b, const V3D_POINT& axis_a, const V3D_POINT& axis_b)
{
    min_a = max_a = min_b = max_b = 0.0;
    if (!origin.polygon || origin.polygon->count() == 0)
        return;
    const V3D_POINT o = (*origin.polygon)[0];
    for (V3D_POLYLIST* p = first; p; p = p->group_next) {
        if (p->polygon) {
            for (const V3D_POINT& v : p->polygon->vertices) {
                V3D_POINT d = vec_sub(v, o);
                double a = vec_dot(axis_a, d), b = vec_dot(axis_b, d);
                min_a = std::fmin(min_a, a);
                max_a = std::fmax(max_a, a);
                min_b = std::fmin(min_b, b);
                max_b = std::fmax(max_b, b);
            }
        }
        // A side effect on each plane walked, with or without a polygon; the early return above
        // leaves the kinds untouched.
        p->kind = 10;
        if (p->group_next == first)
            break;
    }
}

// Measures all planes along the horizontal direction of the front one, from its first corner. That
// corner gives 0, so min is never above 0 and max never below it.
void plane_run_extent(const PlaneList& planes, double& min, double& max)
{
    min = max = 0.0;
    if (planes.empty() || !planes.front().polygon || planes.front().polygon->count() == 0)
        return;
    V3D_POINT n, dir;
    plane_horizontal_dir(planes.front(), n, dir);
    const V3D_POINT o = (*planes.front().polygon)[0];
    bool first = true;
    for (const V3D_POLYLIST& p : planes) {
        if (!p.polygon)
            continue;
        for (const V3D_POINT& v : p.polygon->vertices) {
            double t = vec_dot(dir, vec_sub(v, o));
            if (first) {
                min = max = t;
                first = false;
            }
            min = std::fmin(min, t);
            max = std::fmax(max, t);
        }
    }
}

void section_reference_edge(int section_no, V3D_POINT& out)
{
    // This default stands when the section isn't found, has fewer than three corners or has every
    // edge tagged -1.
    out = {1.0, 0.0, 0.0, 1.0};
    // Read from the section itself rather than made current: the layouts
    // laid ahead ask on threads of their own while the program's thread
    // draws with its current section and section stack.
    const SECT_NODE* section = sect_node_numbered(section_no);
    const LOWAREA_POLYGON low =
        section ? lowarea_polygon_of(*section, world_corner_x(), world_corner_y(), world_units_per_foot())
                : LOWAREA_POLYGON{};
    if (low.vertices.size() < 3)
        return;
    V3D_POLYGON poly;
    for (const auto& v : low.vertices)
        poly.vertices.push_back({v[0], v[1], v[2], v[3]});
    // Must come before the search: the corner order it leaves decides which edge is found first
    // and which way it points.
    orient_polygon(&poly, 0);
    const int n = poly.count();
    for (int k = 0; k < n; ++k) {
        // The tag on corner k belongs to the edge leaving it. With tags -1, -1, 0 the edge from
        // corner 2 back to corner 0 is taken.
        if (poly[k].w != -1.0) {
            V3D_POINT d = vec_sub(poly[(k + 1) % n], poly[k]);
            vec_normalize(d);
            d.w = 1.0;
            out = d;
            return;
        }
    }
}
