// The title block editor's Options commands and their dialogs, driven as a
// user would: Settings, Border Properties, Align Headers, the header picker
// and the Header Properties sheet.
#include "output/titleblock/tbedialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/units.h"
#include "tests/output/titleblock/tbe_fixture.h"
#include "tests/support/driver.h"

namespace {

// Drives the title block editor's commands through their dialogs and checks what ends up in the
// node list, the settings and the undo history. A test fills the shared list with headers and
// borders, marks parts as selected with these bits, scripts the dialog and then runs the command,
// which returns 1 when it changed something and 0 when it was cancelled or had nothing to work on.
// The script has to come first, because the dialog runs inside the command. Positions are kept in
// thousandths of an inch for each plot size, and the dialogs convert them to millimetres when
// metric is on.
constexpr int SEL_BORDER = 1, SEL_NAME = 2, SEL_VALUE = 4;

// Gives the five plot sizes the same positions and font, so a test can work on one size and see
// whether the others stayed as they were. The name must be shorter than 20 characters, as strncpy
// adds no terminator to a longer one. Fields not set here keep the record's own defaults.
HDR_REC header_named(const char* name, int nx, int ny, int vx, int vy)
{
    HDR_REC r;
    std::strncpy(r.name, name, 20);
    for (std::size_t k = 0; k < 5; ++k) {
        r.name_x[k] = nx;
        r.name_y[k] = ny;
        r.value_x[k] = vx;
        r.value_y[k] = vy;
        std::strcpy(r.font[k].data(), "Courier New");
    }
    return r;
}

}  // namespace

class TbeDialogsTest : public TitleBlockFilesTest {
protected:
    // The node list and the undo history are global, so each test begins with both emptied.
    void SetUp() override
    {
        TitleBlockFilesTest::SetUp();
        tbe_list_free();
        tbe_undo_free();
    }
    void TearDown() override
    {
        // Several tests end with metric on, and the flag would otherwise carry over into the next
        // test.
        set_metric(0);
        TitleBlockFilesTest::TearDown();
    }
    // Tests hold several of these references while adding more nodes, so they rely on the list
    // leaving earlier nodes in place. tbe_list_free ends the references.
    TBE_NODE& add_header(int special, const HDR_REC& rec, int selection)
    {
        TBE_NODE& n = tbe_list_add(TBE_HEADER, special, nullptr, &rec);
        n.selection = selection;
        return n;
    }
    TBE_NODE& add_border(int size, int x1, int y1, int x2, int y2, int selection)
    {
        BORDER_REC b;
        b.x1 = x1;
        b.y1 = y1;
        b.x2 = x2;
        b.y2 = y2;
        // For a border the second argument is the plot size it belongs to; for a header the same
        // argument is its special kind, as one header record covers the five sizes.
        TBE_NODE& n = tbe_list_add(TBE_BORDER, size, &b, nullptr);
        n.selection = selection;
        return n;
    }
    // The sheet of the one header with a selected part, driven by handler.
    int header_sheet(std::function<void(test::DialogModal&)> handler)
    {
        drv.expect_dialog("Header Properties", std::move(handler));
        int r = tbe_cmd_header_properties(nullptr);
        // An expectation still pending means that the sheet never opened, which the result 0 alone
        // would not tell from a cancel.
        EXPECT_EQ(drv.pending(), 0u);
        return r;
    }

    test::Driver& drv = test::driver();
};

// ---- Settings ----

TEST_F(TbeDialogsTest, SettingsStoreTheSnapInSheetUnitsAndTheHandleSize)
{
    struct Case {
        int metric;
        int snap;           // before
        const char* shown;  // in the edit
        const char* label;
        const char* typed;
        int stored;
    };
    // The step is stored in thousandths of an inch and shown in whole units. In metric, 100 is
    // 2.54 mm and shows as "3", and accepting that "3" stores 3 / 25.4 * 1000 = 118, so the value
    // shifts even when the user leaves it alone. 25 mm becomes 984.
    const Case cases[] = {
        {0, 100, "100", "in/1000", "250", 250},
        {1, 100, "3", "mm", "3", 118},     // 3 mm
        {0, 100, "100", "in/1000", "-100", 100},  // a negative step keeps its size
        {0, 50, "50", "in/1000", "abc", 0},        // not a number: no snapping
        {1, 0, "0", "mm", "25", 984},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        set_metric(c.metric);
        tbe_settings().tbe_snapvalue = c.snap;
        tbe_settings().tbe_handlesize = 2;
        drv.expect_dialog("TBE_SettingsDlg", [&](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), "Settings");
            EXPECT_EQ(d.text(100), c.shown);
            EXPECT_EQ(d.text(500), c.label);
            EXPECT_EQ(d.items(101), (std::vector<std::string>{"Tiny", "Small", "Medium", "Large", "Huge"}));
            // The handle size is stored as the index in this list, so 2 is "Medium" and choosing
            // "Huge" stores 4.
            EXPECT_EQ(d.selection(101), 2);
            d.set_text(100, c.typed);
            d.select(101, "Huge");
            d.click(102);
        });
        EXPECT_EQ(tbe_cmd_settings(nullptr), 1);
        EXPECT_EQ(tbe_settings().tbe_snapvalue, c.stored);
        EXPECT_EQ(tbe_settings().tbe_handlesize, 4);
    }
    drv.expect_dialog("TBE_SettingsDlg", [](test::DialogModal& d) {
        d.set_text(100, "7");
        d.select(101, 0);
        d.cancel();
    });
    EXPECT_EQ(tbe_cmd_settings(nullptr), 0);
    // 984 and 4 are what the last row of the table stored, so this check depends on the order of
    // the rows.
    EXPECT_EQ(tbe_settings().tbe_snapvalue, 984);
    EXPECT_EQ(tbe_settings().tbe_handlesize, 4);
}

// ---- Border Properties ----

TEST_F(TbeDialogsTest, BorderPropertiesNeedExactlyOneSelectedBorder)
{
    tbe_settings().tbe_plotsize = 1;
    // This border is selected too but belongs to size 0 while size 1 is shown, so it must neither
    // count as selected nor be changed.
    TBE_NODE& other_size = add_border(0, 0, 0, 10, 10, SEL_BORDER);  // not on the sheet shown
    TBE_NODE& a = add_border(1, 1000, 1000, 5000, 1000, SEL_BORDER);
    TBE_NODE& b = add_border(1, 0, 0, 0, 8500, SEL_BORDER);
    // Records the starting state. It offers nothing to undo by itself, so the checks below can
    // tell whether the command added a snapshot.
    tbe_undo_push(-1);
    // Two selected: nothing opens (a dialog would fail the test as unexpected).
    EXPECT_EQ(tbe_cmd_border_properties(nullptr), 0);
    b.selection = 0;

    drv.expect_dialog("Border Properties", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "1000");
        EXPECT_EQ(d.text(101), "1000");
        EXPECT_EQ(d.text(102), "5000");
        EXPECT_EQ(d.text(103), "1000");
        EXPECT_EQ(d.text(503), "in/1000");
        d.cancel();
    });
    EXPECT_EQ(tbe_cmd_border_properties(nullptr), 0);
    EXPECT_FALSE(tbe_undo_labels().can_undo);

    set_metric(1);
    drv.expect_dialog("Border Properties", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(102), "127");  // 5 inches
        EXPECT_EQ(d.text(500), "mm");
        // 50 mm is 1968.5 thousandths of an inch and rounds to 1969, -25 mm gives -984, so
        // negative positions are kept, and 254 mm is exactly 10000.
        d.set_text(100, "50");
        d.set_text(101, "-25");
        d.set_text(102, "254");
        d.click(104);
    });
    EXPECT_EQ(tbe_cmd_border_properties(nullptr), 1);
    EXPECT_EQ(a.border.x1, 1969);
    EXPECT_EQ(a.border.y1, -984);
    EXPECT_EQ(a.border.x2, 10000);
    EXPECT_EQ(a.border.y2, 984);  // "25" mm as shown, read back
    EXPECT_EQ(other_size.border.x2, 10);
    EXPECT_EQ(tbe_undo_labels().undo_name, "Border Properties");
}

// ---- Align Headers ----

TEST_F(TbeDialogsTest, AlignLeftmostTakesTheGreatestXOfTheSelectedParts)
{
    TBE_NODE& h1 = add_header(0, header_named("ONE:", 1000, 100, 9000, 100), SEL_NAME);
    TBE_NODE& h2 = add_header(0, header_named("TWO:", 2500, 600, 9000, 600), SEL_NAME);
    TBE_NODE& h3 = add_header(0, header_named("THREE:", 4000, 1100, 9000, 1100), SEL_NAME);
    tbe_undo_push(-1);
    drv.expect_dialog("Align Headers", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(100), (std::vector<std::string>{"Leftmost", "Rightmost", "Topmost", "Bottommost"}));
        EXPECT_EQ(d.selection(100), 0);
        d.click(101);
    });
    EXPECT_EQ(tbe_cmd_align_headers(nullptr), 1);
    for (const TBE_NODE* n : {&h1, &h2, &h3}) {
        EXPECT_EQ(n->header.name_x[0], 4000);
        EXPECT_EQ(n->header.value_x[0], 9000);  // value parts not selected stay
    }
    // Aligning to the left moves x only; the heights stay as they were.
    EXPECT_EQ(h1.header.name_y[0], 100);
    EXPECT_EQ(tbe_undo_labels().undo_name, "Align Headers");

    // Button 102 dismisses the dialog without aligning, and the command then returns 0.
    drv.expect_dialog("Align Headers", [](test::DialogModal& d) { d.click(102); });
    EXPECT_EQ(tbe_cmd_align_headers(nullptr), 0);

    // One part selected is not enough.
    h2.selection = h3.selection = 0;
    EXPECT_EQ(tbe_cmd_align_headers(nullptr), 0);
}

// The target is taken over the three reference points: x is the greatest of 3000, 6000 and 1000
// for leftmost and the least for rightmost, y the least of 700, 200 and 1500 for topmost and the
// greatest for bottommost. The Cut List box keeps its size as it moves.
TEST_F(TbeDialogsTest, AlignmentMovesEachKindByItsOwnReferencePoint)
{
    tbe_settings().tbe_plotsize = 2;
    struct Case {
        int alignment;
        int cut_x, cut_y;        // Cut List Name corner after (its box moves whole)
        // Only the coordinate along the aligned axis is compared; the 0 in the other column is a
        // filler.
        int area_x, area_y;      // Drawing Area Name = Value after
        int value_x, value_y;    // the ordinary header's value after
    };
    // Cut List corner (3000, 700) box to (5000, 1700); Drawing Area middle
    // (6000, 200); ordinary value part at (1000, 1500).
    const Case cases[] = {
        {TBE_ALIGN_LEFTMOST, 6000, 700, 6000, 0, 6000, 1500},
        {TBE_ALIGN_RIGHTMOST, 1000, 700, 1000, 0, 1000, 1500},
        {TBE_ALIGN_TOPMOST, 3000, 200, 0, 200, 1000, 200},
        {TBE_ALIGN_BOTTOMMOST, 3000, 1500, 0, 1500, 1000, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        // The nodes of the previous case have been moved, so each case starts from a new list and
        // new references.
        tbe_list_free();
        TBE_NODE& cut = add_header(TBE_CUTLIST, header_named("Cut List", 3000, 700, 5000, 1700), SEL_VALUE);
        HDR_REC area_rec = header_named("Drawing Area", 5000, 100, 7000, 300);
        TBE_NODE& area = add_header(TBE_DRAWINGAREA, area_rec, SEL_VALUE);
        TBE_NODE& plain = add_header(0, header_named("JOB:", 0, 0, 1000, 1500), SEL_VALUE);
        tbe_align_headers(c.alignment);
        // The index of the plot size set at the top, the one the alignment works on.
        const std::size_t k = 2;
        EXPECT_EQ(cut.header.name_x[k], c.cut_x);
        EXPECT_EQ(cut.header.name_y[k], c.cut_y);
        EXPECT_EQ(cut.header.value_x[k] - cut.header.name_x[k], 2000);
        EXPECT_EQ(cut.header.value_y[k] - cut.header.name_y[k], 1000);
        // Relies on the leftmost and rightmost constants coming before the topmost and bottommost
        // ones. The Drawing Area's name and value both take the target, so its two corners meet on
        // that axis, while the other axis keeps 5000 or 100.
        if (c.alignment <= TBE_ALIGN_RIGHTMOST) {
            EXPECT_EQ(area.header.name_x[k], c.area_x);
            EXPECT_EQ(area.header.value_x[k], c.area_x);
            EXPECT_EQ(area.header.name_y[k], 100);
        } else {
            EXPECT_EQ(area.header.name_y[k], c.area_y);
            EXPECT_EQ(area.header.value_y[k], c.area_y);
            EXPECT_EQ(area.header.name_x[k], 5000);
        }
        EXPECT_EQ(plain.header.value_x[k], c.value_x);
        EXPECT_EQ(plain.header.value_y[k], c.value_y);
        EXPECT_EQ(plain.header.name_x[k], 0);   // its name part is not selected
        EXPECT_EQ(cut.header.name_x[0], 3000);  // other plot sizes stay
    }
}

// ---- Header picker ----

TEST_F(TbeDialogsTest, HeaderPickerHandsOutTheChosenEntry)
{
    const std::vector<std::string> entries = {"value(Cut List)", "PROJECT:", "value(PROJECT:)"};
    drv.expect_dialog("Select Header", [&](test::DialogModal& d) {
        EXPECT_EQ(d.items(102), entries);
        EXPECT_EQ(d.selection(102), 0);
        EXPECT_EQ(GetFocus(), d.item(102));
        d.select(102, 2);
        d.click(100);
    });
    // The result is an index into the entries, so 0 is a real choice and a dismissed dialog has to
    // return -1. Accepting without choosing gives the entry selected at the start, index 0.
    EXPECT_EQ(tbe_header_picker(nullptr, entries), 2);
    drv.expect_dialog("Select Header", [](test::DialogModal& d) { d.ok(); });
    EXPECT_EQ(tbe_header_picker(nullptr, entries), 0);
    drv.expect_dialog("Select Header", [](test::DialogModal& d) { d.click(101); });
    EXPECT_EQ(tbe_header_picker(nullptr, entries), -1);
    drv.expect_dialog("Select Header", [](test::DialogModal& d) { d.cancel(); });
    EXPECT_EQ(tbe_header_picker(nullptr, entries), -1);
}

// ---- Header Properties ----

TEST_F(TbeDialogsTest, TypeLabelOfEveryKind)
{
    struct Case {
        int special;
        const char* name;
        int metric;
        const char* label;
    };
    const Case cases[] = {
        {0, "%SCALE", 0, "Special"},
        {0, "%HDRNOTE5", 0, "Special"},
        {0, "%scale", 0, "Normal"},
        {0, "PROJECT:", 0, "Normal"},
        {1, "Cut List", 0, "Permanent (Cut List)"},
        {2, "Total", 0, "Permanent (Total Square Feet)"},
        {2, "Total", 1, "Permanent (Total Area)"},
        {3, "", 0, "Permanent (Drawing Area)"},
        {4, "", 0, "Permanent (Detail Materials)"},
        {5, "", 0, "Unknown"},
    };
    for (const Case& c : cases) {
        set_metric(c.metric);
        EXPECT_STREQ(tbe_header_type_label(c.special, c.name), c.label) << c.special << " " << c.name;
    }
}

TEST_F(TbeDialogsTest, SheetShowsTheCurrentSizeAndAppliesOnlyToIt)
{
    // Index 2 is the size the caption calls "C". Text size, angle and the empty font are set for
    // this index only, so the sheet must read this one.
    tbe_settings().tbe_plotsize = 2;
    HDR_REC rec = header_named("PROJECT:", 1000, 2000, 3000, 4000);
    rec.text_size[2] = 12;
    rec.angle[2] = 90;
    rec.font[2] = {};  // empty: "Courier New"
    TBE_NODE& node = add_header(0, rec, SEL_NAME | SEL_VALUE);
    tbe_undo_push(-1);
    EXPECT_EQ(header_sheet([](test::DialogModal& d) {
                  EXPECT_EQ(d.caption(), "Header Properties for Plot Size C");
                  EXPECT_EQ(d.text(200), "Normal");
                  EXPECT_EQ(d.text(100), "PROJECT:");
                  EXPECT_EQ(GetFocus(), d.item(100));
                  EXPECT_EQ(d.items(101), (std::vector<std::string>{"Yes", "No"}));
                  EXPECT_EQ(d.selection(101), 0);
                  EXPECT_EQ(d.selection(104), 0);
                  EXPECT_EQ(d.text(102), "1000");
                  EXPECT_EQ(d.text(103), "2000");
                  EXPECT_EQ(d.text(105), "3000");
                  EXPECT_EQ(d.text(106), "4000");
                  EXPECT_EQ(d.text(602), "in/1000");
                  EXPECT_EQ(d.text(606), "in/1000");
                  EXPECT_EQ(d.text(107), "12");
                  EXPECT_EQ(d.text(108), "90");
                  EXPECT_EQ(d.text(109), "Courier New");
                  EXPECT_TRUE(d.visible(111));
                  d.set_text(100, "%SCALE");
                  EXPECT_EQ(d.text(200), "Special");  // follows the name
                  // The name is cut to 19 characters, which here leaves a space at the end.
                  d.set_text(100, "A NAME LONGER THAN NINETEEN");
                  d.set_text(102, "1500");
                  // Text that is not a number is stored as position 0.
                  d.set_text(106, "x");
                  d.select(104, "No");
                  d.set_text(107, "14");
                  d.set_text(108, "45");
                  d.set_text(109, "arial");
                  d.ok();
              }),
              1);
    const HDR_REC& r = node.header;
    EXPECT_STREQ(r.name, "A NAME LONGER THAN ");
    EXPECT_EQ(r.name_x[2], 1500);
    EXPECT_EQ(r.value_y[2], 0);
    // The two flags are stored differently: a shown name is 'Y' and a hidden one 'N', while a
    // shown value is 3 and a hidden one 0.
    EXPECT_EQ(r.show_value[2], 0);
    EXPECT_EQ(r.show_name[2], 'Y');
    EXPECT_EQ(r.text_size[2], 14);
    EXPECT_EQ(r.angle[2], 45);
    EXPECT_STREQ(r.font[2].data(), "Arial");  // the printer's spelling
    // The other sizes keep their values; the name is shared.
    EXPECT_EQ(r.name_x[1], 1000);
    EXPECT_EQ(r.show_value[1], 3);
    EXPECT_STREQ(r.font[1].data(), "Courier New");
    EXPECT_EQ(node.selection, SEL_NAME);  // the hidden value loses its selection
    EXPECT_EQ(tbe_undo_labels().undo_name, "Header Properties");

    // Cancel changes nothing and takes no snapshot.
    tbe_undo_push(-1);
    // A copy rather than a reference, as a reference would follow a change and hide it from the
    // comparison.
    const HDR_REC before = node.header;
    EXPECT_EQ(header_sheet([](test::DialogModal& d) {
                  d.set_text(102, "7");
                  d.cancel();
              }),
              0);
    EXPECT_EQ(node.header.name_x[2], before.name_x[2]);
    // This is the name of the snapshot pushed just before with -1. Had the cancelled sheet taken
    // its own, "Header Properties" would stand here.
    EXPECT_EQ(tbe_undo_labels().undo_name, "(Unknown)");
}

TEST_F(TbeDialogsTest, FontThePlotPrinterLacksIsStoredAsCourierNew)
{
    TBE_NODE& node = add_header(0, header_named("JOB:", 0, 0, 0, 500), SEL_NAME);
    header_sheet([](test::DialogModal& d) {
        d.set_text(109, "No Such Face");
        d.ok();
    });
    EXPECT_STREQ(node.header.font[0].data(), "Courier New");
    header_sheet([](test::DialogModal& d) {
        // Faces are matched without regard to case, and the printer's own spelling is what gets
        // stored.
        d.set_text(109, "times new roman");
        d.ok();
    });
    EXPECT_STREQ(node.header.font[0].data(), "Times New Roman");
    // "Select Font..." offers the printer's faces and puts the choice in.
    header_sheet([this](test::DialogModal& d) {
        // The second dialog opens inside the click on button 110, so it has to be scripted before
        // that click.
        drv.expect_dialog("SelectFontDlg", [](test::DialogModal& f) {
            EXPECT_EQ(f.items(100),
                      (std::vector<std::string>{"Arial", "Courier New", "MS Sans Serif", "Times New Roman"}));
            f.select(100, "Arial");
            f.click(102);
        });
        d.click(110);
        EXPECT_EQ(d.text(109), "Arial");
        d.click(IDOK);  // Enter would press the focused "Select Font..." again
    });
    EXPECT_STREQ(node.header.font[0].data(), "Arial");
}

// The north arrow holds degrees in x and whole feet in y: 10 ft shows as 3 m, and 2 m is 6.56 ft,
// stored as 7. The file name's x has no unit, while its y is a sheet position: 10 thousandths of
// an inch show as 0 mm, and 254 mm store 10000. For an ordinary header 1 mm stores 39.
TEST_F(TbeDialogsTest, NorthArrowAndFileNamePositionsInTheirOwnUnits)
{
    struct Case {
        const char* name;
        int metric;
        const char* x, *y;            // shown
        const char* x_label, *y_label;
        const char* typed_y;
        int stored_y;
    };
    // Name X/Y stored as (45, 10).
    const Case cases[] = {
        {"%NORTHARROW", 0, "45", "10", "deg", "ft", "20", 20},
        {"%NORTHARROW", 1, "45", "3", "deg", "m", "2", 7},
        {"%FILENAME", 1, "45", "0", "", "mm", "254", 10000},
        {"PROJECT:", 1, "1", "0", "mm", "mm", "1", 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_metric(c.metric);
        tbe_list_free();
        TBE_NODE& node = add_header(0, header_named(c.name, 45, 10, 0, 0), SEL_NAME);
        header_sheet([&](test::DialogModal& d) {
            EXPECT_EQ(d.text(102), c.x);
            EXPECT_EQ(d.text(103), c.y);
            EXPECT_EQ(d.text(602), c.x_label);
            EXPECT_EQ(d.text(603), c.y_label);
            d.set_text(103, c.typed_y);
            d.ok();
        });
        EXPECT_EQ(node.header.name_y[0], c.stored_y);
    }
}

TEST_F(TbeDialogsTest, OnlyOrdinaryHeadersCanBeDeleted)
{
    // Kinds 1 to 4 are the permanent ones, and their sheet hides the delete button.
    for (int special = 1; special <= 4; ++special) {
        tbe_list_free();
        add_header(special, header_named("Permanent", 0, 0, 0, 0), SEL_VALUE);
        header_sheet([](test::DialogModal& d) {
            EXPECT_FALSE(d.visible(111));
            d.cancel();
        });
    }
    tbe_list_free();
    // Only JOB: has a selected part, so it is the one header the sheet opens for, and its
    // neighbours on both sides must survive the deletion.
    add_header(TBE_CUTLIST, header_named("Cut List", 0, 0, 0, 0), 0);
    add_header(0, header_named("JOB:", 0, 0, 0, 0), SEL_NAME);
    add_header(0, header_named("KEEP:", 0, 0, 0, 0), 0);
    tbe_undo_push(-1);
    // No keeps the sheet open.
    header_sheet([this](test::DialogModal& d) {
        ASSERT_TRUE(d.visible(111));
        // The question comes up during the click on button 111, so its answer is scripted first.
        drv.expect_msgbox(IDNO, "About to delete header from all plot sizes.  OK?");
        d.click(111);
        EXPECT_FALSE(d.ended());
        d.cancel();
    });
    EXPECT_EQ(tbe_list().size(), 3u);
    EXPECT_EQ(header_sheet([this](test::DialogModal& d) {
                  drv.expect_msgbox(IDYES, "About to delete header from all plot sizes.  OK?");
                  d.click(111);
                  d.pump();
              }),
              1);
    std::vector<std::string> names;
    for (const TBE_NODE& n : tbe_list())
        names.emplace_back(n.header.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Cut List", "KEEP:"}));
    EXPECT_EQ(tbe_undo_labels().undo_name, "Header Properties");
    // Deletion is undone as a single step and brings back the full list of three.
    tbe_undo();
    EXPECT_EQ(tbe_list().size(), 3u);
}

// An ordinary header or the total loses the selection of whichever part is hidden. "%SCALE", Cut
// List, Drawing Area and Detail Materials are selected through their value bit but follow the
// name's Yes or No: hiding the name clears the selection, hiding the value leaves it.
TEST_F(TbeDialogsTest, PartsTheSheetStopsShowingLoseTheirSelection)
{
    struct Case {
        int special;
        const char* name;
        int selection;
        int show_name, show_value;  // chosen: 0 "Yes", 1 "No"
        int after;
    };
    const Case cases[] = {
        {0, "JOB:", SEL_NAME | SEL_VALUE, 1, 0, SEL_VALUE},
        {0, "JOB:", SEL_NAME | SEL_VALUE, 0, 1, SEL_NAME},
        {2, "Total", SEL_NAME | SEL_VALUE, 1, 1, 0},
        {0, "%SCALE", SEL_VALUE, 1, 0, 0},
        {0, "%SCALE", SEL_VALUE, 0, 1, SEL_VALUE},
        {TBE_CUTLIST, "Cut List", SEL_VALUE, 1, 0, 0},
        {TBE_DRAWINGAREA, "Area", SEL_VALUE, 0, 1, SEL_VALUE},
        {TBE_DETAILMATERIALS, "Detail", SEL_VALUE, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.special << " " << c.name << " " << c.show_name << c.show_value);
        tbe_list_free();
        TBE_NODE& node = add_header(c.special, header_named(c.name, 0, 0, 0, 0), c.selection);
        header_sheet([&](test::DialogModal& d) {
            d.select(101, c.show_name);
            d.select(104, c.show_value);
            d.ok();
        });
        EXPECT_EQ(node.selection, c.after);
        // Index 1 is "No", so a nonzero choice means hidden.
        EXPECT_EQ(node.header.show_name[0], c.show_name ? 'N' : 'Y');
        EXPECT_EQ(node.header.show_value[0], c.show_value ? 0 : 3);
    }
}

// One part is selected in each of two headers, which is one header too many; the selected border
// plays no part. With an empty list there is nothing to show either. No dialog is scripted, so one
// that opened would fail the test.
TEST_F(TbeDialogsTest, HeaderPropertiesNeedExactlyOneHeaderWithASelectedPart)
{
    add_header(0, header_named("ONE:", 0, 0, 0, 0), SEL_NAME);
    add_header(0, header_named("TWO:", 0, 0, 0, 0), SEL_VALUE);
    add_border(0, 0, 0, 1, 1, SEL_BORDER);
    EXPECT_EQ(tbe_cmd_header_properties(nullptr), 0);  // two: nothing opens
    tbe_list_free();
    EXPECT_EQ(tbe_cmd_header_properties(nullptr), 0);
}
