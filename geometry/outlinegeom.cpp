/*
 * Works out the points an outline gains from a few entered ones: rectangle corners, a closing
 * point and chord points along an arc. For arcs the steps build on each other: circle_3pnts gives
 * the centre, arc_span adds radius, bearings and direction, arc_segment_count picks the number of
 * chords, and arc_inner_points places the points between the ends. The failing paths leave the
 * output arguments untouched.
 */
#include "geometry/outlinegeom.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double DEG = 3.14159265358979323846 / 180.0;

// The segment across the drawing area through p at bearing a.
void line_across(const PNT2D& p, double a, PNT2D& from, PNT2D& to)
{
    ray_endpoint(p, normalize_angle(a), from);
    ray_endpoint(p, normalize_angle(a + 180.0), to);
}

bool crosses(const PNT2D& a1, const PNT2D& a2, const PNT2D& b1, const PNT2D& b2)
{
    PNT2D hit;
    return seg_intersect(hit, a1, a2, b1, b2) == 1;
}
}  // namespace

int rect_corners(double x1, double y1, double x2, double y2, PNT2D& c1, PNT2D& c2, PNT2D& c3, PNT2D& c4)
{
    c1 = PNT2D{x1, y1, 0};
    c2 = PNT2D{x2, y1, 0};
    c3 = PNT2D{x2, y2, 0};
    c4 = PNT2D{x1, y2, 0};
    // The corners as first set run clockwise for two of the four diagonal directions; the other
    // two need c2 and c4 exchanged. From (0,0) to (10,5) the order becomes (0,0), (0,5), (10,5),
    // (10,0).
    if ((x1 > x2 && y2 < y1) || (x1 < x2 && y1 < y2))
        std::swap(c2, c4);
    return 1;
}

int compute_rightangle_closepnt(const PNT2D* points, int count, PNT2D& out, int limit)
{
    if (!points || count < 3 || count >= limit)
        return 0;
    const PNT2D& first = points[0];
    const PNT2D& last = points[count - 1];
    PNT2D a1, a2, b1, b2;
    line_across(first, pnt_bearing(first, points[1]) + 90.0, a1, a2);
    line_across(last, pnt_bearing(last, points[count - 2]) + 90.0, b1, b2);
    PNT2D x;
    if (seg_intersect(x, a1, a2, b1, b2) != 1)
        return 0;
    if (x.x < 0.0 || x.y < 0.0 || pnts_equal(x, first) || pnts_equal(x, last))
        return 0;
    for (int i = 0; i + 1 < count; ++i) {
        const PNT2D& p = points[i];
        const PNT2D& q = points[i + 1];
        // The edge that ends at the joined point is left out, since it meets the join there by
        // construction.
        if (i != 0 && crosses(x, first, p, q))
            return 0;
        if (i != count - 2 && crosses(x, last, p, q))
            return 0;
    }
    out = x;
    out.flag = 0;
    return 1;
}

int circle_3pnts(PNT2D& centre, const PNT2D& a, const PNT2D& t, const PNT2D& e)
{
    PNT2D mid{(a.x + e.x) / 2.0, (a.y + e.y) / 2.0, 0};
    if (pnts_equal(a, e) || pnts_equal(a, t) || pnts_equal(e, t) || pnts_equal(t, mid))
        return 0;
    // Vertical and horizontal chords get a huge or tiny slope in place of infinity or zero, so
    // that -1/m stays finite for both bisectors.
    auto slope = [](const PNT2D& p, const PNT2D& q) {
        if (p.x == q.x)
            return 999999.9;
        if (p.y == q.y)
            return 0.000001;
        return (q.y - p.y) / (q.x - p.x);
    };
    double m1 = slope(a, e);
    double m2 = slope(a, t);
    if (m1 == 0.0 || m2 == 0.0 || m1 == m2)
        return 0;
    // The perpendicular bisectors y = -x / m + c of both chords.
    double c1 = (a.y + e.y) / 2.0 + ((a.x + e.x) / 2.0) / m1;
    double c2 = (a.y + t.y) / 2.0 + ((a.x + t.x) / 2.0) / m2;
    // Both bisectors set equal and solved for x, then y. For a (0,0), t (100,100), e (200,0): m1 =
    // 0.000001, m2 = 1, c1 = 100000000, c2 = 100, which gives (100,0).
    PNT2D c{(c2 - c1) * m2 * m1 / (m1 - m2), (c1 * m1 - c2 * m2) / (m1 - m2), 0};
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || pnts_equal(c, t))
        return 0;
    centre = c;
    return 1;
}

int arc_tip_side(const PNT2D& a, const PNT2D& e, const PNT2D& t)
{
    PNT2D mid{(a.x + e.x) / 2.0, (a.y + e.y) / 2.0, 0};
    double g = normalize_angle(pnt_bearing(a, e) + 90.0);
    // Adding 180 before normalizing and taking it off afterwards keeps the difference right across
    // north: bearings 3 and 358 differ by 5, not 355.
    double d = std::fabs(normalize_angle(pnt_bearing(mid, t) - g + 180.0) - 180.0);
    return d <= 10.0 ? 1 : 0;
}

int arc_span(const PNT2D& a, const PNT2D& t, const PNT2D& e, ARC_SPAN& out)
{
    ARC_SPAN s;
    if (!circle_3pnts(s.centre, a, t, e))
        return 0;
    s.radius = pnt_distance(s.centre, a);
    s.start = pnt_bearing(s.centre, a);
    s.end = pnt_bearing(s.centre, e);
    s.side = arc_tip_side(a, e, t);
    // With side 1 the bearings fall from a to e, otherwise they rise; arc_inner_points steps the
    // same way.
    s.sweep = normalize_angle(s.side ? s.start - s.end : s.end - s.start);
    out = s;
    return 1;
}

int arc_segment_count(const ARC_SPAN& span, int by_number, double value, double units, int limit)
{
    if (limit < 0)
        limit = 0;
    if (by_number) {
        if (!(value > 0.0))
            return 0;
        // Compared with limit before the cast, so a huge value can't overflow the int.
        return value >= static_cast<double>(limit) ? limit : static_cast<int>(value);
    }
    double len = value * units;
    if (len == 0.0 || span.radius == 0.0 || !std::isfinite(len))
        return 0;
    // A chord longer than the diameter spans the whole arc at once.
    double c = std::clamp(1.0 - (len * len) / (2.0 * span.radius * span.radius), -1.0, 1.0);
    double step = std::acos(c) / DEG;
    double left = span.sweep;
    int n = 0;
    // With radius 10 and chord 10 the step is 60 degrees, so a sweep of 170 takes 3 chords. The
    // limit also ends the loop if the step rounds to zero.
    while (left > 0.0 && n < limit) {
        left -= step;
        ++n;
    }
    return n;
}

std::vector<PNT2D> arc_inner_points(const ARC_SPAN& span, int n)
{
    std::vector<PNT2D> pts;
    if (n <= 1)
        return pts;
    pts.reserve(static_cast<std::size_t>(n - 1));
    for (int k = 1; k < n; ++k) {
        double step = static_cast<double>(k) * span.sweep / static_cast<double>(n);
        double a = normalize_angle(span.side ? span.start - step : span.start + step);
        PNT2D p;
        pnt_at_bearing(p, span.centre, span.radius, a);
        pts.push_back(p);
    }
    return pts;
}
