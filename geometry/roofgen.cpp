#include "geometry/roofgen.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/planecut.h"
#include "geometry/polyclean.h"
#include "model/message.h"

using geom::EPS;

namespace {

bool is_wall(const V3D_POLYLIST& plane)
{
    return plane.polygon && plane.polygon->count() > 0 && (*plane.polygon)[0].w < 0.0;
}

void stretch(PlaneList& planes, double factor)
{
    for (V3D_POLYLIST& plane : planes) {
        if (!plane.polygon)
            continue;
        for (V3D_POINT& v : plane.polygon->vertices)
            v.z *= factor;
        polygon_normal(plane.polygon.get(), plane.normal);
    }
}

// Lower end first.
void turn_up(V3D_CUTLINE& line)
{
    if (line.p0.z > line.p1.z)
        std::swap(line.p0, line.p1);
}

bool coincide(const V3D_POINT& a, const V3D_POINT& b) { return vec_distance(a, b) < EPS; }

bool on_edge(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p)
{
    return pnt_on_segment(vec_sub(b, a), a, p) != -1.0;
}

// The chain of the meeting line(s); downward runs from the upper end.
std::vector<V3D_POINT> meeting_chain(CutlineList& lines, double zbase, bool downward)
{
    std::vector<V3D_POINT> chain;
    if (lines.empty())
        return chain;
    auto it = lines.begin();
    V3D_CUTLINE& s = *it;
    turn_up(s);
    if (s.p0.z > zbase + EPS)
        return chain;
    V3D_CUTLINE* t = nullptr;
    if (std::next(it) != lines.end()) {
        V3D_CUTLINE& second = *std::next(it);
        turn_up(second);
        if (coincide(second.p0, s.p0) || coincide(second.p1, s.p1))
            lines.erase(std::next(it));
        else
            t = &second;
    }
    V3D_POINT x{};
    if (t && std::fabs(s.p0.z - t->p0.z) < EPS &&
        seg_intersect3d(vec_sub(s.p1, s.p0), s.p0, vec_sub(t->p1, t->p0), t->p0, x))
        chain = {s.p0, x, t->p1};
    else
        chain = {s.p0, s.p1};
    if (downward)
        std::reverse(chain.begin(), chain.end());
    return chain;
}

void rebuild_along_chain(V3D_POLYLIST& plane, std::vector<V3D_POINT> chain)
{
    if (chain.size() < 2 || !plane.polygon)
        return;
    const V3D_POLYGON& poly = *plane.polygon;
    int n = poly.count();
    std::vector<V3D_POINT> pts = chain;
    bool started = false;
    for (int k = 0; k < n; ++k) {
        const V3D_POINT& a = poly[k];
        const V3D_POINT& b = poly[(k + 1) % n];
        if (!started) {
            if (on_edge(a, b, chain.back())) {
                started = true;
                pts.push_back(b);
            }
            continue;
        }
        if (on_edge(a, b, chain.front()))
            break;
        pts.push_back(b);
    }
    if (!started)
        return;
    std::vector<V3D_POINT> merged;
    for (const V3D_POINT& p : pts)
        if (merged.empty() || vec_distance(merged.back(), p) >= EPS)
            merged.push_back(p);
    if (merged.size() > 1 && vec_distance(merged.front(), merged.back()) < EPS)
        merged.pop_back();
    if (merged.size() < 3)
        return;
    set_clockwise_polygon(plane, std::move(merged));
}

PlaneList::iterator neighbour_next(PlaneList& list, PlaneList::iterator it)
{
    auto n = std::next(it);
    return n == list.end() ? list.begin() : n;
}

PlaneList::iterator neighbour_prev(PlaneList& list, PlaneList::iterator it)
{
    return it == list.begin() ? std::prev(list.end()) : std::prev(it);
}

}  // namespace

bool drop_zero_plan_edges(V3D_POLYGON& poly, AttrArray& attrs)
{
    bool dropped = false;
    bool again = true;
    while (again && poly.count() > 2) {
        again = false;
        int n = poly.count();
        for (int i = 0; i < n; ++i) {
            const V3D_POINT& a = poly[i];
            const V3D_POINT& b = poly[(i + 1) % n];
            if (std::hypot(b.x - a.x, b.y - a.y) < EPS) {
                // The next edge now starts here: it brings its slope and
                // attributes.
                int j = (i + 1) % n;
                poly[i].w = poly[j].w;
                poly.vertices.erase(poly.vertices.begin() + j);
                if (static_cast<std::size_t>(j) < attrs.size()) {
                    attrs[static_cast<std::size_t>(i)] = attrs[static_cast<std::size_t>(j)];
                    attrs.erase(attrs.begin() + j);
                }
                again = true;
                dropped = true;
                break;
            }
        }
    }
    return dropped;
}

std::optional<V3D_POLYLIST> create_plane(double x1, double y1, double z1, double x2, double y2,
                                         double z2, double slope, double xmax, double xmin,
                                         double ymax, double ymin, double zmin, std::int16_t id)
{
    V3D_POLYLIST plane;
    plane.id = id;
    auto poly = std::make_unique<V3D_POLYGON>();
    if (slope >= 0.0 && slope < 85.0) {
        V3D_POINT d{x2 - x1, y2 - y1, z2 - z1, 1.0};
        double len = vec_length(d);
        V3D_POINT u{d.y, -d.x, len * tan_deg(slope), 1.0};
        V3D_POINT n{};
        vec_cross(d, u, n);
        vec_normalize(n);
        if (!(std::fabs(n.z) >= EPS)) {
            show_stringmsg(MSG_DIVIDE_BY_ZERO, "create_plane");
            return std::nullopt;
        }
        auto z_at = [&](double x, double y) {
            return z1 - (n.x * (x - x1) + n.y * (y - y1)) / n.z;
        };
        poly->vertices = {{xmin, ymin, z_at(xmin, ymin), 0.0},
                          {xmin, ymax, z_at(xmin, ymax), 0.0},
                          {xmax, ymax, z_at(xmax, ymax), 0.0},
                          {xmax, ymin, z_at(xmax, ymin), 0.0}};
        orient_polygon(poly.get(), 0);
        rotate_to_low_edge(poly.get());
        polygon_normal(poly.get(), plane.normal);
        plane.polygon = std::move(poly);
        clip_plane_by_plane(plane, {0.0, 0.0, 1.0, 1.0}, {xmin, ymin, zmin, 1.0}, 0);
        return plane;
    }
    const double w = EDGE_CONSTRUCTION_WALL;
    poly->vertices = {{x1, y1, zmin, w}, {x2, y2, zmin, w}, {x2, y2, zmin + 100.0, w},
                      {x1, y1, zmin + 100.0, w}};
    polygon_normal(poly.get(), plane.normal);
    plane.polygon = std::move(poly);
    return plane;
}

void clip_to_next_plane(V3D_POLYLIST& plane, CutlineList& lines, double zbase)
{
    if (is_wall(plane) || lines.empty())
        return;
    rebuild_along_chain(plane, meeting_chain(lines, zbase, false));
}

void clip_to_prev_plane(V3D_POLYLIST& plane, CutlineList& lines, double zbase)
{
    if (is_wall(plane) || lines.empty())
        return;
    rebuild_along_chain(plane, meeting_chain(lines, zbase, true));
}

void neighbour_clip2(PlaneList& list, PlaneList::iterator it, double zbase)
{
    if (list.empty() || it == list.end())
        return;
    V3D_POLYLIST& plane = *it;
    if (!plane.polygon || plane.polygon->count() == 0 || (*plane.polygon)[0].w < 0.0)
        return;
    V3D_POLYLIST& next = *neighbour_next(list, it);
    V3D_POLYLIST& prev = *neighbour_prev(list, it);
    if (&next != &plane && next.polygon && next.polygon->count() > 0) {
        CutlineList lines = make_cutlines(plane, next.normal, (*next.polygon)[0], 1);
        clip_to_next_plane(plane, lines, zbase);
    }
    if (&prev != &plane && prev.polygon && prev.polygon->count() > 0) {
        CutlineList lines = make_cutlines(plane, prev.normal, (*prev.polygon)[0], 1);
        clip_to_prev_plane(plane, lines, zbase);
    }
}

void neighbour_clip(PlaneList& list, PlaneList::iterator it, double zbase, bool& reported)
{
    if (list.empty() || it == list.end())
        return;
    const V3D_POLYLIST& plane = *it;
    if (!plane.polygon || plane.polygon->count() == 0 || (*plane.polygon)[0].w < 0.0)
        return;
    if (zbase < 0.0 && !reported) {
        show_message("Error(neighbour_clip) - invalid height.");
        reported = true;
    }
    neighbour_clip2(list, it, zbase);
}

void drop_wall_planes(PlaneList& planes)
{
    planes.remove_if([](const V3D_POLYLIST& p) {
        return p.polygon && p.polygon->count() > 0 &&
               (*p.polygon)[0].w == EDGE_CONSTRUCTION_WALL;
    });
}

void separate_coplanar_planes(PlaneList& planes)
{
    for (auto pi = planes.begin(); pi != planes.end(); ++pi) {
        for (auto si = std::next(pi); si != planes.end(); ++si) {
            V3D_POLYLIST& P = *pi;
            V3D_POLYLIST& S = *si;
            if (!P.polygon || !S.polygon || P.polygon->count() < 3 || S.polygon->count() < 3)
                continue;
            const V3D_POINT n = P.normal;
            if (vec_dot(P.normal, S.normal) <= geom::PARALLEL_COS)
                continue;
            if (std::fabs(vec_dot(n, (*S.polygon)[0]) - vec_dot(n, (*P.polygon)[0])) >= EPS)
                continue;
            const V3D_POLYGON& pp = *P.polygon;
            const V3D_POLYGON& sp = *S.polygon;
            int np = pp.count(), ns = sp.count();
            V3D_POINT x1{}, x2{};
            bool h1 = seg_intersect3d(vec_sub(pp[2], pp[1]), pp[1],
                                      vec_sub(sp[0], sp[ns - 1]), sp[ns - 1], x1) != 0;
            bool h2 = seg_intersect3d(vec_sub(pp[0], pp[np - 1]), pp[np - 1],
                                      vec_sub(sp[2], sp[1]), sp[1], x2) != 0;
            if (!h1 && !h2)
                continue;
            bool take1 = h1 && (!h2 || x1.z < x2.z);
            V3D_POINT h{};
            horizontal_dir(n, h);
            auto strictly_inside = [](const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p) {
                double t = pnt_on_segment(vec_sub(b, a), a, p);
                return t > 0.0001 && t < 0.9999;
            };
            // Copies: the clips below replace the polygons.
            V3D_POINT p0 = pp[0], p1 = pp[1], p2 = pp[2], pl = pp[np - 1];
            V3D_POINT s0 = sp[0], s1 = sp[1], s2 = sp[2], sl = sp[ns - 1];
            V3D_POINT cut{};
            if (take1) {
                if (!strictly_inside(sl, s0, x1))
                    continue;
                clip_plane_by_plane(P, h, x1, 1);
                clip_plane_by_plane(S, h, x1, 0);
                vec_cross(n, vec_sub(p0, pl), cut);
                clip_plane_by_plane(S, cut, pl, 0);
                vec_cross(n, vec_sub(s2, s1), cut);
                clip_plane_by_plane(P, cut, s1, 0);
            } else {
                if (!strictly_inside(pl, p0, x2))
                    continue;
                clip_plane_by_plane(P, h, x2, 0);
                clip_plane_by_plane(S, h, x2, 1);
                vec_cross(n, vec_sub(p2, p1), cut);
                clip_plane_by_plane(S, cut, p1, 0);
                vec_cross(n, vec_sub(s0, sl), cut);
                clip_plane_by_plane(P, cut, sl, 0);
            }
        }
    }
}

PlaneList generate_roof(PlaneList& generating, PlaneList* interior, const AttrArray& attrs_in,
                        std::int16_t id)
{
    PlaneList result;
    PlaneList inner;
    if (interior)
        inner.swap(*interior);
    if (generating.empty())
        return result;
    PlaneList gen;
    gen.swap(generating);
    V3D_POLYLIST& node = gen.front();
    if (!node.polygon)
        return result;
    AttrArray attrs = attrs_in;
    attrs.resize(node.polygon->vertices.size(), VertexAttrs{0.0, 0.0, 0.0, 0.0});
    if (drop_zero_plan_edges(*node.polygon, attrs))
        orient_polygon(node.polygon.get(), 0, &attrs);
    const V3D_POLYGON& poly = *node.polygon;
    if (poly.count() < 3)
        return result;

    int factor = 1;
    slope_exaggeration(&poly, inner, factor);
    double xmax = 0, ymax = 0, xmin = 0, ymin = 0, zmin = 0;
    plane_extents(&node, xmax, ymax, xmin, ymin, zmin);

    int n = poly.count();
    for (int i = 0; i < n; ++i) {
        const V3D_POINT& a = poly[i];
        const V3D_POINT& b = poly[(i + 1) % n];
        auto plane = create_plane(a.x, a.y, a.z, b.x, b.y, b.z, a.w, xmax, xmin, ymax, ymin, zmin, id);
        if (!plane) {
            show_stringmsg(MSG_OUT_OF_MEMORY, "generate_roof");
            return PlaneList{};
        }
        const VertexAttrs& at = attrs[static_cast<std::size_t>(i)];
        plane->partial_placement = static_cast<std::int32_t>(at[0]);
        plane->partial_offset = at[1];
        plane->tile_offset = at[2];
        plane->sequence = 1;
        plane->sequence_index = 1;
        result.push_back(std::move(*plane));
    }
    purge_empty_planes(result);
    if (factor > 1)
        stretch(result, factor);

    int c = 0;
    for (const V3D_POLYLIST& p : result)
        if (p.polygon && p.polygon->count() > 0 && (*p.polygon)[0].w != EDGE_CONSTRUCTION_WALL)
            ++c;
    double zbase = factor * zmin;
    if (c > 4) {
        bool reported = false;
        for (auto it = result.begin(); it != result.end(); ++it)
            neighbour_clip(result, it, zbase, reported);
    } else if (c >= 2) {
        for (auto it = result.begin(); it != result.end(); ++it)
            neighbour_clip2(result, it, zbase);
    }
    drop_wall_planes(result);
    purge_empty_planes(result);

    for (V3D_POLYLIST& outline : inner) {
        if (!outline.polygon)
            continue;
        const V3D_POLYGON& op = *outline.polygon;
        int m = op.count();
        PlaneList own;
        for (int j = 0; j < m; ++j) {
            const V3D_POINT& a = op[j];
            const V3D_POINT& b = op[(j + 1) % m];
            if (!(a.w > 5.0 && a.w < 85.0)) {
                show_message("Error - Generate Roof - Missing Interior Edge");
                continue;
            }
            auto plane = create_plane(a.x, a.y, zmin, b.x, b.y, zmin, a.w, xmax, xmin, ymax,
                                      ymin, zmin, id);
            if (!plane)
                continue;
            plane->partial_placement = 1;
            plane->partial_offset = 0.0;
            own.push_back(std::move(*plane));
        }
        purge_empty_planes(own);
        if (factor > 1)
            stretch(own, factor);
        if (!own.empty())
            for (auto it = own.begin(); it != own.end(); ++it)
                neighbour_clip2(own, it, zbase);
        result.splice(result.begin(), own);
    }

    for (V3D_POLYLIST& p : result)
        clean_polygon(p, 0);
    purge_empty_planes(result);
    separate_coplanar_planes(result);
    purge_empty_planes(result);
    for (auto a = result.begin(); a != result.end(); ++a)
        for (auto b = std::next(a); b != result.end(); ++b)
            if (a->polygon && b->polygon)
                cut_plane_pair(*a, *b, 1);
    merge_plane_lines(result);
    trim_at_plane_lines(result);
    purge_empty_planes(result);
    for (V3D_POLYLIST& p : result)
        rebuild_from_plane_lines(p);
    for (V3D_POLYLIST& p : result) {
        prune_polygon(p);
        p.cutlines.clear();
    }
    purge_empty_planes(result);
    if (factor > 1)
        stretch(result, 1.0 / factor);
    return result;
}
