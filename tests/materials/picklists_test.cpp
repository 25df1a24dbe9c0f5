// Material pick lists and the value edit fields of dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "materials/picklists.h"
#include "model/units.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "tests/materials/fixture.h"
#include "tests/materials/stock.h"

namespace {

// Gives each test a hidden parent window with a combo box, a list box and an edit field, so the
// fill, select and read functions work on real controls.
class PickLists : public MaterialsTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and, in TearDown, taken down last, so the windows live
        // entirely within it.
        MaterialsTest::SetUp();
        controls::ensure_classes();
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        // A drop-down list has no editable text, so its state is just the entries and the selected
        // row.
        combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0, 300, 200, parent,
                                reinterpret_cast<HMENU>(100), nullptr, nullptr);
        list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 300, 200, parent, reinterpret_cast<HMENU>(101),
                               nullptr, nullptr);
        // Id 102 is what the dialog value test passes to reach this field through the parent.
        edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, parent, reinterpret_cast<HMENU>(102), nullptr,
                               nullptr);
    }
    void TearDown() override
    {
        // Destroying the parent destroys its child windows too, so the other handles need no call
        // of their own.
        DestroyWindow(parent);
        MaterialsTest::TearDown();
    }
    // Reads all rows of either control. Combo boxes and list boxes use different messages for the
    // same request, so the handle decides which set is sent.
    std::vector<std::string> entries(HWND control) const
    {
        bool is_combo = control == combo;
        int n = static_cast<int>(SendMessageA(control, is_combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            // The control copies the text without knowing the size of the buffer, so it has to be
            // longer than the longest entry the tests expect.
            char text[80] = {};
            SendMessageA(control, is_combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            out.emplace_back(text);
        }
        return out;
    }
    // Gives the selected row of the combo box, or -1 when nothing is selected.
    int selection() const { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); }

    HWND parent = nullptr, combo = nullptr, list = nullptr, edit = nullptr;
};

using Entries = std::vector<std::string>;

// Entries appear in stock order, not sorted by number: 4, 0, 9 stays as it is. Whether "-1 None"
// leads the list depends on the filler as well as the mode; flat sheets and detail types have it
// in mode 2, items and suppliers do not.
TEST_F(PickLists, FillersListTheirFilesInOrder)
{
    stock_items({4, 0, 9});
    stock_suppliers({});
    stock_flatsheets({2});
    stock_tiles({7, 3});
    // The first list pairs each type with its kind, the second each material with its type.
    stock_details({{1, 1}, {2, 4}}, {{10, 2}, {11, 1}, {12, 2}, {13, 99}});
    struct Case {
        const char* what;
        void (*fill)(HWND, int);
        int mode;
        Entries expected;
    } cases[] = {
        {"items, None", fill_item_list, 1, {"-1 None", "4 Item 4", "0 Item 0", "9 Item 9"}},
        {"items", fill_item_list, 2, {"4 Item 4", "0 Item 0", "9 Item 9"}},
        {"suppliers: None even with none", fill_supplier_list, 1, {"-1 None"}},
        {"suppliers", fill_supplier_list, 2, {}},
        {"flat sheets", fill_flatsheet_list, 2, {"-1 None", "2 Sheet 2"}},
        {"tiles", fill_tileshingle_list, 1, {"7 Tile 7", "3 Tile 3"}},
        {"detail types", fill_detailtype_list, 2, {"-1 None", "1 Type 1", "2 Type 2"}},
    };
    // The same combo box is filled again and again, so each filler also has to remove what the
    // previous one left.
    for (const Case& c : cases) {
        c.fill(combo, c.mode);
        EXPECT_EQ(entries(combo), c.expected) << c.what;
    }
    // Mode 0 fills a list box.
    fill_tileshingle_list(list, 0);
    EXPECT_EQ(entries(list), (Entries{"7 Tile 7", "3 Tile 3"}));
    // The number comes from the entry in the given row, and row 1 is "3 Tile 3".
    EXPECT_EQ(get_list_entry_number(list, 1), 3);
}

// Materials are filtered through their type: kind 4 belongs to type 2, which materials 10 and 12
// have. With the filter on, only the automatic entry of that kind is added, -13 for kind 4; with
// it off, all eight are.
TEST_F(PickLists, DetailListsByKindWithAutomaticEntries)
{
    stock_details({{1, 1}, {2, 4}}, {{10, 2}, {11, 1}, {12, 2}, {13, 99}});
    struct Case {
        int with_none, by_kind, kind, with_automatic;
        Entries expected;
    } cases[] = {
        {1, 1, 4, 1, {"-1 None", "-13 [Automatic Eave Detail Material]", "10 Detail 10", "12 Detail 12"}},
        {0, 1, 1, 0, {"11 Detail 11"}},
        // A material whose type is missing counts as kind 0.
        {0, 1, 0, 0, {"13 Detail 13"}},
        {0, 0, 0, 1,
         {"-10 [Automatic Ridge Detail Material]", "-11 [Automatic Hip Detail Material]",
          "-12 [Automatic Valley Detail Material]", "-13 [Automatic Eave Detail Material]",
          "-14 [Automatic Transition Detail Material]", "-15 [Automatic Rake Detail Material]",
          "-16 [Automatic Sidewall Detail Material]", "-17 [Automatic Headwall Detail Material]", "10 Detail 10",
          "11 Detail 11", "12 Detail 12", "13 Detail 13"}},
    };
    for (const Case& c : cases) {
        fill_detail_list(combo, 2, c.with_none, c.by_kind, c.kind, c.with_automatic);
        EXPECT_EQ(entries(combo), c.expected) << c.kind;
    }
    // No detail material at all: nothing, not even "-1 None".
    stock_details({{1, 1}}, {});
    fill_detail_list(combo, 1, 1, 0, 0, 1);
    EXPECT_TRUE(entries(combo).empty());
}

// Selecting goes from number to row and reading back from row to number. The mode passed to both
// must be the one used for filling, since it says whether row 0 is "-1 None".
TEST_F(PickLists, SelectingAndReadingBackNumbers)
{
    // With no items the list stays empty even in mode 1, unlike suppliers, which still get "-1
    // None".
    stock_items({});
    fill_item_list(combo, 1);
    EXPECT_TRUE(entries(combo).empty());
    EXPECT_EQ(get_material_entry(combo, 1), -1);

    stock_items({5, 6, 0});
    fill_item_list(combo, 1);  // "-1 None", 5, 6, 0
    // Number 0 is a real material here and sits in row 3, so it must not be taken for "none" or
    // for a row number.
    select_material_entry(combo, 0, 0, 1);
    EXPECT_EQ(selection(), 3);
    EXPECT_EQ(get_material_entry(combo, 1), 0);
    select_material_entry(combo, -1, 1, 1);
    EXPECT_EQ(selection(), 0);
    EXPECT_EQ(get_material_entry(combo, 1), -1);
    // A missing number selects row 0. The third argument decides whether the warning is shown, so
    // the later call with 0 has no message queued.
    msgbox_script::expect(IDOK, "WARNING: Could not find material 42");
    select_material_entry(combo, 42, 1, 1);
    EXPECT_EQ(selection(), 0);
    select_material_entry(combo, 42, 0, 1);  // quietly

    // Entry 0 counts as none in mode 1 even when it is a real material.
    fill_item_list(combo, 2);  // 5, 6, 0
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(get_material_entry(combo, 1), -1);
    EXPECT_EQ(get_material_entry(combo, 2), 5);
    // Setting the selection to -1 clears it, and reading then gives -1 in mode 2 as well.
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(get_material_entry(combo, 2), -1);
}

TEST_F(PickLists, SuppliersAndDetailTypesSelect)
{
    stock_suppliers({3, 8});
    fill_supplier_list(combo, 1);
    // The rows are "-1 None", 3 and 8, so supplier 8 is row 2.
    select_supplier_entry(combo, 8, 1, 1);
    EXPECT_EQ(selection(), 2);
    select_supplier_entry(combo, -1, 1, 1);
    EXPECT_EQ(selection(), 0);
    msgbox_script::expect(IDOK, "WARNING: Could not find supplier 5");
    select_supplier_entry(combo, 5, 1, 1);
    EXPECT_EQ(selection(), 0);
    // Without "-1 None" a -1 is looked for like any id.
    fill_supplier_list(combo, 2);
    msgbox_script::expect(IDOK, "WARNING: Could not find supplier -1");
    select_supplier_entry(combo, -1, 1, 2);

    stock_details({{1, 1}, {4, 2}}, {{10, 1}});
    fill_detailtype_list(combo, 1);
    EXPECT_EQ(select_detailtype_entry(combo, 4, 1, 1), 1);
    EXPECT_EQ(selection(), 2);
    msgbox_script::expect(IDOK, "WARNING: Could not find detail type 9.");
    // The result is 1 although type 9 is missing, the same as for a found type; only the warning
    // and the fallback to row 0 differ.
    EXPECT_EQ(select_detailtype_entry(combo, 9, 1, 1), 1);
    EXPECT_EQ(selection(), 0);
}

// Rows are stored in feet, but the width to select is passed in inches and the length in feet: 18
// matches the stored 1.5. If no row matches, the first is selected.
TEST_F(PickLists, PanelSizeRows)
{
    struct Case {
        int metric;
        std::vector<std::pair<double, double>> sizes;  // feet
        double width_in, length_ft;
        Entries expected;
        int selected;
    } cases[] = {
        {0, {{1.5, 20}, {1.5, 40}, {2, 40}}, 18, 40, {"18\" x 20'", "18\" x 40'", "24\" x 40'"}, 1},
        {0, {{1.5, 20}}, 30, 10, {"18\" x 20'"}, 0},  // no row matches
        {1, {{0.5 * FT_PER_M, 12 * FT_PER_M}}, 0.5 * FT_PER_M * 12, 12 * FT_PER_M, {"0.5 x 12"}, 0},
    };
    for (const Case& c : cases) {
        // The unit system is set before filling because the entry texts depend on it: inches and
        // feet with their marks, or plain metres.
        set_metric(c.metric);
        stock_metpan(7, c.sizes);
        fill_panelsize_list(combo, 7, c.width_in, c.length_ft);
        EXPECT_EQ(entries(combo), c.expected);
        EXPECT_EQ(selection(), c.selected);
    }
    set_metric(0);
    struct Warning {
        int panel;
        const char* text;
    } warnings[] = {
        {-1, "Warning: Metal Panel Type required."},
        {8, "Warning: Metal Panel # 8 could not be found."},
        {7, "Warning: Metal Panel # 7 has no width / length information."},
    };
    // Panel 7 now exists without any size row, which is what the third warning needs.
    stock_metpan(7, {});
    for (const Warning& w : warnings) {
        msgbox_script::expect(IDOK, w.text);
        fill_panelsize_list(combo, w.panel, 18, 20);
        // The combo box still held the last case's entry, so this also shows that a failed fill
        // leaves the list empty.
        EXPECT_TRUE(entries(combo).empty()) << w.panel;
    }
}

TEST_F(PickLists, TileSizeAndCoverageControls)
{
    EXPECT_EQ(tilesize_text(36, 12), "36\" x 12\"");
    EXPECT_EQ(tilesize_text(17.125, 5.25), "17.125\" x 5.25\"");
    set_metric(1);
    // Tile sizes are passed in inches: 1000 / 25.4 inches is 1000 mm and shows as 1.
    EXPECT_EQ(tilesize_text(1000 / 25.4, 500 / 25.4), "1 x 0.5");  // metres
    set_metric(0);

    // A page with the coverage type, one control of each set and the tile size.
    auto child = [&](const char* cls, int id, DWORD style) {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 100, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    HWND type = child("COMBOBOX", 800, CBS_DROPDOWNLIST);
    HWND metal = child("EDIT", 104, 0);
    HWND tile = child("COMBOBOX", 700, CBS_DROPDOWNLIST);
    HWND size = child("STATIC", 701, 0);
    for (const char* t : {"Metal Panels", "Tiles/Shingles"})
        SendMessageA(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessageA(type, CB_SETCURSEL, 0, 0);
    // A child counts as visible only if its parent is too, so without this the checks for shown
    // controls would fail.
    ShowWindow(parent, SW_SHOW);
    defaults_show_coveragefields(parent);
    EXPECT_TRUE(IsWindowVisible(metal));
    EXPECT_FALSE(IsWindowVisible(tile));
    // Changing the selection by message does not notify the parent, so the update is called by
    // hand after each change.
    SendMessageA(type, CB_SETCURSEL, 1, 0);
    defaults_show_coveragefields(parent);
    EXPECT_FALSE(IsWindowVisible(metal));
    EXPECT_TRUE(IsWindowVisible(tile));

    stock_tiles({4});
    fill_tileshingle_list(tile, 2);
    // The old text lets the test see that having no tile selected really clears the field.
    SetWindowTextA(size, "old");
    SendMessageA(tile, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    defaults_show_tilesize(parent);
    char text[32] = {};
    GetWindowTextA(size, text, sizeof text);
    EXPECT_STREQ(text, "");
    SendMessageA(tile, CB_SETCURSEL, 0, 0);
    defaults_show_tilesize(parent);
    GetWindowTextA(size, text, sizeof text);
    EXPECT_STREQ(text, "36\" x 12\"");
}

// Reading converts the typed text to the internal unit, and writing does the reverse.
TEST_F(PickLists, DialogValuesInDisplayUnits)
{
    struct Case {
        int metric;
        const char* text;
        int unit_type;
        double expected;
    } cases[] = {
        {0, "1:96", UT_SCALE, 0.125},      {1, "1:96", UT_SCALE, 0.125},  {1, "0.5", UT_FEET, 1.64042},
        {0, "12' 6\"", UT_FEET, 12.5},     {0, "6\"", UT_SLOPE, 6.0},     {1, "45d", UT_SLOPE, 12.0},
        {0, "123456789", UT_NUMBER, 1234}, // at most width (4) characters are read
    };
    for (const Case& c : cases) {
        set_metric(c.metric);
        SetWindowTextA(edit, c.text);
        int width = c.unit_type == UT_NUMBER ? 4 : 10;
        EXPECT_NEAR(get_dlg_value(parent, 102, width, c.unit_type), c.expected, 1e-9) << c.text << " " << c.metric;
    }
    // Shown in display units, trailing zeros dropped, limited to the width.
    set_metric(1);
    // 10 feet is 3.048 m, shown with at most 3 decimals; the width of 6 also becomes the typing
    // limit of the field.
    set_dlg_value(parent, 102, 10.0, 6, 3, 1, UT_FEET);
    char text[20] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "3.048");
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 6);
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The selection ends after the fifth character, the end of "3.048".
    EXPECT_EQ(end, 5u);
    set_metric(0);
    set_dlg_value(parent, 102, 2.5, 6, 2, 0, UT_FEET);
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "2.5");
}

}  // namespace
