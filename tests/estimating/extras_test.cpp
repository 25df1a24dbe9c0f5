// The Extras command: the project's EXTRAS.XTR edited in its grid dialog,
// rows added blank or from the material lists, and the file as python
// reads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "estimating/extrasdlg.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/ssgrid.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "tests/estimating/fixture.h"
#include "tests/support/driver.h"
#include "tests/support/python_tool.h"

namespace {

// Binary mode keeps line ends and zero bytes as they are on disk, so two results compare the exact
// file. A file that can't be opened gives an empty string.
std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The records of EXTRAS.XTR as python's struct reads them, one a line.
std::string python_records(const std::string& path)
{
    // The "<" means little-endian with no padding: 31 + 8 + 21 + 8 + 8 + 21 + 8 + 16 + 4 = 125
    // bytes a record, starting after the 4-byte version word. Text is cut at its first NUL, and
    // the 16-byte field prints as True when all its bytes are zero.
    const std::string script =
        "import struct, sys\n"
        "b = open(sys.argv[1], 'rb').read()\n"
        "print(struct.unpack_from('<i', b, 0)[0])\n"
        "for off in range(4, len(b), 125):\n"
        "    d, q, u, c, m, o, r1, r2, r3 = struct.unpack_from('<31sd21sdd21sd16sf', b, off)\n"
        "    t = lambda s: s.split(b'\\0')[0].decode('cp1252')\n"
        "    print('%s|%r|%s|%r|%r|%s|%r|%r|%r' % (t(d), q, t(u), c, m, t(o), r1, r2 == bytes(16), r3))\n";
    return python_output(script, {path});
}

class ExtrasTest : public CoverageTest {
protected:
    void SetUp() override
    {
        CoverageTest::SetUp();
        register_spreadsheet_class(nullptr);
        ITEM_REC a = item(3, 'D');
        a.description = "GUTTER SCREW";
        a.report_units = "BOX";
        a.unit_cost = 12.5;
        a.markup = 0.2;
        a.order_info = "GS-3";
        // Markup and order info stay as item() made them; the row expected from this item has 0.0
        // and an empty text there.
        ITEM_REC b = item(8, 'C');
        b.description = "SEALANT";
        b.report_units = "TUBE";
        b.unit_cost = 4.25;
        store_items({a, b});
    }
    // Dereferences the pointer unchecked, so call it only while ExtrasDlg is open: extras_sheet()
    // is null after an opening that failed.
    static SSDATA& sheet() { return *extras_sheet(); }
    std::string path() const { return extras_path(0); }
};

TEST_F(ExtrasTest, AddAndAddFromListWriteTheRowsPythonReads)
{
    // The shared item list the rest of the program keeps stays as it was.
    item_list().records = {item(42, 'D')};
    // Marked as loaded with item 42 alone. The two entries the list box must show can then only
    // come from the items SetUp stored.
    item_list().loaded = true;
    auto& drv = test::driver();
    drv.expect_dialog("ExtrasDlg", [](test::DialogModal& d) {
        d.click(101);
        ASSERT_EQ(sheet().rows, 1);
        EXPECT_STREQ(sheet().cell(0, 1), "0");
        EXPECT_STREQ(sheet().cell(0, 3), "0.00");
        // What the user typed into the blank row: the current cell through
        // the grid's editor, the others straight into the sheet.
        SetWindowTextA(spreadsheet_edit(d.item(200)), "CRANE");
        set_sscell(sheet(), 0, 1, "2");
        set_sscell(sheet(), 0, 2, "DAY");
        // Six decimals on purpose: the first OK writes the number whole, and the rounding shows
        // only once the file is opened again.
        set_sscell(sheet(), 0, 3, "12.345678");
        set_sscell(sheet(), 0, 4, "0.1");
        // Queued before the click on 102 below, because that click opens the second dialog and
        // returns only when it has closed.
        test::driver().expect_dialog("AddExtrasDlg", [](test::DialogModal& a) {
            EXPECT_EQ(a.text(100), "Extras");
            a.select(100, "Items");
            HWND list = a.item(101);
            ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
            char text[80] = {};
            SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
            EXPECT_STREQ(text, "8  SEALANT");
            a.click(103);  // Select All
            a.click(102);
        });
        d.click(102);
        EXPECT_EQ(sheet().rows, 3);
        d.click(100);
    });
    ASSERT_EQ(extras_fn(nullptr), 1);
    EXPECT_EQ(drv.pending(), 0u);
    // CRANE keeps the typed values, with its name taken from the grid's editor. The item rows
    // carry over description, units, cost, markup and order info, with quantity 0.
    EXPECT_EQ(python_records(path()),
              "1\n"
              "CRANE|2.0|DAY|12.345678|0.1||0.0|True|0.0\n"
              "GUTTER SCREW|0.0|BOX|12.5|0.2|GS-3|0.0|True|0.0\n"
              "SEALANT|0.0|TUBE|4.25|0.0||0.0|True|0.0\n");
    ASSERT_EQ(item_list().records.size(), 1u);
    EXPECT_EQ(item_list().records[0].id, 42);
    // The list is shared by the whole program, so item 42 must not stay behind for later tests.
    item_list().records.clear();
    item_list().loaded = false;

    // The next opening shows the cost rounded to four decimals; Cancel
    // writes nothing.
    const std::string before = file_bytes(path());
    drv.expect_dialog("ExtrasDlg", [](test::DialogModal& d) {
        ASSERT_EQ(sheet().rows, 3);
        EXPECT_STREQ(sheet().cell(0, 3), "12.3457");
        EXPECT_STREQ(sheet().cell(1, 1), "0");
        // The deletion changes only the open sheet; the Cancel after it leaves the file's bytes
        // equal to those read before.
        d.click(103);  // Delete
        d.click(104);
    });
    ASSERT_EQ(extras_fn(nullptr), 1);
    EXPECT_EQ(file_bytes(path()), before);
    // OK without an edit still writes the sheet's text back, so 12.345678 becomes 12.3457 in the
    // file.
    drv.expect_dialog("ExtrasDlg", [](test::DialogModal& d) { d.click(100); });
    ASSERT_EQ(extras_fn(nullptr), 1);
    EXPECT_NE(python_records(path()).find("CRANE|2.0|DAY|12.3457|"), std::string::npos);
}

TEST_F(ExtrasTest, OkWithNoRowsLeavesTheVersionWord)
{
    test::driver().expect_dialog("ExtrasDlg", [](test::DialogModal& d) { d.ok(); });
    ASSERT_EQ(extras_fn(nullptr), 1);
    // The length 4 is needed: without it the string would end at the first NUL, after one byte.
    EXPECT_EQ(file_bytes(path()), std::string("\x01\x00\x00\x00", 4));
}

TEST_F(ExtrasTest, AnUnknownVersionIsShownAndTheFileKept)
{
    {
        // The inner block closes the stream, so the bytes are on disk before they are read back.
        // One full 125-byte record follows the version word 2.
        std::ofstream out(path(), std::ios::binary);
        out << std::string("\x02\x00\x00\x00", 4) << std::string(125, 'x');
    }
    const std::string before = file_bytes(path());
    msgbox_script::expect(IDOK, "ERROR(open_extrasfile): Unknown version.");
    EXPECT_EQ(extras_fn(nullptr), 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(file_bytes(path()), before);
    EXPECT_EQ(extras_sheet(), nullptr);
}

TEST_F(ExtrasTest, WithoutAProjectNothingOpens)
{
    // A shared flag, set back to 1 at the end for the tests that follow.
    project_flags().project_open = 0;
    msgbox_script::expect(IDOK, "No Project is Currently Open.");
    EXPECT_EQ(extras_fn(nullptr), 0);
    project_flags().project_open = 1;
}

TEST_F(ExtrasTest, AMetricSquarePanelAddsSquareMetres)
{
    METPAN_REC p = default_metpan_rec();
    p.id = 4;
    p.description = "FLAT PAN";
    p.unit = 'S';
    metpan_list().records = {p};
    metpan_list().loaded = true;
    // Written out and then freed, so the dialog can't take the panel from the list in memory.
    write_metpanlist();
    free_metpan_list();
    // A copy of the whole settings, taken before set_metric changes them and put back at the end.
    PROGRAM_SETTINGS saved = program_settings();
    set_metric(1);
    test::driver().expect_dialog("ExtrasDlg", [](test::DialogModal& d) {
        test::driver().expect_dialog("AddExtrasDlg", [](test::DialogModal& a) {
            a.select(100, "Metal Panels");
            SendMessageA(a.item(101), LB_SETSEL, TRUE, 0);
            a.click(102);
        });
        d.click(102);
        ASSERT_EQ(sheet().rows, 1);
        EXPECT_STREQ(sheet().cell(0, 0), "FLAT PAN");
        EXPECT_STREQ(sheet().cell(0, 2), "Sqr M");
        EXPECT_STREQ(sheet().cell(0, 3), "0.00");
        d.click(104);
    });
    EXPECT_EQ(extras_fn(nullptr), 1);
    program_settings() = saved;
}

}  // namespace
