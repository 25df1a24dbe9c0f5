#include <gtest/gtest.h>

#include "model/units.h"
#include "objects/objestimate.h"
#include "objects_fixture.h"

using GroupEstimate = ObjectsTest;

TEST_F(GroupEstimate, SectionDefaultsOfAGroup)
{
    INF_REC rec;
    EXPECT_EQ(objects_group_to_secinfo(5, rec), 0);
    EXPECT_EQ(rec.cone_panel_width, 0);
    EXPECT_EQ(rec.panel_width, 1.5);
    EXPECT_EQ(rec.panel_length, 40);
    EXPECT_EQ(rec.partial_panel, 1);
    EXPECT_EQ(rec.detail_material[7], -1);

    int g = add_group();
    GROUPTEMPLATE_REC& c = find_group(g)->coverage;
    c.metalpanel_width = 24;
    c.metalpanel_length = 120;
    c.partial_type = 3;
    c.metalpanel_material = 0x12345;
    c.fastener_unit = 7;
    c.clip_amount = 16;
    ASSERT_EQ(objects_group_to_secinfo(g, rec), 1);
    EXPECT_EQ(rec.panel_width, 2);
    EXPECT_EQ(rec.panel_length, 10);
    EXPECT_EQ(rec.partial_panel, 8);
    EXPECT_EQ(rec.panel_material, 0x2345);
    EXPECT_EQ(rec.fastener_unit, 0);
    EXPECT_EQ(rec.clip_amount, 16);
    EXPECT_EQ(rec.coverage_type, 0);
    c.coverage_type = 1;
    c.tileshingle_material = 9;
    c.tileshingle_waste = 7.5;
    objects_group_to_secinfo(g, rec);
    EXPECT_EQ(rec.coverage_type, 1);
    EXPECT_EQ(rec.tile_material, 9);
    EXPECT_EQ(rec.waste_factor, 7.5);
}

TEST_F(GroupEstimate, MetricDefaultsAreConverted)
{
    set_metric(1);
    INF_REC rec;
    objects_group_to_secinfo(-1, rec);
    set_metric(0);
    EXPECT_NEAR(rec.panel_width, 0.5 * FT_PER_M, 1e-6);
    EXPECT_NEAR(rec.panel_length, 12 * FT_PER_M, 1e-6);
}

TEST_F(GroupEstimate, SlopeVectorRunsAlongTheContours)
{
    V3D_POINT v;
    EXPECT_EQ(objects_plane_slopevector(3, v), 0);
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.w, 1);
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    // Falling towards bearing 90 (decreasing world y, up the screen, which
    // is +y in the model): the contours run along bearing 0, decreasing
    // world x, which is +x in the model.
    find_plane(p)->slope_direction = 90;
    ASSERT_EQ(objects_plane_slopevector(p, v), 1);
    EXPECT_NEAR(v.x, 1, 1e-9);
    EXPECT_NEAR(v.y, 0, 1e-9);
    EXPECT_EQ(v.z, 0);
    EXPECT_EQ(v.w, 1);
    find_plane(p)->slope_direction = 0;
    objects_plane_slopevector(p, v);
    EXPECT_NEAR(v.x, 0, 1e-9);
    EXPECT_NEAR(v.y, -1, 1e-9);
}
