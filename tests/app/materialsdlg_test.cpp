// The "Setup Materials Database" sheet run headless: the Metal Panels page
// through its buttons and grid, the Panel Data and Itemize dialogs, Enter
// and Escape in a grid, and what OK and Cancel leave in the files.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "app/exchange/materialsdlg.h"
#include "planview/modes/helptopic.h"
#include "materials/itempage.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/metpanpage.h"
#include "materials/paneldata.h"
#include "materials/ssgrid.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "tests/app/materials_fixture.h"
#include "tests/support/python_tool.h"

namespace {

using MaterialsEditor = MaterialsEditorTest;

// Reads the panel ids back from the file in record order, so a test can check which panels were
// saved and in what sequence. The ids are copied out before the list is freed.
std::vector<int> file_panel_ids()
{
    load_metpan_list();
    std::vector<int> ids;
    for (const METPAN_REC& r : metpan_list().records)
        ids.push_back(r.id);
    free_metpan_list();
    return ids;
}

// Returns a copy of the saved panel with this id. The result starts with id -1, which stays when
// no record matches; were two records to share the id, the later one would be returned.
METPAN_REC file_panel(int id)
{
    load_metpan_list();
    METPAN_REC found;
    found.id = -1;
    for (const METPAN_REC& r : metpan_list().records)
        if (r.id == id)
            found = r;
    free_metpan_list();
    return found;
}

TEST_F(MaterialsEditor, AddTakesFreeIdsAndDeleteFreesOne)
{
    // The three lists are the ids of the suppliers, the items and the metal panels that the files
    // start with. Panels 0, 1, 2 and 5 leave a gap at 3 and 4.
    stock({2}, {1, 4}, {0, 1, 2, 5});
    // The script is only registered here. It runs when materials_fn opens the sheet further down,
    // so the checks after that call see what the clicks have left behind.
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        EXPECT_EQ(propsheet::page_title(d.hwnd(), 0), "  Metal Panels  ");
        EXPECT_EQ(get_helptopic(), 700);
        HWND grid = grid_of(d.page());
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(column(grid, MP_ID), (std::vector<std::string>{"0", "1", "2", "5"}));
        // Each add takes the lowest id not in use: 3, then 4, then 6, because 5 is taken. The rows
        // go to the end of the grid and are not sorted by id.
        for (int k = 0; k < 3; ++k)
            d.click(IDC_MAT_ADD);
        EXPECT_EQ(column(grid, MP_ID), (std::vector<std::string>{"0", "1", "2", "5", "3", "4", "6"}));
        EXPECT_EQ(sheet_of(grid).current_row, 6);  // the new row
        // Delete works on the current row, which is still row 6 after the last add. The click
        // moves it to row 1, the panel with id 1.
        const POINT p = cell_point(grid, 1, MP_DESCRIPTION);
        d.click(grid, p.x, p.y);
        d.click(IDC_MAT_DELETE);
        // With id 1 free again it is the lowest one available, so this add takes 1 and not 7.
        d.click(IDC_MAT_ADD);
        EXPECT_EQ(column(grid, MP_ID), (std::vector<std::string>{"0", "2", "5", "3", "4", "6", "1"}));
        d.click(IDOK);
    });
    EXPECT_EQ(materials_fn(nullptr), 1);
    // The file keeps the order of the grid's rows, so the reused id 1 comes last.
    EXPECT_EQ(file_panel_ids(), (std::vector<int>{0, 2, 5, 3, 4, 6, 1}));
    EXPECT_FALSE(metpan_list().loaded);
}

TEST_F(MaterialsEditor, AFullPageRefusesAddAndCopy)
{
    std::vector<int> ids;
    // Ids 0 to 999 make 1000 panels, the most the page accepts, so the next add or copy has to be
    // refused.
    for (int id = 0; id < 1000; ++id)
        ids.push_back(id);
    stock({2}, {1}, ids);
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        HWND grid = grid_of(d.page());
        // The answer is queued before the click, because the box comes up while the click is being
        // handled.
        drv.expect_msgbox(IDOK, "Maximum Number of Materials reached.");
        d.click(IDC_MAT_ADD);
        // Copy does nothing without a current row, so a row is picked first; otherwise its limit
        // message would not come up.
        const POINT p = cell_point(grid, 0, MP_DESCRIPTION);
        d.click(grid, p.x, p.y);
        drv.expect_msgbox(IDOK, "Maximum Number of Metal Panels reached.");
        d.click(IDC_MAT_COPY);
        EXPECT_EQ(sheet_of(grid).rows, 1000);
        d.click(IDCANCEL);
    });
    EXPECT_EQ(materials_fn(nullptr), 0);
    // Nothing pending means that both refusals were really shown, each with its own wording.
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

TEST_F(MaterialsEditor, CopyTakesTheJustEditedDescriptionAndTheSizesAndItems)
{
    stock({2}, {1, 4}, {0});
    // The sizes and items are put into the file before the sheet opens, so that the copy has more
    // than a description to carry over.
    load_metpan_list();
    METPAN_REC& r = metpan_list().records[0];
    r.size_count = 5;
    // The widths run from 1 to 5, so the fifth size, at index 4, can be told from the others by
    // its width of 5.
    for (int k = 0; k < 5; ++k) {
        r.sizes[static_cast<std::size_t>(k)].width = 1 + k;
        r.sizes[static_cast<std::size_t>(k)].length = 10;
    }
    r.accessory_count = 3;
    for (int k = 0; k < 3; ++k) {
        // The last item differs from the first two (4 against 1), so checking index 2 of the copy
        // shows that the whole array came across.
        r.accessory_ids[static_cast<std::size_t>(k)] = k == 2 ? 4 : 1;
        r.accessory_qty[static_cast<std::size_t>(k)] = k + 1;
        r.accessory_unit[static_cast<std::size_t>(k)] = 'P';
    }
    write_metpanlist();
    free_metpan_list();
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        HWND grid = grid_of(d.page());
        // Copy is pressed straight after the typing. Both rows can show the new text only if the
        // edit has reached the record before it is copied.
        type_cell(d, grid, 0, MP_DESCRIPTION, "COPIED PANEL");
        d.click(IDC_MAT_COPY);
        EXPECT_EQ(column(grid, MP_DESCRIPTION), (std::vector<std::string>{"COPIED PANEL", "COPIED PANEL"}));
        d.click(IDOK);
    });
    EXPECT_EQ(materials_fn(nullptr), 1);
    // Panel 0 is the only one stocked, so the copy gets id 1.
    const METPAN_REC copy = file_panel(1);
    EXPECT_EQ(copy.description, "COPIED PANEL");
    EXPECT_EQ(copy.size_count, 5);
    EXPECT_EQ(copy.sizes[4].width, 5);
    EXPECT_EQ(copy.accessory_count, 3);
    EXPECT_EQ(copy.accessory_ids[2], 4);
    EXPECT_EQ(copy.accessory_unit[2], 'P');
}

TEST_F(MaterialsEditor, ButtonsWithoutACurrentRowDoNothing)
{
    stock({2}, {1}, {0, 1});
    // A snapshot maps file names to their bytes, so comparing two of them also catches a file that
    // has appeared or gone.
    const auto before = snapshot();
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        HWND grid = grid_of(d.page());
        // A row picked up by its marker and put down by a button: the grid
        // is left without a current row.
        POINT p = cell_point(grid, 1, -1);
        d.click(grid, p.x, p.y);
        ASSERT_EQ(sheet_of(grid).row_moving, 1);
        // This first press is spent on putting the row down: the row is not copied, and the
        // current row becomes -1.
        d.click(IDC_MAT_COPY);
        EXPECT_EQ(sheet_of(grid).current_row, -1);
        // With the current row at -1 all four buttons have to return without acting. The two ids
        // left in the grid show that nothing was copied or deleted.
        for (int id : {IDC_MAT_COPY, IDC_MAT_DELETE, IDC_MAT_PANELDATA, IDC_MAT_ITEMIZE})
            d.click(id);
        EXPECT_EQ(column(grid, MP_ID), (std::vector<std::string>{"0", "1"}));
        d.click(IDCANCEL);
    });
    EXPECT_EQ(materials_fn(nullptr), 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MaterialsEditor, EnterInTheGridIsOkAndEscapeIsCancel)
{
    stock({2}, {1}, {0});
    const auto before = snapshot();
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        HWND grid = grid_of(d.page());
        // The key is pressed while the grid still has the typed cell, and it has to close the
        // sheet as Cancel would, dropping the text.
        type_cell(d, grid, 0, MP_DESCRIPTION, "ESCAPED");
        d.press(VK_ESCAPE);
    });
    EXPECT_EQ(materials_fn(nullptr), 0);
    EXPECT_EQ(snapshot(), before);
    // The first run left the files as they were, so the text found at the end can come only from
    // this one.
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        HWND grid = grid_of(d.page());
        type_cell(d, grid, 0, MP_DESCRIPTION, "ENTERED");
        d.press(VK_RETURN);
    });
    EXPECT_EQ(materials_fn(nullptr), 1);
    EXPECT_EQ(file_panel(0).description, "ENTERED");
}

TEST_F(MaterialsEditor, OkRightAfterOpeningRewritesOnlyTheMetalPanels)
{
    stock({2}, {1, 4}, {0, 3});
    const auto before = snapshot();
    // The bytes of METPAN.M73 stay the same, so they cannot show whether it was written. The inode
    // can, and the old one has to be taken before the sheet opens.
    struct stat old_metpan {};
    stat(aux("METPAN.M73").c_str(), &old_metpan);
    drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) { d.click(IDOK); });
    EXPECT_EQ(materials_fn(nullptr), 1);
    struct stat new_metpan {};
    stat(aux("METPAN.M73").c_str(), &new_metpan);
    EXPECT_NE(new_metpan.st_ino, old_metpan.st_ino);  // a new file took its place
    const auto after = snapshot();
    EXPECT_EQ(after.at("METPAN.M73"), before.at("METPAN.M73"));  // written anew, the same bytes
    // This goes through the files that existed before, so a file made by the save is not covered
    // here and is checked separately below.
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(after.at(name), bytes) << name;
    // The default extras, missing before, are written as they were shown: none.
    EXPECT_EQ(before.count("EXTRAS.XTR"), 0u);
    // The four bytes are the version number 1 with no records after it. The length is given
    // because a plain C string would end at the first zero byte.
    EXPECT_EQ(after.at("EXTRAS.XTR"), std::string("\1\0\0\0", 4));
}

// OK writes every list in one save: when one file cannot be written none
// is, and the sheet stays open with every edit until an OK that works.
TEST_F(MaterialsEditor, AFailedOkWritesNothingAndKeepsTheSheetWithItsEdits)
{
    stock({2}, {1, 4}, {0, 3});
    const auto before = snapshot();
    // The hook captures this flag by reference, so clearing it inside the dialog script lets the
    // second OK succeed with the same hook in place.
    bool failing = true;
    // A non-zero result makes the file call fail with that error, and 0 lets it through. Only
    // writes to a path containing ITEM.M73 fail, so the panel file alone could still be written.
    crt::set_file_call_hook([&](crt::FileCall call, const char* path) {
        const std::string p = path ? path : "";
        return failing && call == crt::FileCall::Write && p.find("ITEM.M73") != std::string::npos ? EIO : 0;
    });
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        type_cell(d, grid_of(d.page()), 0, MP_DESCRIPTION, "NEW PANEL");
        // The second edit is made on the page of items, so two lists have changed and only one of
        // them meets the failing write. Saving list by list would leave the new panel in its file.
        d.show_page(3);
        type_cell(d, grid_of(d.page()), 1, IT_DESCRIPTION, "NEW ITEM");
        drv.expect_msgbox(IDOK, "ERROR(write_itemlist): Could not write file.");
        d.click(IDOK);
        EXPECT_EQ(drv.pending(), 0u);
        // The rest of the script clicks in this sheet, so it stops here if the sheet has closed.
        ASSERT_FALSE(d.ended());
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(d.page_index(), 3);
        EXPECT_EQ(column(grid_of(d.page()), IT_DESCRIPTION), (std::vector<std::string>{"Item 1", "NEW ITEM"}));
        d.show_page(0);
        EXPECT_EQ(column(grid_of(d.page()), MP_DESCRIPTION), (std::vector<std::string>{"NEW PANEL", "PANEL 3"}));
        failing = false;
        d.click(IDOK);
    });
    EXPECT_EQ(materials_fn(nullptr), 1);
    // The hook refers to a local variable of this test and must be taken off before that goes out
    // of scope.
    crt::set_file_call_hook({});
    EXPECT_EQ(file_panel(0).description, "NEW PANEL");
    load_item_list();
    EXPECT_EQ(item_list().records[1].description, "NEW ITEM");
    free_item_list();
}

// ---- Panel Data ------------------------------------------------------------------------

TEST_F(MaterialsEditor, PanelDataHoldsNineteenRowsAndCancelChangesNothing)
{
    stock({2}, {1}, {0});
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        HWND page_grid = grid_of(d.page());
        const POINT p = cell_point(page_grid, 0, MP_DESCRIPTION);
        d.click(page_grid, p.x, p.y);
        // The inner script is registered while the outer one is running, and before the click on
        // Panel Data that opens the dialog.
        drv.expect_dialog("LenWidthDlg", [&](test::DialogModal& pd) {
            EXPECT_EQ(pd.caption(), "Panel Data: 0  PANEL 0");
            HWND grid = grid_of(pd.hwnd());
            // The panel starts without sizes, so 19 adds reach the dialog's limit. That is one row
            // fewer than the 20 an import keeps.
            for (int k = 0; k < 19; ++k)
                pd.click(IDC_MAT_ADD);
            EXPECT_EQ(sheet_of(grid).rows, 19);
            drv.expect_msgbox(IDOK, "Maximum Number of Metal Panel Types reached.");
            pd.click(IDC_MAT_ADD);
            drv.expect_msgbox(IDOK, "Maximum Number of Panel Data reached.");
            pd.click(IDC_MAT_COPY);
            // Deleting one row brings the count to 18, so this time the copy fits and fills the
            // grid to 19 again without a message.
            pd.click(IDC_MAT_DELETE);
            pd.click(IDC_MAT_COPY);
            EXPECT_EQ(sheet_of(grid).rows, 19);
            pd.click(IDCANCEL);
        });
        d.click(IDC_MAT_PANELDATA);
        // The page's grid is built anew.
        EXPECT_NE(grid_of(d.page()), nullptr);
        d.click(IDOK);
    });
    EXPECT_EQ(materials_fn(nullptr), 1);
    // The dialog was cancelled and the sheet then accepted, so a count of 0 shows that the 19 rows
    // never reached the page's record.
    EXPECT_EQ(file_panel(0).size_count, 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

// ---- Itemize ---------------------------------------------------------------------------

TEST_F(MaterialsEditor, ItemizeOpensTheChooserUpTo28RowsAndRefusesAt29)
{
    std::vector<int> items;
    // There are 40 items, more than the 30 that one choice can bring in, so choosing all of them
    // shows the cap.
    for (int id = 0; id < 40; ++id)
        items.push_back(id);
    stock({2}, items, {0});
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        HWND page_grid = grid_of(d.page());
        const POINT p = cell_point(page_grid, 0, MP_DESCRIPTION);
        d.click(page_grid, p.x, p.y);
        drv.expect_dialog("ItemDlg", [&](test::DialogModal& it) {
            EXPECT_EQ(it.caption(), "Itemize Metal Panel: 0  PANEL 0");
            HWND grid = grid_of(it.hwnd());
            drv.expect_dialog("Select Items", [&](test::DialogModal& sel) {
                EXPECT_EQ(sel.items(IDC_SELITEM_LIST).size(), 40u);
                EXPECT_EQ(sel.items(IDC_SELITEM_LIST)[3], "3 Item 3");
                sel.click(IDC_SELITEM_ALL);
                sel.click(IDOK);
            });
            it.click(IDC_ITEM_INSERT);
            EXPECT_EQ(sheet_of(grid).rows, 30);  // at most 30 chosen
            // Two removals take the grid from 30 rows to 28, the highest count at which Insert
            // still opens the chooser.
            it.click(IDC_ITEM_REMOVE);
            it.click(IDC_ITEM_REMOVE);
            drv.expect_dialog("Select Items", [&](test::DialogModal& sel) { sel.click(IDCANCEL); });
            it.click(IDC_ITEM_INSERT);  // 28 rows: the chooser opens
            drv.expect_dialog("Select Items", [&](test::DialogModal& sel) {
                // The list allows several selections, so the entry is set by index. The ids start
                // at 0 without gaps, which makes index 5 the item with id 5.
                SendMessageA(sel.item(IDC_SELITEM_LIST), LB_SETSEL, TRUE, 5);
                sel.click(IDOK);
            });
            it.click(IDC_ITEM_INSERT);
            EXPECT_EQ(sheet_of(grid).rows, 29);
            drv.expect_msgbox(IDOK, "Maximum Number of Items reached.");
            it.click(IDC_ITEM_INSERT);  // 29 rows: refused
            it.click(IDOK);
        });
        d.click(IDC_MAT_ITEMIZE);
        d.click(IDOK);
    });
    EXPECT_EQ(materials_fn(nullptr), 1);
    const METPAN_REC panel = file_panel(0);
    EXPECT_EQ(panel.accessory_count, 29);
    // Index 28 is the 29th row, the one added by the single choice of item 5; a new row starts
    // with the unit 'L'.
    EXPECT_EQ(panel.accessory_ids[28], 5);
    EXPECT_EQ(panel.accessory_unit[28], 'L');
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

}  // namespace

namespace {

// Eight tabs are wider than the sheet: they wrap into a second row, every
// one inside the strip and above the pages, so that a click reaches each.
TEST_F(MaterialsEditor, EveryTabLiesInsideTheStripAboveThePages)
{
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        HWND tab = GetDlgItem(d.hwnd(), propsheet::kTabId);
        RECT strip{};
        GetClientRect(tab, &strip);
        const int count = propsheet::page_count(d.hwnd());
        ASSERT_EQ(count, 8);
        // Collects the lowest edge over all tabs, whichever row they are in; every page has to
        // begin at or below it.
        int bottom = 0;
        for (int i = 0; i < count; ++i) {
            const RECT r = propsheet::tab_rect(d.hwnd(), i);
            EXPECT_GE(r.left, 0) << i;
            EXPECT_LE(r.right, strip.right) << i;
            bottom = std::max(bottom, static_cast<int>(r.bottom));
        }
        // The last tab starts lower than the first, which shows that the strip has more than one
        // row.
        EXPECT_GT(propsheet::tab_rect(d.hwnd(), 7).top, propsheet::tab_rect(d.hwnd(), 0).top);
        // The sheet opens on page 0, so going from the last page down makes each step a real
        // change of page.
        for (int i = count - 1; i >= 0; --i) {
            d.show_page(i);
            EXPECT_EQ(d.page_index(), i);
            RECT page{};
            GetWindowRect(d.page(), &page);
            POINT top_left{page.left, page.top};
            // The page's corner is in screen coordinates and the tab edges are in those of the
            // strip, so it is converted before the two are compared.
            ScreenToClient(tab, &top_left);
            EXPECT_GE(top_left.y, bottom) << i;
        }
        d.click(IDCANCEL);
    });
    EXPECT_EQ(materials_fn(nullptr), 0);
}

}  // namespace
