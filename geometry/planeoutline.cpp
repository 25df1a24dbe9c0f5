/*
 * Collects the edges that no other plane runs along in the opposite direction, then chains them
 * into loops in plan. Each loop loses its straight corners, is offset if asked, and becomes a new
 * flat plane in the returned list. The used mark on a segment drives the chaining: a segment is
 * consumed once, and the work ends when none is left.
 */
#include "geometry/planeoutline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/polyclean.h"

using geom::EPS;

namespace {

struct Segment {
    V3D_POINT a;
    V3D_POINT b;
    bool used = false;
};

V3D_POINT plan(const V3D_POINT& p) { return {p.x, p.y, 0.0, 1.0}; }

}  // namespace

PlaneList outline_from_planes(const PlaneList& planes, const CutlineList* segments, double a,
                              double b)
{
    PlaneList loops;
    std::vector<Segment> segs;
    for (const V3D_POLYLIST& h : planes) {
        if (!h.polygon)
            continue;
        const V3D_POLYGON& hp = *h.polygon;
        int nh = hp.count();
        for (int k = 0; k < nh; ++k) {
            const V3D_POINT& h0 = hp[k];
            const V3D_POINT& h1 = hp[(k + 1) % nh];
            bool shared = false;
            for (const V3D_POLYLIST& q : planes) {
                if (&q == &h || !q.polygon)
                    continue;
                const V3D_POLYGON& qp = *q.polygon;
                int nq = qp.count();
                // Neighbours that wind the same way run along a common edge in opposite
                // directions, so h0 must meet q's corner i and h1 its corner i - 1. The corners
                // are compared as given, before plan() flattens them.
                for (int i = 0; i < nq && !shared; ++i)
                    shared = vec_distance(h0, qp[i]) < EPS &&
                             vec_distance(h1, qp[(i + nq - 1) % nq]) < EPS;
                if (shared)
                    break;
            }
            if (!shared)
                segs.insert(segs.begin(), Segment{h0, h1, false});
        }
    }
    for (;;) {
        auto first = std::find_if(segs.begin(), segs.end(), [](const Segment& s) { return !s.used; });
        if (first == segs.end())
            break;
        std::vector<V3D_POINT> loop{plan(first->a), plan(first->b)};
        first->used = true;
        for (bool used = true; used;) {
            used = false;
            if (loop.size() >= geom::MAX_VERTICES)
                break;
            // The loop starts with two points and only grows in this phase, so size() - 2 is a
            // valid index.
            const V3D_POINT& p0 = loop[loop.size() - 2];
            const V3D_POINT& p1 = loop.back();
            V3D_POINT d = vec_sub(p1, p0);
            for (Segment& s : segs) {
                if (s.used)
                    continue;
                V3D_POINT other;
                // A result near 1 puts the candidate's end at p1, the open end of the loop. Either
                // end may fit, so a segment can be taken reversed.
                if (pnt_on_segment(d, p0, plan(s.a)) > 0.9999)
                    other = plan(s.b);
                else if (pnt_on_segment(d, p0, plan(s.b)) > 0.9999)
                    other = plan(s.a);
                else
                    continue;
                s.used = true;
                used = true;
                // An edge with no length in plan, such as a vertical one, is consumed without
                // adding a point.
                if (vec_distance(other, p1) >= EPS)
                    loop.push_back(other);
                // push_back may move the storage behind p0 and p1, so the scan must stop here and
                // start again with fresh references.
                break;
            }
        }
        if (loop.size() > 1 && vec_distance(loop.back(), loop.front()) < EPS)
            loop.pop_back();
        std::vector<V3D_POINT> kept;
        int n = static_cast<int>(loop.size());
        for (int i = 0; i < n; ++i) {
            const V3D_POINT& prev = loop[static_cast<std::size_t>((i + n - 1) % n)];
            const V3D_POINT& cur = loop[static_cast<std::size_t>(i)];
            const V3D_POINT& next = loop[static_cast<std::size_t>((i + 1) % n)];
            V3D_POINT u1 = vec_unit(vec_sub(prev, cur));
            V3D_POINT u2 = vec_unit(vec_sub(cur, next));
            // Only real corners stay: at (5, 0) between (0, 0) and (10, 0) both unit vectors
            // agree, the dot is 1 and the point goes. The absolute value drops fold-backs too.
            if (std::fabs(vec_dot(u1, u2)) < geom::PARALLEL_COS)
                kept.push_back(cur);
        }
        if ((a > 0.0 || b > 0.0) && !kept.empty())
            offset_outline_2d(kept.data(), static_cast<int>(kept.size()), segments, a, b);
        if (kept.size() < 3)
            continue;
        auto poly = std::make_unique<V3D_POLYGON>();
        poly->vertices = kept;
        // A w of 0 on the vertices is what has_untagged_edge looks for.
        for (V3D_POINT& v : poly->vertices) {
            v.z = 0.0;
            v.w = 0.0;
        }
        orient_polygon(poly.get(), 1);
        V3D_POLYLIST& plane = *create_polylist_node(loops, std::move(poly), -1);
        plane.partial_placement = 0;
    }
    return loops;
}
