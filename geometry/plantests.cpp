#include "geometry/plantests.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/plan_scale.h"
#include "model/message.h"

using geom::EPS;

int line_intersect2d(const V3D_POINT& d1, const V3D_POINT& p1, const V3D_POINT& d2,
                     const V3D_POINT& p2, V3D_POINT& out)
{
    double gap_a = 1.0001, gap_b = 1.0001;
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (std::fabs(d1.x) > EPS) {
        double k = d2.y - d2.x * d1.y / d1.x;
        if (std::fabs(k) > EPS) {
            double t2 = ((d1.y / d1.x) * (p2.x - p1.x) + (p1.y - p2.y)) / k;
            double t1 = (p2.x + d2.x * t2 - p1.x) / d1.x;
            ax = p1.x + t1 * d1.x;
            ay = p1.y + t1 * d1.y;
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

// True when (x, y) lies within the tolerance of the plan segment v..q.
bool near_plan_edge(double x, double y, const PNT2D& v, const PNT2D& q)
{
    double dx = q.x - v.x, dy = q.y - v.y;
    double t = ((x - v.x) * dx + (y - v.y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (v.x + t * dx), y - (v.y + t * dy)) <= EPS;
}

}  // namespace

int pnt_in_polygon(double x, double y, const PNT2D* points, int n)
{
    if (n < 1)
        return 0;
    // A point on an edge sums to half a turn, which on a clockwise outline
    // cancels the other edges' half turn: it is inside by definition.
    for (int i = 0; i < n; ++i) {
        const PNT2D& v = points[i];
        const PNT2D& q = points[(i + 1) % n];
        if (std::hypot(q.x - v.x, q.y - v.y) > EPS && near_plan_edge(x, y, v, q))
            return 1;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const PNT2D& v = points[i];
        const PNT2D& q = points[(i + 1) % n];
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
        double angle = std::acos(std::clamp(ax * bx + ay * by, -1.0, 1.0)) * geom::RAD_TO_DEG;
        if (ax * by - ay * bx < 0.0)
            sum += angle;
        else
            sum -= angle;
    }
    return std::trunc(std::fabs(sum)) >= 90.0;
}

int plan_to_model(const PNT2D& p, double& x, double& y)
{
    double units = world_units_per_foot();
    if (units == 0.0)
        return 0;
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

int is_exterior2(const V3D_POLYLIST* a, const V3D_POLYLIST* b)
{
    if (!a || !a->polygon || a->polygon->count() == 0 || !b || !b->polygon ||
        b->polygon->count() == 0)
        return 0;
    double axmax, aymax, axmin, aymin, azmin, bxmax, bymax, bxmin, bymin, bzmin;
    plane_extents(a, axmax, aymax, axmin, aymin, azmin);
    plane_extents(b, bxmax, bymax, bxmin, bymin, bzmin);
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
    return pnt_in_polygon(tx, ty, bpts.data(), nb) ? 0 : 1;
}
