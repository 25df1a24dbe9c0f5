/*
 * Answers yes-or-no questions about points, lines and planes in plan, and converts plan points to
 * model feet. The point-in-polygon routines first accept points near an edge, then decide by
 * winding number, falling back to an angle sum where the two could disagree. is_exterior2 builds
 * on them, moving from bounding boxes to the vertices of the first plane and finally to one point
 * inside it. Since the boundary counts as inside, it rules out points on edges separately.
 */
#include "geometry/plantests.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/plan_scale.h"
#include "model/message.h"

using geom::EPS;

// Solves the pair of lines twice, dividing once by d1.x and once by d1.y, and keeps the better
// answer. For d1 = (1, 1) from (0, 0) and d2 = (0, 1) from (4, 0), both ways find t1 = t2 = 4 and
// the point (4, 4).
int line_intersect2d(const V3D_POINT& d1, const V3D_POINT& p1, const V3D_POINT& d2,
                     const V3D_POINT& p2, V3D_POINT& out)
{
    // These starting gaps make a way that was never solved count as a miss in the comparison
    // below.
    double gap_a = 1.0001, gap_b = 1.0001;
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (std::fabs(d1.x) > EPS) {
        double k = d2.y - d2.x * d1.y / d1.x;
        // k shrinks to 0 as the lines become parallel, so this guards the division that follows.
        if (std::fabs(k) > EPS) {
            double t2 = ((d1.y / d1.x) * (p2.x - p1.x) + (p1.y - p2.y)) / k;
            double t1 = (p2.x + d2.x * t2 - p1.x) / d1.x;
            ax = p1.x + t1 * d1.x;
            ay = p1.y + t1 * d1.y;
            // The gap is the distance between the points reached on each line, which measures how
            // well the solution holds.
            gap_a = std::hypot(ax - (p2.x + t2 * d2.x), ay - (p2.y + t2 * d2.y));
        }
    }
    if (std::fabs(d1.y) > EPS) {
        double k = d2.x - d2.y * d1.x / d1.y;
        if (std::fabs(k) > EPS) {
            double t2 = ((d1.x / d1.y) * (p2.y - p1.y) + (p1.x - p2.x)) / k;
            double t1 = (p2.y + d2.y * t2 - p1.y) / d1.y;
            bx = p1.x + t1 * d1.x;
            by = p1.y + t1 * d1.y;
            gap_b = std::hypot(bx - (p2.x + t2 * d2.x), by - (p2.y + t2 * d2.y));
        }
    }
    if (gap_a > EPS && gap_b > EPS) {
        out = {0.0, 0.0, 0.0, 0.0};
        return 0;
    }
    if (gap_a < gap_b)
        out = {ax, ay, 0.0, 1.0};
    else
        out = {bx, by, 0.0, 1.0};
    return 1;
}

// Only the front plane is examined, and an empty list gives 0. The planes made by
// outline_from_planes have w 0 on all vertices and so give 1.
int has_untagged_edge(const PlaneList& planes)
{
    if (planes.empty() || !planes.front().polygon)
        return 0;
    for (const V3D_POINT& v : planes.front().polygon->vertices)
        if (v.w == 0.0)
            return 1;
    return 0;
}


namespace {

// The boundary test of the point-in-polygon routines: an edge longer than
// the tolerance, the point within the tolerance of it. The squared
// distances only rule out what is plainly far; the answer near the
// tolerance is the one of the exact distance.
template <class P>
bool real_edge(const P& v, const P& q)
{
    double dx = q.x - v.x, dy = q.y - v.y;
    // One axis beyond the tolerance already makes the edge long enough, which saves the hypot for
    // most edges.
    if (std::fabs(dx) > EPS || std::fabs(dy) > EPS)
        return true;
    return std::hypot(dx, dy) > EPS;
}

template <class P>
bool near_edge(double x, double y, const P& v, const P& q)
{
    double dx = q.x - v.x, dy = q.y - v.y;
    double t = ((x - v.x) * dx + (y - v.y) * dy) / (dx * dx + dy * dy);
    // Clamping turns the foot of the perpendicular into the nearest point of the edge itself, so a
    // point beyond an end is measured to that end.
    t = std::clamp(t, 0.0, 1.0);
    double ex = x - (v.x + t * dx), ey = y - (v.y + t * dy);
    if (ex * ex + ey * ey > 4.0 * EPS * EPS)
        return false;
    return std::hypot(ex, ey) <= EPS;
}

// The angle sum over the edges longer than the tolerance: a point whose
// edges turn by at least a quarter turn is inside.
template <class P>
int angle_sum_inside(double x, double y, const P* points, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const P& v = points[i];
        const P& q = points[(i + 1) % n];
        if (std::hypot(q.x - v.x, q.y - v.y) <= EPS)
            continue;
        double ax = x - v.x, ay = y - v.y, bx = x - q.x, by = y - q.y;
        double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        if (la != 0.0) {
            ax /= la;
            ay /= la;
        }
        if (lb != 0.0) {
            bx /= lb;
            by /= lb;
        }
        // Rounding can take the dot of two unit vectors just past 1, where acos would give NaN.
        // From the centre of a square the four angles of 90 add up to 360; from far outside they
        // cancel.
        double angle = std::acos(std::clamp(ax * bx + ay * by, -1.0, 1.0)) * geom::RAD_TO_DEG;
        if (ax * by - ay * bx < 0.0)
            sum += angle;
        else
            sum -= angle;
    }
    return std::trunc(std::fabs(sum)) >= 90.0;
}

// A point on an edge is inside whatever the polygon's direction.
template <class P>
bool on_boundary(double x, double y, const P* points, int n)
{
    for (int i = 0; i < n; ++i) {
        const P& v = points[i];
        const P& q = points[(i + 1) % n];
        // The order matters: near_edge divides by the squared edge length, which real_edge has
        // shown not to be zero.
        if (real_edge(v, q) && near_edge(x, y, v, q))
            return true;
    }
    return false;
}

template <class P>
int in_polygon(double x, double y, const P* points, int n)
{
    if (n < 1)
        return 0;
    if (on_boundary(x, y, points, n))
        return 1;
    // The winding number of the closed polygon. The angle sum leaves out
    // the edges within the tolerance; where those could turn the sum by
    // more than an eighth of a turn (the point close to them, or very many
    // of them), or a coordinate is not a number, the sum itself decides.
    int winding = 0;
    double skipped = 0.0;  // bound on their turn, in units of pi / 2
    bool finite = std::isfinite(x) && std::isfinite(y);
    for (int i = 0; i < n && finite; ++i) {
        const P& v = points[i];
        const P& q = points[(i + 1) % n];
        // Testing v alone is enough, as each q is the v of another round. Anything counted from a
        // bad q is thrown away, because the angle sum then decides.
        finite = std::isfinite(v.x) && std::isfinite(v.y);
        if (!real_edge(v, q)) {
            double length = std::hypot(q.x - v.x, q.y - v.y);
            double d = std::min(std::hypot(x - v.x, y - v.y), std::hypot(x - q.x, y - q.y));
            // Catches a point too close to a short edge for the bound to hold, including d = 0,
            // which must not reach the division. Farther off, an edge a tenth as long as its
            // distance adds 0.1.
            if (2.0 * d <= length) {
                skipped = 1.0;
                break;
            }
            skipped += length / d;
        }
        double left = (q.x - v.x) * (y - v.y) - (x - v.x) * (q.y - v.y);
        // An edge includes its lower end and leaves out its upper one, so a vertex level with the
        // point is not counted twice. For (5, 5) in the square (0, 0), (10, 0), (10, 10), (0, 10),
        // only the edge at x = 10 counts and winding is 1.
        if (v.y <= y) {
            if (q.y > y && left > 0.0)
                ++winding;
        } else if (q.y <= y && left < 0.0) {
            --winding;
        }
    }
    if (!finite || skipped >= 0.5)
        return angle_sum_inside(x, y, points, n);
    return winding != 0;
}

}  // namespace

int pnt_in_polygon(double x, double y, const PNT2D* points, int n) { return in_polygon(x, y, points, n); }

int pnt_in_polygon(double x, double y, const V3D_POINT* points, int n) { return in_polygon(x, y, points, n); }

// Shares the empty and boundary cases with in_polygon, so the two can differ only for points off
// the edges.
int angle_sum_in_polygon(double x, double y, const PNT2D* points, int n)
{
    if (n < 1)
        return 0;
    if (on_boundary(x, y, points, n))
        return 1;
    return angle_sum_inside(x, y, points, n);
}

int plan_to_model(const PNT2D& p, double& x, double& y)
{
    double units = world_units_per_foot();
    if (units == 0.0)
        return 0;
    // Subtracting from the corner reverses both axes, so model x grows to the right and y upward.
    // With the corner at (1000, 1000) and 100 units per foot, (700, 400) becomes (3, 6).
    x = (world_corner_x() - p.x) / units;
    y = (world_corner_y() - p.y) / units;
    return 1;
}

int pnts3_equal(double x1, double y1, double z1, double x2, double y2, double z2)
{
    double dx = x1 - x2, dy = y1 - y2, dz = z1 - z2;
    return std::sqrt(dx * dx + dy * dy + dz * dz) < EPS;
}

namespace {

// True when (x, y) lies on an edge of the polygon in plan.
bool on_any_edge(double x, double y, const V3D_POLYGON& poly)
{
    int n = poly.count();
    V3D_POINT p{x, y, 0.0, 1.0};
    for (int i = 0; i < n; ++i) {
        V3D_POINT o{poly[i].x, poly[i].y, 0.0, 1.0};
        const V3D_POINT& q = poly[(i + 1) % n];
        V3D_POINT d{q.x - o.x, q.y - o.y, 0.0, 1.0};
        // Only -1.0 is read as off the edge; other results, such as 0 at its start, count as on
        // it.
        if (pnt_on_segment(d, o, p) != -1.0)
            return true;
    }
    return false;
}

std::vector<PNT2D> plan_copy(const V3D_POLYGON& poly)
{
    std::vector<PNT2D> pts;
    pts.reserve(poly.vertices.size());
    for (const V3D_POINT& v : poly.vertices)
        pts.push_back({v.x, v.y, 0});
    return pts;
}

}  // namespace

// Tests points of a against b, so the order of the arguments matters. Null or empty planes, failed
// allocation and a polygon with no usable inner point all give 0, the same answer as an overlap.
int is_exterior2(const V3D_POLYLIST* a, const V3D_POLYLIST* b)
{
    if (!a || !a->polygon || a->polygon->count() == 0 || !b || !b->polygon ||
        b->polygon->count() == 0)
        return 0;
    double axmax, aymax, axmin, aymin, azmin, bxmax, bymax, bxmin, bymin, bzmin;
    plane_extents(a, axmax, aymax, axmin, aymin, azmin);
    plane_extents(b, bxmax, bymax, bxmin, bymin, bzmin);
    // Boxes that merely touch already count as outside, so planes meeting along an axis-parallel
    // line can finish here.
    if (axmax <= bxmin || axmin >= bxmax || aymax <= bymin || aymin >= bymax)
        return 1;
    std::vector<PNT2D> bpts, apts;
    try {
        bpts = plan_copy(*b->polygon);
        apts = plan_copy(*a->polygon);
    } catch (const std::bad_alloc&) {
        show_message("ERROR(is_exterior2): Could not allocate memory.");
        return 0;
    }
    const V3D_POLYGON& pa = *a->polygon;
    int na = pa.count(), nb = static_cast<int>(bpts.size());
    for (const V3D_POINT& v : pa.vertices) {
        // Vertices on b's edges prove nothing, since adjoining planes share them; pnt_in_polygon
        // would call them inside.
        if (on_any_edge(v.x, v.y, *b->polygon))
            continue;
        if (pnt_in_polygon(v.x, v.y, bpts.data(), nb))
            return 0;
    }
    auto usable = [&](double x, double y) {
        return pnt_in_polygon(x, y, apts.data(), na) && !on_any_edge(x, y, pa);
    };
    double tx = 0.0, ty = 0.0;
    for (const V3D_POINT& v : pa.vertices) {
        tx += v.x;
        ty += v.y;
    }
    tx /= na;
    ty /= na;
    // The average of the vertices can fall outside a concave polygon. For the L (0, 0), (10, 0),
    // (10, 2), (2, 2), (2, 10), (0, 10) it is (4, 4), outside, and the first diagonal's midpoint
    // (5, 1) is used instead.
    bool found = usable(tx, ty);
    for (int g = 0; g < na && !found; ++g)
        for (int h = 2; h <= na - 2 && !found; ++h) {
            const V3D_POINT& p = pa[g];
            const V3D_POINT& q = pa[(g + h) % na];
            tx = (p.x + q.x) / 2.0;
            ty = (p.y + q.y) / 2.0;
            found = usable(tx, ty);
        }
    if (!found)
        return 0;
    // With no vertex of a inside b, this inner point separates a polygon beside b from one that
    // covers the same ground with its vertices on b's edges.
    return pnt_in_polygon(tx, ty, bpts.data(), nb) ? 0 : 1;
}
