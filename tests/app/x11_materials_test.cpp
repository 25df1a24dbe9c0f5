// On a real X server (VANTREL_X11_TESTS=1): a new user walks through the
// materials editor with real clicks and keys: the Setup menu, the Metal
// Panels tab, cells typed and tabbed through, Panel Data with two sizes,
// Itemize with a Shift+click range in the chooser, a row moved by its
// markers, Print and OK; the server shows what the program drew, and the
// file holds the panel. Then every tab with the F2 lists (a tile's unit, a
// detail's type and supplier, a detail type's colour, an extra's unit),
// Enter as OK, and the associations of a metal panel with details; the
// plan is left as a full redraw draws it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/exchange/materialsdlg.h"
#include "materials/detailpage.h"
#include "materials/details.h"
#include "materials/dtltypepage.h"
#include "materials/extras.h"
#include "materials/extraspage.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/metpanpage.h"
#include "materials/mtldtl.h"
#include "materials/paneldata.h"
#include "materials/ssgrid.h"
#include "materials/tilepage.h"
#include "materials/tileshingle.h"
#include "model/settings.h"
#include "output/printing.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/ctl_internal.h"
#include "platform/gdi/fonts.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/plan_check.h"
#include "tests/support/message_boxes.h"
#include "tests/support/print_env.h"
#include "tests/support/x11_layout.h"

#include <X11/keysym.h>

namespace {

using x11test::pump_until;

class X11Materials : public X11ShellTest {
protected:
    // Lets the program take what the server sent.
    static void settle()
    {
        for (int i = 0; i < 20; ++i) {
            x11test::pump_once();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // A screen point in the middle of a cell (col -1: its row marker).
    static POINT cell_on_screen(HWND grid, int row, int col)
    {
        const SSDATA& s = *spreadsheet_data(grid);
        int x = 3;
        if (col >= 0) {
            sscolumn_left(s, col, x);
            x += s.col(col).pixel_width / 2;
        }
        POINT p{x, ssrow_top(s, row) + s.row_height / 2};
        ClientToScreen(grid, &p);
        return p;
    }
    void click_control(HWND dialog, int id)
    {
        click(center_of(GetDlgItem(dialog, id)));
        settle();
    }
    // A click on the cell, the text typed over the selected old one.
    void type_into(HWND grid, int row, int col, const std::string& text)
    {
        click(cell_on_screen(grid, row, col));
        ASSERT_TRUE(pump_until([&] {
            const SSDATA& s = *spreadsheet_data(grid);
            return s.current_row == row && s.current_column == col;
        }));
        // The old text selected, as a user does before typing over it.
        type(XK_End);
        type(XK_Home, true);
        type_text(text);
        settle();
    }
    void tab(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            type(XK_Tab);
        settle();
    }
    // A shift+click at a screen point.
    void shift_click(POINT p)
    {
        Display* d = server_->display();
        const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
        xtest_.key(d, shift, True, 0);
        click(p);
        xtest_.key(d, shift, False, 0);
        XFlush(d);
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
    // The Setup menu's position on the bar and the Materials Database item's in it.
    void find_materials_item(int& setup, int& item)
    {
        HMENU bar = GetMenu(main);
        setup = item = -1;
        for (int i = 0; i < GetMenuItemCount(bar) && setup < 0; ++i)
            if (HMENU sub = GetSubMenu(bar, i))
                for (int k = 0; k < GetMenuItemCount(sub); ++k)
                    if (GetMenuItemID(sub, k) == 9100) {
                        setup = i;
                        item = k;
                    }
    }
};

TEST_F(X11Materials, ANewUserAddsAPanelWithItsSizesAndItems)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    // A database with supplier 2 and items 1 and 4; listings on paper.
    supplier_list().records.clear();
    SUPPLIER_REC supplier;
    supplier.id = 2;
    supplier.company = "Supplier 2";
    supplier_list().records = {supplier};
    supplier_list().loaded = true;
    write_supplierlist();
    free_supplier_list();
    item_list().records.clear();
    for (int id : {1, 4}) {
        ITEM_REC item;
        item.id = static_cast<std::int16_t>(id);
        item.description = "Item " + std::to_string(id);
        item_list().records.push_back(item);
    }
    item_list().loaded = true;
    write_itemlist();
    free_item_list();
    gdi::set_font_engine(gdi::FontEngineKind::FreeType);
    PrintEnvironment env;
    output_install();
    test::pass_saved_pdf_boxes(env.documents());
    const PROGRAM_SETTINGS saved = program_settings();
    program_settings().report_printer = "PDF File,PDF," + env.documents();
    program_settings().companylogo.clear();

    HMENU bar = GetMenu(main);
    int setup = -1, item = -1;
    find_materials_item(setup, item);
    ASSERT_GE(setup, 0);
    HMENU setup_menu = GetSubMenu(bar, setup);

    bool sheet_shown = false, paneldata_shown = false, itemize_shown = false, chooser_shown = false;
    bool sheet_after_shown = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.kind == user::ModalKind::Menu) {
            pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            RECT r{};
            ASSERT_TRUE(GetMenuItemRect(main, setup_menu, static_cast<UINT>(item), &r));
            click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            return;
        }
        if (loop.name == "SelectItemDlg") {
            HWND dlg = loop.window;
            chooser_shown = pump_until([&] { return x11::window_of(dlg) != 0 && shown(dlg); });
            HWND list = GetDlgItem(dlg, IDC_SELITEM_LIST);
            RECT first{}, second{};
            SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
            SendMessageA(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
            POINT a{first.left + 20, (first.top + first.bottom) / 2};
            POINT b{second.left + 20, (second.top + second.bottom) / 2};
            ClientToScreen(list, &a);
            ClientToScreen(list, &b);
            click(a);
            settle();
            shift_click(b);
            EXPECT_TRUE(pump_until([&] { return SendMessageA(list, LB_GETSELCOUNT, 0, 0) == 2; }));
            click_control(dlg, IDOK);
            return;
        }
        if (loop.name == "ItemDlg") {
            HWND dlg = loop.window;
            itemize_shown = pump_until([&] { return x11::window_of(dlg) != 0 && shown(dlg); });
            click_control(dlg, IDC_ITEM_INSERT);
            HWND grid = GetDlgItem(dlg, 200);
            EXPECT_TRUE(pump_until([&] { return spreadsheet_data(grid)->rows == 2; }));
            click_control(dlg, IDOK);
            return;
        }
        if (loop.name == "LenWidthDlg") {
            HWND dlg = loop.window;
            paneldata_shown = pump_until([&] { return x11::window_of(dlg) != 0 && shown(dlg); });
            HWND grid = GetDlgItem(dlg, 200);
            const char* sizes[2][2] = {{"36", "40"}, {"24", "20"}};
            for (int k = 0; k < 2; ++k) {
                click_control(dlg, IDC_MAT_ADD);
                ASSERT_TRUE(pump_until([&] { return spreadsheet_data(grid)->rows == k + 1; }));
                type_into(grid, k, PD_WIDTH, sizes[k][0]);
                tab();
                type_text(sizes[k][1]);
                tab();
                type_text(sizes[k][0]);
                tab(PD_COST - PD_EFF_WIDTH);
                type_text("2");
                tab();
                type_text("0.25");
                tab();
            }
            click_control(dlg, IDOK);
            return;
        }
        if (loop.name != "Setup Materials Database")
            return;
        HWND frame = loop.window;
        sheet_shown = pump_until([&] { return x11::window_of(frame) != 0 && shown(frame); });
        // The Metal Panels tab.
        HWND tabs = GetDlgItem(frame, propsheet::kTabId);
        POINT t{20, 12};
        ClientToScreen(tabs, &t);
        click(t);
        settle();
        HWND page = propsheet::page_window(frame, 0);
        HWND grid = GetDlgItem(page, 200);
        click_control(page, IDC_MAT_ADD);
        const int row = spreadsheet_data(grid)->rows - 1;
        type_into(grid, row, MP_DESCRIPTION, "RIB PANEL");
        tab();
        type_text("2");
        tab();
        type_text("8");
        tab();
        type_text("LN FT");
        tab();
        click_control(page, IDC_MAT_PANELDATA);
        ASSERT_TRUE(pump_until([&] { return !IsWindowEnabled(main) && paneldata_shown; }));
        grid = GetDlgItem(page, 200);
        click(cell_on_screen(grid, row, MP_DESCRIPTION));
        settle();
        click_control(page, IDC_MAT_ITEMIZE);
        grid = GetDlgItem(page, 200);
        // The row moved to the top by its markers.
        click(cell_on_screen(grid, row, -1));
        ASSERT_TRUE(pump_until([&] { return spreadsheet_data(grid)->row_moving == 1; }));
        click(cell_on_screen(grid, 0, -1));
        ASSERT_TRUE(pump_until([&] { return spreadsheet_data(grid)->row_moving == 0; }));
        EXPECT_STREQ(spreadsheet_data(grid)->cell(0, MP_DESCRIPTION), "RIB PANEL");
        click_control(page, IDC_MAT_PRINT_METPAN);
        sheet_after_shown = pump_until([&] { return shown(frame); });
        click_control(frame, IDOK);
    });
    RECT setup_item{};
    ASSERT_TRUE(GetMenuItemRect(main, bar, static_cast<UINT>(setup), &setup_item));
    click(POINT{(setup_item.left + setup_item.right) / 2, (setup_item.top + setup_item.bottom) / 2});
    ASSERT_TRUE(pump_until([&] { return sheet_after_shown && IsWindowEnabled(main); }));
    user::set_modal_hook({});
    EXPECT_TRUE(sheet_shown);
    EXPECT_TRUE(paneldata_shown);
    EXPECT_TRUE(itemize_shown);
    EXPECT_TRUE(chooser_shown);

    load_metpan_list();
    ASSERT_FALSE(metpan_list().records.empty());
    const METPAN_REC& panel = metpan_list().records[0];
    EXPECT_EQ(panel.description, "RIB PANEL");
    EXPECT_EQ(unpack_supplier_color(panel.supplier_color, SC_SUPPLIER), 2);
    EXPECT_EQ(unpack_supplier_color(panel.supplier_color, SC_COLOR), 8);
    EXPECT_EQ(panel.unit, 'L');
    ASSERT_EQ(panel.size_count, 2);
    EXPECT_DOUBLE_EQ(panel.sizes[0].width, 2);
    EXPECT_DOUBLE_EQ(panel.sizes[0].length, 20);
    EXPECT_DOUBLE_EQ(panel.sizes[1].width, 3);
    EXPECT_DOUBLE_EQ(panel.sizes[1].cost, 2);
    EXPECT_DOUBLE_EQ(panel.sizes[1].markup, 0.25);
    ASSERT_EQ(panel.accessory_count, 2);
    EXPECT_EQ(panel.accessory_ids[0], 1);
    EXPECT_EQ(panel.accessory_ids[1], 4);
    free_metpan_list();
    const auto pdfs = PrintEnvironment::files(env.documents());
    ASSERT_EQ(pdfs.size(), 1u);
    const auto pages = pdf_page_texts(env.documents() + "/" + pdfs[0]);
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages[0].find("RIB PANEL"), std::string::npos);
    EXPECT_NE(pages[0].find("24.0\" X 20.0'"), std::string::npos);
    program_settings() = saved;
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
}

TEST_F(X11Materials, ANewUserVisitsEveryTabAndAssociatesDetails)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    open_project();
    ASSERT_TRUE(pump_until([&] { return shown(main); }));

    HMENU bar = GetMenu(main);
    int setup = -1, item = -1;
    find_materials_item(setup, item);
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
            // The click goes where the server shows the list: it waits
            // until the list is there.
            EXPECT_TRUE(pump_until([&] { return shown(list); }));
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

// The editor on a small and a large screen, in the faces a person sees.
class X11MaterialsScreens : public X11Materials, public ::testing::WithParamInterface<SIZE> {
protected:
    X11MaterialsScreens() { screen_ = GetParam(); }
    // The screen's picture of a rectangle as a PPM file for a person to
    // look at, when VANTREL_X11_SHOTS names a folder.
    void keep_shot(RECT r, const std::string& what)
    {
        x11test::keep_shot(x11test::Shot(server_->display(), r, screen_), r,
                           what + "-" + std::to_string(screen_.cx));
    }
};

// A window's sideways bar as the screen shows it along its middle: the
// first and last pixel of the thumb's raised edges, from the bar's left
// end; {-1, -1} for none.
std::pair<int, int> thumb_in(const x11test::Shot& shot, RECT strip)
{
    const int thick = strip.bottom - strip.top;
    const int y = (strip.top + strip.bottom) / 2;
    std::pair<int, int> thumb{-1, -1};
    for (int x = strip.left + thick; x < strip.right - thick; ++x) {
        const COLORREF p = shot.at(x, y);
        if (p == GetSysColor(COLOR_BTNHIGHLIGHT) && thumb.first < 0)
            thumb.first = x - strip.left;
        if (p == GetSysColor(COLOR_3DDKSHADOW))
            thumb.second = x - strip.left;
    }
    return thumb;
}

// Metal Panels: a grid too wide for its page (its last column cut) scrolls
// its columns with a bar drawn under it, whose thumb is as long as the
// share of the scrolling columns shown: its arrows, a click beside the
// thumb and the thumb dragged bring the last column wholly into view. No
// grid of any page hangs over its page's frame.
TEST_P(X11MaterialsScreens, EveryGridStaysInItsPageAndScrollsWhatItCannotShow)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    gdi::set_font_engine(gdi::FontEngineKind::FreeType);
    HMENU bar = GetMenu(main);
    int setup = -1, item = -1;
    find_materials_item(setup, item);
    ASSERT_GE(setup, 0);
    HMENU setup_menu = GetSubMenu(bar, setup);
    bool done = false;
    x11test::LayoutProblems problems;
    int first = -1, after_arrow = -1, after_page = -1, after_drag = -1, last = -1, bar_face = 0, bar_pixels = 0;
    int bar_length = 0, thumb_length = 0;
    int arrow_back = -1;
    bool last_shown = false;
    std::pair<int, int> thumb{-1, -1}, thumb_at_end{-1, -1};
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.kind == user::ModalKind::Menu) {
            pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            RECT r{};
            ASSERT_TRUE(GetMenuItemRect(main, setup_menu, static_cast<UINT>(item), &r));
            click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            return;
        }
        if (loop.name != "Setup Materials Database")
            return;
        HWND frame = loop.window;
        pump_until([&] { return x11::window_of(frame) != 0 && shown(frame); });
        for (int index = material_page_count() - 1; index >= 0; --index) {
            HWND page = to_page(frame, index);
            pump_until([&] { return shown(frame); });
            RECT fr{};
            GetWindowRect(frame, &fr);
            keep_shot(fr, "materials-page-" + std::to_string(index));
            // The grid inside the tab's frame, clear of the page's buttons.
            HWND grid = GetDlgItem(page, 200);
            RECT g{}, tab{};
            GetWindowRect(grid, &g);
            GetClientRect(page, &tab);
            MapWindowPoints(page, nullptr, reinterpret_cast<POINT*>(&tab), 2);
            RECT inside{};
            IntersectRect(&inside, &g, &tab);
            if (!EqualRect(&inside, &g))
                problems.add("page " + std::to_string(index), grid,
                             "hangs over the page's frame (grid " + std::to_string(g.left) + ".." +
                                 std::to_string(g.right) + ", frame " + std::to_string(tab.left) + ".." +
                                 std::to_string(tab.right) + ")");
            for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                RECT cr{}, over{};
                GetWindowRect(c, &cr);
                if (c != grid && IsWindowVisible(c) && IntersectRect(&over, &cr, &g))
                    problems.add("page " + std::to_string(index), c, "lies under the grid");
            }
        }
        // Metal Panels, the first page.
        HWND page = propsheet::page_window(frame, 0);
        HWND grid = GetDlgItem(page, 200);
        SSDATA& s = *spreadsheet_data(grid);
        int end_left = 0;
        const int end = s.columns - 1;
        const bool all_whole = sscolumn_left(s, end, end_left) && end_left + s.col(end).pixel_width - 1 <= s.client.right;
        if (all_whole) {
            // This display's faces let every column fit the page; with wider
            // ones the editor lays the grid out to scroll them.
            RECT pc{};
            GetClientRect(page, &pc);
            s.col(MP_DESCRIPTION).pixel_width += pc.right / 2;
            s.fit_columns = 0;
            SSLAYOUT layout{20, 20, pc.right - 20, s.visible_rows};
            SendMessageA(grid, SSM_SETLAYOUT, reinterpret_cast<WPARAM>(&layout), 0);
            pump_until([&] { return shown(frame); });
        }
        RECT c{};
        GetClientRect(grid, &c);
        POINT o{0, 0};
        ClientToScreen(grid, &o);
        const int thick = GetSystemMetrics(SM_CYHSCROLL);
        const RECT strip{o.x, o.y + c.bottom, o.x + c.right, o.y + c.bottom + thick};
        keep_shot(RECT{strip.left - 10, o.y - 10, strip.right + 30, strip.bottom + 10}, "metal-panels-bar");
        {
            const x11test::Shot shot(server_->display(), strip, screen_);
            for (int y = strip.top; y < strip.bottom; ++y)
                for (int x = strip.left; x < strip.right; ++x) {
                    ++bar_pixels;
                    bar_face += shot.at(x, y) == GetSysColor(COLOR_BTNFACE);
                }
            thumb = thumb_in(shot, strip);
        }
        first = s.left_column;
        last = s.last_left_column;
        bar_length = c.right;
        thumb_length = (c.right - 2 * thick) * (s.columns - s.last_left_column) / (s.columns - first);
        const int y = (strip.top + strip.bottom) / 2;
        click(POINT{strip.right - thick / 2, y});  // the right arrow
        pump_until([&] { return s.left_column != first; });
        after_arrow = s.left_column;
        click(POINT{strip.left + thick / 2, y});  // the left arrow
        pump_until([&] { return s.left_column == first; });
        arrow_back = s.left_column;
        click(POINT{strip.right - thick - 3, y});  // beside the thumb, towards the end
        pump_until([&] { return s.left_column != first; });
        after_page = s.left_column;
        click(POINT{strip.left + thick / 2, y});
        for (int i = 0; i < 20 && s.left_column != first; ++i)
            click(POINT{strip.left + thick / 2, y});
        pump_until([&] { return s.left_column == first; });
        // The thumb (at the start) dragged to the end.
        Display* d = server_->display();
        xtest_.motion(d, 0, strip.left + thick + 6, y, 0);
        xtest_.button(d, 1, True, 0);
        XFlush(d);
        settle();
        for (int x = strip.left + thick + 6; x <= strip.right - thick; x += 10) {
            xtest_.motion(d, 0, x, y, 0);
            XFlush(d);
            settle();
        }
        xtest_.motion(d, 0, strip.right - 2, y, 0);
        xtest_.button(d, 1, False, 0);
        XFlush(d);
        pump_until([&] { return s.left_column == last; });
        settle();
        after_drag = s.left_column;
        int left = 0;
        sscolumn_left(s, s.columns - 1, left);
        last_shown = left >= 0 && left + s.col(s.columns - 1).pixel_width <= c.right + 1;
        thumb_at_end = thumb_in(x11test::Shot(server_->display(), strip, screen_), strip);
        keep_shot(RECT{strip.left - 10, o.y - 10, strip.right + 30, strip.bottom + 10}, "metal-panels-end");
        click_control(frame, IDCANCEL);
        done = true;
    });
    RECT setup_item{};
    ASSERT_TRUE(GetMenuItemRect(main, bar, static_cast<UINT>(setup), &setup_item));
    click(POINT{(setup_item.left + setup_item.right) / 2, (setup_item.top + setup_item.bottom) / 2});
    ASSERT_TRUE(pump_until([&] { return done && IsWindowEnabled(main); }));
    user::set_modal_hook({});
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    EXPECT_TRUE(problems.list.empty()) << problems.text();
    ASSERT_GT(last, first) << "the Metal Panels grid shows all its columns";
    // The bar is drawn: its arrows and thumb in the button face.
    const int thick = GetSystemMetrics(SM_CYHSCROLL);
    EXPECT_GT(bar_face, 2 * thick * thick) << bar_face << " of " << bar_pixels << " pixels";
    EXPECT_EQ(after_arrow, first + 1);
    EXPECT_EQ(arrow_back, first);
    EXPECT_GT(after_page, first);
    EXPECT_EQ(after_drag, last);
    EXPECT_TRUE(last_shown);
    // The thumb: at the start of the track, as long as the share of the
    // scrolling columns shown at the end; then at the track's end.
    ASSERT_GE(thumb.first, 0) << "no thumb";
    EXPECT_EQ(thumb.first, thick);
    EXPECT_NEAR(thumb.second - thumb.first + 1, thumb_length, 2);
    EXPECT_EQ(thumb_at_end.second, bar_length - thick - 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, X11MaterialsScreens, ::testing::Values(SIZE{1000, 700}, SIZE{1600, 1000}),
                         [](const ::testing::TestParamInfo<SIZE>& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });

}  // namespace
