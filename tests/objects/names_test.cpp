/*
 * Exercises how objects get their names and how they are listed and walked. Automatic names and
 * the uniqueness check look at objects and named sections together and ignore case. The walks are
 * driven by the caller, who hands the last name or the last id and kind back in to get the next
 * one. Some tests push records straight into the lists to set up names that would be slow or
 * awkward to reach otherwise.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/storehooks.h"
#include "objects_fixture.h"
#include "platform/msgbox.h"

using Names = ObjectsTest;

TEST_F(Names, AutomaticNamesSkipTakenNamesIgnoringCase)
{
    add_plane(-1, rect(100, 100, 300, 300), "Plane_A");
    add_plane(-1, rect(100, 100, 300, 300), "plane_b");
    char name[OBJ_NAME_SIZE];
    EXPECT_EQ(objects_autoname(OBJ_PLANE, name), 1);
    // A and B are both taken, the second in lower case, so the first free letter is C.
    EXPECT_STREQ(name, "Plane_C");

    object_lists().planes.clear();
    // With the planes gone, the section alone still blocks A, so B comes next.
    add_named_section("PLANE_A");
    EXPECT_EQ(objects_autoname(OBJ_PLANE, name), 1);
    EXPECT_STREQ(name, "Plane_B");

    object_settings().nametype[OBJ_PLANE] = NAMETYPE_LOWER;
    object_settings().prefix[OBJ_PLANE] = "";
    EXPECT_EQ(objects_autoname(OBJ_PLANE, name), 1);
    EXPECT_STREQ(name, "a");
}

TEST_F(Names, AlphabeticalNamesGrowToTwoAndThreeLetters)
{
    object_settings().prefix[OBJ_GROUP] = "G";
    auto& groups = object_lists().groups;
    // Takes GA to GZ, so the single letters run out and the next name has two.
    for (int i = 0; i < 26; ++i) {
        GROUPOBJ_REC g;
        g.id = 100 + i;
        std::string n = "G" + std::string(1, static_cast<char>('A' + i));
        objname_set(g.name, n.c_str());
        groups.push_back(g);
    }
    char name[OBJ_NAME_SIZE];
    objects_autoname(OBJ_GROUP, name);
    EXPECT_STREQ(name, "GAA");
    GROUPOBJ_REC g;
    g.id = 500;
    objname_set(g.name, "GAA");
    groups.push_back(g);
    objects_autoname(OBJ_GROUP, name);
    EXPECT_STREQ(name, "GAB");
}

TEST_F(Names, NumericalNamesEndInKablooie)
{
    auto& details = object_lists().details;
    // Room for the whole run up front spares the vector from moving its records as it grows.
    details.reserve(9999);
    for (int n = 1; n <= 9999; ++n) {
        DETAILOBJ_REC d;
        d.id = n;
        objname_set(d.name, ("Detail_" + std::to_string(n)).c_str());
        details.push_back(d);
    }
    char name[OBJ_NAME_SIZE];
    // Numbers stop at 9999. With them all taken the call answers 0 but still fills in a fallback
    // name.
    EXPECT_EQ(objects_autoname(OBJ_DETAIL, name), 0);
    EXPECT_STREQ(name, "KABLOOIE");
    // Frees just Detail_9999, the last name the search can reach.
    details.pop_back();
    EXPECT_EQ(objects_autoname(OBJ_DETAIL, name), 1);
    EXPECT_STREQ(name, "Detail_9999");
}

TEST_F(Names, SectionNameCheckSeesObjects)
{
    add_group();
    add_named_section("ROOF1");
    // The second argument decides whether a clash is announced: 0 stays silent, 1 shows the
    // warning scripted below.
    EXPECT_EQ(check_uniquename("group_a", 0), 0);
    EXPECT_EQ(objects_name_unused("GROUP_A"), 0);
    msgbox_script::expect(IDOK, "WARNING: GROUP_A already exists (object).");
    EXPECT_EQ(check_uniquename("GROUP_A", 1), 0);
    msgbox_script::expect(IDOK, "WARNING: ROOF1 already exists (roof).");
    EXPECT_EQ(check_uniquename("ROOF1", 1), 0);
    EXPECT_EQ(check_uniquename("Group_B", 1), 1);
}

TEST_F(Names, NextByNameWalksInNameOrderPerOwner)
{
    int g = add_group();
    add_plane(g, rect(100, 100, 300, 300), "b");
    int a = add_plane(g, rect(100, 100, 300, 300), "A");
    add_plane(g, rect(100, 100, 300, 300), "c");
    add_plane(-1, rect(100, 100, 300, 300), "AA");
    // An empty name starts the walk; each call replaces it with the next one until the call
    // answers 0.
    char name[OBJ_NAME_SIZE] = "";
    int id = -1;
    std::string seen;
    while (objects_nextbyname(OBJ_PLANE, g, name, id))
        seen += std::string(name) + ",";
    EXPECT_EQ(seen, "A,b,c,");
    name[0] = '\0';
    // Owner -1 takes in planes of any owner, so A from the group comes first and then AA.
    ASSERT_EQ(objects_nextbyname(OBJ_PLANE, -1, name, id), 1);
    EXPECT_EQ(id, a);
    ASSERT_EQ(objects_nextbyname(OBJ_PLANE, -1, name, id), 1);
    EXPECT_STREQ(name, "AA");
    name[0] = '\0';
    EXPECT_EQ(objects_nextbyname(OBJ_HOLE, -1, name, id), 0);
}

TEST_F(Names, ObjectTreeListsGroupsPlanesAndMembersByName)
{
    // Made first but named Zed, so it shows that the tree goes by name and not by id.
    int g2 = add_group();
    objname_set(find_group(g2)->name, "Zed");
    int g1 = add_group();
    int p = add_plane(g1, rect(100, 100, 300, 300), "Roof");
    add(OBJ_DETAIL, {{150, 200, 0}, {250, 200, 0}});
    add(OBJ_HOLE, rect(150, 150, 200, 200));
    int stray = add(OBJ_HOLE, rect(150, 150, 200, 200));
    // No plane has id 77, so this hole has no place in the tree, and its index falls back to 0,
    // the [NONE] entry.
    find_hole(stray)->owner_plane = 77;
    auto entries = objecttree_entries();
    std::vector<std::string> want{"[NONE]", "Group_A", "  Roof", "    Cutout_A", "    Detail_1", "Zed"};
    EXPECT_EQ(entries, want);

    int hole = -1;
    objects_id_byname(OBJ_HOLE, "Cutout_A", hole);
    EXPECT_EQ(objecttree_index(entries, hole, OBJ_HOLE), 3);
    EXPECT_EQ(objecttree_index(entries, -1, OBJ_HOLE), 0);
    EXPECT_EQ(objecttree_index(entries, stray, OBJ_HOLE), 0);

    int kind = 0, id = 0;
    // The lookup takes the row and its text with the indent, and ignores case.
    EXPECT_EQ(objecttree_lookup(3, "    cutout_a", kind, id), 1);
    EXPECT_EQ(kind, OBJ_HOLE);
    EXPECT_EQ(id, hole);
    EXPECT_EQ(objecttree_lookup(2, "  Roof", kind, id), 1);
    EXPECT_EQ(id, p);
    EXPECT_EQ(objecttree_lookup(0, "[NONE]", kind, id), 1);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(objecttree_lookup(4, "gone", kind, id), 0);
}

TEST_F(Names, GroupMembersWalkPlanesThenHolesThenDetails)
{
    int g = add_group();
    int p1 = add_plane(g, rect(100, 100, 300, 300), "P1");
    int p2 = add_plane(g, rect(400, 100, 600, 300), "P2");
    int h = add(OBJ_HOLE, rect(450, 150, 500, 200));
    int d = add(OBJ_DETAIL, {{420, 120, 0}, {480, 120, 0}});
    ASSERT_EQ(find_hole(h)->owner_plane, p2);
    int id = -1, kind = -1;
    ASSERT_EQ(objects_group_firstmember(g, 0, id, kind), 1);
    EXPECT_EQ(id, p1);
    std::vector<int> walk{id};
    for (int i = 0; i < 3; ++i) {
        // id and kind are both input and output. With 0 for details, the walk goes from the last
        // hole back to p1.
        objects_group_nextmember(g, id, kind, 0, id, kind);
        walk.push_back(id);
    }
    EXPECT_EQ(walk, (std::vector<int>{p1, p2, h, p1}));
    objects_group_prevmember(g, p1, OBJ_PLANE, 0, id, kind);
    EXPECT_EQ(id, h);
    // Stepping back from the first member wraps to the end, which is the detail once details are
    // let in.
    objects_group_prevmember(g, p1, OBJ_PLANE, 1, id, kind);
    EXPECT_EQ(id, d);
    EXPECT_EQ(kind, OBJ_DETAIL);
    objects_group_lastmember(g, 0, id, kind);
    EXPECT_EQ(id, h);
    EXPECT_EQ(objects_group_nextmember(g, 99, OBJ_PLANE, 1, id, kind), 0);
    EXPECT_EQ(objects_group_firstmember(g + 100, 1, id, kind), 0);
}

TEST_F(Names, GroupNamesAndListing)
{
    int g1 = add_group();
    int g2 = add_group();
    char name[OBJ_NAME_SIZE];
    // The index counts from 0, so 1 is the second group; 2 is past the end and empties the name.
    EXPECT_EQ(objects_groupname_byindex(1, name), 1);
    EXPECT_STREQ(name, "Group_B");
    EXPECT_EQ(objects_groupname_byindex(2, name), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(objects_get_groupname(g1, name), 1);
    EXPECT_STREQ(name, "Group_A");

    int p = add_plane(g2, rect(100, 100, 300, 300));
    set_currentobject(p, OBJ_PLANE);
    // With 1 the group counts as listed because the current plane belongs to it; with 0 just the
    // name list decides.
    EXPECT_EQ(objects_group_listed(g2, 1), 1);
    EXPECT_EQ(objects_group_listed(g2, 0), 0);
    namelist_add("GROUP_A", 0);
    EXPECT_EQ(objects_group_listed(g1, 0), 1);
}
