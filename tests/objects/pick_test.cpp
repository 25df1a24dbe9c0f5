/*
 * Checks how a click or rectangle is matched against planes, holes, details and groups. The first
 * tests call the polygon routines directly on a point array; the later ones build objects through
 * the fixture and search the shared object lists. Repeated clicks depend on state: objects_pick
 * keeps its last result in object_lists and steps on from it, so the order of the pick calls
 * within a test is part of what is tested. World and pixel coordinates coincide except in the
 * scaled view test.
 */
#include <gtest/gtest.h>

#include <utility>

#include "objects_fixture.h"

using Pick = ObjectsTest;

namespace {

// Both values start at -2 because -1 is the answer for a miss, so an output left unwritten shows
// up in the comparison. The return value is dropped; a test that needs it calls objects_pick
// itself.
std::pair<int, int> pick(int x, int y)
{
    int id = -2, kind = -2;
    objects_pick(x, y, id, kind);
    return {id, kind};
}

}  // namespace

TEST_F(Pick, PolygonTestsUseThePickBox)
{
    auto pts = rect(100, 100, 300, 300);
    OBJ_BOX box = polygon_extents(4, pts.data());
    int i = -2, j = -2;
    // The third argument chooses corners (0) or edges (1). The click is 5 off the corner (300,
    // 300), which is index 2; a corner hit has no second index, so j becomes -1.
    EXPECT_EQ(polygon_hittest(305, 295, 0, 4, pts.data(), box, i, j), 1);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, -1);
    // The click is 5 off the edge y = 300, so i and j are the indexes of its two ends, 2 and 3.
    EXPECT_EQ(polygon_hittest(200, 295, 1, 4, pts.data(), box, i, j), 1);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, 3);
    // The middle lies 100 from each edge, and a miss resets i to -1 instead of keeping the earlier
    // 2.
    EXPECT_EQ(polygon_hittest(200, 200, 1, 4, pts.data(), box, i, j), 0);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(polygon_hittest(500, 500, 0, 4, pts.data(), box, i, j), 0);

    EXPECT_EQ(polygon_pixel_inside(200, 200, 4, pts.data(), box), 1);
    // The inside test reaches past the outline by the pick box: 8 beyond the edge at x = 300 still
    // counts, 12 beyond does not.
    EXPECT_EQ(polygon_pixel_inside(308, 200, 4, pts.data(), box), 1);
    EXPECT_EQ(polygon_pixel_inside(312, 200, 4, pts.data(), box), 0);

    // This test has no such margin: the corner itself belongs to the polygon, one unit outside
    // does not.
    EXPECT_EQ(polygon_contains_point(300, 300, 4, pts.data(), box), 1);
    EXPECT_EQ(polygon_contains_point(150, 250, 4, pts.data(), box), 1);
    EXPECT_EQ(polygon_contains_point(301, 250, 4, pts.data(), box), 0);
}

TEST_F(Pick, ABiggerPickBoxSettingReachesFarther)
{
    auto pts = rect(100, 100, 300, 300);
    OBJ_BOX box = polygon_extents(4, pts.data());
    int i, j;
    // The click is exactly 14 from the corner in x, so it misses with the default box and hits
    // once the half size is 14. The limit itself is therefore included.
    EXPECT_EQ(polygon_hittest(314, 300, 0, 4, pts.data(), box, i, j), 0);
    program_settings().selectboxsize = 5;  // half size (20 + 8) / 2 = 14
    EXPECT_EQ(polygon_hittest(314, 300, 0, 4, pts.data(), box, i, j), 1);
}

TEST_F(Pick, RectanglesInsideAroundAndAcross)
{
    auto pts = rect(100, 100, 300, 300);
    OBJ_BOX box = polygon_extents(4, pts.data());
    auto touches = [&](double x1, double y1, double x2, double y2) {
        return objects_rect_touches_polygon(4, pts.data(), box, PNT2D{x1, y1, 0}, PNT2D{x2, y2, 0});
    };
    EXPECT_EQ(touches(150, 150, 160, 160), 1);   // wholly inside
    EXPECT_EQ(touches(400, 400, 50, 50), 1);     // encloses it, corners in any order
    EXPECT_EQ(touches(250, 50, 260, 400), 1);    // a strip across
    EXPECT_EQ(touches(310, 310, 400, 400), 0);   // beside it
    // The long side of the triangle runs along x + y = 400. The tested rectangle starts at 280 +
    // 280 = 560, beyond that side but still inside the extents, so comparing extents alone would
    // wrongly report a touch.
    std::vector<PNT2D> tri{{100, 100, 0}, {300, 100, 0}, {100, 300, 0}};
    OBJ_BOX tbox = polygon_extents(3, tri.data());
    EXPECT_EQ(objects_rect_touches_polygon(3, tri.data(), tbox, PNT2D{280, 280, 0}, PNT2D{295, 295, 0}), 0);
}

TEST_F(Pick, InnerPlaneWinsWhateverTheOrder)
{
    int g = add_group();
    int inner = add_plane(g, rect(150, 150, 250, 250));
    int outer = add_plane(g, rect(100, 100, 400, 400));
    int id = -1;
    ASSERT_EQ(objects_find_plane_at(200, 200, id), 1);
    EXPECT_EQ(id, inner);
    // (350, 350) lies in the outer plane only, so the inner one must not be preferred where it is
    // not hit.
    ASSERT_EQ(objects_find_plane_at(350, 350, id), 1);
    EXPECT_EQ(id, outer);

    // Emptying the lists allows the same two planes to be added in the opposite order; the ids
    // from the first half are replaced.
    objects_free();
    g = add_group();
    outer = add_plane(g, rect(100, 100, 400, 400));
    inner = add_plane(g, rect(150, 150, 250, 250));
    ASSERT_EQ(objects_find_plane_at(200, 200, id), 1);
    EXPECT_EQ(id, inner);
    ASSERT_EQ(objects_find_group_at(200, 200, id), 1);
    EXPECT_EQ(id, g);
}

TEST_F(Pick, AHoleOutsideItsPlaneLeadsToTheOwner)
{
    add_group();
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    int h = add(OBJ_HOLE, rect(500, 500, 600, 600));
    ASSERT_EQ(find_hole(h)->owner_plane, p);  // no point inside: the first plane
    int id = -1;
    // The point is far from the plane and inside the hole only, so the hit comes from the hole and
    // the id reported is that of its owner.
    ASSERT_EQ(objects_find_plane_at(550, 550, id), 1);
    EXPECT_EQ(id, p);
    EXPECT_EQ(objects_find_plane_at(1000, 1000, id), 0);
    EXPECT_EQ(id, -1);
}

// Three clicks on one pixel step from the group to the plane and back to the group, as there is no
// other candidate to go on to.
TEST_F(Pick, GroupAndPlaneAlternate)
{
    int g = add_group();
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    EXPECT_EQ(pick(200, 200), std::make_pair(g, int(OBJ_GROUP)));
    EXPECT_EQ(pick(200, 200), std::make_pair(p, int(OBJ_PLANE)));
    EXPECT_EQ(pick(200, 200), std::make_pair(g, int(OBJ_GROUP)));
}

TEST_F(Pick, OverlappingPlanesCycleAfterTheGroup)
{
    int g = add_group();
    int p1 = add(OBJ_PLANE, rect(100, 100, 300, 300));
    int p2 = add(OBJ_PLANE, rect(200, 200, 400, 400));
    EXPECT_EQ(pick(250, 250).first, g);
    EXPECT_EQ(pick(250, 250).first, p2);  // the later plane is the first candidate
    // Once past the group the clicks go round the two planes and do not come back to the group.
    EXPECT_EQ(pick(250, 250).first, p1);
    EXPECT_EQ(pick(250, 250).first, p2);

    int id = 0, kind = 0;
    // A click on nothing also clears the remembered pick, which is why the next click on the
    // planes starts at the group again.
    EXPECT_EQ(objects_pick(900, 900, id, kind), 0);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(object_lists().pick_id, -1);
    EXPECT_EQ(pick(250, 250).first, g);
}

TEST_F(Pick, PlaneHolesAndDetailsCycleWithinThePlane)
{
    int g = add_group();
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    int h1 = add(OBJ_HOLE, rect(150, 150, 250, 250));
    int h2 = add(OBJ_HOLE, rect(180, 180, 220, 220));
    int d = add(OBJ_DETAIL, {{120, 200, 0}, {280, 200, 0}});
    EXPECT_EQ(pick(200, 200).first, g);
    EXPECT_EQ(pick(200, 200), std::make_pair(p, int(OBJ_PLANE)));
    // The detail also runs through (200, 200), yet once a hole is reached the clicks alternate
    // between the two holes.
    EXPECT_EQ(pick(200, 200), std::make_pair(h2, int(OBJ_HOLE)));
    EXPECT_EQ(pick(200, 200), std::make_pair(h1, int(OBJ_HOLE)));
    EXPECT_EQ(pick(200, 200), std::make_pair(h2, int(OBJ_HOLE)));

    // From a hole, a click where only the plane and the detail are goes
    // on to the detail of the same plane, then to the plane.
    EXPECT_EQ(pick(130, 200), std::make_pair(d, int(OBJ_DETAIL)));
    EXPECT_EQ(pick(130, 200), std::make_pair(p, int(OBJ_PLANE)));
    EXPECT_EQ(pick(130, 200), std::make_pair(d, int(OBJ_DETAIL)));
}

TEST_F(Pick, AClickElsewhereContinuesFromTheRememberedPlaneOrGroup)
{
    int g = add_group();
    int p1 = add(OBJ_PLANE, rect(100, 100, 300, 300));
    int h = add(OBJ_HOLE, rect(150, 150, 180, 180));
    int p3 = add(OBJ_PLANE, rect(400, 400, 500, 500));
    int other = add_group();
    int p4 = add_plane(other, rect(600, 600, 700, 700));
    // The rest of the test relies on p3 sharing a group with p1, although a hole was added between
    // them.
    ASSERT_EQ(find_plane(p3)->owner_group, g);

    // Remembered plane not under the pixel: a plane of its group that is.
    EXPECT_EQ(pick(200, 200).first, g);
    EXPECT_EQ(pick(200, 200), std::make_pair(p1, int(OBJ_PLANE)));
    EXPECT_EQ(pick(450, 450), std::make_pair(p3, int(OBJ_PLANE)));
    // Of another group: the default, its group.
    EXPECT_EQ(pick(650, 650), std::make_pair(other, int(OBJ_GROUP)));
    EXPECT_EQ(pick(650, 650), std::make_pair(p4, int(OBJ_PLANE)));

    // Remembered hole not under the pixel: its plane when that is.
    EXPECT_EQ(pick(165, 165).first, g);
    EXPECT_EQ(pick(165, 165).first, p1);
    EXPECT_EQ(pick(165, 165), std::make_pair(h, int(OBJ_HOLE)));
    EXPECT_EQ(pick(250, 250), std::make_pair(p1, int(OBJ_PLANE)));
    // ... else a plane of the plane's group.
    EXPECT_EQ(pick(165, 165), std::make_pair(h, int(OBJ_HOLE)));
    EXPECT_EQ(pick(450, 450), std::make_pair(p3, int(OBJ_PLANE)));
}

TEST_F(Pick, GroupHitTestStopsAtTwentyEntries)
{
    int g = add_group();
    int p = add(OBJ_PLANE, std::vector<PNT2D>(25, PNT2D{200, 200, 0}));
    ASSERT_EQ(find_plane(p)->count, 25);
    int count = 0;
    std::vector<OBJWALK_ENTRY> entries;
    // Coincident points: every plane and hole hit counts once per object,
    // so stack 25 one-point holes on the plane's point.
    for (int i = 0; i < 25; ++i)
        find_hole(add(OBJ_HOLE, {{200, 200, 0}, {200, 200, 0}, {200, 200, 0}}))->owner_plane = p;
    // One plane and 25 holes make 26 candidates, and the list is cut at 20. The plane's 25
    // coincident points take one entry, so entry 1 is already a hole.
    EXPECT_EQ(objects_hittest_group(g, 200, 200, 0, 0, 1, count, entries), 1);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries[0].id, p);
    EXPECT_EQ(entries[1].kind, OBJ_HOLE);
    // With the fifth argument 1 the search ends at the first hit. The count is set anew, not added
    // to the 20 from the call before.
    EXPECT_EQ(objects_hittest_group(g, 200, 200, 0, 1, 1, count, entries), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(objects_hittest_group(g + 1000, 200, 200, 0, 0, 1, count, entries), 0);
}

TEST_F(Pick, PointsEdgesAndTheReferencePoint)
{
    add_group();
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    add(OBJ_DETAIL, {{500, 500, 0}, {600, 500, 0}});
    PNT2D a, b;
    ASSERT_EQ(objects_pick_point(298, 103, 0, a, b), 1);
    EXPECT_EQ(a.x, 300);
    EXPECT_EQ(a.y, 100);
    // The click is 5 off the detail's line and 50 from either end, so edge mode returns both ends
    // while point mode finds nothing.
    ASSERT_EQ(objects_pick_point(550, 505, 1, a, b), 1);
    EXPECT_EQ(a.x, 500);
    EXPECT_EQ(b.x, 600);
    EXPECT_EQ(objects_pick_point(550, 505, 0, a, b), 0);

    int id = -1, kind = -1, i = -1, j = -1;
    ASSERT_EQ(objects_hittest_any(200, 105, 1, -1, -1, id, kind, i, j), 1);
    EXPECT_EQ(id, p);
    // Naming the plane by id and kind leaves it out of the search, and nothing else is near this
    // pixel.
    EXPECT_EQ(objects_hittest_any(200, 105, 1, p, OBJ_PLANE, id, kind, i, j), 0);

    // Static storage lets the lambda write to it without a capture.
    static PNT2D seen;
    set_objects_refpoint_setter([](double x, double y) { seen = PNT2D{x, y, 0}; });
    set_currentobject(0, OBJ_GROUP);
    refpoint_to_currentobject();
    EXPECT_EQ(seen.x, 100);
    EXPECT_EQ(seen.y, 100);
    // With no current object the setter is still called, with -1, so the old (100, 100) does not
    // stay.
    set_currentobject(-1, OBJ_NONE);
    refpoint_to_currentobject();
    EXPECT_EQ(seen.x, -1);
    set_objects_refpoint_setter(nullptr);
}

TEST_F(Pick, AScaledViewMapsPixelsToWorld)
{
    // 2 world units per pixel, x to the left as on the plan view.
    set_objects_viewmap([](std::int32_t sx, std::int32_t sy, double& x, double& y) { x = 1000 - 2.0 * sx; y = 2.0 * sy; },
                        [](std::int32_t px, double& len) { len = 2.0 * px; });
    add_group();
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    int id = -1;
    ASSERT_EQ(objects_find_plane_at(400, 100, id), 1);  // world (200, 200)
    EXPECT_EQ(id, p);
    EXPECT_EQ(objects_find_plane_at(100, 100, id), 0);  // world (800, 200)
    PNT2D a, b;
    // The hit is 14 world units off the corner in x, which is 7 pixels here. The pick box must be
    // converted by the length function too, since a reach of under 12 world units would miss.
    ASSERT_EQ(objects_pick_point(357, 147, 0, a, b), 1);  // world (286, 294)
    EXPECT_EQ(a.x, 300);
}
