// Group objects in the coverage section list: their nodes after the
// sections, their planes in 3-D less their holes, and the detail pieces of
// their detail objects.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "estimating/objplanes.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "materials/metpan.h"
#include "model/sections.h"
#include "model/runmode.h"
#include "model/secinfo.h"
#include "objects/objcreate.h"
#include "objects/objlists.h"
#include "platform/msgbox.h"
#include "tests/estimating/fixture.h"
#include "tests/estimating/group_objects.h"
#include "tests/geometry/store_roof.h"

namespace {

using namespace objtest;

// Works at 10 world units a foot, so a 100 x 100 square on the plan is 10 x 10 ft. The scale is
// global and is put back afterwards. rebuild makes sections and groups together, while compute
// makes the group nodes alone.
class GroupNodesTest : public CoverageTest {
protected:
    void SetUp() override
    {
        CoverageTest::SetUp();
        objects_free();
        saved_units_ = world_units_per_foot();
        set_world_units_per_foot(10.0);
        set_world_corner(6000.0, 4400.0);
        feet_inch_lengths_and_default_panel();
    }
    void TearDown() override
    {
        // One test switches the regression run on, so it is switched off here even if that test
        // fails.
        set_regressionrun(0);
        objects_free();
        set_world_units_per_foot(saved_units_);
        CoverageTest::TearDown();
    }

    // The whole rebuild: sections, then groups, then the passes over all.
    static void rebuild()
    {
        project_flags().planes_dirty = 1;
        ASSERT_EQ(metaldata_to_view3d(6), 1);
    }
    // The group nodes alone, as made before the rebuild's passes.
    static void compute()
    {
        // The list is emptied first, so nodes of an earlier call do not remain. A node pointer
        // taken before compute is dead afterwards and has to be fetched again with node_of.
        free_view3d_sections();
        ASSERT_EQ(objects_compute_planes(), 1);
    }
    static const V3D_SECTLIST* node_of(const char* name)
    {
        for (const V3D_SECTLIST& n : coverage_list())
            if (n.owner == OWNER_GROUP_OBJECT && n.name == name)
                return &n;
        return nullptr;
    }
    // Sloped area of a plane polygon (square feet).
    static double area(const V3D_POLYLIST& plane)
    {
        // Sums the products of neighbouring corners into a vector at right angles to the polygon;
        // half its length is the area. This holds for a flat polygon at any slope, and the
        // remainder joins the last corner to the first.
        const auto& v = plane.polygon->vertices;
        double nx = 0, ny = 0, nz = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const V3D_POINT& a = v[i];
            const V3D_POINT& b = v[(i + 1) % v.size()];
            nx += (a.y - b.y) * (a.z + b.z);
            ny += (a.z - b.z) * (a.x + b.x);
            nz += (a.x - b.x) * (a.y + b.y);
        }
        return 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
    }
    static double total_area(const V3D_SECTLIST& node)
    {
        double sum = 0;
        for (const V3D_POLYLIST& p : node.planes)
            sum += area(p);
        return sum;
    }

    double saved_units_ = 0.0;
};

TEST_F(GroupNodesTest, GroupNodesFollowTheSectionsInNameOrder)
{
    const double s = six_in_twelve();
    ASSERT_NE(store_roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s}), -1);
    // Groups and planes are created out of name order, so a list in order of creation would fail.
    // Plane m must come before Z, which shows that case is ignored: plain character order puts Z
    // first.
    const int b = group("b");
    const int a = group("A");
    plane(b, "P1", rect(1000, 1000, 1100, 1100));
    const int a2 = plane(a, "Z", rect(1000, 1000, 1100, 1100));
    const int a1 = plane(a, "m", rect(1200, 1000, 1300, 1100));
    rebuild();
    const CoverageList& list = coverage_list();
    ASSERT_EQ(list.size(), 3u);
    auto it = list.begin();
    EXPECT_EQ(it->owner, OWNER_SECTION);
    EXPECT_EQ(it->name, "HIP");
    ++it;
    EXPECT_EQ(it->owner, OWNER_GROUP_OBJECT);
    EXPECT_EQ(it->name, "A");
    // A group node has no section number and is identified by its object id instead.
    EXPECT_EQ(it->section_no, -1);
    EXPECT_EQ(it->object_id, a);
    EXPECT_EQ(it->kind, SK_REGULAR);
    ASSERT_EQ(it->planes.size(), 2u);
    EXPECT_EQ(it->planes.front().id, a1);
    EXPECT_EQ(it->planes.back().id, a2);
    ++it;
    EXPECT_EQ(it->name, "b");
    EXPECT_EQ(it->object_id, b);

    // The planes are numbered by name within each group.
    compute();
    // The reference still names the global list, which now holds the two groups without the
    // section.
    ASSERT_EQ(list.size(), 2u);
    const V3D_SECTLIST& first = list.front();
    ASSERT_EQ(first.planes.size(), 2u);
    EXPECT_EQ(first.planes.front().group, 1);
    EXPECT_EQ(first.planes.front().kind, 48);
    EXPECT_EQ(first.planes.back().group, 2);
    EXPECT_EQ(list.back().planes.front().group, 1);
}

TEST_F(GroupNodesTest, PlaneRisesFromItsElevationAndHolesAreCut)
{
    const int g = group("G");
    // 40 x 20 ft, falling across its 20 ft.
    const int p = plane(g, "P", rect(1000, 1000, 1400, 1200), 6, 90, 8);
    compute();
    const V3D_SECTLIST* node = node_of("G");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->planes.size(), 1u);
    // The plan area of 40 x 20 ft is 800, and a 6 in 12 slope stretches it by the root of 1.25,
    // about 1.118, to 894.43.
    EXPECT_NEAR(total_area(*node), 894.43, 0.005);
    double zmin = 1e9, zmax = -1e9;
    for (const V3D_POINT& v : node->planes.front().polygon->vertices) {
        zmin = std::min(zmin, v.z);
        zmax = std::max(zmax, v.z);
    }
    // 20 ft of run at 6 in 12 rises 10 ft, so the plane goes from its elevation of 8 up to 18.
    EXPECT_NEAR(zmin, 8, 1e-9);
    EXPECT_NEAR(zmax, 18, 1e-9);

    // A 4 x 4 ft hole inside the plane.
    hole(p, "H", rect(1100, 1050, 1140, 1090));
    compute();
    node = node_of("G");
    ASSERT_NE(node, nullptr);
    // The hole covers 16 square feet on the plan, which is 17.89 along the slope.
    EXPECT_NEAR(total_area(*node), 894.43 - 17.89, 0.01);
    // Cutting may leave the plane in several pieces, and each one keeps the id, group number and
    // kind of the plane it came from.
    for (const V3D_POLYLIST& piece : node->planes) {
        EXPECT_EQ(piece.id, p);
        EXPECT_EQ(piece.group, 1);
        EXPECT_EQ(piece.kind, 48);
    }
}

// Group numbers show what was counted. A is swallowed by its hole yet uses up number 1, so B gets
// 2. C has too few points to be a plane and takes no number, so D gets 3.
TEST_F(GroupNodesTest, HoleOverTheWholePlaneDropsItAndTooFewPointsChangeNothing)
{
    const int g = group("G");
    const int covered = plane(g, "A", rect(1000, 1000, 1100, 1100));
    hole(covered, "H", rect(900, 900, 1200, 1200));
    const int kept = plane(g, "B", rect(1300, 1000, 1400, 1100));
    hole(kept, "H2", {{1320, 1020, 0}, {1380, 1080, 0}});  // two points: no hole
    plane(g, "C", {{1500, 1000, 0}, {1600, 1000, 0}});      // two points: no plane
    const int last = plane(g, "D", rect(1700, 1000, 1800, 1100));
    compute();
    const V3D_SECTLIST* node = node_of("G");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->planes.size(), 2u);
    EXPECT_EQ(node->planes.front().id, kept);
    EXPECT_EQ(node->planes.front().group, 2);
    // The full sloped area of a 10 x 10 ft square shows that the two-point hole removed nothing.
    EXPECT_NEAR(area(node->planes.front()), 100 * std::sqrt(1.25), 1e-6);
    EXPECT_EQ(node->planes.back().id, last);
    EXPECT_EQ(node->planes.back().group, 3);
}

TEST_F(GroupNodesTest, CoverageValuesOfAGroupNode)
{
    const int g = group("G");
    GROUPTEMPLATE_REC& c = find_group(g)->coverage;
    c.grid_orientation = 1;
    c.overlap = 2;
    c.overlap_material = 7;
    const int p = plane(g, "P", rect(1000, 1000, 1100, 1100));
    PLANEOBJ_REC* pr = find_plane(p);
    pr->partial_type = PARTIAL_BOTH_DUAL;
    pr->sequence_type = SEQUENCE_LEFT_TO_RIGHT;
    pr->sequence_index = 3;
    pr->tile_offset = 6;
    pr->partial_offset = 1.5;
    compute();
    const V3D_SECTLIST* node = node_of("G");
    ASSERT_NE(node, nullptr);
    // Sizes entered in inches reach the node in feet: 18 becomes 1.5, 480 becomes 40, and the tile
    // offset of 6 becomes 0.5.
    EXPECT_EQ(node->strip_width, 1.5);
    EXPECT_EQ(node->piece_length, 40);
    EXPECT_EQ(node->direction, 1);
    EXPECT_EQ(node->overlap, 2);
    EXPECT_EQ(node->overlap_material, 7);
    const V3D_POLYLIST& plane_node = node->planes.front();
    EXPECT_EQ(plane_node.partial_placement, 8);
    // The plane was given an offset of 1.5, but it is dropped for this placement; the customized
    // one further down keeps it.
    EXPECT_EQ(plane_node.partial_offset, 0);
    EXPECT_EQ(plane_node.sequence, 0);
    EXPECT_EQ(plane_node.sequence_index, 3);
    EXPECT_EQ(plane_node.tile_offset, 0.5);
    // The node's section defaults are the group's coverage settings.
    c.clip_amount = 16;
    INF_REC defaults;
    ASSERT_EQ(coverage_node_defaults(*node, defaults), 1);
    EXPECT_EQ(defaults.clip_amount, 16);
    EXPECT_EQ(defaults.panel_width, 1.5);

    // Panels of 24 x 120 in match no size row: a warning, the row values 0.
    c.metalpanel_width = 24;
    c.metalpanel_length = 120;
    pr->partial_type = PARTIAL_CUSTOMIZED;
    // The expected message is queued before compute, which is the call that raises it.
    msgbox_script::expect(IDOK, "WARNING: Length or width in group G does not match materials database.");
    compute();
    node = node_of("G");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->strip_width, 2);
    EXPECT_EQ(node->piece_length, 10);
    EXPECT_EQ(node->min_length, 0);
    EXPECT_EQ(node->min_action, 'A');
    EXPECT_EQ(node->step_action, 'S');
    EXPECT_EQ(node->planes.front().partial_placement, 5);
    EXPECT_EQ(node->planes.front().partial_offset, 1.5);

    // Not during the regression run.
    set_regressionrun(1);
    // The panel size still matches no row, but this time no message is queued.
    compute();
    EXPECT_NE(node_of("G"), nullptr);
}

// Computes the details of group G alone. The second detail has the same points but lies on a plane
// of group H, so it must not add a piece.
TEST_F(GroupNodesTest, DetailPiecesHaveTheirSlopedLength)
{
    const int g = group("G");
    const int other = group("H");
    const int p = plane(g, "P", rect(1000, 1000, 1400, 1400), 12, 90);
    const int q = plane(other, "Q", rect(2000, 1000, 2400, 1400), 12, 90);
    PNT2D start{1200, 1100, 0}, end;
    // At 12 in 12 the slope is 45 degrees, so 10 ft on the plan measures 10 times the root of 2,
    // or 14.1421, along the roof.
    pnt_at_bearing(end, start, 100, 90);  // 10 ft straight down the slope
    const std::vector<PNT2D> pts{start, end};
    int d = -1;
    ASSERT_EQ(objects_add_detail(2, pts.data(), d), 1);
    find_detail(d)->owner_plane = p;
    find_detail(d)->detail_material = 12;
    int d2 = -1;
    ASSERT_EQ(objects_add_detail(2, pts.data(), d2), 1);
    find_detail(d2)->owner_plane = q;

    V3D_SECTLIST node;
    node.owner = OWNER_GROUP_OBJECT;
    node.object_id = g;
    DetailSegmentList pieces;
    // A blank piece is put in beforehand to show that the list is added to and not replaced. The
    // new piece goes in front of it, which makes two.
    pieces.push_back(DETAIL_SEGMENT{});
    ASSERT_EQ(objects_compute_details(&node, &pieces), 1);
    ASSERT_EQ(pieces.size(), 2u);
    const DETAIL_SEGMENT& piece = pieces.front();
    EXPECT_NEAR(piece.to.x, 14.1421, 1e-4);
    EXPECT_EQ(piece.from.w, -1);
    EXPECT_EQ(piece.to.w, 0);
    EXPECT_EQ(piece.material, 12);
    EXPECT_EQ(piece.kind, 0);
    EXPECT_EQ(piece.run, 0);

    // Without a list to fill, or for a node that is not a group object, the call returns 0, and
    // the pieces already there stay as they were.
    EXPECT_EQ(objects_compute_details(&node, nullptr), 0);
    node.owner = OWNER_SECTION;
    EXPECT_EQ(objects_compute_details(&node, &pieces), 0);
    EXPECT_EQ(pieces.size(), 2u);
}

}  // namespace
