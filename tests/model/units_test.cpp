/*
 * Checks the conversion between internal and display values in both directions, first with the
 * metric flag off and then on. The flag is shared state, so the test turns it off again at the
 * end.
 */
#include <gtest/gtest.h>

#include "model/units.h"

TEST(Units, ConversionsOnlyUnderTheMetricFlag)
{
    // With the flag off a length passes through unchanged, hence the exact comparison.
    set_metric(0);
    EXPECT_EQ(to_display_units(10.0, UT_FEET), 10.0);
    set_metric(1);
    struct Case {
        int type;
        double internal, display;
    } cases[] = {
        {UT_FEET, 10.0, 3.047999902464003}, {UT_INCHES_M, 12.0, 0.3047999902464003}, {UT_INCHES_MM, 1.0, 25.4},
        {UT_SLOPE, 12.0, 45.0},             {UT_SCALE, 0.125, 96.0},                 {UT_AREA, 100.0, 9.290303405420572},
        {UT_NUMBER, 5.0, 5.0},              {15, 5.0, 5.0},
        {UT_ANGLE, 30.0, 30.0},             {UT_THOUSANDTHS, 1000.0, 25.4},          {UT_ONCENTRE, 24.0, 0.6095999804928006},
        {UT_AREA100, 10.0, 0.9290303405420572}, {UT_NUMBER2, 7.0, 7.0},              {UT_PER_FOOT, 2.0, 6.56168},
        {UT_PER_SQFT, 1.0, 10.7639111056},  {UT_PER_SQFT2, 2.0, 21.5278222112},      {UT_SLOPE, 0.0, 0.0},
    };
    // Each row is run both ways: slope 12 gives 45 degrees and back, scale 0.125 gives 12 / 0.125
    // = 96.
    for (const Case& c : cases) {
        EXPECT_NEAR(to_display_units(c.internal, c.type), c.display, 1e-12) << c.type;
        EXPECT_NEAR(from_display_units(c.display, c.type), c.internal, 1e-9) << c.type;
    }
    // A zero scale has no reciprocal; the result has to be 0, not infinity.
    EXPECT_EQ(to_display_units(0.0, UT_SCALE), 0.0);
    set_metric(0);
}
