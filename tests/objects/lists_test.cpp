/*
 * Exercises the object lists through the free functions that add, delete, edit, move, rotate and
 * measure groups, planes, holes and details. The tests build a small scene with the fixture's
 * helpers, call a list function with an id and often a kind, then read the records back, mostly
 * through the find_ functions. Calls answer 1 or 0 and put further findings into reference
 * arguments, so a return value and a flag are often checked together. Ids and owners follow from
 * what already exists, so the order of the add calls is part of each scene.
 */
#include <gtest/gtest.h>

#include "objects_fixture.h"
#include "platform/msgbox.h"

using Lists = ObjectsTest;

TEST_F(Lists, IdsRunFromZeroAcrossKindsAndAreReused)
{
    // Groups, planes, holes and details draw from one run of ids, so three objects of different
    // kinds get 0, 1 and 2.
    int g = add_group();
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    int h = add(OBJ_HOLE, rect(150, 150, 200, 200));
    EXPECT_EQ(g, 0);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(h, 2);
    objects_delete_hole(h);
    objects_delete(p, OBJ_PLANE);
    EXPECT_EQ(objects_id_unused(1), 1);
    // The group still holds 0, so the lowest free ids 1 and 2 go to the next two objects, whatever
    // kind held them before.
    EXPECT_EQ(add(OBJ_DETAIL, {{110, 110, 0}, {120, 120, 0}}), 1);
    EXPECT_EQ(add(OBJ_HOLE, rect(150, 150, 200, 200)), 2);
    // A miss reads differently by function: kind 7 makes objects_delete answer 0, while
    // objects_delete_hole answers 1 although no hole has id 99.
    EXPECT_EQ(objects_delete(5, 7), 0);
    EXPECT_EQ(objects_delete_hole(99), 1);
}

TEST_F(Lists, GetAndPutWorkByIdAndKeepBoxesOfPoints)
{
    int p = add(OBJ_PLANE, rect(100, 120, 300, 340));
    PLANEOBJ_REC r;
    ASSERT_EQ(objects_get_plane(p, r), 1);
    EXPECT_DOUBLE_EQ(r.box.xmin, 100);
    EXPECT_DOUBLE_EQ(r.box.ymax, 340);
    // r is the test's own record, so the new elevation shows in the list only after the put.
    r.elevation = 7;
    EXPECT_EQ(objects_put_plane(p, r), 1);
    EXPECT_EQ(find_plane(p)->elevation, 7);
    EXPECT_EQ(objects_put_plane(p + 1, r), 0);
    HOLEOBJ_REC hole;
    // An id counts only together with its kind: the plane's id finds no hole.
    EXPECT_EQ(objects_get_hole(p, hole), 0);
}

TEST_F(Lists, DeletingAGroupTakesItsPlanesAndTheirMembers)
{
    int g = add_group();
    int g2 = add_group();
    int p1 = add_plane(g, rect(100, 100, 300, 300));
    int p2 = add_plane(g, rect(400, 100, 600, 300));
    int other = add_plane(g2, rect(700, 100, 900, 300));
    // No owner is passed; it follows from position. The hole lies inside p1, the detail inside p2
    // and the second hole inside the other group's plane.
    int h = add(OBJ_HOLE, rect(150, 150, 200, 200));
    int d = add(OBJ_DETAIL, {{420, 120, 0}, {480, 120, 0}});
    int h2 = add(OBJ_HOLE, rect(750, 150, 800, 200));
    EXPECT_EQ(find_hole(h)->owner_plane, p1);
    EXPECT_EQ(find_detail(d)->owner_plane, p2);

    // Takes p1 and its hole, but leaves the group and its second plane.
    objects_delete_plane(p1);
    EXPECT_EQ(find_hole(h), nullptr);
    EXPECT_NE(find_plane(p2), nullptr);
    EXPECT_NE(find_group(g), nullptr);

    // Deletion cascades two levels, from group to p2 to the detail on it, and stops at the other
    // group's objects.
    objects_delete_group(g);
    EXPECT_EQ(find_plane(p2), nullptr);
    EXPECT_EQ(find_detail(d), nullptr);
    EXPECT_NE(find_plane(other), nullptr);
    EXPECT_NE(find_hole(h2), nullptr);
}

TEST_F(Lists, PointEditsKeepLimitsAndBoxes)
{
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    int full = 0, refused = 0;
    // The new point goes in after index 1, so it becomes point 2 and the old point 2 moves to 3.
    EXPECT_EQ(objects_insertpoint(p, OBJ_PLANE, 1, 350, 200, full), 1);
    EXPECT_EQ(full, 0);
    // Points at the live record, so the edits below show through it without another lookup.
    PLANEOBJ_REC* r = find_plane(p);
    ASSERT_EQ(r->count, 5);
    EXPECT_DOUBLE_EQ(r->points[2].x, 350);
    EXPECT_DOUBLE_EQ(r->points[3].x, 300);  // later points moved up
    EXPECT_DOUBLE_EQ(r->box.xmax, 350);

    // With five points the valid indexes are 0 to 4.
    EXPECT_EQ(objects_setpoint(p, OBJ_PLANE, 5, 1, 1), 0);
    EXPECT_EQ(objects_setpoint(p, OBJ_PLANE, -1, 1, 1), 0);
    EXPECT_EQ(objects_setpoint(p, OBJ_PLANE, 2, 320, 200), 1);
    // The box also shrinks, from 350 to 320, so it is worked out again from the points and not
    // merely widened.
    EXPECT_DOUBLE_EQ(r->box.xmax, 320);

    EXPECT_EQ(objects_removepoint_plane(p, 2, refused), 1);
    EXPECT_EQ(objects_removepoint_plane(p, 0, refused), 1);
    EXPECT_EQ(r->count, 3);
    // Two removals took five points down to three, the fewest a plane may keep.
    EXPECT_EQ(objects_removepoint_plane(p, 0, refused), 0);
    EXPECT_EQ(refused, 1);

    std::vector<PNT2D> many(500);
    for (int i = 0; i < 500; ++i)
        many[i] = PNT2D{100.0 + i, 100.0 + (i % 2) * 50, 0};
    int big = add(OBJ_HOLE, many);
    // A hole of 500 points is full, so the insert answers 0, sets the flag and leaves the count
    // alone.
    EXPECT_EQ(objects_insertpoint(big, OBJ_HOLE, 10, 5, 5, full), 0);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(find_hole(big)->count, 500);

    int d = add(OBJ_DETAIL, {{110, 110, 0}, {150, 110, 0}});
    // A detail is a line of two points and takes neither a third nor the loss of one.
    EXPECT_EQ(objects_insertpoint(d, OBJ_DETAIL, 0, 120, 110, full), 0);
    EXPECT_EQ(objects_removepoint_detail(d, 0, refused), 0);
    EXPECT_EQ(refused, 1);
}

TEST_F(Lists, CheckOnlyMoveRefusesNegativeAndChangesNothing)
{
    int g = add_group();
    int p = add_plane(g, rect(100, 100, 300, 300));
    int h = add(OBJ_HOLE, rect(40, 150, 120, 200));  // mostly outside its plane
    ASSERT_EQ(find_hole(h)->owner_plane, p);
    int negative = 0;
    // The 1 asks for a check only. The plane would stop at x = 50, but its hole would go from 40
    // to -10, which sets the flag. The call still answers 1, so callers must look at the flag too.
    EXPECT_EQ(objects_move(g, OBJ_GROUP, -50, 0, 1, negative), 1);
    EXPECT_EQ(negative, 1);
    EXPECT_DOUBLE_EQ(find_plane(p)->points[0].x, 100);
    EXPECT_DOUBLE_EQ(find_hole(h)->points[0].x, 40);

    // At -30 the hole ends at x = 10, so the check passes and the same call with 0 carries it out.
    EXPECT_EQ(objects_move(p, OBJ_PLANE, -30, 10, 1, negative), 1);
    EXPECT_EQ(negative, 0);
    EXPECT_EQ(objects_move(p, OBJ_PLANE, -30, 10, 0, negative), 1);
    EXPECT_DOUBLE_EQ(find_plane(p)->points[0].x, 70);
    EXPECT_DOUBLE_EQ(find_hole(h)->points[0].x, 10);
    EXPECT_DOUBLE_EQ(find_hole(h)->box.ymin, 160);
    EXPECT_EQ(objects_move(99, OBJ_PLANE, 1, 1, 0, negative), 0);
}

TEST_F(Lists, RotatingAPlaneTurnsItsSlopeDirectionAndMembers)
{
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    int d = add(OBJ_DETAIL, {{150, 200, 0}, {250, 200, 0}});
    find_plane(p)->slope_direction = 300;
    int negative = 0;
    // The direction wraps at 360: 300 + 90 = 390 becomes 30.
    ASSERT_EQ(objects_rotate(p, OBJ_PLANE, 200, 200, 90, 0, negative), 1);
    EXPECT_EQ(negative, 0);
    EXPECT_NEAR(find_plane(p)->slope_direction, 30, 1e-9);
    const DETAILOBJ_REC* r = find_detail(d);
    // Bearing 180 (increasing x) turned by 90 is 270 (increasing y).
    EXPECT_NEAR(r->points[1].x, 200, 1e-9);
    EXPECT_NEAR(r->points[1].y, 250, 1e-9);
    EXPECT_NEAR(r->box.ymin, 150, 1e-9);

    // Half a turn about the origin makes the coordinates negative; being a check only, it leaves
    // the direction at 30.
    EXPECT_EQ(objects_rotate(p, OBJ_PLANE, 0, 0, 180, 1, negative), 1);
    EXPECT_EQ(negative, 1);
    EXPECT_NEAR(find_plane(p)->slope_direction, 30, 1e-9);
}

TEST_F(Lists, EdgesWrapAndRefuseOutOfRange)
{
    int p = add(OBJ_PLANE, rect(100, 100, 300, 300));
    PNT2D a, b;
    // Edge 3 closes the outline, from the last corner (100, 300) back to point 0.
    ASSERT_EQ(objects_get_edge(p, OBJ_PLANE, 3, a, b), 1);
    EXPECT_DOUBLE_EQ(a.x, 100);
    EXPECT_DOUBLE_EQ(a.y, 300);
    EXPECT_DOUBLE_EQ(b.y, 100);
    EXPECT_EQ(objects_get_edge(p, OBJ_PLANE, 4, a, b), 0);
    // A refused call clears the point, which held x = 100 until now.
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(objects_get_edge(p, OBJ_GROUP, 0, a, b), 0);
}

TEST_F(Lists, NegativeElevationRaisesAllPlanesWithOneWarning)
{
    int g = add_group();
    int p1 = add_plane(g, rect(100, 100, 300, 300));
    int p2 = add_plane(g, rect(400, 100, 600, 300));
    find_plane(p2)->elevation = 3;
    msgbox_script::expect(IDOK, "eliminate negative elevations");
    // The value is meant for the lowest plane and the others shift along. That would give -5 and
    // -2, so both are raised by 5, to 0 and 3.
    objects_group_setelevation(g, -5);
    EXPECT_DOUBLE_EQ(find_plane(p1)->elevation, 0);
    EXPECT_DOUBLE_EQ(find_plane(p2)->elevation, 3);
    double low = -1;
    EXPECT_EQ(objects_group_minelevation(g, low), 1);
    EXPECT_EQ(low, 0);
    // The lowest plane goes from 0 to 2, so p2 follows from 3 to 5.
    objects_group_setelevation(g, 2);
    EXPECT_DOUBLE_EQ(find_plane(p2)->elevation, 5);
    EXPECT_EQ(objects_group_minelevation(99, low), 0);
}

TEST_F(Lists, GroupPartialTypeAndSequenceSyncAndPush)
{
    int g = add_group();
    int p1 = add_plane(g, rect(100, 100, 300, 300));
    int p2 = add_plane(g, rect(400, 100, 600, 300));
    find_plane(p1)->partial_type = 0;
    find_plane(p2)->partial_type = 1;
    find_plane(p2)->partial_offset = 2.5;
    objects_group_sync_partialtype(p1);
    // The planes disagree (0 and 1), which the group records as 5.
    EXPECT_EQ(find_group(g)->coverage.partial_type, 5);
    // Pushing 5 leaves the planes' own types and offsets as they are; pushing 2 below overwrites
    // both types and clears the offset.
    objects_group_push_partialtype(g);
    EXPECT_EQ(find_plane(p2)->partial_type, 1);
    EXPECT_EQ(find_plane(p2)->partial_offset, 2.5);
    find_group(g)->coverage.partial_type = 2;
    objects_group_push_partialtype(g);
    EXPECT_EQ(find_plane(p1)->partial_type, 2);
    EXPECT_EQ(find_plane(p2)->partial_type, 2);
    EXPECT_EQ(find_plane(p2)->partial_offset, 0);

    find_plane(p2)->sequence_type = 1;
    objects_group_sync_sequence(p2);
    // For the sequence, 2 marks planes that disagree; once both hold 1 the group takes 1.
    EXPECT_EQ(find_group(g)->coverage.sequence_type, 2);
    find_plane(p1)->sequence_type = 1;
    objects_group_sync_sequence(p2);
    EXPECT_EQ(find_group(g)->coverage.sequence_type, 1);
    EXPECT_EQ(objects_group_sync_sequence(77), 0);
}

TEST_F(Lists, OwnerGroupCurrentObjectAndParkedLists)
{
    int g = add_group();
    int p = add_plane(g, rect(100, 100, 300, 300));
    int d = add(OBJ_DETAIL, {{150, 200, 0}, {250, 200, 0}});
    int owner = 0;
    EXPECT_EQ(objects_get_ownergroup(d, OBJ_DETAIL, owner), 1);
    EXPECT_EQ(owner, g);
    // No group has id 42, so the lookup from detail to plane to group fails and hands back -1.
    find_plane(p)->owner_group = 42;
    EXPECT_EQ(objects_get_ownergroup(d, OBJ_DETAIL, owner), 0);
    EXPECT_EQ(owner, -1);

    set_currentobject(p, OBJ_PLANE);
    object_lists().pick_id = p;
    // 0 parks the lists together with the current object and the pick id, leaving empty ones; 1
    // brings them back.
    objects_swap_lists(0);
    int id = 0, kind = 0;
    get_currentobject(id, kind);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(object_lists().planes.empty());
    // This group goes into the temporary lists and is gone after the swap back, which leaves just
    // the first one.
    add_group();
    objects_swap_lists(1);
    get_currentobject(id, kind);
    EXPECT_EQ(id, p);
    EXPECT_EQ(kind, OBJ_PLANE);
    EXPECT_EQ(object_lists().pick_id, p);
    EXPECT_EQ(object_lists().groups.size(), 1u);

    objects_free();
    get_currentobject(id, kind);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(object_lists().pick_id, -1);
}

TEST_F(Lists, IdListsKeepNewestFirstWithoutRepeats)
{
    OBJ_IDLIST list;
    objects_add_unique_id(list, 4);
    objects_add_unique_id(list, 7);
    // A repeated id is dropped and does not move to the front, so the list stays 7, 4.
    objects_add_unique_id(list, 4);
    int id = -1, pos = -1;
    EXPECT_EQ(objects_idlist_get(list, 0, id), 1);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(objects_idlist_indexof(list, 4, pos), 1);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(objects_idlist_get(list, 2, id), 0);
    EXPECT_EQ(objects_idlist_contains(list, 5), 0);
    objects_idlist_free(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(Lists, ExtentsOfAllCurrentAndGroup)
{
    double x1, y1, x2, y2;
    EXPECT_EQ(objects_extents(x1, y1, x2, y2), 0);
    int g = add_group();
    add_plane(g, rect(100, 100, 300, 300));
    add_plane(g, rect(400, 50, 600, 200));
    add(OBJ_DETAIL, {{150, 350, 0}, {250, 360, 0}});
    // y runs from 50, the second plane's lower side, to 360, the detail's upper end.
    ASSERT_EQ(objects_extents(x1, y1, x2, y2), 1);
    EXPECT_EQ(x1, 100);
    EXPECT_EQ(y1, 50);
    EXPECT_EQ(x2, 600);
    EXPECT_EQ(y2, 360);
    set_currentobject(g, OBJ_GROUP);
    ASSERT_EQ(objects_current_extents(x1, y1, x2, y2), 1);
    // The group's extents leave out the detail beyond its planes, so y stops at 300.
    EXPECT_EQ(y2, 300);
}
