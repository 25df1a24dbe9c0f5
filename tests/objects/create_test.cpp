/*
 * Covers how an object gets its points, default values and owner when it is created, how copying
 * and mirroring carry its members along, and the point and direction helpers. Objects are added
 * through the fixture, which hands back an id for looking the record up. Order matters: a new
 * object takes its owner from what already exists, so groups come before planes and planes before
 * holes and details.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "objects/editpoints.h"
#include "platform/msgbox.h"
#include "objects_fixture.h"

using Create = ObjectsTest;

TEST_F(Create, PointCountsAreCapped)
{
    std::vector<PNT2D> many(600);
    for (int i = 0; i < 600; ++i)
        many[i] = PNT2D{100.0 + i, 100.0 + (i % 3) * 10, 0};
    int p = add(OBJ_PLANE, many);
    // The first 500 points are kept: the last has x 100 + 499 = 599, and the box covers the kept
    // points, not all 600 (which would give 699).
    EXPECT_EQ(find_plane(p)->count, 500);
    EXPECT_EQ(find_plane(p)->points[499].x, 599);
    EXPECT_EQ(find_plane(p)->box.xmax, 599);
    int d3 = add(OBJ_DETAIL, {{100, 100, 0}, {200, 100, 0}, {300, 100, 0}});
    // A detail holds at most two points, so the third is dropped.
    EXPECT_EQ(find_detail(d3)->count, 2);
    EXPECT_EQ(find_detail(d3)->detail_material, 0);
    int d1 = add(OBJ_DETAIL, {{100, 100, 0}});
    EXPECT_EQ(find_detail(d1)->count, 1);
}

TEST_F(Create, NewPlanesTakeDefaultsAndTheFirstGroupsValues)
{
    object_settings().defaultslope = 6.5;
    // Made before any group exists, so it has no owner.
    int p0 = add(OBJ_PLANE, rect(100, 100, 300, 300));
    EXPECT_EQ(find_plane(p0)->owner_group, -1);
    int g = add_group();
    find_group(g)->coverage.partial_type = 3;
    find_group(g)->coverage.sequence_type = 2;
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    const PLANEOBJ_REC* r = find_plane(p);
    EXPECT_EQ(r->owner_group, g);
    EXPECT_EQ(r->slope, 6.5);
    EXPECT_EQ(r->partial_type, 3);
    EXPECT_EQ(r->sequence_type, 0);  // 2 (planes differ) is not handed down
    EXPECT_EQ(r->sequence_index, 1);
    EXPECT_EQ(r->elevation, 0);
}

TEST_F(Create, DefaultSlopeDirectionFallsTowardsTheFirstEdge)
{
    // First edge along y = 100 from x 100 to 300 (bearing 180); turned by 90
    // is 270 (increasing y), which points into the square: the plane falls
    // the other way, bearing 90, towards that edge.
    auto sq = rect(100, 100, 300, 300);
    double dir = -1;
    ASSERT_EQ(polygon_default_slopedir(4, sq.data(), dir), 1);
    EXPECT_NEAR(dir, 90, 1e-9);
    // Reversed, the first edge has bearing 0 and the turn by 90 gives 90, which already points out
    // of the square and is kept.
    std::vector<PNT2D> rev{sq[1], sq[0], sq[3], sq[2]};
    ASSERT_EQ(polygon_default_slopedir(4, rev.data(), dir), 1);
    EXPECT_NEAR(dir, 90, 1e-9);
    // One point makes no edge: the call fails and sets the direction to 0.
    EXPECT_EQ(polygon_default_slopedir(1, sq.data(), dir), 0);
    EXPECT_EQ(dir, 0);
}

TEST_F(Create, OwnerPlaneIsWherePointsLie)
{
    add_group();
    int a = add(OBJ_PLANE, rect(100, 100, 300, 300));
    int b = add(OBJ_PLANE, rect(400, 100, 600, 300));
    std::vector<PNT2D> pts{{150, 150, 0}, {160, 150, 0}, {450, 150, 0}, {460, 150, 0}, {470, 150, 0}};
    int h = add(OBJ_HOLE, pts);
    // Two points lie in a and three in b: the greater number decides, not the first point.
    EXPECT_EQ(find_hole(h)->owner_plane, b);
    int tie = add(OBJ_HOLE, {{150, 150, 0}, {450, 150, 0}, {900, 900, 0}});
    // One point in each plane and one in neither: the earlier plane wins the tie.
    EXPECT_EQ(find_hole(tie)->owner_plane, a);
    int none = add(OBJ_DETAIL, {{900, 900, 0}, {950, 900, 0}});
    // No point lies in a plane, yet the first plane is taken; -1 is left for when no plane exists,
    // as below.
    EXPECT_EQ(find_detail(none)->owner_plane, a);
    objects_free();
    int orphan = add(OBJ_HOLE, pts);
    EXPECT_EQ(find_hole(orphan)->owner_plane, -1);
}

TEST_F(Create, CopyingAPlaneCopiesItsMembersAndSettings)
{
    int g = add_group();
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    PLANEOBJ_REC* src = find_plane(p);
    src->slope = 4;
    src->elevation = 9;
    src->partial_type = 5;
    src->partial_offset = 1.5;
    src->sequence_index = 3;
    int h = add(OBJ_HOLE, rect(150, 150, 200, 200));
    int d = add(OBJ_DETAIL, {{120, 250, 0}, {280, 250, 0}});
    find_detail(d)->detail_material = 17;
    int copy = -1;
    ASSERT_EQ(objects_copy(p, OBJ_PLANE, copy), 1);
    const PLANEOBJ_REC* c = find_plane(copy);
    EXPECT_STREQ(c->name, "Plane_B");
    EXPECT_EQ(c->owner_group, g);
    EXPECT_EQ(c->slope, 4);
    EXPECT_EQ(c->elevation, 9);
    EXPECT_EQ(c->partial_type, 5);
    EXPECT_EQ(c->partial_offset, 1.5);
    // A new plane starts at 1, so the 3 comes from the source.
    EXPECT_EQ(c->sequence_index, 3);
    EXPECT_EQ(c->count, 4);
    ASSERT_EQ(object_lists().holes.size(), 2u);
    EXPECT_EQ(object_lists().holes[1].owner_plane, copy);
    EXPECT_EQ(find_hole(h)->owner_plane, p);
    ASSERT_EQ(object_lists().details.size(), 2u);
    EXPECT_EQ(object_lists().details[1].owner_plane, copy);
    EXPECT_EQ(object_lists().details[1].detail_material, 17);
    // An unknown id fails and overwrites the id of the earlier copy with -1.
    EXPECT_EQ(objects_copy(99, OBJ_PLANE, copy), 0);
    EXPECT_EQ(copy, -1);
}

TEST_F(Create, CopyingAGroupCopiesCoverageAndPlanes)
{
    int g = add_group();
    find_group(g)->coverage.overlap = 3.25;
    find_group(g)->coverage.coverage_type = 1;
    add(OBJ_PLANE, rect(100, 100, 300, 300));
    add(OBJ_PLANE, rect(400, 100, 600, 300));
    add(OBJ_HOLE, rect(150, 150, 200, 200));
    int copy = -1;
    ASSERT_EQ(objects_copy(g, OBJ_GROUP, copy), 1);
    EXPECT_STREQ(find_group(copy)->name, "Group_B");
    EXPECT_EQ(find_group(copy)->coverage, find_group(g)->coverage);
    int owned = 0;
    for (auto& p : object_lists().planes)
        owned += p.owner_group == copy;
    EXPECT_EQ(owned, 2);
    EXPECT_EQ(object_lists().holes.size(), 2u);
    int walked = 0;
    // The total of two holes does not say where the second belongs; the walk from the copied group
    // must reach exactly one.
    for (auto& m : objects_group_members(copy, 1))
        walked += m.kind == OBJ_HOLE;
    EXPECT_EQ(walked, 1);
}

TEST_F(Create, MirroredCopiesAreShiftedOffNegativeCoordinates)
{
    add_group();
    int p = add(OBJ_PLANE, rect(80, 100, 130, 200));
    find_plane(p)->slope_direction = 0;  // towards decreasing x
    add(OBJ_DETAIL, {{90, 150, 0}, {120, 150, 0}});
    int copy = -1;
    // Vertical axis (parallel to y) at x = 50: x 130 goes to -30.
    ASSERT_EQ(objects_mirror(p, OBJ_PLANE, PNT2D{50, 0, 0}, PNT2D{50, 500, 0}, copy), 1);
    const PLANEOBJ_REC* c = find_plane(copy);
    // Reflection gives x from -30 to 20; adding 130 brings the lowest x to 100.
    EXPECT_NEAR(c->box.xmin, 100, 1e-9);
    EXPECT_NEAR(c->box.xmax, 150, 1e-9);  // 20 + 130
    EXPECT_NEAR(c->box.ymin, 100, 1e-9);  // y was never negative: not moved
    EXPECT_NEAR(c->slope_direction, 180, 1e-9);
    const DETAILOBJ_REC& d = object_lists().details.back();
    EXPECT_EQ(d.owner_plane, copy);
    // The detail moves by the plane's 130, not by a shift of its own: 90 reflects to 10 and lands
    // at 140, so it keeps its place in the plane.
    EXPECT_NEAR(d.points[0].x, 10 + 130, 1e-9);
    EXPECT_NEAR(d.points[1].x, -20 + 130, 1e-9);
    // The source is untouched.
    EXPECT_EQ(find_plane(p)->box.xmin, 80);
}

TEST_F(Create, MirrorAboutASlantedAxisReflects)
{
    PNT2D q{300, 100, 0};
    // The axis is the line y = x, so the two coordinates change places.
    mir_pnt(q, PNT2D{100, 100, 0}, PNT2D{200, 200, 0});
    EXPECT_NEAR(q.x, 100, 1e-9);
    EXPECT_NEAR(q.y, 300, 1e-9);
    PNT2D r{200, 100, 0};
    mir_pnt(r, PNT2D{0, 150, 0}, PNT2D{400, 150, 0});
    EXPECT_NEAR(r.y, 200, 1e-9);
    PNT2D c{300, 200, 0};
    // The offset from the centre turns from (100, 0) to (0, 100): a positive angle leads from x
    // towards y.
    rotate_pnt(c, PNT2D{200, 200, 0}, 90);
    EXPECT_NEAR(c.x, 200, 1e-9);
    EXPECT_NEAR(c.y, 300, 1e-9);
}

TEST_F(Create, APointAtXZeroIsMirroredLikeAnyOther)
{
    // An object corner may lie on x = 0; its mirror image must not stay behind.
    msgbox_script::clear_shown();
    PNT2D p{0, 50, 0};
    mir_pnt(p, PNT2D{100, 0, 0}, PNT2D{100, 300, 0});
    EXPECT_NEAR(p.x, 200, 1e-9);
    EXPECT_NEAR(p.y, 50, 1e-9);
    EXPECT_TRUE(msgbox_script::shown().empty());
}
