/*
 * Queries an array of points against a square that is never passed in, so the section must be
 * added first.
 */
#include <gtest/gtest.h>

#include "geometry/outline_hits.h"
#include "tests/model/store_fixture.h"

TEST_F(StoreTest, AnyPointInOutlineOfTheCurrentSection)
{
    new_project();
    add_section("SQUARE", '0', {1000, 1000, 2000, 1000, 2000, 2000, 1000, 2000});
    PNT2D outside[2] = {{500, 500, 0}, {2500, 1500, 0}};
    PNT2D one_inside[3] = {{500, 500, 0}, {1500, 1500, 0}, {3000, 3000, 0}};
    EXPECT_EQ(any_pnt_in_outline(outside, 2), 0);
    EXPECT_EQ(any_pnt_in_outline(one_inside, 3), 1);
    // The array still holds the inside point (1500, 1500); the zero count alone makes this 0.
    EXPECT_EQ(any_pnt_in_outline(one_inside, 0), 0);
}
