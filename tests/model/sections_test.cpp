/*
 * Drives the section store through its free functions and checks the records, links, files and
 * message boxes that come out. The store is shared state (the section list, the current section,
 * the section stack, the defaults records), so the tests on the fixture call new_project() before
 * they add anything. Many tests then write record fields directly, to set up lists that ordinary
 * calls would not produce, and call s_compact_list or a lookup on them. Message boxes and dialogs
 * are scripted ahead of the call that raises them. The last test stands apart and checks the write
 * ticks of a point list without any project.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/message.h"
#include "platform/msgbox.h"
#include "tests/model/store_fixture.h"
#include "tests/support/driver.h"

namespace {

// Gives the section numbers in list order, with the root's 0 first. After a compaction this must
// read 0, 1, 2 and so on, as numbers then equal places.
std::vector<int> numbers()
{
    std::vector<int> out;
    for (auto& n : sec_list())
        out.push_back(n->rec.number);
    return out;
}

// Returns a copy of the record, so a change to it reaches the store only through s_put_rec. A name
// that is not found fails the test but does not stop it, because a function that returns a value
// cannot use ASSERT.
SECT_REC rec_named(const char* name)
{
    SECT_REC r;
    EXPECT_EQ(s_find_name(name, r), 0) << name;
    return r;
}

}  // namespace

// Pins the byte layout of the project files by reading raw values at fixed offsets, then reads the
// files back and compares packed records. A field that moves, grows or changes type in the packing
// shows up here as a wrong size or value.
TEST_F(StoreTest, ProjectFilesHaveTheRecordLayoutsAndReadBackEqual)
{
    new_project();
    // The two origins get four different values so that a swap of x and y, or of the two origins,
    // shows in the root's shape file: 9000 and 8000 at offsets 4 and 12, 1000 and 2000 at 24 and
    // 32.
    put_mem_org(0, 9000, 8000);
    put_mem_org(1, 1000, 2000);
    int a = add_section("north wing", SK_REGULAR, {1000, 1000, 3000, 1000, 3000, 2500, 1000, 2500});
    add_pnt(PL_LOWAREA, 1100, 1100, 0, 30, 2.5, 1.25, 5, -1, -1);
    add_pnt(PL_DETAILS, 1000, 1000, 0, -1, 0, 0, 0, -1, -1);
    // The second detail point links back to the first. The separator then links back to this one
    // through the id kept in last, which is the 6 expected in the separator's record further down.
    int last = add_pnt(PL_DETAILS, 3000, 1000, 0, -1, 0, 0, 0, get_last_pnt(PL_DETAILS), -1);
    add_pnt(PL_DETAILS, SEPARATOR_X, AD_VALLEY, 0, -1, 0, 0, 0, last, -1);
    // A first argument of 1 writes the project's own files. The snapshot test passes 0 and a slot
    // number instead, and finds its files in the temporary directory.
    ASSERT_EQ(write_sections(1, 0), 1);
    ASSERT_EQ(write_inflist(1, 0), 1);

    std::string sec = read_file(project_file("FILE00.SEC"));
    // Two bytes of header and two records of 88 bytes, 178 in all. The root has a record too,
    // although the leading value is 1.
    ASSERT_EQ(sec.size(), 2u + 2 * 88);
    EXPECT_EQ(raw_i16(sec, 0), 1);
    // Root record.
    EXPECT_EQ(raw_i16(sec, 2 + 0), 0);
    // The root's first-child link, at offset 6 of its record, carries the new section's number.
    EXPECT_EQ(raw_i16(sec, 2 + 6), a);
    EXPECT_EQ(raw_text(sec, 2 + 42, 21), "PROJECT");
    EXPECT_EQ(raw_text(sec, 2 + 63, 21), "SECT00");
    // The section's record.
    const std::size_t r = 2 + 88;
    EXPECT_EQ(raw_i16(sec, r + 0), a);
    EXPECT_EQ(raw_i16(sec, r + 2), 1);   // info index
    EXPECT_EQ(raw_i16(sec, r + 4), -1);  // next sibling
    EXPECT_EQ(raw_i16(sec, r + 6), -1);  // first child
    // The extents are the bounds of the outline given to add_section: smallest x and y, then
    // largest x and y.
    EXPECT_EQ(raw_f64(sec, r + 8), 1000);
    EXPECT_EQ(raw_f64(sec, r + 16), 1000);
    EXPECT_EQ(raw_f64(sec, r + 24), 3000);
    EXPECT_EQ(raw_f64(sec, r + 32), 2500);
    EXPECT_EQ(sec[r + 40], '0');
    EXPECT_EQ(sec[r + 41], 0);
    // The name was given in lower case and is stored in upper case.
    EXPECT_EQ(raw_text(sec, r + 42, 21), "NORTH WING");
    EXPECT_EQ(raw_text(sec, r + 63, 21), "SECT01");
    EXPECT_EQ(raw_i16(sec, r + 84), -1);
    EXPECT_EQ(raw_i16(sec, r + 86), -1);

    std::string root = read_file(project_file("SECT00.SHP"));
    // The root has no points, so its shape file is the 50-byte header alone, and the first-id
    // field at offset 44 holds -1.
    ASSERT_EQ(root.size(), 50u);
    EXPECT_EQ(raw_i16(root, 0), 9);
    EXPECT_EQ(raw_i16(root, 2), 8);
    EXPECT_EQ(raw_f64(root, 4), 9000);
    EXPECT_EQ(raw_f64(root, 12), 8000);
    EXPECT_EQ(raw_f64(root, 24), 1000);
    EXPECT_EQ(raw_f64(root, 32), 2000);
    EXPECT_EQ(raw_i16(root, 44), -1);

    std::string shp = read_file(project_file("SECT01.SHP"));
    // Outline ids 0..3, low area 4, details 5..7: eight 58-byte records.
    ASSERT_EQ(shp.size(), 50u + 8 * 58);
    // Offsets 44, 46 and 48 hold the id of the first point of the outline, the low areas and the
    // details. Ids run on through the three lists, so with four outline points and one low area
    // they are 0, 4 and 5.
    EXPECT_EQ(raw_i16(shp, 44), 0);
    EXPECT_EQ(raw_i16(shp, 46), 4);
    EXPECT_EQ(raw_i16(shp, 48), 5);
    // A point's record starts at 50 + id * 58, because the records lie in id order. Point 1 is
    // therefore at 108, and its links at 54 and 56 name points 2 and 0.
    const std::size_t p1 = 50 + 1 * 58;
    EXPECT_EQ(raw_i16(shp, p1 + 0), 1);
    EXPECT_EQ(raw_f64(shp, p1 + 2), 3000);
    EXPECT_EQ(raw_f64(shp, p1 + 10), 1000);
    EXPECT_EQ(raw_f64(shp, p1 + 26), 45);
    EXPECT_EQ(raw_i16(shp, p1 + 54), 2);
    EXPECT_EQ(raw_i16(shp, p1 + 56), 0);
    const std::size_t p4 = 50 + 4 * 58;
    // The two offsets are stored in the opposite order to the arguments of add_pnt, which was
    // given 2.5 first and 1.25 second.
    EXPECT_EQ(raw_f64(shp, p4 + 34), 1.25);  // panel offset
    EXPECT_EQ(raw_f64(shp, p4 + 42), 2.5);   // tile offset
    EXPECT_EQ(raw_i16(shp, p4 + 50), 5);
    const std::size_t sep = 50 + 7 * 58;
    // A separator is an ordinary point record whose coordinates hold markers: SEPARATOR_X is
    // written as -2 and AD_VALLEY as -12.
    EXPECT_EQ(raw_f64(shp, sep + 2), -2);
    EXPECT_EQ(raw_f64(shp, sep + 10), -12);
    EXPECT_EQ(raw_i16(shp, sep + 54), -1);
    EXPECT_EQ(raw_i16(shp, sep + 56), 6);

    std::string inf = read_file(project_file("SECINFO.VNI"));
    // A 12-byte header and two defaults records of 159 bytes, 330 in all. The section's info index
    // is 1, so its record starts at 12 + 159 = 171.
    ASSERT_EQ(inf.size(), 12u + 2 * 159);
    EXPECT_EQ(raw_i16(inf, 0), 9);
    EXPECT_EQ(raw_i16(inf, 2), 8);
    EXPECT_EQ(raw_f64(inf, 4), 0.125);
    const std::size_t i1 = 12 + 159;
    EXPECT_EQ(raw_f64(inf, i1 + 0), 18);
    EXPECT_EQ(raw_f64(inf, i1 + 16), 1.5);
    EXPECT_EQ(raw_f64(inf, i1 + 24), 40);
    EXPECT_EQ(raw_i16(inf, i1 + 90), 1);
    EXPECT_EQ(raw_i16(inf, i1 + 92), -1);
    EXPECT_EQ(raw_i16(inf, i1 + 110), -1);
    EXPECT_EQ(inf[i1 + 112], 'V');
    EXPECT_EQ(raw_i16(inf, i1 + 113), -1);
    EXPECT_EQ(raw_i16(inf, i1 + 143), -1);
    EXPECT_EQ(raw_i32(inf, i1 + 145), 0);
    EXPECT_EQ(raw_f64(inf, i1 + 151), 0);

    // Read back.
    std::vector<SECT_REC> before;
    // The records are copied because readin_sec fills the same global list that they are compared
    // with afterwards.
    for (auto& n : sec_list())
        before.push_back(n->rec);
    auto points_before = sec_list()[1]->points;
    ASSERT_EQ(readin_sec(1, 0), 1);
    ASSERT_EQ(readin_inf(1, 0), 1);
    ASSERT_EQ(sec_list().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Packed bytes are compared rather than the structs, so padding and stray bytes behind a
        // name's end cannot make equal records look different.
        unsigned char x[88], y[88];
        pack_sect_rec(before[i], x);
        pack_sect_rec(sec_list()[i]->rec, y);
        EXPECT_EQ(std::memcmp(x, y, 88), 0) << i;
    }
    for (int l = 0; l < 3; ++l) {
        auto& got = sec_list()[1]->points[static_cast<std::size_t>(l)];
        auto& want = points_before[static_cast<std::size_t>(l)];
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            unsigned char x[58], y[58];
            pack_point_rec(want[i], x);
            pack_point_rec(got[i], y);
            EXPECT_EQ(std::memcmp(x, y, 58), 0);
        }
    }
    double x = 0, y = 0;
    get_mem_org(0, x, y);
    EXPECT_EQ(x, 9000);
    EXPECT_EQ(y, 8000);
    EXPECT_EQ(inf_count(), 2);
    ASSERT_TRUE(start_sec(0, a));
    // Two points closed by a separator make one detail. The separator itself is not counted as
    // another.
    EXPECT_EQ(count_details(), 1);
    EXPECT_EQ(get_auto_detail_material(AD_VALLEY), -1);
}

// A new shape name takes the number after the last section's, not after the highest in the list.
// The test renames sections by hand to reach the jump from two digits to three, the limit of 999
// and numbers that are already taken.
TEST_F(StoreTest, ShapeNamesCountOnFromTheLastSection)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 200, 100, 200, 200});
    EXPECT_STREQ(current_section()->rec.shape_name, "SECT01");
    std::snprintf(current_section()->rec.shape_name, 21, "SECT09");
    add_section("B", SK_REGULAR, {100, 100, 200, 100, 200, 200});
    EXPECT_STREQ(current_section()->rec.shape_name, "SECT10");
    std::snprintf(current_section()->rec.shape_name, 21, "SECT100");
    // create_section writes the upper-cased name back into its argument, so the name must be a
    // writable array and not a string literal.
    char name[] = "c";
    ASSERT_EQ(create_section(name, SK_REGULAR), 1);
    EXPECT_STREQ(current_section()->rec.shape_name, "SECT101");
    EXPECT_STREQ(name, "C");  // upper-cased in the caller's buffer
    // Past 999 the next free number is used, after the message.
    std::snprintf(current_section()->rec.shape_name, 21, "SECT999");
    // The last section is SECT999 here and the others are SECT09 and SECT100, so the search for a
    // free number starts over and finds 1.
    msgbox_script::expect(IDOK, "Did not create valid filename");
    char d[] = "D";
    ASSERT_EQ(create_section(d, SK_REGULAR), 1);
    EXPECT_STREQ(current_section()->rec.shape_name, "SECT01");  // A was renamed SECT09
    // D took a free number below the last one: the number after it is
    // taken (SECT02 is free, but A's SECT09 must not be shared either).
    std::snprintf(sec_list()[1]->rec.shape_name, 21, "SECT02");
    char e[] = "E";
    ASSERT_EQ(create_section(e, SK_REGULAR), 1);
    // The last section, D, is SECT01. The next number, 2, now belongs to A, so the search moves on
    // to 3.
    EXPECT_STREQ(current_section()->rec.shape_name, "SECT03");
    std::snprintf(sec_list()[2]->rec.shape_name, 21, "SECT04");
    std::snprintf(current_section()->rec.shape_name, 21, "SECT03");
    char f[] = "F";
    ASSERT_EQ(create_section(f, SK_REGULAR), 1);
    // The last section is SECT03 and SECT04 is taken by B.
    EXPECT_STREQ(current_section()->rec.shape_name, "SECT05");
    std::set<std::string> shapes;
    for (auto& n : sec_list())
        EXPECT_TRUE(shapes.insert(n->rec.shape_name).second) << n->rec.shape_name;
}

TEST_F(StoreTest, DeletingASectionRenumbersEveryLink)
{
    new_project();
    // 1 and 2 and 4 top level; 3 under 2; 1 and 4 connected.
    add_section("S1", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    add_section("S2", SK_REGULAR, {1000, 100, 1900, 100, 1900, 900});
    // With two roofs the parent is asked for; no answer places nothing.
    test::driver().expect_dialog("RoofListDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Select Parent Section");
        d.cancel();
    });
    // The cancelled dialog only leaves S3 without a parent. The section itself stays in the list,
    // which is why five sections are counted below and why S3 can be linked under S2 by hand.
    msgbox_script::expect(IDOK, "Failed to add new section");
    add_section("S3", SK_CUTOUT, {1100, 200, 1200, 200, 1200, 300});
    sec_list()[2]->rec.first_child = 3;
    add_section("S4", SK_REGULAR, {2000, 100, 2900, 100, 2900, 900});
    EXPECT_EQ(sec_list().size(), 5u);
    SECT_REC s1 = rec_named("S1"), s4 = rec_named("S4");
    s1.next_connected = 4;
    s4.prev_connected = 1;
    s_put_rec(1, s1);
    s_put_rec(4, s4);

    // The flag only marks the section. s_compact_list does the removal, takes S2's child S3 along
    // and renumbers the rest, so S4 goes from 4 to 2 and the links that named 4 must follow.
    sec_list()[2]->rec.flags |= SECT_FLAG_DELETED;
    s_compact_list();
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rec_named("S1").next_sibling, 2);   // was 2 (deleted), now S4
    EXPECT_EQ(rec_named("S1").next_connected, 2);
    EXPECT_EQ(rec_named("S4").prev_connected, 1);
    EXPECT_EQ(rec_named("S4").number, 2);
    SECT_REC r;
    // A failed lookup raises a message box as well as returning non-zero, so the box has to be
    // scripted before the call.
    msgbox_script::expect(IDOK, "S3 Does Not Exist.");
    EXPECT_NE(s_find_name("S3", r), 0);  // the child went with its parent
}

// Works through three deletions in a row on one list, each starting from what the one before left:
// a middle sibling, then the root's first child, then a parent that stands behind its child.
TEST_F(StoreTest, CompactingFollowsTheExamples)
{
    new_project();
    for (const char* n : {"A", "B", "C", "D"})
        add_section(n, SK_REGULAR, {100, 100, 900, 100, 900, 900});
    // Deleting section 2 of 0..4 without children.
    sec_list()[2]->rec.flags |= SECT_FLAG_DELETED;
    s_compact_list();
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(sec_list()[0]->rec.first_child, 1);
    // A's link was 2 for the deleted B and is 2 again afterwards, but now it means C, which moved
    // from 3 to 2.
    EXPECT_EQ(sec_list()[1]->rec.next_sibling, 2);  // names C's successor
    EXPECT_STREQ(sec_list()[2]->rec.name, "C");
    EXPECT_EQ(sec_list()[2]->rec.next_sibling, 3);
    // A first-child link that named the deleted section names its sibling.
    sec_list()[1]->rec.flags |= SECT_FLAG_DELETED;
    s_compact_list();
    EXPECT_EQ(sec_list()[0]->rec.first_child, 1);
    EXPECT_STREQ(sec_list()[1]->rec.name, "C");
    // A child stored before its parent (as a file may hold it) goes with
    // the parent all the same.
    sec_list()[0]->rec.first_child = 2;
    // The list is now the root, C and D. D is made the root's only child and C the child of D, so
    // the parent at place 2 has its child at place 1. A single forward pass that looked only at
    // parents already seen would miss C.
    sec_list()[1]->rec.next_sibling = -1;
    sec_list()[2]->rec.first_child = 1;
    sec_list()[2]->rec.flags |= SECT_FLAG_DELETED;
    s_compact_list();
    ASSERT_EQ(sec_list().size(), 1u);
    EXPECT_EQ(sec_list()[0]->rec.first_child, -1);
    for (auto& n : sec_list())
        EXPECT_FALSE(n->rec.deleted());
}

// A list whose numbers stand out of its order (as a file may hold them)
// is numbered by place, each link following its own section: no two
// sections share a number, with or without a deletion.
TEST_F(StoreTest, CompactingNumbersOutOfListOrderKeepsEachSectionApart)
{
    const struct {
        bool delete_b;
        std::vector<const char*> chain;  // the root's children after compacting
    } cases[] = {{false, {"A", "B", "C"}}, {true, {"A", "C"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delete_b ? "B deleted" : "none deleted");
        // Each case needs a new list, because compacting renumbers the sections and may remove
        // one.
        new_project();
        for (const char* n : {"A", "B", "C"})
            add_section(n, SK_REGULAR, {100, 100, 900, 100, 900, 900});
        // A, B, C in the list numbered 3, 1, 2; chained in that order and A
        // connected to C.
        auto& list = sec_list();
        // These links are numbers, not places: 3 means A, 1 means B and 2 means C. After
        // compacting without a deletion A, B and C are 1, 2 and 3. With B deleted, A takes over
        // B's link to C, and C becomes 2.
        list[0]->rec.first_child = 3;
        list[1]->rec.number = 3;
        list[1]->rec.next_sibling = 1;
        list[1]->rec.next_connected = 2;
        list[2]->rec.number = 1;
        list[2]->rec.next_sibling = 2;
        list[3]->rec.number = 2;
        list[3]->rec.next_sibling = -1;
        list[3]->rec.prev_connected = 3;
        if (c.delete_b)
            list[2]->rec.flags |= SECT_FLAG_DELETED;
        s_compact_list();
        std::vector<int> places(sec_list().size());
        for (std::size_t i = 0; i < places.size(); ++i)
            places[i] = static_cast<int>(i);
        EXPECT_EQ(numbers(), places);
        std::vector<std::string> chain, expected(c.chain.begin(), c.chain.end());
        SECT_REC r;
        std::set<int> seen;
        // Follows the sibling links from the root's first child. The set ends the walk if a number
        // comes up twice, so a wrongly renumbered loop fails the comparison below instead of
        // hanging the test.
        for (int n = sec_list()[0]->rec.first_child; n != -1 && seen.insert(n).second; n = r.next_sibling) {
            ASSERT_NE(s_get_rec(n, r), -1) << n;
            chain.emplace_back(r.name);
        }
        EXPECT_EQ(chain, expected);
        // The connections are compared through the sections' names, because the numbers themselves
        // differ between the two cases.
        EXPECT_EQ(rec_named("A").next_connected, rec_named("C").number);
        EXPECT_EQ(rec_named("C").prev_connected, rec_named("A").number);
        free_sectlist();
    }
}

// Renumbering follows a link to any 16-bit number a section has, negative
// or past the list, and cuts one to a number no section has.
TEST_F(StoreTest, CompactingFollowsLinksToAnyNumberAndCutsThoseToNone)
{
    new_project();
    for (const char* n : {"A", "B", "C"})
        add_section(n, SK_REGULAR, {100, 100, 900, 100, 900, 900});
    auto& list = sec_list();
    // The numbers are -7 for A, 32767 for B and -32768 for C, so they include both ends of the
    // 16-bit range, and using them as an index into the list would go out of bounds. The links to
    // 500 and 12 name no section and must become -1, while the others become 1, 2 and 3.
    list[0]->rec.first_child = -7;
    list[1]->rec.number = -7;
    list[1]->rec.next_sibling = 32767;
    list[1]->rec.next_connected = 500;
    list[2]->rec.number = 32767;
    list[2]->rec.next_sibling = -32768;
    list[2]->rec.prev_connected = -7;
    list[3]->rec.number = -32768;
    list[3]->rec.next_sibling = -1;
    list[3]->rec.prev_connected = 12;
    s_compact_list();
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(sec_list()[0]->rec.first_child, 1);
    EXPECT_EQ(rec_named("A").next_sibling, 2);
    EXPECT_EQ(rec_named("B").next_sibling, 3);
    EXPECT_EQ(rec_named("B").prev_connected, 1);
    EXPECT_EQ(rec_named("A").next_connected, -1);
    EXPECT_EQ(rec_named("C").prev_connected, -1);
    free_sectlist();
}

// With every number at its place, a link keeps the number it names and
// one to a number no section has (negative or past the list) is cut.
TEST_F(StoreTest, CompactingNumbersInPlaceCutsOnlyLinksToNone)
{
    new_project();
    for (const char* n : {"A", "B", "C"})
        add_section(n, SK_REGULAR, {100, 100, 900, 100, 900, 900});
    auto& list = sec_list();
    // The numbers run from 0 to 3, so 3 is the last valid link and 4 the first one past the end.
    list[1]->rec.next_connected = 3;
    list[1]->rec.prev_connected = 4;
    list[2]->rec.prev_connected = -2;
    list[2]->rec.first_child = -32768;
    list[3]->rec.next_connected = 32767;
    // 0 is the root's own number, so this link names an existing section and must stay. Only links
    // to numbers that no section has are cut.
    list[3]->rec.first_child = 0;
    s_compact_list();
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(rec_named("A").next_connected, 3);
    EXPECT_EQ(rec_named("A").prev_connected, -1);
    EXPECT_EQ(rec_named("A").next_sibling, 2);
    EXPECT_EQ(rec_named("B").prev_connected, -1);
    EXPECT_EQ(rec_named("B").first_child, -1);
    EXPECT_EQ(rec_named("C").next_connected, -1);
    EXPECT_EQ(rec_named("C").first_child, 0);
    EXPECT_EQ(sec_list()[0]->rec.first_child, 1);
    free_sectlist();
}

// ROOF has the children HOLE and DORM, so erasing it must remove three sections and leave the root
// and OTHER, whose number drops from 4 to 1.
TEST_F(StoreTest, EraseSectionTakesTheWholeSubtreeAndCompactsOnce)
{
    new_project();
    add_section("ROOF", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    add_section("HOLE", SK_CUTOUT, {200, 200, 300, 200, 300, 300});
    add_section("DORM", SK_DORMER, {400, 400, 500, 400, 500, 500});
    add_section("OTHER", SK_REGULAR, {1000, 100, 1900, 100, 1900, 900});
    EXPECT_EQ(rec_named("ROOF").first_child, 2);
    EXPECT_EQ(rec_named("HOLE").next_sibling, 3);
    namelist_add("ROOF", 0);
    // The current section is put inside the subtree about to go. Once it is erased the current
    // section must be the root, not a pointer to a removed node.
    start_sec(0, 2);
    erase_section(nullptr, "ROOF", 1);
    EXPECT_EQ(sec_list().size(), 2u);
    EXPECT_STREQ(sec_list()[1]->rec.name, "OTHER");
    EXPECT_EQ(sec_list()[1]->rec.number, 1);
    EXPECT_EQ(sec_list()[0]->rec.first_child, 1);
    EXPECT_EQ(current_section(), sec_list()[0].get());
    EXPECT_FALSE(namelist_contains("ROOF", 0));
    EXPECT_EQ(project_flags().project_modified, 1);

    msgbox_script::expect(IDOK, "cannot delete the main section");
    // The name is given in lower case and still reaches the root, whose record says PROJECT. The
    // root is refused with a message and the list stays as it was.
    erase_section(nullptr, "project", 1);
    EXPECT_EQ(sec_list().size(), 2u);
}

TEST_F(StoreTest, NewSectionsTakeTheSmallestFreeNumberAndACopyOfRecordZero)
{
    new_project();
    INF_REC zero;
    ASSERT_EQ(i_get_rec(0, zero), INF_REC_SIZE);
    // Record 0 is changed before any section is added, so the 42 can reach a later record only by
    // being copied from record 0.
    zero.panel_material = 42;
    i_put_rec(0, zero);
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    add_section("B", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    add_section("C", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    sec_list()[2]->rec.number = 7;  // numbers 0, 1, 3 and 7 in use
    sec_list()[3]->rec.number = 3;
    SECT_REC r;
    std::strcpy(r.name, "D");
    s_add_rec(1, r);
    // The number and the info index are chosen separately. The free number 2 fills the gap between
    // 1 and 3, while the defaults records 1 to 3 belong to A, B and C, so the new one is 4.
    EXPECT_EQ(r.number, 2);
    EXPECT_EQ(r.info_index, 4);
    INF_REC copy;
    ASSERT_EQ(i_get_rec(4, copy), INF_REC_SIZE);
    EXPECT_EQ(copy.panel_material, 42);
}

// The inputs appended for a section hold its record and defaults where
// only those are compared (its points taken as known): any change of the
// record or of the defaults record it names shows; one of the points does
// not (the caller knows them the same).
TEST_F(StoreTest, SectionInputsHoldTheRecordAndDefaultsWhereTheyWereAppended)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    add_section("B", SK_REGULAR, {200, 100, 900, 100, 900, 900});
    const struct {
        const char* what;
        std::function<void(SECT_NODE&)> change;
        bool holds;
    } cases[] = {
        {"nothing", [](SECT_NODE&) {}, true},
        {"a point (not compared)", [](SECT_NODE& n) { n.points[0][0].x += 1; }, true},
        {"the record's name", [](SECT_NODE& n) { n.rec.name[0] = 'Z'; }, false},
        // Not written to the file: the record packs as it did.
        {"bytes after the name's end",
         [](SECT_NODE& n) {
             // The name is "A" and the shape name "SECT01", so both bytes lie behind the
             // terminators.
             n.rec.name[5] = 'X';
             n.rec.shape_name[20] = 'Y';
         },
         true},
        {"a longer name", [](SECT_NODE& n) { n.rec.name[1] = 'Z'; }, false},
        {"an extent's sign", [](SECT_NODE& n) { n.rec.xmin = n.rec.xmin == 0 ? -0.0 : -n.rec.xmin; }, false},
        {"a link of the record", [](SECT_NODE& n) { n.rec.next_connected = 2; }, false},
        {"a value of the defaults",
         [](SECT_NODE& n) {
             INF_REC inf;
             ASSERT_EQ(i_get_rec(n.rec.info_index, inf), INF_REC_SIZE);
             inf.ridge_offset = -0.0;
             inf.eave_offset += 0.5;
             i_put_rec(n.rec.info_index, inf);
         },
         false},
        {"another defaults record", [](SECT_NODE& n) { n.rec.info_index = 0; }, false},
        {"no defaults record", [](SECT_NODE& n) { n.rec.info_index = 999; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SECT_NODE& node = *sec_list()[1];
        const SECT_NODE was = node;
        INF_REC inf;
        ASSERT_EQ(i_get_rec(node.rec.info_index, inf), INF_REC_SIZE);
        // The four bytes in front show that the inputs are appended to what the string already
        // holds. The comparison is therefore handed the address four bytes in.
        std::string bytes = "head";
        append_section_inputs(node, bytes);
        ASSERT_EQ(bytes.size(), 4 + section_inputs_size(node));
        c.change(node);
        EXPECT_EQ(section_inputs_hold_record_and_defaults(node, bytes.data() + 4), c.holds);
        // The node must be restored before the defaults record. Some cases change info_index to 0
        // or 999, and the next line would otherwise put the saved defaults into the wrong record.
        node = was;
        i_put_rec(node.rec.info_index, inf);
    }
}

// A first argument of 0 makes a section current without touching the stack, while 1 pushes the
// previous one so that fd_pop can bring it back.
TEST_F(StoreTest, TheStackKeepsTheUsersCurrentSection)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    add_section("B", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    start_sec(0, 1);
    ASSERT_EQ(start_sec(1, 2), 1);
    SECT_REC r;
    // With 0 the call gives A, the section that was current before the push. With 1 it gives B,
    // the one being worked on.
    EXPECT_EQ(get_current_section(r, 0), 0);
    EXPECT_STREQ(r.name, "A");
    EXPECT_EQ(get_current_section(r, 1), 0);
    EXPECT_STREQ(r.name, "B");
    EXPECT_EQ(start_sec(1, 99), 0);  // unknown: pushed, current unchanged
    EXPECT_EQ(current_section()->rec.number, 2);
    // Two pushes were made, the second by the call with the unknown number, so two pops are needed
    // to get back to A. A third finds the stack empty, raises two messages and leaves no current
    // section.
    fd_pop();
    fd_pop();
    EXPECT_EQ(current_section()->rec.number, 1);
    msgbox_script::expect(IDOK, "stack is empty");
    msgbox_script::expect(IDOK, "finish_sec - Current Section NULL.");
    fd_pop();
    EXPECT_EQ(current_section(), nullptr);

    // The current section is null after the last pop, so one is set again before the stack is
    // filled to its limit. The push beyond SECT_STACK_SIZE is refused with 0 and a message.
    set_current_section(sec_list()[0].get());
    for (int i = 0; i < SECT_STACK_SIZE; ++i)
        ASSERT_EQ(fd_push(current_section()), 1);
    msgbox_script::expect(IDOK, "no room on stack");
    EXPECT_EQ(fd_push(current_section()), 0);
    clear_sect_stack();
    EXPECT_EQ(sect_stack_depth(), 0);

    project_flags().project_open = 0;
    EXPECT_EQ(get_current_section(r, 0), 1);
}

// With one roof there is nothing to choose, so no dialog is scripted here. The return value of
// s_find_parent tells what the record holds: 0 for the parent, 1 for the previous sibling. A last
// argument of 1 makes it go back along the siblings until it reaches the parent.
TEST_F(StoreTest, ACutoutUnderTheOnlyRoofIsPlacedWithoutAsking)
{
    new_project();
    add_section("ROOF", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    add_section("HOLE", SK_CUTOUT, {200, 200, 300, 200, 300, 300});
    SECT_REC parent;
    EXPECT_EQ(s_find_parent(2, parent, 0), 0);
    EXPECT_STREQ(parent.name, "ROOF");
    add_section("HOLE2", SK_CUTOUT, {400, 400, 500, 400, 500, 500});
    EXPECT_EQ(s_find_parent(3, parent, 0), 1);  // the previous sibling
    EXPECT_STREQ(parent.name, "HOLE");
    EXPECT_EQ(s_find_parent(3, parent, 1), 0);  // back along the siblings
    EXPECT_STREQ(parent.name, "ROOF");
}

// All parents found at once are the parents found one by one: siblings,
// children under the second roof, a section of a damaged sibling loop.
TEST_F(StoreTest, ParentsFoundAtOnceAreThoseFoundOneByOne)
{
    new_project();
    add_section("LEFT", SK_REGULAR, {100, 100, 900, 100, 900, 900, 100, 900});
    add_section("RIGHT", SK_REGULAR, {1000, 100, 1900, 100, 1900, 900, 1000, 900});
    for (const char* hole : {"H1", "H2", "H3"}) {
        char name[8];
        std::snprintf(name, sizeof name, "%s", hole);
        ASSERT_EQ(create_section(name, SK_CUTOUT), 1);
        // Names the parent directly. With two roofs add_section would bring up the dialog that
        // asks for it.
        place_newsect(1, "RIGHT");
    }
    add_section("LOOP1", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    add_section("LOOP2", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    auto check = [] {
        const SECT_PARENTS all = s_find_parents();
        std::size_t found_one_by_one = 0;
        // Starts at 1 because the root has no parent. The sizes are compared at the end so that
        // the combined result cannot hold entries for sections the single search finds no parent
        // for.
        for (std::size_t i = 1; i < sec_list().size(); ++i) {
            const int number = sec_list()[i]->rec.number;
            SECT_REC one;
            const int found = s_find_parent(number, one, 1);
            const SECT_REC* at = all.find(number);
            ASSERT_EQ(found != -1, at != nullptr) << number;
            if (found != -1) {
                EXPECT_EQ(at->number, one.number) << number;
                ++found_one_by_one;
            }
        }
        EXPECT_EQ(all.size(), found_one_by_one);
    };
    check();
    const std::size_t last = sec_list().size() - 1;
    sec_list()[last]->rec.next_sibling = sec_list()[last - 1]->rec.number;  // LOOP1 <-> LOOP2
    check();
    // Each finding starts from nothing: the loop mended, then the holes
    // taken from under the second roof one by one.
    sec_list()[last]->rec.next_sibling = -1;
    check();
    // H3 cut from the chain of holes: no parent found for it.
    for (auto& n : sec_list())
        if (std::strcmp(n->rec.name, "H2") == 0)
            n->rec.next_sibling = -1;
    check();
    for (const char* hole : {"H3", "H2", "H1"}) {
        SCOPED_TRACE(hole);
        erase_section(nullptr, hole, 1);
        check();
    }
}

TEST_F(StoreTest, FindSectAtPreselectsTheEnclosingRoof)
{
    new_project();
    add_section("LEFT", SK_REGULAR, {100, 100, 900, 100, 900, 900, 100, 900});
    add_section("RIGHT", SK_REGULAR, {1000, 100, 1900, 100, 1900, 900, 1000, 900});
    char name[] = "HOLE";
    create_section(name, SK_CUTOUT);
    // HOLE spans x 1200 to 1300 and y 200 to 300, which lies inside RIGHT (1000 to 1900 by 100 to
    // 900) and outside LEFT. It has been created but not placed, so only its position can lead to
    // RIGHT.
    add_pnt(PL_OUTLINE, 1200, 200, 0, -1, 0, 0, 0, -1, -1);
    add_pnt(PL_OUTLINE, 1300, 200, 0, -1, 0, 0, 0, 0, -1);
    add_pnt(PL_OUTLINE, 1300, 300, 0, -1, 0, 0, 0, 1, -1);
    SECT_REC cursor;
    s_first_rec(cursor);
    find_sect_at(current_section()->rec, cursor);
    EXPECT_STREQ(cursor.name, "RIGHT");
    // The search moves the cursor and must leave the current section alone.
    EXPECT_STREQ(current_section()->rec.name, "HOLE");
}

TEST_F(StoreTest, WriteSectionsReportsAFileItCannotWrite)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    // A directory where the shape file should be.
    std::filesystem::create_directory(project_file("SECT01.SHP"));
    // Each failing write raises one box, so the same text is scripted again before the second
    // attempt.
    msgbox_script::expect(IDOK, "write_sections - Couldn't Open File.");
    EXPECT_EQ(write_sections(1, 0), 0);
    // And when FILE00.SEC itself cannot be made.
    program_dirs().project_name = "MISSING";
    msgbox_script::expect(IDOK, "write_sections - Couldn't Open File.");
    EXPECT_EQ(write_sections(1, 0), 0);
}

TEST_F(StoreTest, SnapshotsUseTheSlotDigitAndAreRemovedWhole)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    ASSERT_EQ(write_sections(0, 3), 1);
    // The slot number replaces the last letter of each extension: SEC becomes SE3 and SHP becomes
    // SH3.
    EXPECT_TRUE(std::filesystem::exists(tmp_file("FILE00.SE3")));
    EXPECT_TRUE(std::filesystem::exists(tmp_file("SECT00.SH3")));
    EXPECT_TRUE(std::filesystem::exists(tmp_file("SECT01.SH3")));
    ASSERT_EQ(readin_sec(0, 3), 1);
    EXPECT_EQ(sec_list().size(), 2u);
    delete_sect_snapshot(3);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "JOB.TMP"));
    // With the snapshot gone, reading slot 3 gives -1 instead of 1.
    EXPECT_EQ(readin_sec(0, 3), -1);
}

TEST_F(StoreTest, ACyclicSiblingChainDoesNotHangTheStore)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    add_section("B", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    sec_list()[2]->rec.next_sibling = 1;  // B -> A -> B ...
    SECT_REC r;
    // Going back along the siblings, A leads to B and B leads to A, so no parent is reached and
    // the answer is -1.
    EXPECT_EQ(s_find_parent(1, r, 1), -1);
    add_section("C", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    sec_list()[1]->rec.flags |= SECT_FLAG_DELETED;
    s_compact_list();
    // The test has passed once the calls above return. What the damaged list looks like afterwards
    // is deliberately not checked.
    SUCCEED();
}

TEST_F(StoreTest, AddNamedSectionRefusesATakenName)
{
    new_project();
    char name[] = "garage";
    ASSERT_EQ(add_named_section(nullptr, 1, name, SK_REGULAR), 1);
    EXPECT_STREQ(current_section()->rec.name, "GARAGE");
    char again[] = "Garage";
    // The comparison ignores case, since the stored name is GARAGE, and the message quotes the
    // name as it was typed.
    msgbox_script::expect(IDOK, "WARNING: Garage already exists (roof).");
    EXPECT_EQ(add_named_section(nullptr, 1, again, SK_REGULAR), 0);
    EXPECT_EQ(sec_list().size(), 2u);
}

// A section's point list takes a write tick never given before at each
// access that could write it, and keeps it through every reading.
TEST(SectPoints, EveryWayToWriteAListGivesItANewTickAndReadingNone)
{
    using Write = std::function<void(SECT_POINTS&, SECT_POINTS&)>;
    // Each entry gets the list under test and a second one for copies, moves and swaps. Non-const
    // access counts as a write even when no point changes, as with reserve. insert and erase take
    // their positions from read(), so the new tick has to come from the operation itself and not
    // from asking for an iterator.
    const std::vector<std::pair<const char*, Write>> writes = {
        {"an element", [](SECT_POINTS& p, SECT_POINTS&) { p[1].x = 5; }},
        {"at", [](SECT_POINTS& p, SECT_POINTS&) { p.at(0).y = 5; }},
        {"front", [](SECT_POINTS& p, SECT_POINTS&) { p.front().z = 5; }},
        {"back", [](SECT_POINTS& p, SECT_POINTS&) { p.back().angle = 5; }},
        {"data", [](SECT_POINTS& p, SECT_POINTS&) { p.data()->id = 5; }},
        {"an iterator", [](SECT_POINTS& p, SECT_POINTS&) { p.begin()->next_id = 5; }},
        {"the end", [](SECT_POINTS& p, SECT_POINTS&) { (p.end() - 1)->prev_id = 5; }},
        {"a reverse iterator", [](SECT_POINTS& p, SECT_POINTS&) { p.rbegin()->x = 6; }},
        {"push_back", [](SECT_POINTS& p, SECT_POINTS&) { p.push_back(POINT_REC{}); }},
        {"emplace_back", [](SECT_POINTS& p, SECT_POINTS&) { p.emplace_back(); }},
        {"pop_back", [](SECT_POINTS& p, SECT_POINTS&) { p.pop_back(); }},
        {"insert", [](SECT_POINTS& p, SECT_POINTS&) { p.insert(p.read().begin(), POINT_REC{}); }},
        {"erase", [](SECT_POINTS& p, SECT_POINTS&) { p.erase(p.read().begin()); }},
        {"erase a range", [](SECT_POINTS& p, SECT_POINTS&) { p.erase(p.read().begin(), p.read().end()); }},
        {"assign", [](SECT_POINTS& p, SECT_POINTS&) { p.assign(2, POINT_REC{}); }},
        {"clear", [](SECT_POINTS& p, SECT_POINTS&) { p.clear(); }},
        {"resize", [](SECT_POINTS& p, SECT_POINTS&) { p.resize(1); }},
        {"reserve", [](SECT_POINTS& p, SECT_POINTS&) { p.reserve(100); }},
        {"write", [](SECT_POINTS& p, SECT_POINTS&) { p.write()[0].x = 7; }},
        {"a vector", [](SECT_POINTS& p, SECT_POINTS&) { p = std::vector<POINT_REC>(2); }},
        {"copied over", [](SECT_POINTS& p, SECT_POINTS& other) { p = other; }},
        {"moved over", [](SECT_POINTS& p, SECT_POINTS& other) { p = std::move(other); }},
        {"moved from", [](SECT_POINTS& p, SECT_POINTS& other) { other = std::move(p); }},
        {"swapped", [](SECT_POINTS& p, SECT_POINTS& other) { p.swap(other); }},
    };
    // Shared by all the cases, so a tick must be new across every list made in this test and not
    // merely different from the list's last one.
    std::set<std::uint64_t> given;
    for (const auto& [what, write] : writes) {
        SCOPED_TRACE(what);
        SECT_POINTS points = std::vector<POINT_REC>(3);
        SECT_POINTS other = std::vector<POINT_REC>(2);
        const SECT_POINTS copy = points;
        // A copy holds the same points but gets a tick of its own, so equal ticks cannot be
        // mistaken for equal contents in two lists.
        EXPECT_NE(copy.write_tick(), points.write_tick());
        const std::uint64_t before = points.write_tick();
        EXPECT_TRUE(given.insert(before).second);
        // Reading: the same tick.
        const SECT_POINTS& read = points;
        std::size_t seen = 0;
        for (const POINT_REC& p : read)
            seen += p.id == 0 ? 1 : 0;
        // Three points with id 0 and a size of 3 make 6, and the four ids added to that are all 0.
        EXPECT_EQ(seen + read.size() + read[0].id + read.data()->id + read.front().id + read.back().id, 6u);
        EXPECT_EQ(static_cast<const std::vector<POINT_REC>&>(read).size(), 3u);
        EXPECT_EQ(points.write_tick(), before);
        write(points, other);
        EXPECT_TRUE(given.insert(points.write_tick()).second);
    }
}
