// Plane results, cut lists and plane measures.
#include <gtest/gtest.h>

#include <cmath>

#include "estimating/planeresults.h"
#include "platform/msgbox.h"
#include "platform/win32.h"
#include "tests/estimating/fixture.h"

namespace {

// Plane areas are measured in the plane itself, so a sloped plane comes out larger than its plan
// shape. A null pointer or a plane without vertices has area 0.
TEST(PlaneMeasures, AreasOfRectangleTriangleAndLShape)
{
    PlaneList planes;
    V3D_POLYLIST& rect = add_plane(planes, {{0, 0, 0, 0}, {0, 20, 0, 0}, {10, 20, 0, 0}, {10, 0, 0, 0}}, 1);
    EXPECT_NEAR(plane_area(&rect), 200.0, 1e-9);
    // An L clockwise from above: a 10 x 20 leg and a 20 x 10 foot.
    V3D_POLYLIST& ell = add_plane(
        planes, {{0, 0, 0, 0}, {0, 20, 0, 0}, {10, 20, 0, 0}, {10, 10, 0, 0}, {30, 10, 0, 0}, {30, 0, 0, 0}}, 1);
    EXPECT_NEAR(plane_area(&ell), 200.0 + 200.0, 1e-9);
    // The same L with its reflex corner first, tilted at 6 in 12 along y.
    const double k = 0.5;
    V3D_POLYLIST& tilted = add_plane(planes,
                                     {{10, 10, 10 * k, 0},
                                      {30, 10, 10 * k, 0},
                                      {30, 0, 0, 0},
                                      {0, 0, 0, 0},
                                      {0, 20, 20 * k, 0},
                                      {10, 20, 20 * k, 0}},
                                     1);
    // With z = 0.5 * y at each corner, the slope factor is sqrt(1 + 0.5 * 0.5) = sqrt(1.25) on the
    // plan area of 400.
    EXPECT_NEAR(plane_area(&tilted), 400.0 * std::sqrt(1.25), 1e-6);
    V3D_POLYLIST& tri = add_plane(planes, {{0, 0, 0, 0}, {0, 20, 0, 0}, {10, 10, 5, 0}}, 1);
    // The base is 20 along y and the apex lies 10 away and 5 up: plan area 100, again at a slope
    // of 0.5.
    EXPECT_NEAR(plane_area(&tri), 100.0 * std::sqrt(1.25), 1e-9);
    EXPECT_EQ(plane_area(nullptr), 0.0);
    V3D_POLYLIST empty;
    EXPECT_EQ(plane_area(&empty), 0.0);
}

TEST(PlaneMeasures, PitchAndDirection)
{
    EXPECT_NEAR(get_plane_pitch({0, 0, -1, 1}), 0.0, 1e-12);
    const double s = std::sqrt(0.5);
    // Pitch is rise in 12 of run: equal horizontal and vertical parts of the normal give 12.
    EXPECT_NEAR(get_plane_pitch({s, 0, -s, 1}), 12.0, 1e-9);
    // Normals point downward here, so the direction the plane falls is opposite to the normal's
    // horizontal part, in degrees counterclockwise from +x: (0.6, 0) gives 180.
    EXPECT_NEAR(get_plane_direction({0.6, 0, -0.8, 1}), 180.0, 1e-9);
    EXPECT_NEAR(get_plane_direction({0, 0.6, -0.8, 1}), 270.0, 1e-9);
    EXPECT_NEAR(get_plane_direction({-0.6, 0, -0.8, 1}), 0.0, 1e-9);
    EXPECT_NEAR(get_plane_direction({0, -0.6, -0.8, 1}), 90.0, 1e-9);
    EXPECT_NEAR(get_plane_direction({0.6, 0.6, -0.5, 1}), 225.0, 1e-9);
    // The two arguments are edge vectors from a shared corner: 3 * 4 / 2 = 6.
    EXPECT_NEAR(triangle_area({3, 0, 0, 1}, {0, 4, 0, 1}), 6.0, 1e-12);
}

TEST(PlaneMeasures, HipAndGableRoofs)
{
    PlaneList hip;
    hip_roof(hip);
    double total = 0;
    for (const V3D_POLYLIST& p : hip) {
        EXPECT_LT(p.normal.z, 0.0);
        EXPECT_NEAR(plane_pitch_of(p), 6.0, 1e-9);
        total += plane_area(&p);
    }
    // Every plane has the same pitch, so the sum is the plan area of 800 times one slope factor,
    // however the hips divide it.
    EXPECT_NEAR(total, 800.0 * std::sqrt(1.25), 1e-6);
    // Directions: south 270, north 90, west 180, east 0 (list head is south).
    std::vector<double> dirs;
    for (const V3D_POLYLIST& p : hip)
        dirs.push_back(get_plane_direction(p.normal));
    EXPECT_EQ(dirs, (std::vector<double>{270, 90, 180, 0}));
    double lo = 0, hi = 0;
    plane_run_extent(hip, lo, hi);
    EXPECT_NEAR(hi - lo, 40.0, 1e-9);

    PlaneList gable;
    gable_roof(gable);
    for (const V3D_POLYLIST& p : gable)
        EXPECT_NEAR(plane_area(&p), 400.0 * std::sqrt(1.25), 1e-9);
}

TEST(PlaneResults, ResultsStayInGroupOrder)
{
    V3D_SECTLIST node;
    EXPECT_EQ(add_plane_result(&node, 0, 6), nullptr);
    EXPECT_EQ(add_plane_result(nullptr, 1, 6), nullptr);
    add_plane_result(&node, 3, 6);
    add_plane_result(&node, 1, 4);
    PLANE_RESULT* two = add_plane_result(&node, 2, 5);
    // Adding a group that already has a result returns the existing one and leaves its pitch at 5,
    // not 9.
    EXPECT_EQ(add_plane_result(&node, 2, 9), two);
    std::vector<int> groups;
    for (auto& r : node.results)
        groups.push_back(r.group);
    EXPECT_EQ(groups, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(two->pitch, 5.0);
}

TEST(PlaneResults, CutListMergesOnlyIntoTheLastRun)
{
    V3D_SECTLIST node;
    node.waste_factor = 7;
    add_plane_result(&node, 1, 6);
    EXPECT_EQ(add_panel_length(&node, 10, 9.9, 9.5, 0.5, 15, 1, 0), 1);
    // A length 0.00009 from the last entry's merges into it and returns the new count, while
    // 12.0002 after 12 differs by 0.0002 and starts an entry.
    EXPECT_EQ(add_panel_length(&node, 10.00009, 10, 10, 0.5, 15, 1, 0), 2);
    EXPECT_EQ(add_panel_length(&node, 12, 12, 12, 0, 18, 1, 0), 1);
    EXPECT_EQ(add_panel_length(&node, 12.0002, 12, 12, 0, 18, 1, 0), 1);
    // The first entry also has length 10 and run 0, but the last entry is now 12.0002, so a new
    // one begins. The next call differs only in its run, which is enough to start another.
    EXPECT_EQ(add_panel_length(&node, 10, 10, 10, 0, 15, 1, 0), 1);
    EXPECT_EQ(add_panel_length(&node, 10, 10, 10, 0, 15, 1, 1), 1);
    // A group without result records nothing; no node records nothing.
    EXPECT_EQ(add_panel_length(&node, 10, 10, 10, 0, 15, 5, 0), 1);
    EXPECT_EQ(add_panel_length(nullptr, 10, 10, 10, 0, 15, 1, 0), 0);
    const PLANE_RESULT& r = node.results.front();
    ASSERT_EQ(r.cuts.size(), 5u);
    auto it = r.cuts.begin();
    EXPECT_EQ(it->count, 2);
    // Merging adds up the waste, 0.5 + 0.5, but value and net length stay those of the first call.
    EXPECT_EQ(it->waste, 1.0);
    EXPECT_EQ(it->value, 9.9);
    EXPECT_EQ(it->net_length, 9.5);
    EXPECT_EQ(it->waste_factor, 7.0);
    EXPECT_EQ((++it)->length, 12.0);
    EXPECT_EQ((++it)->length, 12.0002);
    EXPECT_EQ((++it)->run, 0);
    EXPECT_EQ((++it)->run, 1);
    // The net area grows with each call recorded for the group, merged or not; the call for group
    // 5 adds nothing.
    EXPECT_NEAR(r.net_area, 15 * 2 + 18 * 2 + 15 * 2, 1e-9);
}

TEST(PlaneResults, MissingPlaneNumberIsReported)
{
    V3D_SECTLIST node;
    add_plane_result(&node, 1, 6);
    // The expected message is set up before the call because the call itself raises it. Group 0
    // stands for a missing plane number.
    msgbox_script::expect(IDOK, "add_panel_length - Missing Plane Number");
    add_panel_length(&node, 10, 10, 10, 0, 15, 0, 0);
    EXPECT_TRUE(node.results.front().cuts.empty());
}

TEST(PlaneResults, AreaSumsPerGroup)
{
    V3D_SECTLIST node;
    hip_roof(node.planes);
    add_plane_result(&node, 1, 6);
    add_plane_result(&node, 3, 6);
    sum_plane_areas(node);
    const double k = std::sqrt(1.25);
    // The total covers all planes, including the 400 * k in groups without a result, which 300 and
    // 100 leave over.
    EXPECT_NEAR(node.total_area, 800 * k, 1e-6);
    EXPECT_NEAR(node.results.front().area, 300 * k, 1e-6);
    EXPECT_NEAR(node.results.back().area, 100 * k, 1e-6);
    EXPECT_EQ(node.results.size(), 2u);  // no result is created
    node.kind = SK_BARREL;
    sum_plane_areas(node);
    // A barrel's total is raised by 0.1 percent. The second call starts its sum afresh, otherwise
    // the first total would be counted too.
    EXPECT_NEAR(node.total_area, 800 * k * 1.001, 1e-6);
}

TEST(PlaneResults, GroupExtentsMarkThePlanes)
{
    PlaneList planes;
    gable_roof(planes);
    V3D_POLYLIST& north = planes.back();
    V3D_POLYLIST& south = planes.front();
    // The group is a chain of planes linked by hand; group_extents is given only south and reaches
    // north through it.
    south.group_next = &north;
    north.group_prev = &south;
    double a0, a1, b0, b1;
    group_extents(&south, south, a0, a1, b0, b1, {1, 0, 0, 1}, {0, 1, 0, 1});
    EXPECT_EQ(a0, -40);  // origin at south's first vertex (40, 0)
    EXPECT_EQ(a1, 0);
    EXPECT_EQ(b0, 0);
    // North's far edge gives the 20, so the extents span the group and not just the plane passed
    // in.
    EXPECT_EQ(b1, 20);
    EXPECT_EQ(south.kind, 10);
    EXPECT_EQ(north.kind, 10);
    south.group_next = nullptr;
    north.group_prev = nullptr;
}

}  // namespace
