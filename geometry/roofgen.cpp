#include "geometry/roofgen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/planecut.h"
#include "geometry/plantests.h"
#include "geometry/polyclean.h"
#include "model/message.h"

using geom::EPS;

namespace {
// The "invalid height" mark of the rebuild in progress, if any.
bool* g_rebuild_reported = nullptr;
}  // namespace

RoofRebuildScope::RoofRebuildScope() : outer_(g_rebuild_reported)
{
    g_rebuild_reported = outer_ ? outer_ : &reported_;
}

RoofRebuildScope::~RoofRebuildScope() { g_rebuild_reported = outer_; }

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

namespace {

double plan_area(const std::vector<V3D_POINT>& pts)
{
    double a = 0.0;
    std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const V3D_POINT& p = pts[i];
        const V3D_POINT& q = pts[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a) / 2.0;
}

double plan_area(const PlaneList& planes)
{
    double a = 0.0;
    for (const V3D_POLYLIST& p : planes)
        if (p.polygon)
            a += plan_area(p.polygon->vertices);
    return a;
}

// The point where three planes meet; false when two of them are (nearly)
// parallel.
bool three_plane_point(const V3D_POLYLIST& a, const V3D_POLYLIST& b, const V3D_POLYLIST& c,
                       V3D_POINT& out)
{
    V3D_POINT bc{}, ca{}, ab{};
    vec_cross(b.normal, c.normal, bc);
    vec_cross(c.normal, a.normal, ca);
    vec_cross(a.normal, b.normal, ab);
    double det = vec_dot(a.normal, bc);
    if (std::fabs(det) < 1e-9)
        return false;
    double da = vec_dot(a.normal, (*a.polygon)[0]);
    double db = vec_dot(b.normal, (*b.polygon)[0]);
    double dc = vec_dot(c.normal, (*c.polygon)[0]);
    out = vec_scale(vec_add(vec_add(vec_scale(bc, da), vec_scale(ca, db)), vec_scale(ab, dc)), 1.0 / det);
    out.w = 1.0;
    return true;
}

// The segment of the cut of `plane` by `other` that holds p strictly.
bool cut_through(const V3D_POLYLIST& plane, const V3D_POLYLIST& other, const V3D_POINT& p,
                 V3D_CUTLINE& out)
{
    CutlineList segs = make_cutlines(plane, other.normal, (*other.polygon)[0], 1);
    for (V3D_CUTLINE& s : segs) {
        double t = pnt_on_segment(vec_sub(s.p1, s.p0), s.p0, p);
        if (t > 0.0001 && t < 0.9999) {
            turn_up(s);
            out = V3D_CUTLINE(s.p0, s.p1);
            return true;
        }
    }
    return false;
}

// True when no plane of the list other than the given ones covers the
// point in plan (strictly inside) lower than the point: the point lies on
// the roof the trimmed planes make.
bool lowest_at(const PlaneList& planes, const V3D_POINT& q, std::initializer_list<const V3D_POLYLIST*> own)
{
    for (const V3D_POLYLIST& k : planes) {
        if (!k.polygon || k.polygon->count() < 3 || is_wall(k) ||
            std::find(own.begin(), own.end(), &k) != own.end() || std::fabs(k.normal.z) < geom::EPS)
            continue;
        const V3D_POLYGON& kp = *k.polygon;
        std::vector<PNT2D> plan;
        bool on_edge_of_k = false;
        for (int e = 0; e < kp.count(); ++e) {
            const V3D_POINT& a = kp[e];
            const V3D_POINT& b = kp[(e + 1) % kp.count()];
            plan.push_back({a.x, a.y, 0});
            V3D_POINT fa{a.x, a.y, 0.0, 1.0}, fb{b.x, b.y, 0.0, 1.0}, fq{q.x, q.y, 0.0, 1.0};
            on_edge_of_k = on_edge_of_k || pnt_on_segment(vec_sub(fb, fa), fa, fq) != -1.0;
        }
        if (on_edge_of_k || !pnt_in_polygon(q.x, q.y, plan.data(), kp.count()))
            continue;
        const V3D_POINT& f = kp[0];
        double z = f.z - (k.normal.x * (q.x - f.x) + k.normal.y * (q.y - f.y)) / k.normal.z;
        if (z < q.z - geom::EPS)
            return false;
    }
    return true;
}

// A plane P trimmed again past a reflex corner, the plane M it meets
// beyond the corner's valley, and the point Q where P, N and M meet.
struct REFLEX_MEND {
    V3D_POLYLIST* p = nullptr;
    V3D_POLYLIST* m = nullptr;
    V3D_POINT q{};
};

// Neighbour trimming past a reflex corner. Plane P is trimmed along its
// line L with its neighbour N up to where its other neighbour's line meets
// L. When N's far corner (shared with N's own other neighbour M) is
// reflex, N's valley with M can reach L first, at the point Q where P, N
// and M meet: N ends there, and beyond Q it is M that P meets, along the
// line P-M rising from Q. The plain trimming carries on along L and cuts
// away the part of P between L and the line P-M, which then belongs to no
// plane. This pass finds those planes and trims them again from their
// untrimmed copies, along L up to Q and along the line P-M from there.
std::vector<REFLEX_MEND> trim_past_reflex_corners(PlaneList& planes,
                                                  const std::vector<V3D_POLYLIST>& untrimmed,
                                                  const V3D_POLYGON& gen, double zbase)
{
    std::vector<REFLEX_MEND> mends;
    const int n = gen.count();
    if (n < 4 || static_cast<int>(planes.size()) != n || static_cast<int>(untrimmed.size()) != n)
        return mends;
    std::vector<V3D_POLYLIST*> at;
    for (V3D_POLYLIST& p : planes)
        at.push_back(&p);
    auto wrap = [n](int k) { return ((k % n) + n) % n; };
    auto usable = [](const V3D_POLYLIST& p) { return p.polygon && p.polygon->count() >= 3 && !is_wall(p); };
    auto reflex = [&](int k) {
        const V3D_POINT& a = gen[wrap(k - 1)];
        const V3D_POINT& v = gen[wrap(k)];
        const V3D_POINT& b = gen[wrap(k + 1)];
        // A left turn of the clockwise generating polygon.
        return (v.x - a.x) * (b.y - v.y) - (v.y - a.y) * (b.x - v.x) > geom::EPS;
    };
    struct Chain {
        bool custom = false;
        std::vector<V3D_POINT> points;  // upward for the next side
    };
    std::vector<std::array<Chain, 2>> plans(static_cast<std::size_t>(n));
    bool any = false;
    for (int i = 0; i < n; ++i) {
        if (!usable(*at[i]) || !usable(untrimmed[i]))
            continue;
        for (int side = 0; side < 2; ++side) {
            // side 0: the next edge's plane; 1: the previous edge's.
            int step = side == 0 ? 1 : -1;
            int ni = wrap(i + step), mi = wrap(i + 2 * step);
            int far = side == 0 ? wrap(i + 2) : wrap(i - 1);
            const V3D_POLYLIST& N = *at[ni];
            const V3D_POLYLIST& M = *at[mi];
            if (mi == i || !usable(N) || !usable(M) || !reflex(far))
                continue;
            V3D_POINT q{};
            if (!three_plane_point(untrimmed[i], N, M, q) || q.z <= zbase + geom::EPS)
                continue;
            // Q must lie inside an edge of the trimmed plane: the plain
            // trimming went on past it.
            const V3D_POLYGON& tp = *at[i]->polygon;
            bool inside_edge = false;
            for (int k = 0; k < tp.count() && !inside_edge; ++k) {
                double t = pnt_on_segment(vec_sub(tp[(k + 1) % tp.count()], tp[k]), tp[k], q);
                inside_edge = t > 0.0001 && t < 0.9999;
            }
            if (!inside_edge || !lowest_at(planes, q, {at[i], &N, &M}))
                continue;
            V3D_CUTLINE l{}, m{};
            if (!cut_through(untrimmed[i], N, q, l) || !cut_through(untrimmed[i], M, q, m))
                continue;
            if (l.p0.z > zbase + geom::EPS || m.p1.z <= q.z + geom::EPS)
                continue;
            Chain& c = plans[static_cast<std::size_t>(i)][static_cast<std::size_t>(side)];
            c.custom = true;
            c.points = {l.p0, q, m.p1};
            mends.push_back({at[i], at[mi], q});
            if (side == 1)
                std::reverse(c.points.begin(), c.points.end());
            any = true;
        }
    }
    if (!any)
        return mends;
    for (int i = 0; i < n; ++i) {
        const auto& sides = plans[static_cast<std::size_t>(i)];
        if (!sides[0].custom && !sides[1].custom)
            continue;
        V3D_POLYLIST fresh = copy_plane(untrimmed[i]);
        for (const Chain& c : sides)
            if (c.custom)
                rebuild_along_chain(fresh, c.points);
        for (int side = 0; side < 2; ++side) {
            if (sides[static_cast<std::size_t>(side)].custom)
                continue;
            const V3D_POLYLIST& nb = *at[wrap(i + (side == 0 ? 1 : -1))];
            if (!nb.polygon || nb.polygon->count() == 0)
                continue;
            CutlineList lines = make_cutlines(fresh, nb.normal, (*nb.polygon)[0], 1);
            if (side == 0)
                clip_to_next_plane(fresh, lines, zbase);
            else
                clip_to_prev_plane(fresh, lines, zbase);
        }
        at[i]->polygon = std::move(fresh.polygon);
        at[i]->normal = fresh.normal;
    }
    return mends;
}

// The mended plane P ends exactly on its line with M, so the two do not
// pass through each other and the pairwise cut gives M no line there: M
// gets the line P-M from Q upward as a cut line of its own.
void add_reflex_cutlines(PlaneList& planes, const std::vector<REFLEX_MEND>& mends)
{
    auto alive = [&](const V3D_POLYLIST* p) {
        for (const V3D_POLYLIST& k : planes)
            if (&k == p)
                return k.polygon && k.polygon->count() >= 3;
        return false;
    };
    for (const REFLEX_MEND& d : mends) {
        if (!alive(d.p) || !alive(d.m))
            continue;
        V3D_POLYLIST& M = *d.m;
        bool has_line = false;
        for (const V3D_CUTLINE& c : M.cutlines)
            has_line = has_line || vec_distance(c.p0, d.q) < geom::EPS || vec_distance(c.p1, d.q) < geom::EPS;
        if (has_line)
            continue;
        CutlineList segs = make_cutlines(M, d.p->normal, (*d.p->polygon)[0], 1);
        for (V3D_CUTLINE& sgm : segs) {
            turn_up(sgm);
            double t = pnt_on_segment(vec_sub(sgm.p1, sgm.p0), sgm.p0, d.q);
            if (t == -1.0 || t > 0.9999)
                continue;
            M.cutlines.emplace_front(d.q, sgm.p1);
            break;
        }
    }
}

// The generation of steps 2 to 16 over one generating polygon; with
// `mend`, neighbour trimming is corrected past reflex corners.
PlaneList generate_planes(const V3D_POLYGON& poly, const AttrArray& attrs, PlaneList& inner,
                          std::int16_t id, bool mend, bool& reported)
{
    PlaneList result;
    int factor = 1;
    slope_exaggeration(&poly, inner, factor);
    double xmax = 0, ymax = 0, xmin = 0, ymin = 0, zmin = 0;
    {
        V3D_POLYLIST box;
        box.polygon = std::make_unique<V3D_POLYGON>(poly);
        plane_extents(&box, xmax, ymax, xmin, ymin, zmin);
    }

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
    std::vector<V3D_POLYLIST> untrimmed;
    std::vector<REFLEX_MEND> mends;
    if (mend)
        for (const V3D_POLYLIST& p : result)
            untrimmed.push_back(copy_plane(p));
    if (c > 4) {
        for (auto it = result.begin(); it != result.end(); ++it)
            neighbour_clip(result, it, zbase, reported);
    } else if (c >= 2) {
        for (auto it = result.begin(); it != result.end(); ++it)
            neighbour_clip2(result, it, zbase);
    }
    if (mend && c >= 2) {
        V3D_POLYGON stretched = poly;
        for (V3D_POINT& v : stretched.vertices)
            v.z *= factor;
        mends = trim_past_reflex_corners(result, untrimmed, stretched, zbase);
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
    add_reflex_cutlines(result, mends);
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

}  // namespace

PlaneList generate_roof(PlaneList& generating, PlaneList* interior, const AttrArray& attrs_in,
                        std::int16_t id)
{
    PlaneList inner;
    if (interior)
        inner.swap(*interior);
    if (generating.empty())
        return PlaneList{};
    PlaneList gen;
    gen.swap(generating);
    V3D_POLYLIST& node = gen.front();
    if (!node.polygon)
        return PlaneList{};
    AttrArray attrs = attrs_in;
    attrs.resize(node.polygon->vertices.size(), VertexAttrs{0.0, 0.0, 0.0, 0.0});
    if (drop_zero_plan_edges(*node.polygon, attrs))
        orient_polygon(node.polygon.get(), 0, &attrs);
    const V3D_POLYGON& poly = *node.polygon;
    if (poly.count() < 3)
        return PlaneList{};
    const bool plain_outline = inner.empty();
    bool own_reported = false;
    bool& reported = g_rebuild_reported ? *g_rebuild_reported : own_reported;
    PlaneList result = generate_planes(poly, attrs, inner, id, false, reported);
    // Without interior outlines the planes cover the generating polygon
    // once in plan. When they fall short, the trimming is done again with
    // the correction past reflex corners, and its planes are taken when
    // they come closer.
    if (plain_outline && !result.empty()) {
        double want = plan_area(poly.vertices);
        double got = plan_area(result);
        if (std::fabs(got - want) > 1e-6 * want) {
            PlaneList none;
            PlaneList mended = generate_planes(poly, attrs, none, id, true, reported);
            if (!mended.empty() && std::fabs(plan_area(mended) - want) < std::fabs(got - want))
                result = std::move(mended);
        }
    }
    return result;
}
