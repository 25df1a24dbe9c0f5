/*
 * Checks the plan's angle, scale and arc-sector arithmetic on hand-computed points. Angles are in
 * degrees: 0 points to smaller x, 90 to smaller y, and both the direction and sector tests rely on
 * this. The scale test changes values kept between calls and leaves the scale at 0.125.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "planview/draw/drawmath.h"
#include "geometry/plan_scale.h"
#include "platform/msgbox.h"
#include "platform/win32.h"

namespace {

TEST(VectorAngle, QuadrantsAndAxes)
{
    PNT2D c{100, 100, 0};
    struct Case {
        PNT2D q;
        double angle;
    } cases[] = {
        {{100, 50}, 90},   // straight up on the screen: exactly 90
        {{100, 150}, 270}, // exactly 270
        {{50, 100}, 0},    // to the right
        {{150, 100}, 180},
        {{50, 50}, 45},
        {{150, 50}, 135},
        {{150, 150}, 225},
        {{50, 150}, 315},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(vector_angle(c, k.q), k.angle, 1e-9) << k.q.x << "," << k.q.y;
    // Compared exactly, because the loop's tolerance would let a tiny rounding error on the
    // vertical pass.
    EXPECT_EQ(vector_angle(c, {100, 50, 0}), 90.0);
}

TEST(SetDpsqr, DerivesScaleValues)
{
    double scale = 0.25;
    set_dpsqr(scale);
    EXPECT_EQ(world_units_per_foot(), 25);
    EXPECT_EQ(point_tolerance(), 2);
    scale = 0;
    msgbox_script::expect(IDOK, "ERROR(set_dpsqr): Project Scale is Zero");
    set_dpsqr(scale);
    // The zero is replaced in the caller's variable too, and the derived values follow from 0.125:
    // 100 x 0.125 = 12.5.
    EXPECT_EQ(scale, 0.125);
    EXPECT_EQ(world_units_per_foot(), 12.5);
    EXPECT_EQ(point_tolerance(), 1);
}

TEST(ArcSector, RadiusAndAngularRange)
{
    // Centre (1000, 1000), radius 100; angles are screen bearings.
    PNT2D quarter[3] = {{1000, 1000}, {900, 1000}, {1000, 900}};  // 0 .. 90
    EXPECT_EQ(pnt_in_arc_sector(950, 950, quarter), 1);
    EXPECT_EQ(pnt_in_arc_sector(900, 1000, quarter), 1);   // on the radius line
    EXPECT_EQ(pnt_in_arc_sector(1050, 950, quarter), 0);   // 135 degrees
    EXPECT_EQ(pnt_in_arc_sector(850, 1000, quarter), 0);   // beyond the radius
    // The end lies half a unit past the start, at about 359.7 degrees, so the sector is almost a
    // full circle.
    PNT2D full[3] = {{1000, 1000}, {900, 1000}, {900, 1000.5}};
    EXPECT_EQ(pnt_in_arc_sector(1050, 1050, full), 1);
    // From 300 through 0 to 30 degrees.
    PNT2D wrap[3] = {{0, 0}, {-50, 86.6025403784}, {-86.6025403784, -50}};
    // Both signs are negative because bearings 0 and 90 point to smaller x and y.
    auto at = [](double deg) {
        return PNT2D{-50 * std::cos(deg * M_PI / 180), -50 * std::sin(deg * M_PI / 180), 0};
    };
    EXPECT_EQ(pnt_in_arc_sector(at(350).x, at(350).y, wrap), 1);
    EXPECT_EQ(pnt_in_arc_sector(at(100).x, at(100).y, wrap), 0);
}

}  // namespace
