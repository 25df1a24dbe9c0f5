/*
 * Does arithmetic on plan points, bearings and slopes, from single steps up to line meetings,
 * extents and outline direction. The three ways to step along a bearing share one routine and
 * differ only in where the cosine and sine come from. Lines are handled as slope and intercept,
 * with VERTICAL_SLOPE standing in for the infinite slope, so seg_intersect treats axis-parallel
 * lines apart. Results depend on the arguments, on the current scale and point tolerance, and, for
 * the two stepper classes, on values kept in the object.
 */
#include "geometry/plangeom.h"

#include <bit>
#include <cmath>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/plan_scale.h"
#include "model/message.h"

using geom::DEG_TO_RAD;
using geom::RAD_TO_DEG;

double scl_num(double x)
{
    double units = world_units_per_foot();
    if (units == 0.0) {
        show_stringmsg(MSG_DIVIDE_BY_ZERO, "scl_num");
        return x;
    }
    return x / units;
}

double normalize_angle(double a)
{
    while (a < 0.0)
        a += 360.0;
    // The fmod also catches a tiny negative angle that the addition rounded up to exactly 360,
    // which becomes 0. So -30 gives 330 and 725 gives 5.
    return std::fmod(a, 360.0);
}

// Needs an angle of at least -180, because fmod keeps the sign of its argument; 270 gives 90.
double opposite_angle(double a) { return std::fmod(a + 180.0, 360.0); }

// Compares the two products exactly, with no tolerance. For the line (0, 0) to (10, 0) and p = (5,
// 3), c is 0 and d is 30, so the side is 1.
int side_of_line(const PNT2D& p, const PNT2D& q, const PNT2D& r)
{
    double c = (r.y - q.y) * (p.x - q.x);
    double d = (p.y - q.y) * (r.x - q.x);
    if (c > d)
        return 0;
    if (c < d)
        return 1;
    return -1;
}

int pnts_equal(const PNT2D& a, const PNT2D& b)
{
    double tol = point_tolerance();
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

void copy_pnt(PNT2D& dst, const PNT2D& src) { dst = src; }

namespace {

// The one arithmetic of a step along a bearing: exact moves along the four
// axes, else through the cosine and sine that turn(a, c, s) gives.
template <class Turn>
void step_at_bearing(PNT2D& out, const PNT2D& p, double d, double a, Turn turn)
{
    double x, y;
    // The axes are matched exactly because the computed cosine of 90 degrees is not quite 0 and
    // would shift the other coordinate. From (100, 100), 10 along bearing 90 gives (100, 90).
    if (a == 0.0) {
        x = p.x - d;
        y = p.y;
    } else if (a == 90.0) {
        x = p.x;
        y = p.y - d;
    } else if (a == 180.0) {
        x = p.x + d;
        y = p.y;
    } else if (a == 270.0) {
        x = p.x;
        y = p.y + d;
    } else {
        double c, s;
        turn(a, c, s);
        x = p.x - d * c;
        y = p.y - d * s;
    }
    out.x = x;
    out.y = y;
}

void bearing_turn(double a, double& c, double& s)
{
    c = std::cos(a * DEG_TO_RAD);
    s = std::sin(a * DEG_TO_RAD);
}

}  // namespace

void pnt_at_bearing(PNT2D& out, const PNT2D& p, double d, double a) { step_at_bearing(out, p, d, a, bearing_turn); }

// Each bearing hashes to one slot of kept_, and a different bearing in that slot is overwritten.
// The method writes to the table, so threads sharing one stepper need a lock.
void BearingStepper::step(PNT2D& out, const PNT2D& p, double d, double a)
{
    step_at_bearing(out, p, d, a, [this](double bearing, double& c, double& s) {
        const auto bits = std::bit_cast<std::uint64_t>(bearing);
        Kept& k = kept_[(bits ^ (bits >> 17) ^ (bits >> 37)) % KEPT];
        // The whole bit pattern is compared, so a slot shared by two bearings cannot hand out the
        // wrong values. Bearing 0 would match an empty slot, but step_at_bearing deals with it
        // before calling here.
        if (k.bits != bits) {
            bearing_turn(bearing, k.c, k.s);
            k.bits = bits;
        }
        c = k.c;
        s = k.s;
    });
}

BearingStep::BearingStep(double a) : a_(a) { bearing_turn(a, c_, s_); }

void BearingStep::step(PNT2D& out, const PNT2D& p, double d) const
{
    // The bearing argument can be ignored, since c_ and s_ were worked out from the same a_ that
    // is passed in.
    step_at_bearing(out, p, d, a_, [this](double, double& c, double& s) {
        c = c_;
        s = s_;
    });
}

double pnt_distance(const PNT2D& p, const PNT2D& q)
{
    double dx = p.x - q.x;
    double dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The result lies between -90 and 90, so the two directions of a line are not told apart;
// VERTICAL_SLOPE gives about 89.9994.
double slope_angle(double m) { return std::atan(m) * RAD_TO_DEG; }

// Bearings less than one degree off an axis snap to it, so 89.5 gives VERTICAL_SLOPE while exactly
// 89 still goes through tan. Expects a bearing in 0..360.
double bearing_slope(double a)
{
    if ((a > 89.0 && a < 91.0) || (a > 269.0 && a < 271.0))
        return VERTICAL_SLOPE;
    if (a > 359.0 || a < 1.0 || (a > 179.0 && a < 181.0))
        return 0.0;
    return std::tan(a * DEG_TO_RAD);
}

double line_slope(const PNT2D& p, const PNT2D& q)
{
    if (p.x == q.x)
        return VERTICAL_SLOPE;
    return (p.y - q.y) / (p.x - q.x);
}

// The bearing from p towards q, the inverse of pnt_at_bearing: p = (0, 0) and q = (-10, -10) give
// 45. Subtracting q from p matches the reversed world axes. Coinciding points give 270.
double pnt_bearing(const PNT2D& p, const PNT2D& q)
{
    if (p.x == q.x)
        return p.y <= q.y ? 270.0 : 90.0;
    if (p.y == q.y)
        return p.x <= q.x ? 180.0 : 0.0;
    return normalize_angle(std::atan2(p.y - q.y, p.x - q.x) * RAD_TO_DEG + 360.0);
}

double line_intercept(const PNT2D& p, double m) { return p.y - m * p.x; }

void ma_dpoint(PNT2D& out, double m1, double b1, double m2, double b2)
{
    if (m1 == m2) {
        show_message("ERROR(ma_dpoint): Divide By Zero.");
        return;
    }
    // Equating the two lines gives x, and putting it back gives y: y = x and y = -x + 10 have k =
    // 0.5 and meet at (5, 5).
    double k = 1.0 / (m1 - m2);
    out.x = k * (b2 - b1);
    out.y = k * (m1 * b2 - m2 * b1);
}

// Tests the box around the segment, not the segment itself: (2, 9) passes for (0, 0) to (10, 10).
// It proves a hit only for a point already known to lie on the line.
int pnt_within_segbox(const PNT2D& a, const PNT2D& p, const PNT2D& b)
{
    double tol = point_tolerance();
    double xlo = std::fmin(a.x, b.x) - tol, xhi = std::fmax(a.x, b.x) + tol;
    double ylo = std::fmin(a.y, b.y) - tol, yhi = std::fmax(a.y, b.y) + tol;
    return p.x >= xlo && p.x <= xhi && p.y >= ylo && p.y <= yhi;
}

int seg_intersect(PNT2D& out, const PNT2D& a1, const PNT2D& a2, const PNT2D& b1,
                  const PNT2D& b2)
{
    bool a_hor = a1.y == a2.y, a_ver = a1.x == a2.x;
    bool b_hor = b1.y == b2.y, b_ver = b1.x == b2.x;
    PNT2D x = out;
    // Axis-parallel lines are solved directly, which keeps VERTICAL_SLOPE out of the arithmetic
    // and takes the fixed coordinate over exactly. The level line y = 5 and the line through (0,
    // 0) and (10, 10) give x = 5.
    if (a_hor && b_ver) {
        x.x = b1.x;
        x.y = a1.y;
    } else if (a_ver && b_hor) {
        x.x = a1.x;
        x.y = b1.y;
    } else if (a_hor && !b_hor) {
        double m = line_slope(b1, b2);
        x.x = (a1.y - (b1.y - b1.x * m)) / m;
        x.y = a1.y;
    } else if (a_ver && !b_ver) {
        double m = line_slope(b1, b2);
        x.x = a1.x;
        x.y = b1.y - b1.x * m + m * a1.x;
    } else {
        double l = line_slope(a1, a2);
        if (b_hor && !a_hor) {
            x.x = (b1.y - (a1.y - a1.x * l)) / l;
            x.y = b1.y;
        } else if (b_ver && !a_ver) {
            x.x = b1.x;
            x.y = a1.y - a1.x * l + l * b1.x;
        } else {
            double m = line_slope(b1, b2);
            // Two level lines both have slope 0 and two vertical ones both have VERTICAL_SLOPE, so
            // they end here too. Overlapping segments on one line also count as parallel.
            if (l == m)
                return 0;
            ma_dpoint(x, l, line_intercept(a1, l), m, line_intercept(b1, m));
        }
    }
    // The point is stored before the box tests, so a result of 0 can still come with a changed
    // out.
    out.x = x.x;
    out.y = x.y;
    return pnt_within_segbox(a1, out, a2) && pnt_within_segbox(b1, out, b2);
}

int angles_equal(double a, double b)
{
    a = normalize_angle(a);
    b = normalize_angle(b);
    if (std::fabs(a - b) <= 1.0)
        return 1;
    // Brings angles just below 360 next to 0: 359.5 and 0.3 become -0.5 and 0.3, which differ by
    // 0.8 and are equal.
    if (std::fabs(a - 360.0) <= 1.0)
        a -= 360.0;
    if (std::fabs(b - 360.0) <= 1.0)
        b -= 360.0;
    return std::fabs(a - b) <= 1.0;
}

int within_tol(double a, double b, double t) { return std::fabs(a - b) <= t; }

// Starts from the box of the two ends and widens it by those extreme points of the circle that lie
// on the arc's side of the chord. The arc is taken to run counter-clockwise as the user sees it.
// From (-100, 0) about (0, 0) to (100, 0), only (0, -100) is added, so y spans -100 to 0. With
// start equal to end, every side test gives -1 and the box covers the full circle.
void arc_extents(PNT2D start, PNT2D centre, PNT2D end, double& xmin, double& ymin,
                 double& xmax, double& ymax)
{
    xmin = std::fmin(start.x, end.x);
    xmax = std::fmax(start.x, end.x);
    ymin = std::fmin(start.y, end.y);
    ymax = std::fmax(start.y, end.y);
    double r = pnt_distance(centre, start);
    PNT2D ref;
    // ref marks the arc's side: it lies off the chord at a right angle, on the right when going
    // from start to end.
    pnt_at_bearing(ref, start, 100.0, normalize_angle(pnt_bearing(start, end) + 270.0));
    int side = side_of_line(ref, start, end);
    const PNT2D extremes[4] = {{centre.x, centre.y - r, 0},
                               {centre.x, centre.y + r, 0},
                               {centre.x - r, centre.y, 0},
                               {centre.x + r, centre.y, 0}};
    for (const PNT2D& e : extremes) {
        if (side_of_line(e, start, end) != side)
            continue;
        xmin = std::fmin(xmin, e.x);
        xmax = std::fmax(xmax, e.x);
        ymin = std::fmin(ymin, e.y);
        ymax = std::fmax(ymax, e.y);
    }
}

namespace {

void unit2(double& x, double& y)
{
    double len = std::sqrt(x * x + y * y);
    if (len != 0.0) {
        x /= len;
        y /= len;
    }
}

}  // namespace

// Adds up the signed turns at the corners and looks only at the sign of the sum. The square (0,
// 0), (10, 0), (10, 10), (0, 10) makes four positive quarter turns and gives 0; reversed, it gives
// 1.
int outline_clockwise(int count, const PNT2D* points)
{
    if (count < 3)
        return 1;
    if (geom::refuse_oversize("outline_clockwise", static_cast<std::size_t>(count)))
        return 1;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const PNT2D& prev = points[i == 0 ? count - 1 : i - 1];
        const PNT2D& cur = points[i];
        const PNT2D& next = points[i == count - 1 ? 0 : i + 1];
        double ax = cur.x - prev.x, ay = cur.y - prev.y;
        double bx = next.x - cur.x, by = next.y - cur.y;
        unit2(ax, ay);
        unit2(bx, by);
        double dot = ax * bx + ay * by;
        // Skips straight corners and fold-backs. Written as a negation so that a NaN dot is
        // skipped as well.
        if (!(dot > -geom::PARALLEL_COS && dot < geom::PARALLEL_COS))
            continue;
        double cross = ax * by - ay * bx;
        // A repeated point leaves a zero edge vector, whose dot and cross are both 0, and so ends
        // the test here with 1.
        if (cross == 0.0)
            return 1;
        if (cross > 0.0)
            sum += std::acos(dot);
        else
            sum -= std::acos(dot);
    }
    return sum > 0.0 ? 0 : 1;
}

int pnts_extents(int count, const PNT2D* points, double& xmin, double& ymin, double& xmax,
                 double& ymax)
{
    if (count <= 0) {
        xmin = ymin = xmax = ymax = 0.0;
        return 0;
    }
    xmin = xmax = points[0].x;
    ymin = ymax = points[0].y;
    for (int i = 1; i < count; ++i) {
        xmin = std::fmin(xmin, points[i].x);
        xmax = std::fmax(xmax, points[i].x);
        ymin = std::fmin(ymin, points[i].y);
        ymax = std::fmax(ymax, points[i].y);
    }
    return 1;
}

// Bearings within one degree of an axis run exactly along it. Others are met with the top or
// bottom border: from (7500, 5000) at 45 the slope is 1, b is -2500 and the end is (2500, 0).
void ray_endpoint(const PNT2D& p, double a, PNT2D& out)
{
    if (std::fabs(a) <= 1.0 || std::fabs(a - 360.0) <= 1.0) {
        out.x = 0.0;
        out.y = p.y;
        return;
    }
    if (std::fabs(a - 180.0) <= 1.0) {
        out.x = DRAWING_AREA_X;
        out.y = p.y;
        return;
    }
    if (std::fabs(a - 90.0) <= 1.0) {
        out.x = p.x;
        out.y = 0.0;
        return;
    }
    if (std::fabs(a - 270.0) <= 1.0) {
        out.x = p.x;
        out.y = DRAWING_AREA_Y;
        return;
    }
    double target_y = (a > 0.0 && a < 180.0) ? 0.0 : DRAWING_AREA_Y;
    double m = bearing_slope(a);
    if (m != 0.0) {
        double b = p.y - m * p.x;
        double x = (target_y - b) / m;
        // For a shallow ray the meeting point is far away, so the side border is used instead.
        // From (7500, 5000) at 5 degrees x would be about -49650, and the end becomes roughly (0,
        // 4344).
        if (x > 32767.0 || x < -32768.0) {
            if (a < 90.0 || a > 270.0) {
                out.x = 0.0;
                out.y = b;
            } else {
                out.x = DRAWING_AREA_X;
                out.y = b + DRAWING_AREA_X * m;
            }
        } else {
            out.x = x;
            out.y = target_y;
        }
        return;
    }
    out.x = (within_tol(a, 0.0, 1.0) || within_tol(a, 360.0, 1.0)) ? 0.0 : DRAWING_AREA_X;
    out.y = p.y;
}
