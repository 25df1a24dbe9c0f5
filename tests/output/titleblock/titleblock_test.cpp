/*
 * Takes the title block editor through loading, editing, undo and saving without showing a window.
 * Tests put raw border files in place, tbe_begin loads borders and headers into one global node
 * list, and the list is then changed through the editor's functions or directly. tbe_end(1) writes
 * the list back to the files, while tbe_end(0) drops the edits but still stores the settings.
 * Dialogs and message boxes are answered by the test driver, whose expectations must be queued
 * before the call that opens them.
 */
#include <filesystem>

#include "model/bytes.h"
#include "model/header.h"
#include "model/recfile.h"
#include "output/titleblock/titleblock.h"
#include "tests/output/titleblock/tbe_fixture.h"
#include "tests/support/driver.h"

namespace {

// Builds one border record as it lies on disk: four little-endian 32-bit coordinates at offsets 0,
// 4, 8 and 12, then 32 reserved bytes set to fill, so that whole files can be compared byte for
// byte.
std::string border_bytes(int x1, int y1, int x2, int y2, unsigned char fill)
{
    unsigned char b[BORDER_REC_SIZE];
    le::put_i32(b, 0, x1);
    le::put_i32(b, 4, y1);
    le::put_i32(b, 8, x2);
    le::put_i32(b, 12, y2);
    std::memset(b + 16, fill, 32);
    return std::string(reinterpret_cast<char*>(b), sizeof b);
}

// A negative size counts the nodes of every plot size.
int count_kind(int kind, int size = -1)
{
    int n = 0;
    for (const TBE_NODE& node : tbe_list())
        n += node.kind == kind && (size < 0 || node.plot_size == size);
    return n;
}

}  // namespace

class TitleBlockTest : public TitleBlockFilesTest {
protected:
    void TearDown() override
    {
        free_borderlist();
        TitleBlockFilesTest::TearDown();
    }
    // Plot sizes count from 0 in letter order: 0 is A.BDR, 3 is D.BDR.
    std::string bdr(char letter) const { return aux_file(std::string(1, letter) + ".BDR"); }
};

TEST_F(TitleBlockTest, BorderFilesReadAsWholeRecordsAndKeepTheirReservedBytes)
{
    std::string two = border_bytes(1, 2, 3, 4, 0xAB) + border_bytes(5, 6, 7, 8, 0xCD);
    // Two records of 48 bytes and 4 stray ones: only the whole records may be read.
    write_file(bdr('A'), two + "tail");  // 100 bytes
    readin_borderlist(0);
    std::vector<int> numbers, firsts;
    for (const BORDER_NODE& n : border_list()) {
        numbers.push_back(n.number);
        firsts.push_back(n.x1);
    }
    // The list runs from the last record to the first, while number keeps the position in the
    // file.
    EXPECT_EQ(numbers, (std::vector<int>{1, 0}));
    EXPECT_EQ(firsts, (std::vector<int>{5, 1}));
    readin_borderlist(1);  // no B.BDR
    EXPECT_TRUE(border_list().empty());

    tbe_begin();
    EXPECT_EQ(count_kind(TBE_BORDER, 0), 2);
    EXPECT_EQ(count_kind(TBE_HEADER), 7);  // a new DEFMULT.HDR's fixed records
    EXPECT_EQ(tbe_end(1), 1);
    // Saved in the original file order, with the 0xAB and 0xCD bytes intact and the stray tail
    // gone.
    EXPECT_EQ(read_file(bdr('A')), two);
    EXPECT_EQ(read_file(bdr('B')), "");
}

TEST_F(TitleBlockTest, RemovingEveryBorderOfASizeLeavesItsFileEmpty)
{
    write_file(bdr('D'), border_bytes(1, 1, 2, 2, 0) + border_bytes(3, 3, 4, 4, 0));
    tbe_begin();
    tbe_list().remove_if([](const TBE_NODE& n) { return n.kind == TBE_BORDER && n.plot_size == 3; });
    tbe_settings().tbe_plotsize = 2;
    // Coordinates are cut toward zero, not rounded or floored: 10.9 becomes 10 and -30.7 becomes
    // -30. The border belongs to the plot size set just before, so it lands in C.BDR.
    tbe_add_border(10.9, 20.2, -30.7, 40);
    EXPECT_EQ(tbe_end(1), 1);
    ASSERT_TRUE(std::filesystem::exists(bdr('D')));
    EXPECT_EQ(read_file(bdr('D')), "");
    EXPECT_EQ(read_file(bdr('C')), border_bytes(10, 20, -30, 40, 0));
}

TEST_F(TitleBlockTest, BorderFileThatCannotBeWrittenIsReported)
{
    std::filesystem::create_directories(bdr('B'));
    tbe_begin();
    // A folder in B.BDR's place: the save fails before any file changed.
    test::driver().expect_msgbox(IDOK, "The title block could not be saved (");
    EXPECT_EQ(tbe_end(1), 0);
    EXPECT_EQ(test::driver().pending(), 0u);
    EXPECT_FALSE(std::filesystem::exists(bdr('A')));  // all the border files or none
}

TEST_F(TitleBlockTest, UndoKeepsTheLastTenStates)
{
    struct Case {
        int changes;
        int undos;
        int borders_after;  // borders left after undoing all the way
    };
    // The starting state counts as one of the ten. Nine changes make ten states, so nine undos
    // reach the empty list. Eleven make twelve, the two oldest fall out, and nine undos stop at
    // the state with two borders.
    for (Case c : {Case{9, 9, 0}, Case{11, 9, 2}}) {
        tbe_begin();
        for (int i = 0; i < c.changes; ++i) {
            tbe_add_border(i, 0, i, 100);
            // The push follows the change: it records the state reached, and 500 is the command
            // that names it.
            tbe_undo_push(500);
        }
        int undos = 0;
        while (tbe_undo_labels().can_undo) {
            EXPECT_EQ(tbe_undo_labels().undo_name, "Add Border");
            tbe_undo();
            ++undos;
        }
        EXPECT_EQ(undos, c.undos);
        EXPECT_EQ(count_kind(TBE_BORDER), c.borders_after);
        EXPECT_TRUE(tbe_undo_labels().can_redo);
        tbe_end(0);
    }
}

TEST_F(TitleBlockTest, NewChangeAfterUndoDropsRedo)
{
    tbe_begin();
    tbe_add_border(0, 0, 1, 1);
    tbe_undo_push(500);
    tbe_list().front().selection = 1;
    tbe_undo_push(506);
    tbe_undo();
    // One undo took back the move, which can now be redone, and left the add as the next to undo.
    TBE_UNDO_LABELS l = tbe_undo_labels();
    EXPECT_TRUE(l.can_redo);
    EXPECT_EQ(l.redo_name, "Move");
    EXPECT_EQ(l.undo_name, "Add Border");
    EXPECT_EQ(tbe_list().front().selection, 0);  // flags cleared
    tbe_undo_push(502);
    EXPECT_FALSE(tbe_undo_labels().can_redo);
    EXPECT_EQ(tbe_undo_labels().undo_name, "Remove Borders");
    EXPECT_STREQ(tbe_command_name(507), "(Unknown)");
}

TEST_F(TitleBlockTest, RemovedHeaderStaysStaleAndTheCountIsTheHeadersWritten)
{
    tbe_begin();
    test::driver().expect_dialog("Header Properties", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "New Header");
        EXPECT_FALSE(d.visible(111));  // a new header cannot be deleted
        d.ok();
    });
    EXPECT_EQ(tbe_add_header(1000.7, 2000), 1);
    std::vector<int> specials;
    for (const TBE_NODE& n : tbe_list())
        specials.push_back(n.special);
    // The four fixed headers carry 1 to 4 and the others 0; the added one goes to the end.
    EXPECT_EQ(specials, (std::vector<int>{1, 2, 3, 4, 0, 0, 0, 0}));
    HDR_REC added;
    ASSERT_EQ(tbe_get_headerrec(7, added), 1);
    EXPECT_STREQ(added.name, "New Header");
    EXPECT_EQ(added.value_y[0], 2500);
    ASSERT_EQ(tbe_end(1), 1);
    // Remove "ADDRESS:" (the sixth header).
    tbe_begin();
    auto it = std::next(tbe_list().begin(), 5);
    EXPECT_STREQ(it->header.name, "ADDRESS:");
    tbe_list_remove(*it);
    ASSERT_EQ(tbe_end(1), 1);

    std::string file = read_file(aux_file("DEFMULT.HDR"));
    // A 16-bit count comes first, then the records. The file keeps all eight slots after the
    // removal, but the count says seven.
    ASSERT_EQ(file.size(), 2u + 8u * HDR_REC_SIZE);
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    EXPECT_EQ(le::get_i16(bytes, 0), 7);
    HDR_REC last = unpack_hdr_rec(bytes + 2 + 7 * HDR_REC_SIZE);
    EXPECT_EQ(last.state, HDR_STALE);
    // The headers after the removed one moved up a slot, so "New Header" went from index 7 to 6
    // and the stale record is last.
    EXPECT_EQ(unpack_hdr_rec(bytes + 2 + 6 * HDR_REC_SIZE).state, HDR_LIVE);
    EXPECT_STREQ(unpack_hdr_rec(bytes + 2 + 6 * HDR_REC_SIZE).name, "New Header");
    tbe_begin();
    EXPECT_EQ(count_kind(TBE_HEADER), 7);
    tbe_end(0);
}

TEST_F(TitleBlockTest, UnconfirmedHeaderIsNotAdded)
{
    tbe_begin();
    test::driver().expect_dialog("Header Properties", [](test::DialogModal& d) { d.cancel(); });
    EXPECT_EQ(tbe_add_header(0, 0), 0);
    EXPECT_EQ(count_kind(TBE_HEADER), 7);
    tbe_end(0);
}

TEST_F(TitleBlockTest, CancelLeavesTheFilesButWritesTheSettings)
{
    write_file(bdr('A'), border_bytes(1, 2, 3, 4, 0));
    tbe_begin();
    tbe_add_border(5, 5, 6, 6);
    tbe_settings().tbe_snapvalue = 50;
    tbe_settings().tbe_plotsize = 4;
    EXPECT_EQ(tbe_end(0), 1);
    EXPECT_EQ(read_file(bdr('A')), border_bytes(1, 2, 3, 4, 0));
    EXPECT_FALSE(std::filesystem::exists(bdr('E')));
    int snap = 0, size = 0;
    // The defaults given here, 100 and 0, differ from the values set above, so 50 and 4 can only
    // have come from the stored settings.
    ini_get_int(INI_SECTION, "tbe_snapvalue", 100, snap);
    ini_get_int(INI_SECTION, "tbe_plotsize", 0, size);
    EXPECT_EQ(snap, 50);
    EXPECT_EQ(size, 4);
    EXPECT_TRUE(tbe_list().empty());
    EXPECT_FALSE(tbe_undo_labels().can_undo);
}
