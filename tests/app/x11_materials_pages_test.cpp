// On a real X server (VANTREL_X11_TESTS=1): a new user goes through every
// tab of the materials editor with real clicks and keys, choosing from the
// F2 lists (a tile's unit, a detail's type and supplier, a detail type's
// colour, an extra's unit), confirms with Enter, then marks details of a
// metal panel in the associations dialog; the server shows what the
// program drew, and the plan is left as a full redraw draws it.
#include <chrono>
#include <string>
#include <thread>

#include "app/materialsdlg.h"
#include "materials/details.h"
#include "materials/detailpage.h"
#include "materials/dtltypepage.h"
#include "materials/extras.h"
#include "materials/extraspage.h"
#include "materials/items.h"
#include "materials/itempage.h"
#include "materials/metpan.h"
#include "materials/mtldtl.h"
#include "materials/ssgrid.h"
#include "materials/tilepage.h"
#include "materials/tileshingle.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/ctl_internal.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/plan_check.h"

#include <X11/keysym.h>

namespace {

using x11test::pump_until;

class X11MaterialsPages : public X11ShellTest {
protected:
    static void settle()
    {
        for (int i = 0; i < 20; ++i) {
            x11test::pump_once();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    static POINT cell_on_screen(HWND grid, int row, int col)
    {
        const SSDATA& s = *spreadsheet_data(grid);
        int x = 3;
        sscolumn_left(s, col, x);
        x += s.col(col).pixel_width / 2;
        POINT p{x, ssrow_top(s, row) + s.row_height / 2};
        ClientToScreen(grid, &p);
        return p;
    }
    void click_control(HWND dialog, int id)
    {
        click(center_of(GetDlgItem(dialog, id)));
        settle();
    }
    // A click on the tab of page index; the page.
    HWND to_page(HWND frame, int index)
    {
        const RECT r = propsheet::tab_rect(frame, index);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(GetDlgItem(frame, propsheet::kTabId), &p);
        click(p);
        EXPECT_TRUE(pump_until([&] { return propsheet::current_page(frame) == index; })) << index;
        settle();
        return propsheet::page_window(frame, index);
    }
    // Add on the page, then the description typed into the new row; the
    // new row's number.
    int add_row(HWND page, const std::string& description, int col = 1)
    {
        HWND grid = GetDlgItem(page, 200);
        const int before = spreadsheet_data(grid)->rows;
        click_control(page, IDC_MAT_ADD);
        EXPECT_TRUE(pump_until([&] { return spreadsheet_data(grid)->rows == before + 1; }));
        click(cell_on_screen(grid, before, col));
        EXPECT_TRUE(pump_until([&] { return spreadsheet_data(grid)->current_row == before; }));
        type(XK_End);
        type(XK_Home, true);
        type_text(description);
        settle();
        return before;
    }
    // Tab from the current cell to column col, then F2: its list, where
    // `choose` picks an entry.
    void f2_at(HWND grid, int col)
    {
        for (int guard = 0; spreadsheet_data(grid)->current_column < col && guard < 40; ++guard) {
            type(XK_Tab);
            settle();
        }
        EXPECT_EQ(spreadsheet_data(grid)->current_column, col);
        type(XK_F2);
        settle();
    }
};

TEST_F(X11MaterialsPages, ANewUserVisitsEveryTabAndAssociatesDetails)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    open_project();
    ASSERT_TRUE(pump_until([&] { return shown(main); }));

    HMENU bar = GetMenu(main);
    int setup = -1, item = -1;
    for (int i = 0; i < GetMenuItemCount(bar) && setup < 0; ++i)
        if (HMENU sub = GetSubMenu(bar, i))
            for (int k = 0; k < GetMenuItemCount(sub); ++k)
                if (GetMenuItemID(sub, k) == 9100) {
                    setup = i;
                    item = k;
                }
    ASSERT_GE(setup, 0);
    HMENU setup_menu = GetSubMenu(bar, setup);

    int lists_shown = 0;
    bool sheet_shown = false, every_page_shown = true, done = false, assoc_shown = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.kind == user::ModalKind::Menu) {
            pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            RECT r{};
            ASSERT_TRUE(GetMenuItemRect(main, setup_menu, static_cast<UINT>(item), &r));
            click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            return;
        }
        if (loop.name == "SSSpecialDlg" || loop.name == "SSSpecial3Dlg" || loop.name == "SSColorsDlg") {
            HWND dlg = loop.window;
            lists_shown += pump_until([&] { return shown(dlg); }) ? 1 : 0;
            // The list opened by a click, the entry after the current one
            // clicked, then OK.
            HWND combo = GetDlgItem(dlg, 100);
            const int current = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
            click_control(dlg, 100);
            EXPECT_TRUE(pump_until([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
            HWND list = controls::combo_list(combo);
            RECT r{};
            SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(current + 1), reinterpret_cast<LPARAM>(&r));
            POINT p{r.left + 10, (r.top + r.bottom) / 2};
            ClientToScreen(list, &p);
            click(p);
            EXPECT_TRUE(pump_until([&] { return SendMessageA(combo, CB_GETCURSEL, 0, 0) == current + 1; }));
            click_control(dlg, IDOK);
            return;
        }
        if (loop.name == "SSSpecial2Dlg") {  // an extra's unit: typed or chosen
            HWND dlg = loop.window;
            lists_shown += pump_until([&] { return shown(dlg); }) ? 1 : 0;
            // A click into the combo's edit, the unit typed, OK.
            RECT r{};
            GetWindowRect(GetDlgItem(dlg, 100), &r);
            click(POINT{r.left + 10, (r.top + r.bottom) / 2});
            settle();
            type(XK_End);
            type(XK_Home, true);
            type_text("Miles");
            settle();
            EXPECT_EQ(dlg_item_text(dlg, 100), "Miles");
            click_control(dlg, IDOK);
            return;
        }
        if (loop.name == "MtldtlDlg") {
            HWND dlg = loop.window;
            assoc_shown = pump_until([&] { return shown(dlg); });
            auto click_entry = [&](int id, int index) {
                HWND list = GetDlgItem(dlg, id);
                RECT r{};
                SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
                POINT p{r.left + 20, (r.top + r.bottom) / 2};
                ClientToScreen(list, &p);
                click(p);
                settle();
            };
            click_entry(IDC_MTLDTL_PANELS, 0);
            click_entry(IDC_MTLDTL_DETAILS, 0);
            click_entry(IDC_MTLDTL_DETAILS, 1);
            EXPECT_TRUE(shown(dlg));
            click_control(dlg, IDC_MTLDTL_OK);
            return;
        }
        if (loop.name != "Setup Materials Database")
            return;
        HWND frame = loop.window;
        sheet_shown = pump_until([&] { return x11::window_of(frame) != 0 && shown(frame); });

        HWND page = to_page(frame, 4);  // Suppliers
        add_row(page, "ROOF SUPPLY");
        every_page_shown &= shown(frame);

        page = to_page(frame, 1);  // Tiles/Shingles: F2 on the unit
        add_row(page, "SLATE");
        f2_at(GetDlgItem(page, 200), TS_UNIT);
        every_page_shown &= shown(frame);

        page = to_page(frame, 2);  // Details: F2 on the type and the supplier
        int row = add_row(page, "COPING CAP");
        f2_at(GetDlgItem(page, 200), DT_TYPE);
        f2_at(GetDlgItem(page, 200), DT_SUPPLIER);
        every_page_shown &= shown(frame);
        (void)row;

        page = to_page(frame, 3);  // Items
        add_row(page, "SCREWS");

        page = to_page(frame, 5);  // Detail Types: F2 on the colour
        add_row(page, "Coping");
        f2_at(GetDlgItem(page, 200), DTY_COLOR);
        every_page_shown &= shown(frame);

        page = to_page(frame, 6);  // Flat Sheets
        add_row(page, "COIL SHEET");

        page = to_page(frame, 7);  // Extras: F2 on the unit
        add_row(page, "Crane", SX_DESCRIPTION);
        f2_at(GetDlgItem(page, 200), SX_UNIT);
        every_page_shown &= shown(frame);

        to_page(frame, 0);
        every_page_shown &= shown(frame);
        // Enter in the grid is OK.
        HWND grid = GetDlgItem(propsheet::page_window(frame, 0), 200);
        click(cell_on_screen(grid, 0, 1));
        settle();
        type(XK_Return);
        done = true;
    });
    RECT setup_item{};
    ASSERT_TRUE(GetMenuItemRect(main, bar, static_cast<UINT>(setup), &setup_item));
    click(POINT{(setup_item.left + setup_item.right) / 2, (setup_item.top + setup_item.bottom) / 2});
    ASSERT_TRUE(pump_until([&] { return done && IsWindowEnabled(main); }));
    EXPECT_TRUE(sheet_shown);
    EXPECT_TRUE(every_page_shown);
    EXPECT_EQ(lists_shown, 5);

    load_tileshingle_list();
    ASSERT_FALSE(tileshingle_list().records.empty());
    EXPECT_EQ(tileshingle_list().records.back().description, "SLATE");
    EXPECT_EQ(tileshingle_list().records.back().cost_unit, 1);  // the entry after "PIECE"
    free_tileshingle_list();
    load_detail_list();
    ASSERT_FALSE(detail_list().records.empty());
    const DETAIL_REC& cap = detail_list().records.back();
    EXPECT_EQ(cap.description, "COPING CAP");
    EXPECT_EQ(cap.detail_type, 0);  // the entry after "-1 None"
    EXPECT_NE(cap.supplier, -1);
    free_detail_list();
    load_detailtype_list();
    EXPECT_EQ(detailtype_list().records.back().description, "Coping");
    EXPECT_EQ(detailtype_list().records.back().color, 5);  // the colour after 4
    free_detailtype_list();
    ASSERT_EQ(open_extrasfile(1, 0), 1);
    EXTRA_REC extra;
    ASSERT_EQ(get_first_extrarec(extra, 1), 1);
    EXPECT_EQ(extra.description, "Crane");
    EXPECT_EQ(extra.unit, "Miles");
    close_extrasfile(1);

    // The associations, which have no menu item in this edition.
    PostMessageA(main, WM_COMMAND, 12001, 0);
    ASSERT_TRUE(pump_until([&] { return assoc_shown && IsWindowEnabled(main); }));
    user::set_modal_hook({});
    EXPECT_EQ(kept_associations().size(), 2u);
    kept_associations().clear();
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

}  // namespace
