// Sections built in the section store and rebuilt into roof planes.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/plan_scale.h"
#include "geometry/roofstore.h"
#include "tests/geometry/roof_helpers.h"
#include "tests/geometry/store_roof.h"
#include "tests/model/store_fixture.h"

namespace {

class RoofStoreTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        saved_units_ = world_units_per_foot();
        set_world_units_per_foot(10.0);
        set_world_corner(6000.0, 4400.0);
        new_project();
    }
    void TearDown() override
    {
        set_world_units_per_foot(saved_units_);
        StoreTest::TearDown();
    }
    // World point of a model point (feet).
    static double wx(double x) { return 6000.0 - 10.0 * x; }
    static double wy(double y) { return 4400.0 - 10.0 * y; }

    int roof_section(const char* name, char kind, const std::vector<std::pair<double, double>>& pts,
                     const std::vector<double>& angles)
    {
        int number = store_roof_section(name, kind, pts, angles);
        EXPECT_NE(number, -1);
        return number;
    }

    double saved_units_ = 0.0;
};

}  // namespace

TEST_F(RoofStoreTest, HipAndGableThroughTheStore)
{
    double s = pitch_deg(6);
    roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s});
    roof_section("GABLE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -1, s, -1});
    ROOF_NODE hip;
    ASSERT_EQ(rebuild_roof_node("hip", hip), 1);
    ASSERT_EQ(hip.planes.size(), 4u);
    EXPECT_NEAR(total_area(hip.planes), 894.43, 0.01);
    EXPECT_EQ(edges_tagged(hip.planes, EDGE_HIP).size(), 8u);
    EXPECT_EQ(edges_tagged(hip.planes, EDGE_EAVE).size(), 4u);
    EXPECT_EQ(edges_tagged(hip.planes, EDGE_RIDGE).size(), 2u);
    EXPECT_EQ(hip.offset_planes.size(), 4u);

    ROOF_NODE gable;
    ASSERT_EQ(rebuild_roof_node("GABLE", gable), 1);
    ASSERT_EQ(gable.planes.size(), 2u);
    EXPECT_NEAR(total_area(gable.planes), 894.43, 0.01);
    EXPECT_EQ(edges_tagged(gable.planes, EDGE_RAKE).size(), 4u);
    ROOF_NODE none;
    EXPECT_EQ(rebuild_roof_node("NOSUCH", none), 0);
}

TEST_F(RoofStoreTest, SkylightChildAndSectionDefaults)
{
    double s = pitch_deg(6);
    int main = roof_section("MAIN", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -1, s, -1});
    // Section defaults: an eave offset of 6 inches.
    SECT_REC rec;
    ASSERT_NE(s_get_rec(main, rec), -1);
    INF_REC inf;
    ASSERT_NE(i_get_rec(rec.info_index, inf), -1);
    inf.eave_offset = 6.0;
    i_put_rec(rec.info_index, inf);
    char name[] = "SKY";
    ASSERT_EQ(create_section(name, SK_CUTOUT), 1);
    place_newsect(1, "MAIN");
    int prev = -1;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{10, 3}, {14, 3}, {14, 7}, {10, 7}})
        prev = add_pnt(PL_OUTLINE, wx(x), wy(y), 0, -1, 0, 0, 1, prev, -1);
    ROOF_SECTION_INPUT in;
    ROOF_SECTION_INFO info;
    ASSERT_EQ(read_roof_section("MAIN", in, info), 1);
    ASSERT_EQ(in.cutouts.size(), 1u);
    EXPECT_EQ(info.eave_offset, 6.0);
    ROOF_NODE node;
    ASSERT_EQ(rebuild_roof_node("MAIN", node), 1);
    EXPECT_NEAR(total_area(node.planes), 2 * 447.2136 - 16 * 1.118034, 1e-3);
    // The offset planes grow by half a foot along each of the two eaves.
    EXPECT_NEAR(total_area(node.offset_planes), total_area(node.planes) + 2 * 40 * 0.5, 1e-3);
}
