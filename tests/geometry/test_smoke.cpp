/*
 * Checks one dot product, in which the fourth components add nothing.
 */
#include <gtest/gtest.h>
#include "geometry/kernel3d.h"
TEST(Smoke, Builds) { EXPECT_EQ(vec_dot({1, 2, 3, 1}, {1, 1, 1, 1}), 6.0); }
