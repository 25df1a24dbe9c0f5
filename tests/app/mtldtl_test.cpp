// Metal panel and detail associations (command 12001) run headless: marks
// with and without a panel, Select All and Deselect All, OK and Cancel, and
// pairs of records deleted in the editor.
#include <vector>

#include "app/exchange/materialsdlg.h"
#include "materials/mtldtl.h"
#include "tests/app/materials_fixture.h"
#include "tests/materials/stock.h"

namespace {

// Gives each test panels 1 to 3 and details 1, 3, 5 and 7. The helpers turn these ids into list
// positions, so a test that changes the stock must keep that layout for them to hit the right
// entry.
class Associations : public MaterialsEditorTest {
protected:
    void SetUp() override
    {
        MaterialsEditorTest::SetUp();
        // The kept pairs are global and outlast a dialog and a test, so they are cleared both
        // before and after.
        kept_associations().clear();
        stock({}, {}, {1, 2, 3});
        stock_details({{0, 0}}, {{1, 0}, {3, 0}, {5, 0}, {7, 0}});
    }
    void TearDown() override
    {
        kept_associations().clear();
        MaterialsEditorTest::TearDown();
    }
    // The entries of list 101 marked now.
    static std::vector<int> marked(test::DialogModal& d)
    {
        std::vector<int> out;
        HWND list = d.item(IDC_MTLDTL_DETAILS);
        const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            if (SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
                out.push_back(c_number(d.items(IDC_MTLDTL_DETAILS)[static_cast<std::size_t>(i)]));
        return out;
    }
    // Conversion stops at the first character that is not a digit, so an entry starting with "5 "
    // gives 5.
    static int c_number(const std::string& entry) { return std::stoi(entry); }
    // Clicks panel `panel`'s entry (entries are "<id> <name>").
    static void pick_panel(test::DialogModal& d, int panel) { d.select(IDC_MTLDTL_PANELS, panel - 1); }
    // Clicks detail `detail`'s entry (details 1, 3, 5, 7 at 0..3).
    static void toggle_detail(test::DialogModal& d, int detail) { d.select(IDC_MTLDTL_DETAILS, detail / 2); }
    // Builds an expected list in the order given. The casts are needed because the braces would
    // refuse to narrow an int to 16 bits.
    static MTLDTL_LIST pairs(std::initializer_list<std::pair<int, int>> list)
    {
        MTLDTL_LIST out;
        for (auto [p, q] : list)
            out.push_back({static_cast<std::int16_t>(p), static_cast<std::int16_t>(q)});
        return out;
    }
};

// The dialog edits a working list: OK turns it into the kept list and Cancel drops it. Marks must
// follow the selected panel without disturbing the pairs of the others.
TEST_F(Associations, MarksFollowTheSelectedPanelAndOkKeepsThem)
{
    // The script is registered first, because mtldtl_fn runs the dialog modally and does not
    // return until the script has closed it.
    drv.expect_dialog("Metal Panel and Detail Associations", [&](test::DialogModal& d) {
        EXPECT_EQ(d.items(IDC_MTLDTL_PANELS).size(), 3u);
        EXPECT_EQ(d.items(IDC_MTLDTL_DETAILS).size(), 4u);
        // No panel yet: a mark changes nothing.
        toggle_detail(d, 5);
        EXPECT_TRUE(working_associations().empty());
        pick_panel(d, 3);
        EXPECT_TRUE(marked(d).empty());
        toggle_detail(d, 5);
        toggle_detail(d, 1);
        pick_panel(d, 2);
        EXPECT_TRUE(marked(d).empty());
        toggle_detail(d, 7);
        pick_panel(d, 3);
        EXPECT_EQ(marked(d), (std::vector<int>{1, 5}));
        // Detail 5 was marked before detail 1, and panel 3 before panel 2, yet the pairs come out
        // ordered by panel and then by detail.
        EXPECT_EQ(working_associations(), pairs({{2, 7}, {3, 1}, {3, 5}}));
        // Select All and Deselect All touch panel 3's pairs only.
        d.click(IDC_MTLDTL_ALL);
        EXPECT_EQ(marked(d), (std::vector<int>{1, 3, 5, 7}));
        EXPECT_EQ(working_associations(), pairs({{2, 7}, {3, 1}, {3, 3}, {3, 5}, {3, 7}}));
        d.click(IDC_MTLDTL_NONE);
        EXPECT_TRUE(marked(d).empty());
        EXPECT_EQ(working_associations(), pairs({{2, 7}}));
        toggle_detail(d, 5);
        toggle_detail(d, 1);
        d.ok();  // Enter is OK
    });
    EXPECT_EQ(mtldtl_fn(nullptr), 1);
    EXPECT_EQ(kept_associations(), pairs({{2, 7}, {3, 1}, {3, 5}}));
    EXPECT_TRUE(working_associations().empty());

    // Cancel (and Escape) after changes: reopened, the pairs are as before.
    for (int way = 0; way < 2; ++way) {
        drv.expect_dialog("Metal Panel and Detail Associations", [&](test::DialogModal& d) {
            pick_panel(d, 3);
            d.click(IDC_MTLDTL_NONE);
            pick_panel(d, 1);
            toggle_detail(d, 3);
            if (way)
                d.cancel();
            else
                d.click(IDC_MTLDTL_CANCEL);
        });
        // The function returns 1 after Cancel as well as after OK, so only the kept list tells the
        // two apart.
        EXPECT_EQ(mtldtl_fn(nullptr), 1);
        EXPECT_EQ(kept_associations(), pairs({{2, 7}, {3, 1}, {3, 5}}));
    }
    drv.expect_dialog("Metal Panel and Detail Associations", [&](test::DialogModal& d) {
        pick_panel(d, 3);
        EXPECT_EQ(marked(d), (std::vector<int>{1, 5}));
        d.click(IDC_MTLDTL_CANCEL);
    });
    EXPECT_EQ(mtldtl_fn(nullptr), 1);
}

// Pairs refer to records by id, and deleting a panel does not remove them. They reappear as soon
// as a panel with that id exists again.
TEST_F(Associations, PairsOfDeletedRecordsStayAndShowAgain)
{
    kept_associations() = pairs({{3, 1}, {3, 5}});
    // Panel 3 deleted in the editor: its pairs stay.
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        HWND grid = grid_of(d.page());
        const POINT p = cell_point(grid, 2, 1);
        d.click(grid, p.x, p.y);
        d.click(IDC_MAT_DELETE);
        d.click(IDOK);
    });
    ASSERT_EQ(materials_fn(nullptr), 1);
    EXPECT_EQ(kept_associations(), pairs({{3, 1}, {3, 5}}));
    // OK is pressed while panel 3 is not listed, which shows that saving keeps pairs the dialog
    // could not display.
    drv.expect_dialog("Metal Panel and Detail Associations", [&](test::DialogModal& d) {
        EXPECT_EQ(d.items(IDC_MTLDTL_PANELS).size(), 2u);
        d.click(IDC_MTLDTL_OK);
    });
    EXPECT_EQ(mtldtl_fn(nullptr), 1);
    EXPECT_EQ(kept_associations(), pairs({{3, 1}, {3, 5}}));
    // A new panel 3: its details show marked again.
    stock({}, {}, {1, 2, 3});
    drv.expect_dialog("Metal Panel and Detail Associations", [&](test::DialogModal& d) {
        pick_panel(d, 3);
        EXPECT_EQ(marked(d), (std::vector<int>{1, 5}));
        d.click(IDC_MTLDTL_OK);
    });
    EXPECT_EQ(mtldtl_fn(nullptr), 1);
}

// Uses no fixture, so it fills both lists itself and empties them before it ends.
TEST(AssociationList, RemoveTakesThePairFromTheListNamed)
{
    kept_associations() = {{1, 2}, {1, 4}};
    copy_associations();
    // The last argument names the list: 1 is the working copy and 0 the kept one. The result is 1
    // when a pair was removed and 0 when it was not found, as in the repeated call.
    EXPECT_EQ(remove_association(1, 2, 1), 1);
    EXPECT_EQ(remove_association(1, 2, 1), 0);
    EXPECT_EQ(kept_associations().size(), 2u);
    EXPECT_EQ(remove_association(1, 4, 0), 1);
    // {1, 2} is still here although it was removed from the working copy, so neither removal
    // touches the other list.
    EXPECT_EQ(kept_associations(), (MTLDTL_LIST{{1, 2}}));
    end_associations(0);
    EXPECT_TRUE(working_associations().empty());
    kept_associations().clear();
}

}  // namespace
