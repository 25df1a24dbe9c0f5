// The grid's cell editors: which editor opens, the entry it opens on for
// a cell's text, the code it stores; Column Change; the detail Filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "materials/sseditors.h"
#include "materials/ssgrid.h"
#include "model/fontlist.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/dialog.h"
#include "tests/materials/grid_fixture.h"
#include "tests/materials/stock.h"

namespace {

// Runs the cell editors as a user would and checks which entry each opens on and which code it
// stores. A test first scripts the coming dialog with expect_dialog and only then calls
// edit_sscell, clicks a cell or presses a key; the scripted callback acts while the dialog is
// open. The early tests call the editors directly through run_cell_editor, the last two go through
// the grid. The metric setting and the detail filters are shared program state, so TearDown sets
// them back before the base fixture ends.
class Editors : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // A plain parent window for the dialogs of tests that show no grid.
        owner = CreateWindowExA(0, "GridOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 500, 400, nullptr,
                                nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        program_settings().detailfilter.fill(1);
        set_metric(0);
        GridTest::TearDown();
    }
};

// What the dialog showed before anything was picked. opened is empty when no entry was selected.
struct Seen {
    std::string caption, label, opened;
    std::vector<std::string> entries;
};

// Runs the one-cell editor of type on text: records what it shows, picks
// entry `pick` (-1: as opened) and confirms. Returns the stored text.
std::string run_cell_editor(HWND owner, int type, const std::string& text, int pick, Seen& seen, int panel = -1)
{
    // edit_sscell changes its argument in place, so it works on a copy and the copy is returned.
    std::string value = text;
    SSEDITOR_CHOICE choice = sscell_editor(type, false);
    test::driver().expect_dialog(choice.dialog, [&](test::DialogModal& d) {
        char caption[80] = {};
        GetWindowTextA(d.hwnd(), caption, sizeof caption);
        seen.caption = caption;
        seen.label = d.text(99);
        // Entries and selection are read before the pick, so opened tells how the editor
        // translated the cell's text.
        seen.entries = d.items(100);
        int cur = d.selection(100);
        seen.opened = cur >= 0 ? seen.entries[static_cast<std::size_t>(cur)] : std::string();
        if (pick >= 0)
            d.select(100, pick);
        d.ok();
    });
    // panel is the metal panel of the row. The width and length editors, types 18 and 19, take
    // their lists from it.
    edit_sscell(owner, type, panel, value);
    return value;
}

TEST_F(Editors, WhichEditorOpens)
{
    // The first pair is the editor for a single cell, the second the one for a whole column; a
    // null name means that no dialog opens. Types 18 and 19 offer a list for one cell but the
    // plain SSNormalDlg for a column, and type 0 has a dialog only for a column.
    struct Case {
        int type;
        const char* one;
        int one_param;
        const char* column;
        int column_param;
    } cases[] = {
        {0, nullptr, 0, "SSNormalDlg", 0},          {1, "SSSpecial3Dlg", 0, "SSSpecial3Dlg", 1},
        {2, "SSSpecialDlg", 2, "SSSpecialDlg", 3},   {12, "SSSpecial3Dlg", 22, "SSSpecial3Dlg", 23},
        {18, "SSSpecialDlg", 34, "SSNormalDlg", 0},  {19, "SSSpecialDlg", 36, "SSNormalDlg", 0},
        {26, "SSColorsDlg", 1, "SSColorsDlg", 2},    {40, "SSColorsDlg", -1, "SSColorsDlg", -2},
        {28, "SSSpecial2Dlg", 54, "SSSpecial2Dlg", 55}, {33, "SelectFontDlg", 1, "SelectFontDlg", 2},
        {34, "SSSpecialDlg", 66, "SSSpecialDlg", 67}, {37, "SSSpecial3Dlg", 72, "SSSpecial3Dlg", 73},
        {41, nullptr, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SSEDITOR_CHOICE one = sscell_editor(c.type, false);
        SSEDITOR_CHOICE column = sscell_editor(c.type, true);
        EXPECT_STREQ(one.dialog, c.one) << c.type;
        EXPECT_STREQ(column.dialog, c.column) << c.type;
        // Without a dialog the parameter is not compared.
        if (c.one) {
            EXPECT_EQ(one.parameter, c.one_param) << c.type;
        }
        if (c.column) {
            EXPECT_EQ(column.parameter, c.column_param) << c.type;
        }
    }
}

TEST_F(Editors, ChoiceListsOpenOnTheCellsCodeAndStoreCodes)
{
    // OK stores the code of the entry shown, so even an untouched dialog can change the cell. In
    // type 2 "LN M" with metric off opens on "Linear Feet" and stores "LN FT". Text that a list
    // does not know falls back to a default entry: "?" in type 23 opens on "Accumulate". Lists
    // differ in what they know: type 5 takes "NO" for "Yes", while type 8 takes it for "No".
    struct Case {
        int type;
        int metric;
        const char* cell;
        const char* opened;
        int pick;  // -1: keep the entry opened on
        const char* stored;
    } cases[] = {
        {2, 0, "SQUARE", "100 Square Feet", -1, "SQUARE"},
        {2, 0, "SQR FT", "Square Feet", -1, "SQR FT"},
        {2, 0, "LN M", "Linear Feet", -1, "LN FT"},
        {2, 1, "LN FT", "Linear Meters", -1, "LN M"},
        {2, 1, "PANEL", "Panel", 2, "SQR M"},
        {3, 0, "Q", "100 Square Feet", -1, "SQUARE"},
        {3, 0, "QX", "Piece", -1, "PIECE"},
        {3, 1, "S", "Square Meter", -1, "SQR M"},
        {4, 0, "STRIP", "Strip", -1, "STRIP"},
        {4, 0, "SQUARE", "100 Square Feet", -1, "SQUARE"},
        {4, 0, "T", "Strip", -1, "STRIP"},
        {5, 0, "NO", "Yes", -1, "Y"},
        {5, 0, "n", "No", -1, "N"},
        {38, 0, "N", "No", 0, "Y"},
        {39, 0, "NO", "Yes", -1, "Y"},
        {6, 0, "R", "At Right", -1, "R"},
        {6, 0, "X", "At Left", -1, "L"},
        {8, 0, "NO", "No", -1, "NO"},
        {21, 0, "Y", "Yes", -1, "YES"},
        {20, 0, "H", "Horizontal", -1, "H"},
        {22, 0, "DISCRETE", "Discrete", 1, "CONT"},
        {23, 0, "DISCARD", "Discard", -1, "DISCARD"},
        {23, 0, "?", "Accumulate", -1, "ACCUM"},
        {24, 0, "STAIR", "Staircase", -1, "STAIR"},
        {27, 1, "O", "Meters O.C.", -1, "O"},
        {27, 0, "Q", "100 Square Feet", -1, "Q"},
        {29, 0, "E", "At Both Ends", -1, "E"},
        {29, 0, "", "At Right", -1, "R"},
        {30, 1, "SQR M", "Square Meter", -1, "SQR M"},
        {32, 0, "K", "Rake", -1, "K"},
        {32, 0, "Z", "Miscellaneous", 9, "I"},
        {35, 0, "BUNDLE", "Bundle", -1, "BUNDLE"},
        {35, 1, "LN FT", "Linear Meter", -1, "LN M"},
        {36, 0, "T", "Tiles/Shingles", -1, "T"},
    };
    for (const Case& c : cases) {
        // Set before the dialog opens, because the unit lists and the codes they store depend on
        // it.
        set_metric(c.metric);
        Seen seen;
        std::string stored = run_cell_editor(owner, c.type, c.cell, c.pick, seen);
        EXPECT_EQ(seen.opened, c.opened) << c.type << " " << c.cell << " metric " << c.metric;
        EXPECT_EQ(stored, c.stored) << c.type << " " << c.cell << " metric " << c.metric;
    }
}

TEST_F(Editors, CaptionsLabelsAndCancel)
{
    // The eave editor, type 13, lists stocked details, so they must exist before it runs.
    stock_details({{4, 4}}, {{10, 4}});
    Seen seen;
    run_cell_editor(owner, 2, "PANEL", -1, seen);
    EXPECT_EQ(seen.caption, "Unit of Measure");
    EXPECT_EQ(seen.label, "&Unit of Measure:");
    run_cell_editor(owner, 13, "-1", -1, seen);
    EXPECT_EQ(seen.caption, "Eave Detail");
    EXPECT_EQ(seen.label, "&Eave Detail:");

    // Cancel leaves the text as it was.
    std::string value = "SQUARE";
    // Another entry is selected before Cancel, so the unchanged text shows that the choice was
    // dropped and not merely the same.
    drv.expect_dialog("SSSpecialDlg", [](test::DialogModal& d) {
        d.select(100, 0);
        d.cancel();
    });
    EXPECT_EQ(edit_sscell(owner, 2, -1, value), 0);
    EXPECT_EQ(value, "SQUARE");
}

TEST_F(Editors, MaterialListsStoreTheEntrysNumber)
{
    stock_items({5, 6});
    stock_suppliers({2});
    stock_metpan(9, {{1.5, 20}});
    stock_flatsheets({3});
    stock_tiles({4});
    stock_details({{1, 1}}, {{10, 1}});
    // An entry starts with its number, and that number is what the cell gets. Where "-1 None"
    // heads the list, pick 1 is the first stocked material: type 1 with items 5 and 6 stores "5".
    // An unknown number falls back to an entry of the list: "77" in type 1 gives "-1", "99" in
    // type 9 gives panel 9.
    struct Case {
        int type;
        const char* cell;
        const char* opened;
        int pick;
        const char* stored;
    } cases[] = {
        {1, "6", "6 Item 6", -1, "6"},     {1, "", "-1 None", 1, "5"},       {1, "77", "-1 None", -1, "-1"},
        {7, "-1", "-1 None", 1, "2"},      {9, "99", "9 Panel 9", -1, "9"},  {25, "1", "1 Type 1", 0, "-1"},
        {31, "3", "3 Sheet 3", -1, "3"},   {37, "4", "4 Tile 4", -1, "4"},
    };
    for (const Case& c : cases) {
        Seen seen;
        std::string stored = run_cell_editor(owner, c.type, c.cell, c.pick, seen);
        EXPECT_EQ(seen.opened, c.opened) << c.type << " " << c.cell;
        EXPECT_EQ(stored, c.stored) << c.type << " " << c.cell;
    }
    // An empty list at OK leaves the cell as it was.
    stock_items({});
    std::string value = "5";
    drv.expect_dialog("SSSpecial3Dlg", [](test::DialogModal& d) {
        EXPECT_TRUE(d.items(100).empty());
        d.ok();
    });
    EXPECT_EQ(edit_sscell(owner, 1, -1, value), 0);
    EXPECT_EQ(value, "5");
}

TEST_F(Editors, PanelWidthsAndLengthsOfTheRowsPanel)
{
    // Each pair is a width and a length in feet. Widths are offered in inches, 1.5 as 18 and 2 as
    // 24, and a value that occurs twice is listed once.
    stock_metpan(9, {{1.5, 20}, {1.5, 40}, {2, 40}});
    Seen seen;
    EXPECT_EQ(run_cell_editor(owner, 18, "24", -1, seen, 9), "24");
    EXPECT_EQ(seen.entries, (std::vector<std::string>{"18", "24"}));
    EXPECT_EQ(seen.label, "&Metal Panel Width (inches):");
    // "x" matches no length, so the editor opens on the first entry and OK stores that one.
    EXPECT_EQ(run_cell_editor(owner, 19, "x", -1, seen, 9), "20");
    EXPECT_EQ(seen.entries, (std::vector<std::string>{"20", "40"}));
    set_metric(1);
    run_cell_editor(owner, 19, "", -1, seen, 9);
    // The same lengths in meters: 20 x 0.3048 = 6.096 and 40 x 0.3048 = 12.192.
    EXPECT_EQ(seen.entries, (std::vector<std::string>{"6.096", "12.192"}));
    EXPECT_EQ(seen.label, "&Metal Panel Length (meters):");
    // No such panel: an empty list, and OK stores an empty text.
    EXPECT_EQ(run_cell_editor(owner, 18, "24", -1, seen, 4), "");
    EXPECT_TRUE(seen.entries.empty());
}

TEST_F(Editors, ColoursHeaderNamesSuggestionsAndFonts)
{
    Seen seen;
    EXPECT_EQ(run_cell_editor(owner, 26, "4", -1, seen), "4");
    EXPECT_EQ(seen.opened, "Red");
    EXPECT_EQ(seen.caption, "Color");
    EXPECT_EQ(seen.entries.size(), 16u);
    EXPECT_EQ(run_cell_editor(owner, 26, "20", -1, seen), "0");  // out of range: the first
    // Type 40 puts "Default" with code -1 ahead of the colours, so a code is one less than its
    // place in the list: pick 1 below stores "0".
    EXPECT_EQ(run_cell_editor(owner, 40, "-1", -1, seen), "-1");
    EXPECT_EQ(seen.opened, "Default");
    EXPECT_EQ(run_cell_editor(owner, 40, "15", 1, seen), "0");
    EXPECT_EQ(seen.opened, "Brown");

    // Header names: the two fixed ones and the user headers of DEFMULT.HDR.
    EXPECT_EQ(run_cell_editor(owner, 34, "%filename", -1, seen), "%FILENAME");
    EXPECT_EQ(seen.entries,
              (std::vector<std::string>{"%COMPANYNAME", "%FILENAME", "PROJECT:", "ADDRESS:", "ARCHITECT:"}));
    EXPECT_EQ(run_cell_editor(owner, 34, "nobody", -1, seen), "%COMPANYNAME");

    // Suggestions: the text field starts with the cell and is stored as typed.
    std::string value = "Hours";
    drv.expect_dialog("SSSpecial2Dlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "Hours");
        EXPECT_EQ(d.items(100).size(), 11u);
        d.set_text(100, "Bundles of 12 shingles on a pallet");
        d.ok();
    });
    EXPECT_EQ(edit_sscell(owner, 28, -1, value), 1);
    EXPECT_EQ(value, "Bundles of 12 shingl");  // at most 20 typed characters

    // A font name through the font chooser.
    add_fontname("Courier New");
    add_fontname("Lucida Console");
    value = "lucida console";
    drv.expect_dialog("SelectFontDlg", [](test::DialogModal& d) {
        char caption[40] = {};
        GetWindowTextA(d.hwnd(), caption, sizeof caption);
        EXPECT_STREQ(caption, "Font Name");
        // The cell's lower-case name still finds its font.
        EXPECT_EQ(d.items(100)[static_cast<std::size_t>(d.selection(100))], "Lucida Console");
        d.select(100, "Courier New");
        d.ok();
    });
    EXPECT_EQ(edit_sscell(owner, 33, -1, value), 1);
    EXPECT_EQ(value, "Courier New");
    free_fontlist();
}

TEST_F(Editors, DetailFilterFollowsTheKindAndIsSaved)
{
    // Types: 1 ridge, 4 eave. Materials 10 and 12 eave, 11 ridge.
    stock_details({{1, 1}, {4, 4}}, {{10, 4}, {11, 1}, {12, 4}});
    // An eave cell holding a ridge material: Filter off and greyed, every
    // material listed.
    Seen seen;
    drv.expect_dialog("SSSpecial3Dlg", [&](test::DialogModal& d) {
        EXPECT_TRUE(d.visible(600));
        // With the filter on, the list would lack the cell's own material 11, so the box is held
        // off until an eave material is chosen.
        EXPECT_FALSE(d.checked(600));
        EXPECT_FALSE(d.enabled(600));
        EXPECT_EQ(d.items(100), (std::vector<std::string>{"-1 None", "10 Detail 10", "11 Detail 11", "12 Detail 12"}));
        d.select(100, "12 Detail 12");
        EXPECT_TRUE(d.enabled(600));  // an eave material: Filter may narrow
        d.ok();
    });
    std::string value = "11";
    EXPECT_EQ(edit_sscell(owner, 13, -1, value), 1);
    EXPECT_EQ(value, "12");

    // An eave cell: filtered by the setting; a click on Filter refills the
    // list, keeps the choice, and is saved.
    drv.expect_dialog("SSSpecial3Dlg", [&](test::DialogModal& d) {
        // The box is on again: the forced off state of the first dialog was not saved as a
        // setting.
        EXPECT_TRUE(d.checked(600));
        EXPECT_EQ(d.items(100), (std::vector<std::string>{"-1 None", "10 Detail 10", "12 Detail 12"}));
        // Material 12 is entry 2 while the list is filtered and entry 3 once ridge material 11 is
        // back. The choice must be kept by material, not by place in the list.
        EXPECT_EQ(d.selection(100), 2);
        d.click(600);
        EXPECT_EQ(d.items(100).size(), 4u);
        EXPECT_EQ(d.items(100)[static_cast<std::size_t>(d.selection(100))], "12 Detail 12");
        d.ok();
    });
    value = "12";
    edit_sscell(owner, 13, -1, value);
    // Each kind has its own filter, stored at the kind's number less one: eave, 4, is at index 3.
    // The ridge filter at index 0 stays on.
    EXPECT_EQ(program_settings().detailfilter[3], 0);
    EXPECT_EQ(program_settings().detailfilter[0], 1);

    // Other editors hide the box.
    drv.expect_dialog("SSSpecial3Dlg", [&](test::DialogModal& d) {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d.hwnd(), 600)));
        d.ok();
    });
    value = "-1";
    edit_sscell(owner, 25, -1, value);
}

TEST_F(Editors, ColumnChangeFillsEveryRow)
{
    make_sheet(4, 3, 1);
    set_sscolumn(sheet->col(1), "Color", 2, 6, 0, 0, SSCELL_COLOR_DEFAULT, "");
    set_sscolumn(sheet->col(2), "Order Info", 5, 10, 0, 1, SSCELL_TEXT, "in");
    // The plain owner window is removed and its handle cleared before show() puts up the grid.
    DestroyWindow(owner);
    owner = nullptr;
    show(5);
    click_cell(2, 2);  // a cursor somewhere
    drv.expect_dialog("SSColorsDlg", [&](test::DialogModal& d) {
        // The column is marked only while the dialog is open; after OK heading_column is -1 again.
        EXPECT_EQ(sheet->heading_column, 1);  // drawn selected meanwhile
        char caption[40] = {};
        GetWindowTextA(d.hwnd(), caption, sizeof caption);
        EXPECT_STREQ(caption, "Column Change");
        // The dialog opens on entry 0, "Default", and OK alone writes its code -1 into all four
        // rows.
        EXPECT_EQ(d.selection(100), 0);
        d.ok();
    });
    // Row -1 is the heading row: a click there opens the editor for the whole column.
    click_cell(-1, 1);
    EXPECT_EQ(column_texts(1), (std::vector<std::string>{"-1", "-1", "-1", "-1"}));
    EXPECT_EQ(sheet->heading_column, -1);
    // The cursor set at row 2 earlier is gone, and the column is the one clicked.
    EXPECT_EQ(sheet->current_row, -1);
    EXPECT_EQ(sheet->current_column, 1);

    drv.expect_dialog("SSNormalDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.text(99), "&Order Info:");
        EXPECT_EQ(d.text(500), "in");
        d.set_text(100, "abcdefgh");
        // The field turns letters to capitals and stops at the column's length of 5 while the text
        // goes in, so the rows receive the text already cut.
        EXPECT_EQ(d.text(100), "ABCDE");
        d.ok();
    });
    click_cell(-1, 2);
    EXPECT_EQ(column_texts(2), (std::vector<std::string>{"ABCDE", "ABCDE", "ABCDE", "ABCDE"}));
}

TEST_F(Editors, F2AndARightClickOpenTheCellsEditor)
{
    stock_metpan(9, {{1.5, 20}, {2, 40}});
    make_sheet(2, 4);
    set_sscolumn(sheet->col(1), "Unit", 6, 8, 0, 0, SSCELL_UNIT_PANEL, "");
    set_sscolumn(sheet->col(3), "Width", 6, 8, 0, 0, SSCELL_PANEL_WIDTH, "");
    malloc_ssline(*sheet, 0);
    malloc_ssline(*sheet, 1);
    set_sscell(*sheet, 0, 1, "SQUARE");
    // The width editor of column 3 finds its panel here: panel 9 gives the widths 18 and 24. With
    // another number in this cell the list would differ.
    set_sscell(*sheet, 0, 2, "9");  // the row's metal panel
    DestroyWindow(owner);
    owner = nullptr;
    show(5, 600);
    click_cell(0, 1);
    drv.expect_dialog("SSSpecialDlg", [](test::DialogModal& d) {
        // Entry 3 is the one for the cell's "SQUARE".
        EXPECT_EQ(d.selection(100), 3);
        d.select(100, "Square Feet");
        d.ok();
    });
    drv.key(VK_F2);
    // The editor's result goes into the grid's edit field first. Tab then commits it to the sheet,
    // so code that reads the cell before that still gets the old text.
    EXPECT_EQ(edit_text(), "SQR FT");
    EXPECT_EQ(std::string(sheet->cell(0, 1)), "SQUARE");  // until the next commit
    drv.key(VK_TAB);
    EXPECT_EQ(std::string(sheet->cell(0, 1)), "SQR FT");
    drv.expect_dialog("SSSpecialDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(100), (std::vector<std::string>{"18", "24"}));
        d.select(100, 1);
        d.ok();
    });
    // The right click moves the cursor to the cell as well as opening its editor, so the Tab below
    // commits to column 3.
    click_cell(0, 3, VK_RBUTTON);
    EXPECT_EQ(sheet->current_column, 3);
    drv.key(VK_TAB);
    EXPECT_EQ(std::string(sheet->cell(0, 3)), "24");
    // Free-text and read-only columns open nothing.
    click_cell(1, 0, VK_RBUTTON);
    // F2 opened an editor in this same column before; the read-only flag alone now stops it. No
    // dialog is scripted for these last steps.
    sheet->col(1).read_only = 1;
    click_cell(1, 1);
    drv.key(VK_F2);
}

}  // namespace
