// Picking the generated roof planes: a vertex with its tag and the plane's
// attributes, an edge grown over the collinear edges of the other planes.
#include <gtest/gtest.h>

#include "app/view/viewmap.h"
#include "estimating/planepick.h"
#include "geometry/plan_scale.h"
#include "materials/program_settings.h"
#include "model/settings.h"
#include "tests/estimating/fixture.h"

namespace {

class PlanePick : public CoverageTest {
protected:
    void SetUp() override
    {
        CoverageTest::SetUp();
        set_plan_scale(0.125);  // 12.5 world units a foot
        set_worldwindow(6000, 4400, 5000, 3400);
        set_pixelarea(0, 0, 1000, 1000);
        program_settings().selectboxsize = 3;
        V3D_SECTLIST& node = coverage_list().emplace_back();
        node.name = "MAIN";
        // Three planes side by side whose ridges (tag -2) run along y 10
        // from x 30 to 0; the walls between them are hidden (-1).
        add_plane(node.planes, {{20, 0, 0, -5}, {30, 0, 0, -5}, {30, 10, 5, -2}, {20, 10, 5, -1}}, 3);
        V3D_POLYLIST& middle =
            add_plane(node.planes, {{10, 0, 0, -5}, {20, 0, 0, -1}, {20, 10, 5, -2}, {10, 10, 5, -1}}, 2);
        middle.partial_offset = 1.5;
        middle.partial_placement = 2;
        add_plane(node.planes, {{0, 0, 0, -5}, {10, 0, 0, -1}, {10, 10, 5, -2}, {0, 10, 5, -7}}, 1);
    }
    static POINT pixel(double fx, double fy)
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(world_corner_x() - 12.5 * fx, world_corner_y() - 12.5 * fy, sx, sy);
        return POINT{sx, sy};
    }
};

TEST_F(PlanePick, ARidgeSplitOverThreePlanesIsOneEdge)
{
    for (double fx : {5.0, 15.0, 25.0}) {
        POINT p = pixel(fx, 10);
        POINT_REC a, b;
        ASSERT_EQ(pick_planeedge(p.x, p.y, "main", a, b), 1) << fx;
        EXPECT_DOUBLE_EQ(a.x, world_corner_x() - 12.5 * 30) << fx;
        EXPECT_DOUBLE_EQ(b.x, world_corner_x()) << fx;
        EXPECT_DOUBLE_EQ(a.y, world_corner_y() - 125);
        EXPECT_DOUBLE_EQ(b.y, a.y);
        EXPECT_EQ(a.z, 5);
        EXPECT_EQ(a.angle, -2);  // the picked edge's start tag
    }
    // The middle plane's attributes come with its edge.
    POINT p = pixel(15, 10);
    POINT_REC a, b;
    ASSERT_EQ(pick_planeedge(p.x, p.y, "MAIN", a, b), 1);
    EXPECT_EQ(a.panel_offset, 1.5);
    EXPECT_EQ(a.partial_panel, 2);
    EXPECT_EQ(b.angle, -1);  // the tag of the picked edge's end vertex
}

TEST_F(PlanePick, HiddenEdgesAreNeverPickedAndOtherNamesFindNothing)
{
    POINT_REC a, b;
    POINT wall = pixel(20, 5);
    EXPECT_EQ(pick_planeedge(wall.x, wall.y, "MAIN", a, b), 0);
    POINT eave = pixel(25, 0);
    ASSERT_EQ(pick_planeedge(eave.x, eave.y, "MAIN", a, b), 1);
    EXPECT_EQ(a.angle, -5);
    EXPECT_EQ(pick_planeedge(eave.x, eave.y, "SHED", a, b), 0);
}

TEST_F(PlanePick, VertexWithItsTagAndThePlanesAttributes)
{
    POINT_REC a;
    POINT p = pixel(20, 10);
    ASSERT_EQ(pick_planevertex(p.x, p.y, "MAIN", a), 1);
    EXPECT_DOUBLE_EQ(a.x, world_corner_x() - 250);
    EXPECT_EQ(a.z, 5);
    // Planes are searched in list order, the last added first: the middle
    // plane holds (20, 10) before the plane to its left.
    EXPECT_EQ(a.angle, -2);
    EXPECT_EQ(a.panel_offset, 1.5);
    EXPECT_EQ(a.partial_panel, 2);
    p = pixel(10, 0);
    ASSERT_EQ(pick_planevertex(p.x, p.y, "MAIN", a), 1);
    EXPECT_EQ(a.angle, -1);  // the right plane's (10, 0)
    EXPECT_EQ(a.panel_offset, 0);
    p = pixel(15, 5);
    EXPECT_EQ(pick_planevertex(p.x, p.y, "MAIN", a), 0);
}

}  // namespace
