// The material files in common, items, suppliers and flat sheets.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

#include "materials/details.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/units.h"
#include "platform/msgbox.h"
#include "platform/win32.h"
#include "tests/materials/fixture.h"

namespace {

using Files = MaterialsTest;

// One row for each catalogue that announces its creation. The header is the number of bytes before
// the first record, 4 with a version word and 0 without; the size is that of one record, so their
// sum is the length of a new file.
struct MissingFileCase {
    const char* file;
    const char* word;
    std::function<void()> open;
    std::function<void()> close;
    std::size_t header;
    std::size_t size;
    const char* description;
};

}  // namespace

TEST_F(Files, MissingCatalogueIsCreatedWithItsDefaultAfterTellingTheUser)
{
    const MissingFileCase cases[] = {
        {"ITEM.M73", "Item", opn_item, [] { cls_item(); }, 4, 91, "Default Item"},
        {"SUPPLIER.M72", "Supplier", opn_supplier, [] { cls_supplier(); }, 0, 200, "Default Supplier"},
        {"METPAN.M73", "Metal Panel", opn_metpan, [] { cls_metpan(); }, 4, 2272, "Default Metal Panel"},
        {"DETAIL.M72", "Detail", opn_detail, [] { cls_detail(); }, 0, 450, "Default Detail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        msgbox_script::expect(IDOK, std::string(c.word) + " File Doesn't Exist.  Creating Default.");
        c.open();
        c.close();
        std::string b = bytes_of(c.file);
        ASSERT_EQ(b.size(), c.header + c.size);
        if (c.header) {
            EXPECT_EQ(b.substr(0, 4), version_hdr());
        }
        // The default record has index 0 and id 0, found just after the header if there is one.
        EXPECT_EQ(raw_i16(b, c.header), 0);
        EXPECT_EQ(raw_i16(b, c.header + 2), 0);
        EXPECT_EQ(raw_text(b, c.header + 4, 31), c.description);
        // Opening again finds the file: no second message.
        c.open();
        c.close();
    }
    // Eight opens gave four messages, one for each file created.
    ASSERT_EQ(msgbox_script::shown().size(), 4u);
    EXPECT_EQ(msgbox_script::shown()[0].caption, "Vantrel");
}

// Unlike the four catalogues above, these three files are created without a message. No message is
// scripted, and the empty list at the end proves that none was shown.
TEST_F(Files, FilesWithBuiltInDefaultsAreCreatedSilently)
{
    EXPECT_EQ(open_flatsheets_file(), 1);
    EXPECT_EQ(close_flatsheets_file(), 1);
    EXPECT_EQ(open_tileshingle_file(), 1);
    EXPECT_EQ(close_tileshingle_file(), 1);
    EXPECT_EQ(open_detailtype_file(), 1);
    EXPECT_EQ(load_detailtype_list(), 1);  // closes the file again
    EXPECT_EQ(bytes_of("FLATSHTS.M95").size(), 90u);
    EXPECT_EQ(bytes_of("SHINGLES.M98").size(), 448u);
    EXPECT_EQ(bytes_of("DTLTYPE.M77").size(), 9u * 125u);
    EXPECT_TRUE(msgbox_script::shown().empty());
}

TEST_F(Files, DefaultItemSupplierAndFlatSheetBytes)
{
    // The expectations are queued in the order of the opens that use them up. The flat sheets need
    // none, as that file is created silently.
    msgbox_script::expect(IDOK, "Item File");
    msgbox_script::expect(IDOK, "Supplier File");
    opn_item();
    cls_item();
    opn_supplier();
    cls_supplier();
    open_flatsheets_file();
    close_flatsheets_file();

    // Drops the version word, so the offsets below count from the start of the record.
    std::string item = bytes_of("ITEM.M73").substr(4);
    EXPECT_EQ(raw_i16(item, 35), -1);
    EXPECT_EQ(raw_text(item, 37, 16), "");
    EXPECT_EQ(raw_byte(item, 53), 'D');
    EXPECT_EQ(raw_f64(item, 54), 1.0);
    EXPECT_EQ(raw_f64(item, 62), 0.0);
    EXPECT_EQ(raw_text(item, 70, 21), "");

    std::string sup = bytes_of("SUPPLIER.M72");
    EXPECT_EQ(raw_text(sup, 4, 31), "Default Supplier");
    // These are the first bytes of the three address lines, the phone and the fax; a zero there
    // means an empty text.
    for (std::size_t off : {35u, 76u, 117u, 158u, 179u})
        EXPECT_EQ(raw_byte(sup, off), 0) << off;

    std::string flat = bytes_of("FLATSHTS.M95");
    EXPECT_EQ(raw_text(flat, 4, 31), "Default Flat Sheet");
    EXPECT_EQ(raw_f64(flat, 35), 48.0);
    EXPECT_EQ(raw_f64(flat, 43), 120.0);
    EXPECT_EQ(raw_f64(flat, 51), 0.0);
    EXPECT_EQ(raw_i16(flat, 67), -1);
}

// The metric sheet is 1.2 m by 3 m but is stored in inches: 1.2 * 39.37008 = 47.244096 and 3 *
// 39.37008 = 118.11024.
TEST_F(Files, MetricDefaultsAreStoredInImperialUnits)
{
    set_metric(1);
    open_flatsheets_file();
    close_flatsheets_file();
    std::string flat = bytes_of("FLATSHTS.M95");
    EXPECT_NEAR(raw_f64(flat, 35), 47.244096, 1e-6);
    EXPECT_NEAR(raw_f64(flat, 43), 118.11024, 1e-6);
}

TEST_F(Files, ItemListIsWrittenFieldByFieldWithIndexesRenumbered)
{
    // A reference to the shared list, not a copy, so that write_itemlist sees the records assigned
    // here.
    auto& list = item_list();
    ITEM_REC a;
    a.index = 7;  // stale: the writer sets it to the position
    a.id = 12;
    a.description = "Pancake screw";
    a.supplier = 3;
    a.report_units = "BOX";
    a.type = 'C';
    a.unit_cost = 12.5;
    a.markup = 0.25;
    a.order_info = "PS-100";
    ITEM_REC b;
    b.id = 4;
    // The field has 31 bytes including its terminator, so 30 of the 40 characters are kept.
    b.description = std::string(40, 'x');  // longer than the field holds
    list.records = {a, b};
    list.loaded = true;
    write_itemlist();

    std::string f = bytes_of("ITEM.M73");
    ASSERT_EQ(f.size(), 4u + 2u * 91u);
    EXPECT_EQ(f.substr(0, 4), version_hdr());
    std::string r0 = f.substr(4, 91);
    EXPECT_EQ(raw_i16(r0, 0), 0);
    EXPECT_EQ(raw_i16(r0, 2), 12);
    EXPECT_EQ(raw_text(r0, 4, 31), "Pancake screw");
    EXPECT_EQ(raw_i16(r0, 35), 3);
    EXPECT_EQ(raw_text(r0, 37, 16), "BOX");
    EXPECT_EQ(raw_byte(r0, 53), 'C');
    EXPECT_EQ(raw_f64(r0, 54), 12.5);
    EXPECT_EQ(raw_f64(r0, 62), 0.25);
    EXPECT_EQ(raw_text(r0, 70, 21), "PS-100");
    // The second record starts at 4 + 91 = 95.
    std::string r1 = f.substr(95, 91);
    EXPECT_EQ(raw_i16(r1, 0), 1);
    EXPECT_EQ(raw_text(r1, 4, 31), std::string(30, 'x'));
    EXPECT_EQ(raw_byte(r1, 34), 0);  // always terminated
    // The list itself is kept, with the new indexes.
    EXPECT_EQ(list.records.size(), 2u);
    EXPECT_EQ(list.records[0].index, 0);
}

TEST_F(Files, SupplierAndFlatSheetFieldOffsets)
{
    SUPPLIER_REC s;
    s.id = 998;
    s.company = "Acme Metals";
    s.address1 = "1 Main St";
    s.address2 = "Suite 2";
    s.address3 = "Springfield";
    s.phone = "555-0100";
    s.fax = "555-0101";
    // A list that holds records is written even though it was not marked as loaded. The tests that
    // write an empty list set the mark first.
    supplier_list().records = {s};
    write_supplierlist();
    std::string r = bytes_of("SUPPLIER.M72");
    ASSERT_EQ(r.size(), 200u);
    EXPECT_EQ(raw_i16(r, 2), 998);
    EXPECT_EQ(raw_text(r, 4, 31), "Acme Metals");
    EXPECT_EQ(raw_text(r, 35, 41), "1 Main St");
    EXPECT_EQ(raw_text(r, 76, 41), "Suite 2");
    EXPECT_EQ(raw_text(r, 117, 41), "Springfield");
    EXPECT_EQ(raw_text(r, 158, 21), "555-0100");
    EXPECT_EQ(raw_text(r, 179, 21), "555-0101");

    FLATSHEETS_REC f;
    f.id = 3;
    f.description = "Galv 24ga";
    f.width = 36.0;
    f.length = 96.0;
    f.cost = 41.5;
    f.markup = 0.3;
    f.supplier = 998;
    f.order_info = "G24";
    flatsheets_list().records = {f};
    write_flatsheets_list();
    r = bytes_of("FLATSHTS.M95");
    ASSERT_EQ(r.size(), 90u);
    EXPECT_EQ(raw_i16(r, 2), 3);
    EXPECT_EQ(raw_text(r, 4, 31), "Galv 24ga");
    EXPECT_EQ(raw_f64(r, 35), 36.0);
    EXPECT_EQ(raw_f64(r, 43), 96.0);
    EXPECT_EQ(raw_f64(r, 51), 41.5);
    EXPECT_EQ(raw_f64(r, 59), 0.3);
    EXPECT_EQ(raw_i16(r, 67), 998);
    EXPECT_EQ(raw_text(r, 69, 21), "G24");
}

// The ids 5, 9 and 2 are out of order on purpose: lookups must search by id, and a walk must keep
// the order of the file instead of sorting.
TEST_F(Files, LookupsAndWalksFollowFilePositions)
{
    auto& list = supplier_list();
    for (int id : {5, 9, 2}) {
        SUPPLIER_REC s;
        s.id = static_cast<std::int16_t>(id);
        s.company = "Co " + std::to_string(id);
        list.records.push_back(s);
    }
    list.loaded = true;
    write_supplierlist();
    // With the list gone, the calls below can only be answered from the file.
    free_supplier_list();

    opn_supplier();
    SUPPLIER_REC rec;
    EXPECT_EQ(get_supplier_rec(9, rec), 1);
    EXPECT_EQ(rec.company, "Co 9");
    // The index is the position in the file, so id 9, written second, has index 1.
    EXPECT_EQ(rec.index, 1);
    EXPECT_EQ(get_supplier_rec(-1, rec), -1);
    EXPECT_EQ(get_supplier_rec(7, rec), -1);
    // Walkers read record 0 themselves and go on with next.
    std::vector<int> ids;
    // The result is compared with 1 because a miss in this family is -1, which would count as true
    // and keep the loop going.
    for (bool more = matfile::read_at(supplier_file_handle(), 0, rec); more; more = get_next_supplier_rec(rec) == 1)
        ids.push_back(rec.id);
    EXPECT_EQ(ids, (std::vector<int>{5, 9, 2}));
    cls_supplier();
}

// The position in the file decides, not the stored index. A walk that trusted the stored 40 would
// go on to record 41 and never reach the second record.
TEST_F(Files, ARecordWhoseIndexDiffersFromItsPositionReadsAtItsPosition)
{
    std::string f(2 * 90, '\0');
    set_i16(f, 0, 40);  // index fields written by another tool
    set_i16(f, 2, 1);
    set_i16(f, 90, 41);
    set_i16(f, 92, 2);
    write_file(aux("FLATSHTS.M95"), f);
    ASSERT_EQ(load_flatsheets_list(), 1);
    ASSERT_EQ(flatsheets_list().records.size(), 2u);
    EXPECT_EQ(flatsheets_list().records[1].index, 1);
    open_flatsheets_file();
    FLATSHEETS_REC rec;
    ASSERT_EQ(get_first_flatsheet_rec(rec), 1);
    ASSERT_EQ(get_next_flatsheet_rec(rec), 1);
    EXPECT_EQ(rec.id, 2);
    EXPECT_EQ(get_next_flatsheet_rec(rec), 0);
    close_flatsheets_file();
    // Writing the loaded list repairs the file: the second record's index changes from 41 to 1.
    write_flatsheets_list();
    EXPECT_EQ(raw_i16(bytes_of("FLATSHTS.M95"), 90), 1);
}

// An existing file without records is valid: it is neither refilled with a default nor reported.
// For items that means a version word alone, for tiles, which have no version word, a file of zero
// bytes.
TEST_F(Files, AFileWithNoRecordsFindsNothingAndLoadsAnEmptyMarkedList)
{
    write_file(aux("ITEM.M73"), version_hdr());
    write_file(aux("SHINGLES.M98"), "");
    opn_item();
    ITEM_REC item;
    EXPECT_EQ(get_first_item_rec(item), -1);
    EXPECT_EQ(get_item_rec(0, item), -1);
    cls_item();
    load_item_list();
    EXPECT_TRUE(item_list().empty());
    // The mark is separate from the content: it records that the file was read, even if nothing
    // was in it.
    EXPECT_TRUE(item_list().loaded);
    EXPECT_EQ(load_tileshingle_list(), 1);
    EXPECT_TRUE(tileshingle_list().empty());
    EXPECT_TRUE(tileshingle_list().loaded);
}

// Both files start with one record, which the write must remove. What remains is the version word
// for metal panels and nothing at all for details.
TEST_F(Files, WritingAnEmptyMarkedListLeavesOnlyTheHeader)
{
    write_file(aux("METPAN.M73"), version_hdr() + std::string(2272, '\0'));
    write_file(aux("DETAIL.M72"), std::string(450, '\0'));
    metpan_list().loaded = true;
    write_metpanlist();
    detail_list().loaded = true;
    write_detaillist();
    EXPECT_EQ(bytes_of("METPAN.M73"), version_hdr());
    EXPECT_EQ(bytes_of("DETAIL.M72"), "");
}

TEST_F(Files, ARewriteRemovesOnlyItsOwnStaleTemporaryFiles)
{
    // Left by killed rewrites long ago, by a rewrite that may still run,
    // and files of other names.
    namespace fs = std::filesystem;
    // A stale name is MPN, at least one hexadecimal digit and .TMP, in either case. The last four
    // names each break one part of that: another list's prefix, letters that are not hexadecimal,
    // another extension, no digits.
    const char* old_ones[] = {"MPN1A2.TMP", "mpnbeef.tmp", "ITM12.TMP", "MPNXYZ.TMP", "MPN12.TXT", "MPN.TMP"};
    for (const char* name : old_ones) {
        write_file(aux(name), "x");
        // Sets the age back two hours, so only the name can save a file in this group.
        fs::last_write_time(aux(name), fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
    // This name fits the pattern, but the file is new and may belong to a rewrite in progress, so
    // it must stay.
    write_file(aux("MPN7.TMP"), "x");
    metpan_list().loaded = true;
    write_metpanlist();
    EXPECT_EQ(bytes_of("METPAN.M73"), version_hdr());
    EXPECT_FALSE(fs::exists(aux("MPN1A2.TMP")));
    EXPECT_FALSE(fs::exists(aux("mpnbeef.tmp")));
    for (const char* kept : {"ITM12.TMP", "MPNXYZ.TMP", "MPN12.TXT", "MPN.TMP", "MPN7.TMP"})
        EXPECT_TRUE(fs::exists(aux(kept))) << kept;
}

// The loaded mark makes a second load do nothing, so changes to the file stay unseen until the
// list is freed.
TEST_F(Files, LoadOnceListsAreNotReadAgainWhileLoaded)
{
    msgbox_script::expect(IDOK, "Supplier File");
    load_supplier_list();
    ASSERT_EQ(supplier_list().records.size(), 1u);
    // Two blank records of 200 bytes replace the single default. The list keeps 1 record until it
    // is freed, and the next load finds 2.
    write_file(aux("SUPPLIER.M72"), std::string(400, '\0'));
    load_supplier_list();
    EXPECT_EQ(supplier_list().records.size(), 1u);
    free_supplier_list();
    EXPECT_FALSE(supplier_list().loaded);
    load_supplier_list();
    EXPECT_EQ(supplier_list().records.size(), 2u);
}

TEST_F(Files, AFailedWriteReportsAndKeepsTheOldFile)
{
    msgbox_script::expect(IDOK, "Detail File");
    load_detail_list();
    std::string before = bytes_of("DETAIL.M72");
    // Five records need 5 * 450 = 2250 bytes, well above the limit set below, whereas the existing
    // 450-byte file fits.
    detail_list().records.resize(5);

    // Files cannot grow beyond 1000 bytes while the limit holds.
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
    // the write returns an error instead, and the code under test can report it.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    msgbox_script::expect(IDOK, "ERROR(write_detaillist): Could not write file.");
    write_detaillist();
    // The limit applies to the whole process, so it is lifted before the checks and before
    // anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(bytes_of("DETAIL.M72"), before);
    // No temporary file is left behind.
    int files = 0;
    // Counts whatever is in the directory, so a leftover is noticed under any name. The one entry
    // allowed is DETAIL.M72 itself.
    for (const auto& e : std::filesystem::directory_iterator(aux(""))) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(Files, ExistingFileThatCannotBeOpenedIsReportedNotReplaced)
{
    // A directory with the file's name exists but cannot be opened as a file. This also works when
    // the tests run as root, where permission bits would not stop the open.
    std::filesystem::create_directory(aux("SUPPLIER.M72"));
    msgbox_script::expect(IDOK, "opn_supplier - Couldn't Open File.");
    opn_supplier();
    // The failed open leaves no handle, and the existing entry is not overwritten with a default.
    EXPECT_EQ(supplier_file_handle(), -1);
    EXPECT_TRUE(std::filesystem::is_directory(aux("SUPPLIER.M72")));
    std::filesystem::create_directory(aux("FLATSHTS.M95"));
    msgbox_script::expect(IDOK, "ERROR(open_flatsheets_file): Could not open file.");
    EXPECT_EQ(open_flatsheets_file(), 0);
    // Each message goes on with the file and the system's reason.
    std::filesystem::create_directory(aux("DTLTYPE.M77"));
    msgbox_script::clear_shown();
    msgbox_script::expect(IDOK, "ERROR(open_detailtype_file): Could not open file.\n\n" + aux("DTLTYPE.M77") +
                                    ": Is a directory.");
    EXPECT_EQ(open_detailtype_file(), 0);
    // Nothing pending means that the message with the path and the reason was really shown.
    EXPECT_EQ(msgbox_script::pending(), 0u);
    msgbox_script::expect(IDOK, "opn_supplier - Couldn't Open File.\n\n" + aux("SUPPLIER.M72") + ": Is a directory.");
    opn_supplier();
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

// ---- the older item file ----

namespace {

// Builds one 108-byte record of the older layout. It has no type byte, so the cost is at 53
// instead of 54, and the order text is at 79 instead of 70. The index is 0 in each record, which
// lets the test see that the upgrade renumbers them.
std::string item_m72(int id, const std::string& desc, double cost, double markup, const std::string& order)
{
    std::string r(108, '\0');
    set_i16(r, 0, 0);
    set_i16(r, 2, id);
    puttext(r, 4, desc);
    set_i16(r, 35, 6);
    puttext(r, 37, "EA");
    set_f64(r, 53, cost);
    set_f64(r, 61, markup);
    puttext(r, 69, "junkjunk");  // not carried over
    puttext(r, 79, order);
    puttext(r, 100, "JUNKJUNK");
    return r;
}

}  // namespace

// With only ITEM.M72 present, opening converts it to ITEM.M73 without a message and leaves the old
// file as it was.
TEST_F(Files, ItemM72IsUpgradedOnceAndKept)
{
    std::string old = item_m72(3, "Clip", 0.75, 0.1, "CL-3") + item_m72(8, "Sealant", 4.5, 0.2, "SE-8");
    write_file(aux("ITEM.M72"), old);
    opn_item();
    ITEM_REC rec;
    ASSERT_EQ(get_item_rec(8, rec), 1);
    cls_item();

    std::string f = bytes_of("ITEM.M73");
    ASSERT_EQ(f.size(), 4u + 2u * 91u);
    EXPECT_EQ(f.substr(0, 4), version_hdr());
    std::string r1 = f.substr(4 + 91, 91);
    EXPECT_EQ(raw_i16(r1, 0), 1);
    EXPECT_EQ(raw_i16(r1, 2), 8);
    EXPECT_EQ(raw_text(r1, 4, 31), "Sealant");
    EXPECT_EQ(raw_i16(r1, 35), 6);
    EXPECT_EQ(raw_text(r1, 37, 16), "EA");
    // The old layout has no type to copy, so upgraded items get 'D', the same type as the default
    // item.
    EXPECT_EQ(raw_byte(r1, 53), 'D');
    EXPECT_EQ(raw_f64(r1, 54), 4.5);
    EXPECT_EQ(raw_f64(r1, 62), 0.2);
    EXPECT_EQ(raw_text(r1, 70, 21), "SE-8");
    EXPECT_EQ(raw_byte(f.substr(4, 91), 53), 'D');
    EXPECT_EQ(bytes_of("ITEM.M72"), old);

    // Later opens use ITEM.M73 only.
    write_file(aux("ITEM.M72"), item_m72(99, "Other", 1, 0, ""));
    opn_item();
    EXPECT_EQ(get_item_rec(99, rec), -1);
    EXPECT_EQ(get_item_rec(3, rec), 1);
    cls_item();
}

TEST_F(Files, WritingAListClosesTheOpenFileSoThatLookupsSeeTheNewContent)
{
    msgbox_script::expect(IDOK, "Item File");
    opn_item();
    ASSERT_GE(item_file_handle(), 0);
    ITEM_REC rec;
    rec.id = 42;
    item_list().records = {rec};
    write_itemlist();
    // The rewrite replaces the file, and a handle opened earlier could go on reading the old
    // content. Closing it means that callers must open the file again before the next lookup.
    EXPECT_EQ(item_file_handle(), -1);
    opn_item();
    EXPECT_EQ(get_item_rec(42, rec), 1);
    // The default item with id 0 was not in the list, so the write removed it.
    EXPECT_EQ(get_item_rec(0, rec), -1);
    cls_item();
}

// The first write creates the file, the chmod gives it a mode of its own, and the second write
// replaces it. The group's write permission must survive that replacement, or others who share the
// catalogue could no longer change it.
TEST_F(Files, ARewrittenCatalogueKeepsItsPermissions)
{
    item_list().records = {};
    item_list().loaded = true;
    write_itemlist();
    std::string path = aux("ITEM.M73");
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    write_itemlist();
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0664u);
}
