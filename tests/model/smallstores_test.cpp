/*
 * Exercises the small stores of a project by calling their functions and then comparing the raw
 * bytes of the files they leave behind: dimension records, header records, colour schemes, plus
 * the in-memory name lists and the bulk erase. The fixture gives a test a temporary project
 * directory and an emptied store, so files appear as the calls create them. The store functions
 * share global state (the dimension list, the open header file, the current section), so the order
 * of calls within a test matters. Where a message box is due, the script expects it before the
 * call that raises it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "model/colorstore.h"
#include "model/header.h"
#include "model/recfile.h"
#include "model/units.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "tests/model/store_fixture.h"

namespace {

// Builds a record whose coordinates depend on its index, so a record can be recognised on disk
// after it has been renumbered: index 3 gives x1 = 103 and y2 = 403.
DIMEN_REC dimen(std::int16_t kind, std::int16_t index, const char* text, char state = DIMEN_LIVE)
{
    DIMEN_REC d;
    d.kind = kind;
    d.index = index;
    d.state = state;
    d.x1 = 100 + index;
    d.y1 = 200;
    d.x2 = 300;
    d.y2 = 400 + index;
    // Copies no terminator: a text of the full DIMEN_TEXT_LEN fills the field completely, so
    // readers must bound it by length and not look for a zero byte.
    std::memcpy(d.text, text, std::min<std::size_t>(std::strlen(text), DIMEN_TEXT_LEN));
    return d;
}

}  // namespace

// Writing drops deleted records and numbers the remaining ones from 0, while the caller's list
// keeps its deleted entry until the file is read back. The test checks the bytes, then the list in
// both states, then the search functions on the reloaded list.
TEST_F(StoreTest, DimensionsAreWrittenDenselyWithDiskKinds)
{
    dimen_list() = {dimen(DK_DIMENSION, 3, "12'-6\""), dimen(DK_NOTE, 5, "gone", DIMEN_DELETED),
                    dimen(DK_ARROW, 7, "ABCDEFGHIJKLMNOPQRST")};
    ASSERT_EQ(write_dimnote(1, 0), 1);
    std::string b = read_file(project_file("DIMEN.DAT"));
    // A 4-byte header and two 66-byte records: three entries went in, and the deleted note takes
    // no space. The second record therefore starts at 4 + 66 = 70.
    ASSERT_EQ(b.size(), 4u + 2 * 66);
    EXPECT_EQ(b.substr(0, 4), std::string(4, '\0'));
    EXPECT_EQ(raw_i16(b, 4 + 0), 0);
    EXPECT_EQ(b[4 + 2], '0');
    EXPECT_EQ(raw_i16(b, 4 + 4), 0);
    EXPECT_EQ(raw_f64(b, 4 + 6), 103);
    EXPECT_EQ(raw_f64(b, 4 + 34), 403);
    // The text is the last field: 46 + 20 = 66, the record size. The arrow's 20 letters fill it to
    // the end, with no terminator.
    EXPECT_EQ(raw_text(b, 4 + 46, 20), "12'-6\"");
    EXPECT_EQ(raw_i16(b, 70 + 0), 2);
    EXPECT_EQ(raw_i16(b, 70 + 4), 1);
    EXPECT_EQ(b.substr(70 + 46, 20), "ABCDEFGHIJKLMNOPQRST");
    // Writing also renumbers the records in memory: indexes 3 and 7 become 0 and 1. The arrow is
    // still at position 2 here because the deleted note has not left the list.
    EXPECT_EQ(dimen_list()[0].index, 0);
    EXPECT_EQ(dimen_list()[2].index, 1);

    ASSERT_EQ(readin_dimnote(1, 0), 1);
    ASSERT_EQ(dimen_list().size(), 2u);
    EXPECT_EQ(dimen_list()[0].kind, DK_DIMENSION);
    EXPECT_EQ(dimen_list()[1].kind, DK_ARROW);
    EXPECT_EQ(std::memcmp(dimen_list()[1].text, "ABCDEFGHIJKLMNOPQRST", 20), 0);

    DIMEN_REC r;
    // The searches start from r.index and step over other kinds. From the arrow at 1, the previous
    // dimension is 0; from 0, the next dimension does not exist, so the result is 0.
    ASSERT_EQ(d_first_rec(DK_ARROW, r), 1);
    EXPECT_EQ(r.index, 1);
    EXPECT_EQ(d_prev_rec(DK_DIMENSION, r), 1);
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(d_next_rec(DK_DIMENSION, r), 0);
    EXPECT_EQ(d_last_rec(DK_NOTE, r), 0);
    r.index = 1;
    r.x1 = 5;
    d_put_mem_rec(1, r);
    EXPECT_EQ(dimen_list()[1].x1, 5);
    msgbox_script::expect(IDOK, "Could not find record");
    // The list holds two records, so position 9 is refused with a message instead of being
    // written.
    d_put_mem_rec(9, r);
}

// Damage is planted by patching two-byte fields in a good file: kind is at offset 0 of a record
// and index at offset 4, both counted after the 4-byte header.
TEST_F(StoreTest, DimensionFilesWithBadKindsOrIndexesAreCutShort)
{
    dimen_list() = {dimen(DK_NOTE, 0, "A"), dimen(DK_NOTE, 1, "B"), dimen(DK_NOTE, 2, "C")};
    ASSERT_EQ(write_dimnote(1, 0), 1);
    std::string b = read_file(project_file("DIMEN.DAT"));
    set_i16(b, 4 + 66, 5);  // record 1 has disk kind 5: read as deleted
    write_file(project_file("DIMEN.DAT"), b);
    ASSERT_EQ(readin_dimnote(1, 0), 1);
    ASSERT_EQ(dimen_list().size(), 3u);
    EXPECT_EQ(dimen_list()[1].state, DIMEN_DELETED);
    // The record that was read as deleted is left out of the next write, so the file now holds A
    // and C. That is why 'C' is found at position 1 below.
    ASSERT_EQ(write_dimnote(1, 0), 1);
    EXPECT_EQ(read_file(project_file("DIMEN.DAT")).size(), 4u + 2 * 66);

    // Record 1 names index 0: reading would go round for ever. The records
    // read up to the broken link are kept.
    b = read_file(project_file("DIMEN.DAT"));
    std::string good = b;
    set_i16(b, 4 + 66 + 4, 0);
    write_file(project_file("DIMEN.DAT"), b);
    msgbox_script::expect(IDOK, "DIMEN.DAT is damaged");
    ASSERT_EQ(readin_dimnote(1, 0), 1);
    ASSERT_EQ(dimen_list().size(), 2u);
    EXPECT_EQ(dimen_list()[1].text[0], 'C');
    // Record 0 names a position past the end: the file is damaged, not
    // merely shorter than its links say.
    b = good;
    set_i16(b, 4 + 4, 40);
    write_file(project_file("DIMEN.DAT"), b);
    msgbox_script::expect(IDOK, "DIMEN.DAT is damaged");
    ASSERT_EQ(readin_dimnote(1, 0), 1);
    EXPECT_EQ(dimen_list().size(), 1u);
    write_file(project_file("DIMEN.DAT"), good);

    // A missing project file is created empty; a missing snapshot fails.
    std::filesystem::remove(project_file("DIMEN.DAT"));
    ASSERT_EQ(readin_dimnote(1, 0), 1);
    EXPECT_TRUE(std::filesystem::exists(project_file("DIMEN.DAT")));
    // With a first argument of 0 the second one picks a numbered snapshot in the temporary
    // directory: number 5 is DIMEN.DA5.
    EXPECT_EQ(readin_dimnote(0, 5), 0);

    msgbox_script::expect(IDOK, "Improper type");
    // Kind 4 is not a usable kind. The write still succeeds and the record comes back, but marked
    // deleted.
    dimen_list() = {dimen(4, 0, "X")};
    ASSERT_EQ(write_dimnote(0, 5), 1);
    ASSERT_EQ(readin_dimnote(0, 5), 1);
    EXPECT_EQ(dimen_list()[0].state, DIMEN_DELETED);
    delete_dimen_snapshot(5);
    EXPECT_FALSE(std::filesystem::exists(tmp_file("DIMEN.DA5")));
}

// Writes three records by hand, the middle one stale, and checks both the byte layout and what the
// reading functions make of it.
TEST_F(StoreTest, HeaderRecordsSkipStaleOnesAndReadTextSizeZeroAsNine)
{
    ASSERT_GE(h_opn(0), 0);
    // The count is the index of the last record, not the number of records, so a new file has -1.
    EXPECT_EQ(h_count(), -1);
    const char* names[] = {"PROJECT:", "OLD", "ADDRESS:"};
    for (int i = 0; i < 3; ++i) {
        HDR_REC r;
        r.index = static_cast<std::int16_t>(i);
        r.state = i == 1 ? HDR_STALE : HDR_LIVE;
        std::strcpy(r.name, names[i]);
        std::strcpy(r.value, "value");
        // Zeros are stored as they are and replaced when the record is read: the sizes 0, 12, 0,
        // 0, 7 come back as 9, 12, 9, 9, 7.
        r.text_size = {0, 12, 0, 0, 7};
        std::strcpy(r.font[2].data(), "Arial");
        unsigned char buf[HDR_REC_SIZE];
        pack_hdr_rec(r, buf);
        ASSERT_EQ(put_file_rec(h_handle(), i, HDR_REC_SIZE, HDR_FILE_HEADER, buf), HDR_REC_SIZE);
    }
    // Three records are written, so the last index is 2. The file size confirms it: 2 bytes of
    // count plus 3 * 436.
    h_set_count(2);
    ASSERT_EQ(h_cls(), 0);

    std::string b = read_file(project_file("MULT.HDR"));
    ASSERT_EQ(b.size(), 2u + 3 * 436);
    EXPECT_EQ(raw_i16(b, 0), 2);
    const std::size_t r2 = 2 + 2 * 436;
    EXPECT_EQ(raw_text(b, r2 + 3, 20), "ADDRESS:");
    EXPECT_EQ(raw_text(b, r2 + 23, 38), "value");
    EXPECT_EQ(b[r2 + 61], 'Y');
    EXPECT_EQ(b[r2 + 66], 3);
    EXPECT_EQ(b[r2 + 71], 'N');
    // Sizes are 4-byte integers from offset 176, so entry 1 is at 180; fonts are 32 bytes apart
    // from offset 236, so entry 2 is at 300.
    EXPECT_EQ(raw_i32(b, r2 + 176 + 4), 12);
    EXPECT_EQ(raw_text(b, r2 + 236 + 64, 32), "Arial");

    ASSERT_GE(h_opn(0), 0);
    EXPECT_EQ(h_count(), 2);
    HDR_REC r;
    ASSERT_EQ(h_first_rec(r), 1);
    EXPECT_STREQ(r.name, "PROJECT:");
    EXPECT_EQ(r.text_size, (std::array<std::int32_t, 5>{9, 12, 9, 9, 7}));
    ASSERT_EQ(h_next_rec(r), 1);
    EXPECT_STREQ(r.name, "ADDRESS:");
    EXPECT_EQ(h_next_rec(r), -1);
    // One step on from -2 is still before record 0, so this fails just as stepping past the last
    // record does.
    r.index = -2;
    EXPECT_EQ(h_next_rec(r), -1);
    ASSERT_EQ(h_cls(), 0);
}

// Opening the colours with neither file present makes the seven-record list and a one-record
// project file. Records are 43 bytes with no file header: a 31-byte name and six two-byte numbers,
// 31 + 6 * 2.
TEST_F(StoreTest, ColourSchemesAreCreatedOnFirstUse)
{
    ASSERT_GE(open_color(0, 1), 0);  // no COLOR.PRJ and no COLOR.LST
    close_color();
    std::string lst = read_file(aux_file("COLOR.LST"));
    ASSERT_EQ(lst.size(), 7u * 43);
    EXPECT_EQ(raw_text(lst, 5 * 43, 31), "Burnished Copper");
    EXPECT_EQ(raw_i16(lst, 6 * 43 + 35), 230);
    EXPECT_EQ(raw_i16(lst, 6 * 43 + 41), 120);
    std::string prj = read_file(project_file("COLOR.PRJ"));
    ASSERT_EQ(prj.size(), 43u);
    EXPECT_EQ(raw_text(prj, 0, 31), "Default Color");
    EXPECT_EQ(raw_i16(prj, 31), 100);
    EXPECT_EQ(raw_i16(prj, 33), 30);
    EXPECT_EQ(raw_i16(prj, 39), 200);

    // An existing COLOR.PRJ is opened as it is.
    ASSERT_GE(open_color(0, 1), 0);
    unsigned char buf[COLOR_REC_SIZE];
    ASSERT_EQ(get_file_rec(color_handle(), 0, COLOR_REC_SIZE, 0, buf), COLOR_REC_SIZE);
    EXPECT_STREQ(unpack_color_rec(buf).name, "Default Color");
    close_color();
    // A nonzero first argument starts the file afresh: the record that was there is gone and the
    // size is 0.
    ASSERT_GE(open_color(1, 1), 0);
    close_color();
    EXPECT_EQ(read_file(project_file("COLOR.PRJ")).size(), 0u);
}

// The lists are global and this test has no fixture to empty them, so it frees them itself at both
// ends.
TEST(NameLists, KeepOneEntryPerNameIgnoringCase)
{
    namelist_free_all();
    EXPECT_EQ(namelist_add("MAIN", 0), 1);
    // Adding a name that is already listed in another case reports success but leaves the list as
    // it was, hence a count of 2 after three calls.
    EXPECT_EQ(namelist_add("main", 0), 1);
    EXPECT_EQ(namelist_add("GARAGE", 0), 1);
    EXPECT_EQ(namelist_count(0), 2);
    EXPECT_EQ(namelist_contains("Garage", 0), 1);
    char name[21];
    EXPECT_EQ(namelist_get(0, 1, name), 1);
    EXPECT_STREQ(name, "GARAGE");
    EXPECT_EQ(namelist_get(0, 2, name), 0);

    EXPECT_EQ(namelist_copy(0, 2), 1);
    namelist_remove("MAIN", 0);
    namelist_rename("GARAGE", "SHED", 0);
    // Copying replaces the target instead of merging into it. List 0 held just SHED; a merge would
    // have left three names, but the count is 2 and MAIN is first again.
    EXPECT_EQ(namelist_copy(2, 0), 1);
    EXPECT_EQ(namelist_count(0), 2);
    EXPECT_EQ(namelist_get(0, 0, name), 1);
    EXPECT_STREQ(name, "MAIN");

    // Renaming to a name that is already present merges the two entries, so the count falls from 2
    // to 1.
    EXPECT_EQ(namelist_rename("MAIN", "garage", 0), 1);  // already listed
    EXPECT_EQ(namelist_count(0), 1);
    // Valid list numbers are 0 to 2; these are the nearest values on either side. The functions
    // answer 0, or empty, without touching a list.
    for (int bad : {-1, 3}) {
        EXPECT_EQ(namelist_add("X", bad), 0);
        EXPECT_EQ(namelist_contains("X", bad), 0);
        EXPECT_TRUE(namelist_is_empty(bad));
        EXPECT_EQ(namelist_count(bad), 0);
        EXPECT_EQ(namelist_get(bad, 0, name), 0);
        EXPECT_EQ(namelist_rename("X", "Y", bad), 0);
        EXPECT_EQ(namelist_remove("X", bad), 0);
        EXPECT_EQ(namelist_clear(bad), 0);
        EXPECT_EQ(namelist_copy(bad, 0), 0);
    }
    namelist_free_all();
    EXPECT_TRUE(namelist_is_empty(0));
    EXPECT_TRUE(namelist_is_empty(2));
}

// Fills a section with an outline, a low-area point, a detail and three dimension records, then
// erases some of them and checks that the outline and the arrow survive.
TEST_F(StoreTest, BulkEraseClearsTheChosenItems)
{
    new_project();
    add_section("A", SK_REGULAR, {100, 100, 900, 100, 900, 900});
    add_pnt(PL_LOWAREA, 150, 150, 0, 30, 0, 0, 1, -1, -1);
    // The detail's points are chained by passing the id of the previous one: d1, then d2, then the
    // SEPARATOR_X point.
    int d1 = add_pnt(PL_DETAILS, 100, 100, 0, -1, 0, 0, 0, -1, -1);
    int d2 = add_pnt(PL_DETAILS, 900, 100, 0, -1, 0, 0, 0, d1, -1);
    add_pnt(PL_DETAILS, SEPARATOR_X, 4, 0, -1, 0, 0, 0, d2, -1);
    set_current_detail(0);
    dimen_list() = {dimen(DK_DIMENSION, 0, "A"), dimen(DK_NOTE, 1, "B"), dimen(DK_ARROW, 2, "")};
    // Cleared first, so that the flag found set afterwards can be put down to the erase.
    project_flags().project_modified = 0;
    erase_items(nullptr, 0, 1, 1, 0, 1, 0);
    EXPECT_EQ(get_mem_list(PL_LOWAREA), -1);
    EXPECT_EQ(get_mem_list(PL_DETAILS), -1);
    // The current detail was 0; once the detail points are gone it must be -1, or it would name a
    // detail that no longer exists.
    EXPECT_EQ(current_detail(), -1);
    ASSERT_EQ(dimen_list().size(), 2u);
    EXPECT_EQ(dimen_list()[1].kind, DK_ARROW);
    EXPECT_EQ(get_mem_list(PL_OUTLINE), 0);
    EXPECT_EQ(project_flags().project_modified, 1);
    EXPECT_EQ(project_flags().planes_dirty, 1);

    // A first id naming no point cannot be deleted: the erase ends.
    current_section()->first_id[1] = 42;
    erase_items(nullptr, 0, 1, 0, 0, 0, 0);
    EXPECT_EQ(get_mem_list(PL_OUTLINE), 0);
}

// Follows the default header values from their creation in DEFMULT.HDR into the project's
// MULT.HDR, then the value functions, then the failures of creating and closing the files.
TEST_F(StoreTest, ANewProjectCopiesTheDefaultHeaderValues)
{
    ASSERT_GE(h_opn(0), 0);
    ASSERT_EQ(h_count(), -1);
    // Needs the project's header file open and empty. DEFMULT.HDR does not exist yet, so this call
    // makes it as well, which is why both files are compared below.
    h_copy_defaults();
    ASSERT_EQ(h_cls(), 0);
    std::string def = read_file(aux_file("DEFMULT.HDR"));
    std::string prj = read_file(project_file("MULT.HDR"));
    ASSERT_EQ(prj.size(), 2u + 7 * 436);
    EXPECT_EQ(def, prj);
    EXPECT_EQ(raw_i16(prj, 0), 6);
    EXPECT_EQ(raw_text(prj, 2 + 436 + 3, 20), "Total Square Feet =");
    EXPECT_EQ(raw_text(prj, 2 + 6 * 436 + 3, 20), "ARCHITECT:");
    EXPECT_EQ(raw_i32(prj, 2 + 4 * 436 + 76), 11000);
    EXPECT_EQ(raw_i32(prj, 2 + 4 * 436 + 96 + 16), 19000);
    EXPECT_EQ(prj[2 + 61], 'N');
    EXPECT_EQ(prj[2 + 436 + 66], 3);

    // The value functions are called with the header file closed. Reading record 40, past the last
    // one, gives an empty string, and names are matched without regard to case.
    h_put_value(5, "12 Main Street");
    char text[64];
    h_get_value(5, text);
    EXPECT_STREQ(text, "12 Main Street");
    h_get_value(40, text);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(h_find_value("address:", text), "12 Main Street");
    EXPECT_STREQ(h_find_value("Cut List", text), "");  // records 0..3 never

    // A longer DEFMULT.HDR is copied whole and renumbered from 0.
    std::string ten = def;
    // Appends three copies of record 4, making ten records and a last index of 9. The copies still
    // carry the index of the record they came from, so the loop below proves the renumbering.
    for (int i = 7; i < 10; ++i)
        ten += def.substr(2 + 4 * 436, 436);
    set_i16(ten, 0, 9);
    write_file(aux_file("DEFMULT.HDR"), ten);
    std::filesystem::remove(project_file("MULT.HDR"));
    ASSERT_GE(h_opn(0), 0);
    h_copy_defaults();
    ASSERT_EQ(h_cls(), 0);
    prj = read_file(project_file("MULT.HDR"));
    ASSERT_EQ(prj.size(), 2u + 10 * 436);
    EXPECT_EQ(raw_i16(prj, 0), 9);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(raw_i16(prj, 2 + static_cast<std::size_t>(i) * 436), i);

    // Without DEFMULT.HDR (it cannot be made) the project's file stays the
    // open one, so that its caller still closes it; a file being made is
    // then not made (it is made whole at its next opening).
    std::filesystem::remove(project_file("MULT.HDR"));
    // This directory is never created, so the defaults file cannot be made in it. TearDown
    // restores the saved directories.
    program_dirs().auxfiles_dir = dir_.file("MISSING");
    ASSERT_GE(h_opn(0), 0);
    int project = h_handle();
    msgbox_script::expect(IDOK, "h_crt - Couldn't Open File");
    EXPECT_EQ(h_copy_defaults(), -1);
    EXPECT_EQ(h_handle(), project);
    EXPECT_EQ(h_count(), -1);
    msgbox_script::expect(IDOK, "h_cls - Couldn't Open File");
    EXPECT_EQ(h_cls(), -1);
    EXPECT_FALSE(std::filesystem::exists(project_file("MULT.HDR")));

    // A count that cannot be written: the message names the file and why.
    ASSERT_GE(h_opn(0), 0);
    // Set after the file is opened, so the failing write is the one made while closing. Returning
    // 0 lets a call go ahead; any other value is the error it fails with.
    crt::set_file_call_hook(
        [](crt::FileCall call, const char* path) {
            return call == crt::FileCall::Write && std::string(path).find("MULT.HDR") != std::string::npos ? ENOSPC : 0;
        });
    msgbox_script::expect(IDOK, "h_cls - Couldn't Open File.\n\n" + project_file_path("MULT.HDR") +
                                    ": No space left on device.");
    EXPECT_EQ(h_cls(), -1);
    // The hook is global, so it has to be removed before anything else writes.
    crt::set_file_call_hook({});
    EXPECT_EQ(msgbox_script::pending(), 0u);

    // The check is not a plain comparison: 3, the value seen at offset 66 of new records,
    // satisfies 'N', and 'N' satisfies a lower-case 'y', while 0 does not satisfy 'Y'.
    EXPECT_TRUE(check_hdrflag(3, 'N'));
    EXPECT_TRUE(check_hdrflag('Y', 'Y'));
    EXPECT_TRUE(check_hdrflag('N', 'y'));
    EXPECT_FALSE(check_hdrflag(0, 'Y'));
}

// The header values readers and writers pass over: records 0 to 3, empty
// values and stale records; the notes copied into a new project; the total
// area record named by the unit system the defaults were made under.
TEST_F(StoreTest, HeaderValuesSkipEmptyAndStaleRecordsAndNotesAreCopied)
{
    // Two more records named PROJECT: after the seven fixed ones.
    ASSERT_GE(h_opn(0), 0);
    h_copy_defaults();
    HDR_REC extra;
    std::strcpy(extra.name, "project:");
    std::strcpy(extra.value, "SECOND");
    unsigned char buf[HDR_REC_SIZE];
    for (int i : {7, 8}) {
        extra.index = static_cast<std::int16_t>(i);
        pack_hdr_rec(extra, buf);
        ASSERT_EQ(put_file_rec(h_handle(), i, HDR_REC_SIZE, HDR_FILE_HEADER, buf), HDR_REC_SIZE);
    }
    // Records 7 and 8 lie past the copied count of 6; without the new last index they would not be
    // part of the file's records.
    h_set_count(8);
    ASSERT_EQ(h_cls(), 0);
    char text[64];
    // Record 4 (PROJECT:) has an empty value: the search goes on to 7.
    EXPECT_STREQ(h_find_value("PROJECT:", text), "SECOND");
    h_put_value(4, "BARN");
    EXPECT_STREQ(h_find_value("PROJECT:", text), "BARN");

    // A stale record is neither changed nor read.
    ASSERT_GE(h_opn(0), 0);
    ASSERT_EQ(get_file_rec(h_handle(), 5, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR), HDR_REC_SIZE);
    HDR_REC stale = unpack_hdr_rec(buf);
    stale.state = HDR_STALE;
    // The stale record gets a value that is not empty, so the empty results below come from its
    // state and not from an empty field.
    std::strcpy(stale.value, "OLD ROAD");
    pack_hdr_rec(stale, buf);
    put_file_rec(h_handle(), 5, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
    ASSERT_EQ(h_cls(), 0);
    const std::string before = read_file(project_file("MULT.HDR"));
    h_put_value(5, "NEW ROAD");
    EXPECT_EQ(read_file(project_file("MULT.HDR")), before);
    h_get_value(5, text);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(h_find_value("ADDRESS:", text), "");

    // The notes: those present are copied, a missing one is left out.
    write_file(aux_file("HDRNOTE1.TXT"), "first note\r\n");
    // The explicit length keeps the zero byte in the text; the copy must be made byte for byte and
    // not stop there.
    write_file(aux_file("HDRNOTE3.TXT"), std::string("third\0note", 10));
    create_project_hdrnotes();
    EXPECT_EQ(read_file(project_file("HDRNOTE1.TXT")), "first note\r\n");
    EXPECT_EQ(read_file(project_file("HDRNOTE3.TXT")), std::string("third\0note", 10));
    EXPECT_FALSE(std::filesystem::exists(project_file("HDRNOTE2.TXT")));

    // Defaults made under the metric display keep their name afterwards.
    std::filesystem::remove(aux_file("DEFMULT.HDR"));
    std::filesystem::remove(project_file("MULT.HDR"));
    set_metric(1);
    ASSERT_GE(h_opn(0), 0);
    h_copy_defaults();
    ASSERT_EQ(h_cls(), 0);
    // Switched back before the second copy: the name must come from the existing DEFMULT.HDR, not
    // from the units in force when a project is made.
    set_metric(0);
    EXPECT_EQ(raw_text(read_file(aux_file("DEFMULT.HDR")), 2 + 436 + 3, 20), "Total Area =");
    std::filesystem::remove(project_file("MULT.HDR"));
    ASSERT_GE(h_opn(0), 0);
    h_copy_defaults();
    ASSERT_EQ(h_cls(), 0);
    EXPECT_EQ(raw_text(read_file(project_file("MULT.HDR")), 2 + 436 + 3, 20), "Total Area =");
}
