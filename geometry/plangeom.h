#pragma once
// Plan geometry: small stateless operations on plan points in world
// coordinates (hundredths of a drawing inch; x grows to the left and y
// downward on the screen). Bearings are degrees in [0, 360), counter-
// clockwise as the user sees the plan, 0 pointing right on the screen: in
// world terms 0 is decreasing x, 90 decreasing y, 180 increasing x and 270
// increasing y.
#include <array>
#include <cstddef>
#include <cstdint>

// The plan point. Arrays of PNT2D carry outlines between the parts of the
// program; the flag travels with the point and is not interpreted here.
struct PNT2D {
    double x = 0.0;
    double y = 0.0;
    std::int32_t flag = 0;
};

// The slope that stands for a vertical line wherever a slope is returned.
inline constexpr double VERTICAL_SLOPE = 100000.9;

// The drawing area in world units.
inline constexpr double DRAWING_AREA_X = 15000.0;
inline constexpr double DRAWING_AREA_Y = 10000.0;

// A world length in feet; with no scale (0 world units per foot) shows
// "scl_num - Divide by Zero." and returns x unchanged.
double scl_num(double x);

double normalize_angle(double a);
double opposite_angle(double a);

// 0 when c > d, 1 when c < d, -1 when p lies on the line q-r, with
// c = (r.y - q.y)(p.x - q.x) and d = (p.y - q.y)(r.x - q.x).
int side_of_line(const PNT2D& p, const PNT2D& q, const PNT2D& r);

// 1 when both axes differ by at most the point tolerance.
int pnts_equal(const PNT2D& a, const PNT2D& b);
void copy_pnt(PNT2D& dst, const PNT2D& src);

// The point at distance d from p along bearing a (only x and y written).
void pnt_at_bearing(PNT2D& out, const PNT2D& p, double d, double a);

// pnt_at_bearing for many steps in a few bearings (a plan's labels come in
// a few angles and each steps twice): the cosine and sine of the bearings
// met lately are kept, 1024 of them (24 KB: keep one stepper for a long
// run of steps). Every step gives exactly pnt_at_bearing's point.
class BearingStepper {
public:
    void step(PNT2D& out, const PNT2D& p, double d, double a);

private:
    // A bearing's bits and its cosine and sine; bits 0 (bearing 0, which
    // never needs them) marks an empty place.
    struct Kept {
        std::uint64_t bits = 0;
        double c = 1.0, s = 0.0;
    };
    static constexpr std::size_t KEPT = 1024;
    std::array<Kept, KEPT> kept_{};
};

// Steps along one bearing, its cosine and sine worked out once: each step
// exactly pnt_at_bearing's (for a caller that steps along a few bearings it
// keeps, such as a text's sides).
class BearingStep {
public:
    BearingStep() = default;  // bearing 0
    explicit BearingStep(double a);
    void step(PNT2D& out, const PNT2D& p, double d) const;

private:
    double a_ = 0.0, c_ = 1.0, s_ = 0.0;
};

double pnt_distance(const PNT2D& p, const PNT2D& q);
double slope_angle(double m);
double bearing_slope(double a);
double line_slope(const PNT2D& p, const PNT2D& q);
double pnt_bearing(const PNT2D& p, const PNT2D& q);
double line_intercept(const PNT2D& p, double m);

// Meeting point of y = m1 x + b1 and y = m2 x + b2; equal slopes show
// "ERROR(ma_dpoint): Divide By Zero." and leave out unchanged.
void ma_dpoint(PNT2D& out, double m1, double b1, double m2, double b2);

int pnt_within_segbox(const PNT2D& a, const PNT2D& p, const PNT2D& b);
// Meeting point of the lines a1-a2 and b1-b2: 0 for parallel lines (out
// unchanged); else out is set and the result tells whether it lies within
// both segments (boxes widened by the point tolerance).
int seg_intersect(PNT2D& out, const PNT2D& a1, const PNT2D& a2, const PNT2D& b1,
                  const PNT2D& b2);

int angles_equal(double a, double b);
int within_tol(double a, double b, double t);

// Bounding box of the circular arc from start about centre to end.
void arc_extents(PNT2D start, PNT2D centre, PNT2D end, double& xmin, double& ymin,
                 double& xmax, double& ymax);

// 1 when the outline turns clockwise as the user sees it (or is degenerate),
// 0 when counter-clockwise. More than 500 points are refused (result 1).
int outline_clockwise(int count, const PNT2D* points);

// Bounding box of the points, 1; with count <= 0 four zeros and 0.
int pnts_extents(int count, const PNT2D* points, double& xmin, double& ymin, double& xmax,
                 double& ymax);

// The far end of the ray from p at bearing a on the border of the drawing
// area.
void ray_endpoint(const PNT2D& p, double a, PNT2D& out);
