/*
 * Tests a set of roof planes in two stages and returns a message for the first failure. The first
 * stage takes each plane alone, ties it to an outline edge, adds up areas and keeps a Plan record
 * of its shape and box in plan. The second compares those records with the outline and with one
 * another: planes per edge, area totals, sample points, then heights at touching corners. The
 * point and height tests share a grid of the boxes and rely on the earlier tests having passed, so
 * the order of the stages matters.
 */
#pragma once
// The properties every generated roof must have, checked on the planes of
// one outline: each plane is a simple clockwise polygon holding its own
// edge and lying at that edge's pitch; the planes cover the outline once in
// plan (total areas and sample points), cover nothing outside it, and meet
// without steps.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "geometry/kernel3d.h"

namespace roof_property {

using XY = std::pair<double, double>;

// Counts the sides that a ray from the point towards +x crosses; an odd count is inside. The
// uneven comparison (> on both ends) counts a corner at height y once and skips level sides, so
// the division never meets a zero. An empty polygon gives false.
inline bool inside(const std::vector<XY>& poly, double x, double y)
{
    bool in = false;
    std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const XY& a = poly[i];
        const XY& b = poly[j];
        if ((a.second > y) != (b.second > y) &&
            x < a.first + (y - a.second) * (b.first - a.first) / (b.second - a.second))
            in = !in;
    }
    return in;
}

// Shoelace sum, positive for counter-clockwise: (0,0), (1,0), (1,1), (0,1) gives +1, and the same
// points in reverse give -1.
inline double signed_area(const std::vector<XY>& p)
{
    double a = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const XY& u = p[i];
        const XY& v = p[(i + 1) % p.size()];
        a += u.first * v.second - v.first * u.second;
    }
    return a / 2.0;
}

// Projects the point on the line a-b and clamps t to the segment, so beyond an end the distance is
// to that end. A segment of no length is treated as the point a.
inline double seg_distance(const XY& a, const XY& b, double x, double y)
{
    double dx = b.first - a.first, dy = b.second - a.second;
    double l2 = dx * dx + dy * dy;
    double t = l2 > 0.0 ? std::clamp(((x - a.first) * dx + (y - a.second) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(a.first + t * dx - x, a.second + t * dy - y);
}

// True when the segments a-b and c-d cross or touch.
inline bool segments_meet(const XY& a, const XY& b, const XY& c, const XY& d)
{
    // The side of the line p-q on which r lies: 1 left, -1 right, 0 exactly on it. There is no
    // tolerance.
    auto orient = [](const XY& p, const XY& q, const XY& r) {
        double v = (q.first - p.first) * (r.second - p.second) - (q.second - p.second) * (r.first - p.first);
        return v > 0.0 ? 1 : v < 0.0 ? -1 : 0;
    };
    int d1 = orient(c, d, a), d2 = orient(c, d, b), d3 = orient(a, b, c), d4 = orient(a, b, d);
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    // A box test only, so it means "on the segment" just where orient has already given 0 for the
    // same three points.
    auto on = [](const XY& p, const XY& q, const XY& r) {
        return std::min(p.first, q.first) <= r.first && r.first <= std::max(p.first, q.first) &&
               std::min(p.second, q.second) <= r.second && r.second <= std::max(p.second, q.second);
    };
    return (d1 == 0 && on(c, d, a)) || (d2 == 0 && on(c, d, b)) || (d3 == 0 && on(a, b, c)) ||
           (d4 == 0 && on(a, b, d));
}

struct Plan {
    std::vector<XY> xy;
    // Points into the caller's list, which must stay unchanged while the record is used.
    const V3D_POLYLIST* plane = nullptr;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    // Index of the outline edge the plane belongs to, running from that point to the next; -1
    // until one is found.
    int edge = -1;
};

// Empty when the planes are the roof of the outline (counter-clockwise,
// every point at height z0) whose edge i rises at slopes[i] degrees (-1:
// a gable); otherwise what is wrong. `samples` plan points are tried.
inline std::string check(const PlaneList& planes, const std::vector<XY>& outline,
                         const std::vector<double>& slopes, double z0, int samples)
{
    char buf[200];
    auto fail = [&](const char* fmt, auto... args) {
        std::snprintf(buf, sizeof buf, fmt, args...);
        return std::string(buf);
    };
    if (planes.empty())
        return "no planes";
    // The outline needs at least one point, and slopes one entry for each of its points, since
    // both are indexed by the same edge number.
    const std::size_t n = outline.size();
    double oxmin = outline[0].first, oxmax = oxmin, oymin = outline[0].second, oymax = oymin;
    for (const XY& p : outline) {
        oxmin = std::min(oxmin, p.first);
        oxmax = std::max(oxmax, p.first);
        oymin = std::min(oymin, p.second);
        oymax = std::max(oymax, p.second);
    }
    // Tolerances grow with the longer side of the outline's box: a 40 x 20 outline gives tol 4e-6
    // and touch 4e-9.
    const double scale = std::max(oxmax - oxmin, oymax - oymin);
    const double tol = 1e-7 * scale;     // matching points of the outline
    const double touch = 1e-10 * scale;  // a corner on another plane's side
    std::vector<Plan> plans;
    // Counts only planes that hold the edge itself, not those matched to it later by lying on its
    // plane.
    std::vector<int> planes_of_edge(n, 0);
    double plan_total = 0.0, true_total = 0.0, true_expected = 0.0;
    for (const V3D_POLYLIST& plane : planes) {
        const V3D_POLYGON& poly = *plane.polygon;
        Plan p;
        p.plane = &plane;
        for (const V3D_POINT& v : poly.vertices)
            p.xy.push_back({v.x, v.y});
        std::size_t k = p.xy.size();
        if (k < 3)
            return "a plane of fewer than 3 vertices";
        double a = signed_area(p.xy);
        // Written as a negation so that a NaN area fails as well as a zero or positive one.
        if (!(a < 0.0))
            return fail("a plane not clockwise (area %g)", a);
        // Starts at i + 2 because neighbouring sides share a corner and would always meet.
        // Touching counts too, so a plane that returns to one of its own corners fails.
        for (std::size_t i = 0; i < k; ++i)
            for (std::size_t j = i + 2; j < k; ++j) {
                // The first and last sides are neighbours through vertex 0.
                if (i == 0 && j == k - 1)
                    continue;
                if (segments_meet(p.xy[i], p.xy[(i + 1) % k], p.xy[j], p.xy[(j + 1) % k]))
                    return fail("a plane crosses itself near (%g, %g)", p.xy[i].first, p.xy[i].second);
            }
        // Its own edge: a side at the base height on a sloped outline edge.
        for (std::size_t i = 0; i < k && p.edge < 0; ++i) {
            const V3D_POINT& u = poly[static_cast<int>(i)];
            const V3D_POINT& w = poly[static_cast<int>((i + 1) % k)];
            if (std::fabs(u.z - z0) > 1e-9 || std::fabs(w.z - z0) > 1e-9)
                continue;
            for (std::size_t e = 0; e < n; ++e) {
                const XY& s = outline[e];
                const XY& f = outline[(e + 1) % n];
                // This is the side running from f back to s, the usual case: a clockwise plane
                // passes its edge against the counter-clockwise outline. Both ends must match, so
                // a side covering part of an edge does not count.
                bool same = std::hypot(u.x - f.first, u.y - f.second) < tol &&
                            std::hypot(w.x - s.first, w.y - s.second) < tol;
                bool reversed = std::hypot(u.x - s.first, u.y - s.second) < tol &&
                                std::hypot(w.x - f.first, w.y - f.second) < tol;
                if (same || reversed) {
                    p.edge = static_cast<int>(e);
                    break;
                }
            }
        }
        // A face pinched apart gives more planes of one edge; only one holds
        // the edge, the others lie on its plane.
        auto on_plane_of = [&](std::size_t e) {
            const XY& s = outline[e];
            const XY& f = outline[(e + 1) % n];
            double len = std::hypot(f.first - s.first, f.second - s.second);
            double rise = std::tan(slopes[e] / 57.29577951308232);
            for (const V3D_POINT& v : poly.vertices) {
                // The cross product divided by the edge's length is the distance from the edge's
                // line in plan. At 26.565 degrees rise is 0.5, so a vertex 10 away must be 5 above
                // z0.
                double dist = ((f.first - s.first) * (v.y - s.second) - (f.second - s.second) * (v.x - s.first)) / len;
                if (std::fabs(v.z - z0 - rise * std::fabs(dist)) > 1e-7 * (1.0 + std::fabs(v.z - z0)))
                    return false;
            }
            return true;
        };
        if (p.edge >= 0) {
            ++planes_of_edge[static_cast<std::size_t>(p.edge)];
        } else {
            // The first sloped edge that fits wins, so of two edges in one line with equal slopes
            // the lower index is taken. Gables are passed over.
            for (std::size_t e = 0; e < n && p.edge < 0; ++e)
                if (slopes[e] > 0.0 && on_plane_of(e))
                    p.edge = static_cast<int>(e);
            if (p.edge < 0)
                return fail("a plane on no edge's plane, near (%g, %g)", p.xy[0].first, p.xy[0].second);
        }
        double slope = slopes[static_cast<std::size_t>(p.edge)];
        if (!(slope > 0.0))
            return fail("a plane on gable edge %d", p.edge);
        // Needs a unit normal; fabs lets it point up or down. A z of 0.894427 either way gives
        // 26.565 degrees.
        double pitch = std::acos(std::fabs(plane.normal.z)) * 57.29577951308232;
        if (std::fabs(pitch - slope) > 1e-6)
            return fail("plane of edge %d at %.8f degrees, not %.8f", p.edge, pitch, slope);
        const XY& s = outline[static_cast<std::size_t>(p.edge)];
        const XY& f = outline[(static_cast<std::size_t>(p.edge) + 1) % n];
        double len = std::hypot(f.first - s.first, f.second - s.second);
        double rise = std::tan(slope / 57.29577951308232);
        // The pitch test reads only the stored normal, so the vertices are measured separately
        // here.
        for (const V3D_POINT& v : poly.vertices) {
            double dist = std::fabs((f.first - s.first) * (v.y - s.second) - (f.second - s.second) * (v.x - s.first)) / len;
            if (std::fabs(v.z - z0 - rise * dist) > 1e-7 * (1.0 + std::fabs(v.z - z0)))
                return fail("plane of edge %d off its plane at (%g, %g): z %.9g, not %.9g", p.edge, v.x, v.y, v.z,
                            z0 + rise * dist);
        }
        // Half the length of the summed cross products is the polygon's area in space, wherever
        // the origin lies.
        V3D_POINT sum{};
        for (std::size_t i = 0; i < k; ++i) {
            V3D_POINT c{};
            vec_cross(poly[static_cast<int>(i)], poly[static_cast<int>((i + 1) % k)], c);
            sum = vec_add(sum, c);
        }
        // The area a is negative for a clockwise plane, hence the subtraction here and the minus
        // sign below.
        plan_total -= a;
        true_total += 0.5 * vec_length(sum);
        // Plan area over the cosine of the slope: 400 in plan at 26.565 degrees should measure
        // 447.2136 on the slope.
        true_expected += -a / std::cos(slope / 57.29577951308232);
        p.xmin = p.xmax = p.xy[0].first;
        p.ymin = p.ymax = p.xy[0].second;
        for (const XY& q : p.xy) {
            p.xmin = std::min(p.xmin, q.first);
            p.xmax = std::max(p.xmax, q.first);
            p.ymin = std::min(p.ymin, q.second);
            p.ymax = std::max(p.ymax, q.second);
        }
        plans.push_back(std::move(p));
    }
    // Gable edges need no count, as a plane holding one has already failed.
    for (std::size_t e = 0; e < n; ++e)
        if (slopes[e] > 0.0 && planes_of_edge[e] != 1)
            return fail("edge %zu has %d planes", e, planes_of_edge[e]);
    // Totals alone would let an overlap hide a gap of equal size; the sample points below look for
    // that.
    double area = std::fabs(signed_area(outline));
    if (std::fabs(plan_total - area) > 1e-6 * area)
        return fail("plan area %.9g, outline %.9g", plan_total, area);
    if (std::fabs(true_total - true_expected) > 1e-6 * true_expected)
        return fail("true area %.9g, plan x secant %.9g", true_total, true_expected);

    // A grid of the planes by their boxes for the point tests.
    const int g = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(plans.size()))));
    // Each cell lists the indexes of the plans whose box reaches it, so one plan may stand in
    // several. Ten planes give g = 3 and nine cells.
    std::vector<std::vector<int>> cells(static_cast<std::size_t>(g * g));
    // The clamp puts points on the far border in the last row or column: with g = 3 the corner
    // (40, 20) of a 40 x 20 outline falls in cell 8. An outline of no width or height has failed
    // the area test by now, so neither divisor is zero.
    auto cell = [&](double x, double y) {
        int cx = std::clamp(static_cast<int>((x - oxmin) / (oxmax - oxmin) * g), 0, g - 1);
        int cy = std::clamp(static_cast<int>((y - oymin) / (oymax - oymin) * g), 0, g - 1);
        return cy * g + cx;
    };
    for (std::size_t i = 0; i < plans.size(); ++i) {
        // Row and column are unpacked from the two corner cells: with g = 3, c0 = 1 and c1 = 5
        // cover rows 0-1 and columns 1-2, cells 1, 2, 4 and 5.
        int c0 = cell(plans[i].xmin, plans[i].ymin), c1 = cell(plans[i].xmax, plans[i].ymax);
        for (int cy = c0 / g; cy <= c1 / g; ++cy)
            for (int cx = c0 % g; cx <= c1 % g; ++cx)
                cells[static_cast<std::size_t>(cy * g + cx)].push_back(static_cast<int>(i));
    }
    // Sample points: once inside, never outside.
    for (int s = 0; s < samples; ++s) {
        // Fixed steps wrapped at 1 spread the points yet repeat them on every run, so a failure
        // can be reproduced. For s = 1, fx is 0.8783 and fy 0.0020.
        double fx = std::fmod(0.1234567 + s * 0.7548776662466927, 1.0);
        double fy = std::fmod(0.4321987 + s * 0.5698402909980532, 1.0);
        // Taken over the box, not the outline, so an L-shaped outline also gets points that must
        // stay uncovered.
        double x = oxmin + fx * (oxmax - oxmin), y = oymin + fy * (oymax - oymin);
        int covered = 0;
        for (int i : cells[static_cast<std::size_t>(cell(x, y))]) {
            const Plan& p = plans[static_cast<std::size_t>(i)];
            if (x >= p.xmin && x <= p.xmax && y >= p.ymin && y <= p.ymax && inside(p.xy, x, y))
                ++covered;
        }
        int want = inside(outline, x, y) ? 1 : 0;
        if (covered != want)
            return fail("plan point (%.4f, %.4f) covered %d times, not %d", x, y, covered, want);
    }
    // Heights agree where planes meet: a corner of one plane on another's
    // side lies on that plane too.
    for (const Plan& p : plans) {
        for (const V3D_POINT& v : p.plane->polygon->vertices) {
            for (int i : cells[static_cast<std::size_t>(cell(v.x, v.y))]) {
                const Plan& q = plans[static_cast<std::size_t>(i)];
                if (&q == &p || v.x < q.xmin - touch || v.x > q.xmax + touch || v.y < q.ymin - touch ||
                    v.y > q.ymax + touch)
                    continue;
                // Sides are tried before inside(), whose answer for a point on the boundary could
                // go either way.
                bool on_side = false;
                for (std::size_t k = 0; k < q.xy.size() && !on_side; ++k)
                    on_side = seg_distance(q.xy[k], q.xy[(k + 1) % q.xy.size()], v.x, v.y) < touch;
                if (!on_side) {
                    if (inside(q.xy, v.x, v.y))
                        return fail("planes overlap at (%g, %g)", v.x, v.y);
                    continue;
                }
                const V3D_POINT& n0 = q.plane->normal;
                const V3D_POINT& q0 = (*q.plane->polygon)[0];
                // Solves q's plane equation for z at the corner; the sign of the normal cancels.
                // With normal (0, -0.447, 0.894), a corner 10 further in y is 5 higher than q0.
                double z = q0.z - (n0.x * (v.x - q0.x) + n0.y * (v.y - q0.y)) / n0.z;
                // Planes that each rise correctly from their own edge can still differ in height
                // along a wrongly placed seam, which the tests of single planes cannot show.
                if (std::fabs(z - v.z) > 1e-6 * (1.0 + std::fabs(v.z)))
                    return fail("a step at (%g, %g): heights %.9g and %.9g", v.x, v.y, v.z, z);
            }
        }
    }
    return {};
}

}  // namespace roof_property
