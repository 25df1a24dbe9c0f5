// The panel and tile records kept in memory for the plan's colour lookups:
// read once while the file stands still, read again after every kind of
// change to it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "materials/metpan.h"
#include "materials/reccache.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "platform/win32.h"
#include "tests/materials/fixture.h"

namespace {

using RecordCacheTest = MaterialsTest;

// Checks that colour lookups follow the file on disk without reading it more often than needed. A
// typical test writes panel 5 or tile 3 in a known colour, waits until the file's stamp counts as
// settled, looks the colour up so that it is held in memory, then changes the file and looks
// again. The colour tells which state of the file the lookup saw: 6 is the old one for panels and
// 9 the new. The folder set in program_dirs() decides which file is meant, so a test that moves it
// must put it back before going on.
constexpr int kPanel = 5;
// Byte 39, counted as if the record were the first in the file. For a later record, add 2272 bytes
// for each record before it: panel 5 is second, so its word lies at 2272 + 39 = 2311.
constexpr std::size_t kColourWord = 4 + 35;  // after the version header

// METPAN.M73 holding panel 5 in the colour.
void write_panels(int colour)
{
    METPAN_REC rec = default_metpan_rec();
    rec.id = kPanel;
    pack_supplier_color(&rec.supplier_color, SC_COLOR, colour);
    // The default record goes first so that panel 5 is the second record. The byte patch in the
    // in-place case below counts on that position.
    metpan_list().records = {default_metpan_rec(), rec};
    metpan_list().loaded = true;
    ASSERT_TRUE(write_metpanlist());
    // The list is dropped once written, so later lookups cannot be answered from this edited copy.
    free_metpan_list();
}

int panel_colour()
{
    const METPAN_REC* rec = find_metpan_rec(kPanel);
    // -99 stands for "no such record" and lies outside the colours used here, so a missing panel
    // cannot pass for a coloured one.
    return rec ? unpack_supplier_color(rec->supplier_color, SC_COLOR) : -99;
}

// File times advance in steps: a file is taken as settled only a while
// after its last change (stamp_settled).
void let_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// The opens of METPAN.M73 while it lives.
class OpenCount {
public:
    // The hook holds a pointer to this object, so it must not outlive it: the destructor puts an
    // empty hook in its place.
    OpenCount()
    {
        crt::set_file_call_hook([this](crt::FileCall call, const char* path) {
            std::string p = path;
            // The length is tested first, because size() - 10 is unsigned and would wrap round for
            // a shorter path.
            if (call == crt::FileCall::Open && p.size() >= 10 && p.compare(p.size() - 10, 10, "METPAN.M73") == 0)
                ++opens_;
            return 0;
        });
    }
    ~OpenCount() { crt::set_file_call_hook({}); }
    // A copy would not be the object the hook counts into, and its destructor would take the hook
    // away from the first one.
    OpenCount(const OpenCount&) = delete;
    OpenCount& operator=(const OpenCount&) = delete;
    int opens() const { return opens_; }

private:
    int opens_ = 0;
};

}  // namespace

TEST_F(RecordCacheTest, AnUnchangedFileIsReadOnceForManyLookups)
{
    write_panels(6);
    // A file just written may be written again within the same file time:
    // its stamp does not vouch for it yet.
    EXPECT_FALSE(matfile::stamp_settled(matfile::file_stamp(aux("METPAN.M73"))));
    let_settle();
    EXPECT_TRUE(matfile::stamp_settled(matfile::file_stamp(aux("METPAN.M73"))));
    ASSERT_EQ(panel_colour(), 6);
    // Counting starts after the first lookup, so the read that filled the memory is left out and
    // the hundred that follow must add no open.
    OpenCount count;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(panel_colour(), 6);
    // Ids that no record has must also be answered from memory: the count is checked after these
    // two lookups.
    EXPECT_EQ(find_metpan_rec(77), nullptr);
    EXPECT_EQ(find_metpan_rec(-1), nullptr);
    EXPECT_EQ(count.opens(), 0);
}

TEST_F(RecordCacheTest, EveryWayTheFileChangesIsSeenAtTheNextLookup)
{
    // A copy, because the last case changes the folder setting itself and the loop needs the first
    // value back.
    const std::string aux_dir = program_dirs().auxfiles_dir;
    struct Change {
        const char* what;
        std::function<void()> make;  // panel 5 becomes colour 9
        int expected;
    };
    const Change changes[] = {
        {"the list writer (materials editor, import)", [] { write_panels(9); }, 9},
        {"a record put back on the open file (link sweep)",
         [] {
             opn_metpan();
             METPAN_REC rec;
             ASSERT_EQ(get_metpan_rec(kPanel, rec), 1);
             pack_supplier_color(&rec.supplier_color, SC_COLOR, 9);
             // The record goes back to the position in rec.index as it stands after
             // get_metpan_rec, so it overwrites panel 5 and adds nothing.
             ASSERT_TRUE(matfile::write_at(metpan_file_handle(), rec.index, rec));
             cls_metpan();
         },
         9},
        {"another program writes it in place",
         [this] {
             std::string bytes = bytes_of("METPAN.M73");
             std::string again = bytes;
             // Panel 5 is the second record: its colour bits 10-13.
             const std::size_t at = 2272 + kColourWord;
             // The word is put together low byte first. The casts keep a byte of 0x80 or more from
             // being sign-extended into the high bits.
             unsigned word = static_cast<unsigned char>(again[at]) | static_cast<unsigned char>(again[at + 1]) << 8;
             // The mask 0x7C00 clears the old colour and 9 << 10 = 0x2400 sets the new one; the
             // other bits of the word stay.
             word = (word & ~0x7C00u) | (9u << 10);
             again[at] = static_cast<char>(word & 0xFF);
             again[at + 1] = static_cast<char>(word >> 8);
             // The length stays the same, so a look at the file size alone would miss this change.
             ASSERT_EQ(again.size(), bytes.size());
             // "r+b" opens the existing file without emptying it, so the bytes are overwritten
             // where they are.
             std::FILE* f = std::fopen(aux("METPAN.M73").c_str(), "r+b");
             ASSERT_NE(f, nullptr);
             std::fwrite(again.data(), 1, again.size(), f);
             std::fclose(f);
         },
         9},
        {"another program replaces it",
         [this] {
             // The bytes for colour 9 are made first, then the old file is put back, settled and
             // looked up. Memory thus holds colour 6 when the rename swaps the other file in.
             std::string saved = bytes_of("METPAN.M73");
             write_panels(9);
             std::string nine = bytes_of("METPAN.M73");
             write_file(aux("METPAN.M73"), saved);
             let_settle();
             ASSERT_EQ(panel_colour(), 6);
             write_file(aux("NEW.TMP"), nine);
             std::filesystem::rename(aux("NEW.TMP"), aux("METPAN.M73"));
         },
         9},
        {"it is removed (a new default file has no panel 5)",
         [this] {
             std::filesystem::remove(aux("METPAN.M73"));
             msgbox_script::expect(IDOK, "Metal Panel File Doesn't Exist.");
         },
         -99},
        {"the auxiliary-files folder moves",
         [this, &aux_dir] {
             const std::string other = aux("OTHER");
             std::filesystem::create_directory(other);
             program_dirs().auxfiles_dir = other;
             write_panels(9);
             let_settle();
             program_dirs().auxfiles_dir = aux_dir;
             // The other folder's file is already written and settled, and this lookup brings the
             // first folder's colour back into memory. Only the change of folder is left for the
             // next lookup to notice.
             ASSERT_EQ(panel_colour(), 6);
             program_dirs().auxfiles_dir = other;
         },
         9},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // The folder is reset before anything is written, since a case may have left it elsewhere.
        program_dirs().auxfiles_dir = aux_dir;
        write_panels(6);
        let_settle();
        ASSERT_EQ(panel_colour(), 6);
        change.make();
        EXPECT_EQ(panel_colour(), change.expected);
        // Zero pending shows that the message scripted by the removal case did come up during the
        // lookup.
        EXPECT_EQ(msgbox_script::pending(), 0u);
    }
}

TEST_F(RecordCacheTest, ADrawingSeesItsOwnWritesAndLooksAtTheDiskOnce)
{
    write_panels(6);
    let_settle();
    {
        const matfile::ReadScope drawing;
        ASSERT_EQ(panel_colour(), 6);
        // Another program's write is seen after the drawing ...
        std::string bytes = bytes_of("METPAN.M73");
        // This write goes through the program's own list writer, while write_file below changes
        // the file behind its back. Inside the scope only the first shows: the lookup gives 9
        // although the disk holds 6 again, and 6 comes back once the scope has ended.
        write_panels(9);
        std::string nine = bytes_of("METPAN.M73");
        EXPECT_EQ(panel_colour(), 9);  // ... this program's at once
        write_file(aux("METPAN.M73"), bytes);
        EXPECT_EQ(panel_colour(), 9);
        {
            // The end of an inner scope must not end the outer one: the lookup after it still
            // gives 9, not the 6 on disk.
            const matfile::ReadScope nested;
            EXPECT_EQ(panel_colour(), 9);
        }
        EXPECT_EQ(panel_colour(), 9);
    }
    EXPECT_EQ(panel_colour(), 6);
}

TEST_F(RecordCacheTest, TileColoursFollowTheirFileToo)
{
    auto tile = [](int colour) {
        TILESHINGLE_REC rec = default_tileshingle_rec();
        rec.id = 3;
        pack_supplier_color(&rec.supplier_color, SC_COLOR, colour);
        tileshingle_list().records = {rec};
        tileshingle_list().loaded = true;
        ASSERT_TRUE(write_tileshingle_list());
        free_tileshingle_list();
    };
    auto colour = [] {
        const TILESHINGLE_REC* rec = find_tileshingle_rec(3);
        return rec ? unpack_supplier_color(rec->supplier_color, SC_COLOR) : -99;
    };
    tile(2);
    let_settle();
    EXPECT_EQ(colour(), 2);
    // No wait here: the new colour must show even though the file has only just been written.
    tile(11);
    EXPECT_EQ(colour(), 11);
    std::filesystem::remove(aux("SHINGLES.M98"));
    EXPECT_EQ(colour(), -99);  // a new default file holds no tile 3
}
