/*
 * Checks how a group's coverage record becomes the section record used for estimating, and the
 * slope geometry that goes with it: the contour direction of a plane, the lowest point of a
 * polygon and the rise from there to a given point. Lengths stored in inches or metres are
 * expected to come out in feet. The metric switch and the world scale are global, so the tests
 * that change them set them back.
 */
#include <gtest/gtest.h>

#include "geometry/plan_scale.h"
#include "model/units.h"
#include "objects/objestimate.h"
#include "objects_fixture.h"

using GroupEstimate = ObjectsTest;

// An id without a group returns 0 but still fills the record with defaults, so callers get usable
// numbers either way.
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
    // Inches become feet: 24 / 12 = 2, and the length 120 / 12 = 10. Partial type 3 turns into the
    // bit 1 << 3 = 8, and the material keeps its low 16 bits, 0x12345 giving 0x2345.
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
    // With no such plane the call returns 0 yet still leaves a unit vector along x.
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

TEST_F(GroupEstimate, LowestPointAndRiseAlongTheSlope)
{
    const std::vector<PNT2D> pts = rect(100, 100, 300, 200);
    PNT2D low{-1, -1, 0};
    // With no points the result is 0 and the caller's point stays as it was.
    EXPECT_EQ(polygon_farthest_point(90, 0, pts.data(), low), 0);
    EXPECT_EQ(low.x, -1);
    // Falling towards bearing 90 (decreasing world y): the first point of
    // the lowest edge wins.
    ASSERT_EQ(polygon_farthest_point(90, 4, pts.data(), low), 1);
    EXPECT_EQ(low.x, 100);
    EXPECT_EQ(low.y, 100);
    ASSERT_EQ(polygon_farthest_point(270, 4, pts.data(), low), 1);
    EXPECT_EQ(low.x, 300);
    EXPECT_EQ(low.y, 200);

    const double saved = world_units_per_foot();
    set_world_units_per_foot(10.0);
    double rise = -1;
    // 6 in 12 over 10 ft (100 world units) uphill: 5 ft.
    ASSERT_EQ(objects_plane_rise_at(200, 200, 6, 90, 4, pts.data(), rise), 1);
    EXPECT_NEAR(rise, 5, 1e-9);
    ASSERT_EQ(objects_plane_rise_at(250, 100, 6, 90, 4, pts.data(), rise), 1);
    EXPECT_NEAR(rise, 0, 1e-9);
    // A zero scale cannot turn world distance into feet, so the call returns 0 and resets rise to
    // 0 instead of leaving the old value.
    set_world_units_per_foot(0.0);
    EXPECT_EQ(objects_plane_rise_at(200, 200, 6, 90, 4, pts.data(), rise), 0);
    EXPECT_EQ(rise, 0);
    set_world_units_per_foot(saved);
}
