// Rectangles from two corners, the right-angle closing point of an open
// outline, and arcs through three points cut into chords.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/outlinegeom.h"
#include "geometry/plan_scale.h"

namespace {

class OutlineGeom : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = world_units_per_foot();
        set_world_units_per_foot(100.0);
    }
    void TearDown() override { set_world_units_per_foot(saved_); }
    double saved_ = 0;
};

std::vector<std::pair<double, double>> xy(const PNT2D& a, const PNT2D& b, const PNT2D& c, const PNT2D& d)
{
    return {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}, {d.x, d.y}};
}

TEST_F(OutlineGeom, RectangleCornersRunClockwiseFromTheFirstCorner)
{
    struct Case {
        double x1, y1, x2, y2;
        std::vector<std::pair<double, double>> corners;
    } cases[] = {
        {1000, 1000, 2000, 2000, {{1000, 1000}, {1000, 2000}, {2000, 2000}, {2000, 1000}}},
        {2000, 1000, 1000, 2000, {{2000, 1000}, {1000, 1000}, {1000, 2000}, {2000, 2000}}},
        {2000, 2000, 1000, 1000, {{2000, 2000}, {2000, 1000}, {1000, 1000}, {1000, 2000}}},
        {1000, 1000, 1000, 2000, {{1000, 1000}, {1000, 1000}, {1000, 2000}, {1000, 2000}}},
    };
    for (const Case& c : cases) {
        PNT2D a, b, d, e;
        EXPECT_EQ(rect_corners(c.x1, c.y1, c.x2, c.y2, a, b, d, e), 1);
        EXPECT_EQ(xy(a, b, d, e), c.corners) << c.x1 << "," << c.y1;
    }
}

TEST_F(OutlineGeom, RightAngleClosingPointWhereThePerpendicularsMeet)
{
    // An L of three points: the fourth corner of the rectangle.
    std::vector<PNT2D> l = {{1000, 1000}, {5000, 1000}, {5000, 3000}};
    PNT2D x;
    ASSERT_EQ(compute_rightangle_closepnt(l.data(), 3, x, 500), 1);
    EXPECT_NEAR(x.x, 1000, 1e-6);
    EXPECT_NEAR(x.y, 3000, 1e-6);

    struct Refused {
        const char* what;
        std::vector<PNT2D> pts;
        int limit;
    } refused[] = {
        {"two points", {{1000, 1000}, {5000, 1000}}, 500},
        {"at the point limit", {{1000, 1000}, {5000, 1000}, {5000, 3000}}, 3},
        // Parallel perpendiculars: first and last edges are parallel.
        {"parallel", {{1000, 1000}, {5000, 1000}, {5000, 3000}, {1000, 3000}}, 500},
        // The meeting point lands on the last point.
        {"meets an end", {{1000, 1000}, {5000, 1000}, {1000, 1000 + 1e-9}, {1000, 3000}}, 500},
        // The perpendiculars meet at negative x.
        {"negative", {{100, 1000}, {100, 5000}, {2000, 2000}, {1000, 3000}}, 500},
        // A zig-zag whose joins would cross it.
        {"crossing",
         {{1000, 1000}, {5000, 1000}, {5000, 3000}, {1500, 3000}, {1500, 1500}, {2500, 1500}, {2500, 2500}},
         500},
    };
    for (const Refused& r : refused) {
        PNT2D out{-7, -7, 0};
        EXPECT_EQ(compute_rightangle_closepnt(r.pts.data(), static_cast<int>(r.pts.size()), out, r.limit), 0)
            << r.what << " gives " << out.x << "," << out.y;
    }
}

TEST_F(OutlineGeom, CircleThroughThreePointsFoundWithAxisParallelChords)
{
    const PNT2D c{5000, 4000, 0};
    const double r = 1000;
    auto on = [&](double deg) {
        double a = deg * 3.14159265358979323846 / 180.0;
        return PNT2D{c.x + r * std::cos(a), c.y + r * std::sin(a), 0};
    };
    // Bearings on the circle (degrees of the maths angle): chords parallel
    // to either axis, and a general one.
    const double triples[][3] = {{0, 90, 180}, {90, 180, 270}, {180, 0, 90}, {10, 100, 250}, {30, 150, 60}};
    for (const auto& t : triples) {
        PNT2D got;
        ASSERT_EQ(circle_3pnts(got, on(t[0]), on(t[1]), on(t[2])), 1) << t[0];
        EXPECT_NEAR(got.x, c.x, 0.01) << t[0];
        EXPECT_NEAR(got.y, c.y, 0.01) << t[0];
    }
    PNT2D got;
    EXPECT_EQ(circle_3pnts(got, PNT2D{0, 0, 0}, PNT2D{500, 0, 0}, PNT2D{1000, 0, 0}), 0);  // tip on the middle
    EXPECT_EQ(circle_3pnts(got, PNT2D{0, 0, 0}, PNT2D{0, 0, 0}, PNT2D{1000, 0, 0}), 0);
    EXPECT_EQ(circle_3pnts(got, PNT2D{0, 0, 0}, PNT2D{300, 0, 0}, PNT2D{1000, 0, 0}), 0);  // one line
}

TEST_F(OutlineGeom, HalfCircleOfTwentyFeetInTwoFootChordsHasSixteenSegments)
{
    // A 20 ft chord with its tip 10 ft away on the left of a -> e.
    PNT2D a{3000, 2000, 0}, e{1000, 2000, 0}, tip{2000, 1000, 0};
    ARC_SPAN span;
    ASSERT_EQ(arc_span(a, tip, e, span), 1);
    EXPECT_NEAR(span.radius, 1000, 0.01);
    EXPECT_NEAR(span.sweep, 180, 1e-6);
    int n = arc_segment_count(span, 0, 2.0, 100.0, 500);
    EXPECT_EQ(n, 16);
    std::vector<PNT2D> inner = arc_inner_points(span, n);
    ASSERT_EQ(inner.size(), 15u);
    std::vector<PNT2D> poly = {a};
    for (const PNT2D& p : inner) {
        EXPECT_NEAR(pnt_distance(p, PNT2D{2000, 2000, 0}), 1000, 0.05);
        EXPECT_LE(p.y, 2000.0);  // on the tip's side
        poly.push_back(p);
    }
    poly.push_back(e);
    double area = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const PNT2D& p = poly[i];
        const PNT2D& q = poly[(i + 1) % poly.size()];
        area += p.x * q.y - q.x * p.y;
    }
    double sqft = std::fabs(area) / 2.0 / (100.0 * 100.0);
    EXPECT_NEAR(sqft, 156.07, 0.01);  // the half disc is 157.08
}

TEST_F(OutlineGeom, SegmentCountsStayBounded)
{
    PNT2D a{3000, 2000, 0}, e{1000, 2000, 0}, tip{2000, 1000, 0};
    ARC_SPAN span;
    ASSERT_EQ(arc_span(a, tip, e, span), 1);
    EXPECT_EQ(arc_segment_count(span, 1, 4.7, 100.0, 500), 4);
    EXPECT_EQ(arc_segment_count(span, 1, 1e300, 100.0, 500), 500);
    EXPECT_EQ(arc_segment_count(span, 1, -3, 100.0, 500), 0);
    // Longer than the diameter: one chord.
    EXPECT_EQ(arc_segment_count(span, 0, 50.0, 100.0, 500), 1);
    // A step too small to turn at all stops at the limit.
    ARC_SPAN huge = span;
    huge.radius = 1e12;
    EXPECT_EQ(arc_segment_count(huge, 0, 1e-9, 100.0, 500), 500);
    EXPECT_EQ(arc_segment_count(span, 0, 0.0, 100.0, 500), 0);
}

}  // namespace
