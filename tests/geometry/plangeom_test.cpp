#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry/conventions.h"
#include "geometry/plan_scale.h"
#include "geometry/plangeom.h"
#include "platform/msgbox.h"
#include "platform/win32.h"

namespace {

class PlanGeom : public ::testing::Test {
protected:
    void SetUp() override { set_plan_scale(0.125); }  // 12.5 units per foot, tolerance 1
    void TearDown() override { set_plan_scale(0.125); }
};

TEST_F(PlanGeom, BearingFollowsWorldAxes)
{
    struct Case {
        PNT2D p, q;
        double bearing;
    } cases[] = {
        {{100, 50}, {100, 50}, 270},  // equal points
        {{100, 50}, {100, 80}, 270},  // down on the screen
        {{100, 80}, {100, 50}, 90},   // up
        {{100, 50}, {40, 50}, 0},     // smaller x lies to the right
        {{40, 50}, {100, 50}, 180},
        {{100, 100}, {0, 0}, 45},     // right and up
        {{0, 0}, {100, 100}, 225},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pnt_bearing(c.p, c.q), c.bearing, 1e-9) << c.p.x << "," << c.p.y;
}

TEST_F(PlanGeom, PointAtBearingAndBack)
{
    PNT2D p{1000, 1000, 7}, out{0, 0, 3};
    pnt_at_bearing(out, p, 50, 90);
    EXPECT_EQ(out.x, 1000);  // exactly 90 moves y only
    EXPECT_EQ(out.y, 950);
    EXPECT_EQ(out.flag, 3);  // only x and y written
    pnt_at_bearing(out, p, 50, 90.0000001);
    EXPECT_NE(out.x, 1000);  // through cos and sin
    for (double a : {10.0, 135.0, 200.0, 300.0}) {
        pnt_at_bearing(out, p, 80, a);
        EXPECT_NEAR(pnt_bearing(p, out), a, 1e-9);
        EXPECT_NEAR(pnt_distance(p, out), 80, 1e-9);
    }
}

// A stepper that keeps the cosines and sines of recent bearings gives
// pnt_at_bearing's point to the bit, also once its room is full and
// bearings come back.
TEST_F(PlanGeom, BearingStepperMatchesPointAtBearing)
{
    const double bearings[] = {0.0,  -0.0,    90.0,  180.0, 270.0, 360.0, 0.5,  45.0, 89.9999999, 135.0,
                               200.0, 300.0, 359.9, 1e-300, 123.456, std::nan(""), 45.0, 0.5, 90.0};
    const double distances[] = {0.0, 1.0, 37.25, -12.5, 1e7};
    const PNT2D p{1234.5, -678.25, 9};
    BearingStepper stepper;
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int round = 0; round < 3; ++round) {
        for (double a : bearings) {
            for (double d : distances) {
                PNT2D want{0, 0, 4}, got{0, 0, 4};
                pnt_at_bearing(want, p, d, a);
                stepper.step(got, p, d, a);
                EXPECT_TRUE(same(want.x, got.x) && same(want.y, got.y)) << "bearing " << a << " distance " << d;
                EXPECT_EQ(got.flag, 4);
                if (a != 0.0 && a != 90.0 && a != 180.0 && a != 270.0) {
                    const double x = p.x - d * std::cos(a * geom::DEG_TO_RAD);
                    const double y = p.y - d * std::sin(a * geom::DEG_TO_RAD);
                    EXPECT_TRUE(same(x, got.x) && same(y, got.y)) << "bearing " << a;
                }
            }
        }
        // Many more bearings than the stepper keeps, then the table again.
        for (int i = 1; i < 200; ++i) {
            const double a = i * 1.7;
            PNT2D want, got;
            pnt_at_bearing(want, p, 10.0, a);
            stepper.step(got, p, 10.0, a);
            EXPECT_TRUE(same(want.x, got.x) && same(want.y, got.y)) << "bearing " << a;
        }
    }
}

// A step kept for one bearing gives pnt_at_bearing's point to the bit, on
// the axes (exact moves) and off them, whatever the distance.
TEST_F(PlanGeom, BearingStepMatchesPointAtBearing)
{
    const double bearings[] = {0.0,   -0.0,  90.0, 180.0, 270.0,  360.0,   0.5,         45.0,
                               89.9999999, 135.0, 200.0, 359.9, 1e-300, 123.456, std::nan("")};
    const double distances[] = {0.0, 1.0, 37.25, -12.5, 1e7};
    const PNT2D p{1234.5, -678.25, 9};
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (double a : bearings) {
        const BearingStep step(a);
        for (double d : distances) {
            PNT2D want{0, 0, 4}, got{0, 0, 4};
            pnt_at_bearing(want, p, d, a);
            step.step(got, p, d);
            EXPECT_TRUE(same(want.x, got.x) && same(want.y, got.y)) << "bearing " << a << " distance " << d;
            EXPECT_EQ(got.flag, 4);
        }
    }
}

TEST_F(PlanGeom, BearingSlopeBounds)
{
    EXPECT_NEAR(bearing_slope(89), std::tan(89 * M_PI / 180), 1e-9);
    EXPECT_EQ(bearing_slope(89.5), VERTICAL_SLOPE);
    EXPECT_EQ(bearing_slope(270.5), VERTICAL_SLOPE);
    EXPECT_EQ(bearing_slope(0.5), 0.0);
    EXPECT_EQ(bearing_slope(359.5), 0.0);
    EXPECT_EQ(bearing_slope(180.5), 0.0);
    EXPECT_EQ(line_slope({5, 1}, {5, 9}), VERTICAL_SLOPE);
}

TEST_F(PlanGeom, AnglesAndTolerances)
{
    EXPECT_EQ(angles_equal(359.5, 0.3), 1);
    EXPECT_EQ(angles_equal(10, 11.5), 0);
    EXPECT_EQ(angles_equal(-10, 350.5), 1);
    EXPECT_DOUBLE_EQ(normalize_angle(-30), 330);
    EXPECT_DOUBLE_EQ(normalize_angle(725), 5);
    EXPECT_DOUBLE_EQ(opposite_angle(270), 90);
    EXPECT_EQ(pnts_equal({10, 10}, {11, 9}), 1);  // boundary included
    EXPECT_EQ(pnts_equal({10, 10}, {11.01, 10}), 0);
    EXPECT_EQ(side_of_line({5, 5}, {0, 0}, {10, 10}), -1);
    EXPECT_NE(side_of_line({0, 5}, {0, 0}, {10, 10}), side_of_line({5, 0}, {0, 0}, {10, 10}));
}

TEST_F(PlanGeom, SegmentIntersection)
{
    PNT2D out{-1, -1, 0};
    // Axis-parallel pair, crossing inside.
    EXPECT_EQ(seg_intersect(out, {0, 5}, {10, 5}, {3, 0}, {3, 10}), 1);
    EXPECT_EQ(out.x, 3);
    EXPECT_EQ(out.y, 5);
    // Oblique lines.
    EXPECT_EQ(seg_intersect(out, {0, 0}, {10, 10}, {0, 10}, {10, 0}), 1);
    EXPECT_NEAR(out.x, 5, 1e-9);
    EXPECT_NEAR(out.y, 5, 1e-9);
    // Meeting just beyond an end, within the point tolerance (1 unit).
    EXPECT_EQ(seg_intersect(out, {0, 0}, {10, 0}, {10.5, -5}, {10.5, 5}), 1);
    // Beyond the tolerance: the point is set but the result is 0.
    EXPECT_EQ(seg_intersect(out, {0, 0}, {10, 0}, {12, -5}, {12, 5}), 0);
    EXPECT_EQ(out.x, 12);
    // Parallel lines: 0, out unchanged, no message.
    out = {-1, -1, 0};
    EXPECT_EQ(seg_intersect(out, {0, 0}, {10, 0}, {0, 5}, {10, 5}), 0);
    EXPECT_EQ(seg_intersect(out, {0, 0}, {0, 10}, {5, 0}, {5, 10}), 0);
    EXPECT_EQ(seg_intersect(out, {0, 0}, {10, 10}, {0, 5}, {10, 15}), 0);
    EXPECT_EQ(out.x, -1);
}

TEST_F(PlanGeom, DivideByZeroMessages)
{
    PNT2D out{4, 4, 0};
    msgbox_script::expect(IDOK, "ERROR(ma_dpoint): Divide By Zero.");
    ma_dpoint(out, 2, 1, 2, 5);
    EXPECT_EQ(out.x, 4);
    set_world_units_per_foot(0);
    msgbox_script::expect(IDOK, "scl_num - Divide by Zero.");
    EXPECT_EQ(scl_num(250), 250);
    set_plan_scale(0.25);
    EXPECT_EQ(scl_num(250), 10);
}

TEST_F(PlanGeom, OutlineTurningDirection)
{
    // Right, down, left, up on the screen: clockwise as the user sees it.
    PNT2D cw[] = {{100, 0}, {0, 0}, {0, 100}, {100, 100}};
    PNT2D ccw[] = {{100, 100}, {0, 100}, {0, 0}, {100, 0}};
    EXPECT_EQ(outline_clockwise(4, cw), 1);
    EXPECT_EQ(outline_clockwise(4, ccw), 0);
    EXPECT_EQ(outline_clockwise(2, cw), 1);
    // Collinear midpoints are skipped.
    PNT2D cw_mid[] = {{100, 0}, {50, 0}, {0, 0}, {0, 100}, {100, 100}};
    EXPECT_EQ(outline_clockwise(5, cw_mid), 1);
}

TEST_F(PlanGeom, OversizeOutlineIsRefused)
{
    std::vector<PNT2D> big(501);
    for (int i = 0; i < 501; ++i)
        big[static_cast<std::size_t>(i)] = {std::cos(i * 0.01), std::sin(i * 0.01), 0};
    msgbox_script::expect(IDOK, "ERROR(outline_clockwise): More than 500 vertices.");
    EXPECT_EQ(outline_clockwise(501, big.data()), 1);
}

TEST_F(PlanGeom, ExtentsOfPointsAndArcs)
{
    double x0 = 9, y0 = 9, x1 = 9, y1 = 9;
    EXPECT_EQ(pnts_extents(0, nullptr, x0, y0, x1, y1), 0);
    EXPECT_EQ(x0 + y0 + x1 + y1, 0);
    PNT2D pts[] = {{5, 7}, {-2, 9}, {3, -4}};
    EXPECT_EQ(pnts_extents(3, pts, x0, y0, x1, y1), 1);
    EXPECT_EQ(x0, -2);
    EXPECT_EQ(y0, -4);
    EXPECT_EQ(x1, 5);
    EXPECT_EQ(y1, 9);

    // Arcs about (0, 0) of radius 10 lie right of the chord walking from
    // start to end as the user sees it (world x grows to the left).
    struct Case {
        PNT2D start, end;
        double xmin, ymin, xmax, ymax;
    } cases[] = {
        {{10, 0}, {0, 10}, 0, 0, 10, 10},      // quarter arc: chord box only
        {{0, 10}, {10, 0}, -10, -10, 10, 10},  // the other three quarters
        {{10, 0}, {-10, 0}, -10, 0, 10, 10},   // half circle through (0, 10)
        {{-10, 0}, {10, 0}, -10, -10, 10, 0},  // half circle through (0, -10)
    };
    for (const Case& c : cases) {
        arc_extents(c.start, {0, 0, 0}, c.end, x0, y0, x1, y1);
        EXPECT_NEAR(x0, c.xmin, 1e-9);
        EXPECT_NEAR(y0, c.ymin, 1e-9);
        EXPECT_NEAR(x1, c.xmax, 1e-9);
        EXPECT_NEAR(y1, c.ymax, 1e-9);
    }
}

TEST_F(PlanGeom, RayEnds)
{
    PNT2D out;
    ray_endpoint({100, 100, 0}, 45, out);
    EXPECT_NEAR(out.y, 0, 1e-9);
    EXPECT_NEAR(out.x, 0, 1e-9);
    ray_endpoint({100, 100, 0}, 0.5, out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 100);
    ray_endpoint({100, 100, 0}, 180.4, out);
    EXPECT_EQ(out.x, DRAWING_AREA_X);
    ray_endpoint({100, 100, 0}, 270, out);
    EXPECT_EQ(out.y, DRAWING_AREA_Y);
    ray_endpoint({100, 100, 0}, 135, out);  // left and up
    EXPECT_NEAR(out.y, 0, 1e-9);
    EXPECT_NEAR(out.x, 200, 1e-9);
    // So close to 0 that the crossing of y = 0 lies beyond x = 32767: the
    // ray leaves through the side x = 0 on its own line.
    ray_endpoint({100, 9000, 0}, 1.01, out);
    EXPECT_EQ(out.x, 0);
    EXPECT_NEAR(out.y, 9000 - 100 * std::tan(1.01 * M_PI / 180), 1e-6);
}

}  // namespace
