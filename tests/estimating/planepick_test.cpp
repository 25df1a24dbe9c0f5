// Picking the generated roof planes: a vertex with its tag and the plane's
// attributes, an edge grown over the collinear edges of the other planes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "planview/modes/picking.h"
#include "planview/draw/viewmap.h"
#include "estimating/planepick.h"
#include "geometry/plan_scale.h"
#include "materials/program_settings.h"
#include "model/settings.h"
#include "model/storehooks.h"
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

// Random roofs of planes on a one-foot lattice (so that edges often run on
// in other planes): the bounds shortcuts pick the same vertex and the same
// grown edge as the plain scan of every plane, hit or miss.
TEST_F(PlanePick, RandomPlanesPickWhatThePlainScanPicks)
{
    std::mt19937 rng(50);
    std::uniform_int_distribution<int> foot(0, 14), corners(3, 5), tag(-7, -1), jitter(-12, 12);
    std::vector<std::string> names{"MAIN"};
    for (int r = 0; r < 5; ++r) {
        V3D_SECTLIST& node = coverage_list().emplace_back();
        node.name = "ROOF" + std::to_string(r);
        node.section_no = static_cast<std::int16_t>(r + 2);
        names.push_back(node.name);
        const double dx = 10.0 * r;
        for (int k = 0; k < 6; ++k) {
            const int n = corners(rng);
            PolygonPtr poly = create_polygon(n, 0);
            poly->vertices.clear();
            for (int c = 0; c < n; ++c)
                poly->vertices.push_back(
                    V3D_POINT{dx + foot(rng), static_cast<double>(foot(rng)), foot(rng) / 3.0, static_cast<double>(tag(rng))});
            V3D_POLYLIST* plane = create_polylist_node(node.planes, std::move(poly), node.section_no);
            plane->group = k + 1;
            plane->partial_offset = k;
        }
    }
    int picks = 0, hits = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        POINT p = pixel(foot(rng) + 5.0 * (trial % 11), foot(rng));
        p.x += jitter(rng);
        p.y += jitter(rng);
        const std::string& name = names[static_cast<std::size_t>(trial) % names.size()];
        POINT_REC pa, pb, a, b;
        set_pick_bounds(0);
        const int plain_vertex = pick_planevertex(p.x, p.y, name.c_str(), pa);
        const int plain_edge = pick_planeedge(p.x, p.y, name.c_str(), pa, pb);
        set_pick_bounds(1);
        ASSERT_EQ(pick_planevertex(p.x, p.y, name.c_str(), a), plain_vertex) << trial;
        ASSERT_EQ(pick_planeedge(p.x, p.y, name.c_str(), a, b), plain_edge) << trial;
        if (plain_edge) {
            EXPECT_EQ(a.x, pa.x) << trial;
            EXPECT_EQ(a.y, pa.y) << trial;
            EXPECT_EQ(a.z, pa.z) << trial;
            EXPECT_EQ(a.angle, pa.angle) << trial;
            EXPECT_EQ(a.panel_offset, pa.panel_offset) << trial;
            EXPECT_EQ(b.x, pb.x) << trial;
            EXPECT_EQ(b.y, pb.y) << trial;
            EXPECT_EQ(b.angle, pb.angle) << trial;
        }
        if (plain_vertex) {
            POINT_REC va, vp;
            set_pick_bounds(0);
            pick_planevertex(p.x, p.y, name.c_str(), vp);
            set_pick_bounds(1);
            pick_planevertex(p.x, p.y, name.c_str(), va);
            EXPECT_EQ(va.x, vp.x) << trial;
            EXPECT_EQ(va.y, vp.y) << trial;
            EXPECT_EQ(va.angle, vp.angle) << trial;
            EXPECT_EQ(va.panel_offset, vp.panel_offset) << trial;
        }
        ++picks;
        hits += plain_vertex + plain_edge;
    }
    EXPECT_GT(hits, picks / 10);
    EXPECT_LT(hits, 2 * picks - picks / 4);
}

// What picking keeps of the planes goes with every build of them (here
// planes changed by hand and counted as the rebuild counts its own): a
// plane added where nothing was is picked at once.
TEST_F(PlanePick, APlaneAddedAfterAPickIsPicked)
{
    POINT p = pixel(60, 40);
    POINT_REC a, b;
    EXPECT_EQ(pick_planeedge(p.x, p.y, "MAIN", a, b), 0);
    EXPECT_EQ(pick_planevertex(p.x, p.y, "MAIN", a), 0);
    add_plane(coverage_list().front().planes, {{60, 40, 0, -5}, {70, 40, 0, -5}, {70, 50, 0, -5}}, 4);
    count_planes_build();
    EXPECT_EQ(pick_planevertex(p.x, p.y, "MAIN", a), 1);
    EXPECT_EQ(pick_planeedge(p.x, p.y, "MAIN", a, b), 1);
    // And a vertex moved away is no longer there.
    for (V3D_POLYLIST& plane : coverage_list().front().planes)
        for (V3D_POINT& v : plane.polygon->vertices)
            if (v.x == 60)
                v.x = 65;
    count_planes_build();
    EXPECT_EQ(pick_planevertex(p.x, p.y, "MAIN", a), 0);
    // A freed list takes what was kept of it along.
    free_view3d_sections();
    EXPECT_EQ(pick_planevertex(p.x, p.y, "MAIN", a), 0);
}

}  // namespace
