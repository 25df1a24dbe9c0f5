// On a real X server (VANTREL_X11_TESTS=1): a dialog with a spreadsheet
// grid takes real clicks and keys, the screen shows the in-place edit over
// the current cell, F2 opens the cell's list editor; and the Roof
// Calculator opens from the running program's Help menu and answers; F11
// on a gable project shows its panels on the screen.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <cmath>

#include "app/shell/mainwnd.h"
#include "app/viewing/worldmap.h"
#include "planview/draw/viewmap.h"
#include "app/shell/winmain.h"
#include "model/lifecycle.h"
#include "materials/metpan.h"
#include "model/dirs.h"
#include "model/storehooks.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/temp_dir.h"
#include "estimating/calculator.h"
#include "materials/sheet.h"
#include "materials/ssgrid.h"
#include "model/gdiobjects.h"
#include "model/settings.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/x11_session.h"

#include <X11/keysym.h>

namespace {

using x11test::pump_until;

const char* kGridDialog = R"(
GridTestDlg DIALOG 0, 0, 260, 150
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Grid"
FONT 8, "MS Sans Serif"
BEGIN
    DEFPUSHBUTTON "OK", IDOK, 100, 130, 50, 14
END
)";

SSDATA* g_sheet = nullptr;
HWND g_grid = nullptr;

INT_PTR grid_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        g_grid = CreateWindowExA(0, SPREADSHEET_CLASS, "",
                                 WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, 0,
                                 10, 10, dialog, nullptr, nullptr, nullptr);
        SendMessageA(g_grid, SSM_SETDATA, reinterpret_cast<WPARAM>(g_sheet), 0);
        RECT c;
        GetClientRect(dialog, &c);
        SSLAYOUT layout{20, 20, c.right - 20, 6};
        SendMessageA(g_grid, SSM_SETLAYOUT, reinterpret_cast<WPARAM>(&layout), 0);
        SetFocus(GetDlgItem(dialog, IDOK));
        return FALSE;
    }
    case SSN_ENTER:
        SendMessageA(g_grid, SSM_ENDMOVE, 0, 0);
        SendMessageA(g_grid, SSM_COMMIT, 0, 0);
        DestroyWindow(g_grid);
        EndDialog(dialog, 1);
        return TRUE;
    case SSN_ESCAPE:
        DestroyWindow(g_grid);
        EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            SendMessageA(dialog, LOWORD(wparam) == IDOK ? SSN_ENTER : SSN_ESCAPE, 0, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

class X11Grid : public x11test::Session {
protected:
    void SetUp() override
    {
        Session::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        create_fonts();
        create_colorbrushes();
        create_thinpens();
        register_spreadsheet_class(nullptr);
        dialog::add_templates(kGridDialog, "grid_test.rc");
    }
    void TearDown() override
    {
        user::set_modal_hook({});
        delete_fonts();
        delete_colorbrushes();
        delete_thinpens();
        dialog::clear_added_templates();
        Session::TearDown();
    }
    // A screen point inside a cell of the grid (its left part).
    POINT cell_on_screen(int row, int col) const
    {
        int x = 0;
        sscolumn_left(*g_sheet, col, x);
        POINT p{x + 6, ssrow_top(*g_sheet, row) + g_sheet->row_height / 2};
        ClientToScreen(g_grid, &p);
        return p;
    }
};

TEST_F(X11Grid, TakesRealClicksAndKeysAndOpensTheListEditor)
{
    auto sheet = malloc_ssdata();
    sheet->columns = 3;
    sheet->row_marker = 1;
    sheet->fit_columns = 1;
    set_sscolumn(sheet->col(0), "Name", 12, 10, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet->col(1), "Unit", 6, 8, 0, 0, SSCELL_UNIT_PANEL, "");
    set_sscolumn(sheet->col(2), "Note", 12, 8, 0, 0, SSCELL_TEXT, "");
    for (int r = 0; r < 4; ++r) {
        malloc_ssline(*sheet, r);
        set_sscell(*sheet, r, 0, "Row " + std::to_string(r));
        set_sscell(*sheet, r, 1, "PANEL");
    }
    sheet->rows = 4;
    g_sheet = sheet.get();

    bool editor_shown = false;
    bool edit_on_screen = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name == "SSSpecialDlg") {
            // The list editor, on screen: a new entry by keys, then OK.
            editor_shown = pump_until([&] { return x11::window_of(loop.window) != 0 && differing_pixels(loop.window) == 0; });
            type(XK_Down);
            type(XK_Return);
            return;
        }
        if (loop.name != "GridTestDlg")
            return;
        HWND dlg = loop.window;
        ASSERT_TRUE(pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; }));
        HWND edit = spreadsheet_edit(g_grid);
        // A click on a cell puts the edit over it, with the cell's text.
        click(cell_on_screen(1, 0));
        ASSERT_TRUE(pump_until([&] { return g_sheet->current_row == 1 && IsWindowVisible(edit); }));
        ASSERT_TRUE(pump_until([&] { return differing_pixels(dlg) == 0; }));
        RECT er;
        GetWindowRect(edit, &er);
        int x = 0;
        sscolumn_left(*g_sheet, 0, x);
        POINT cell{x, ssrow_top(*g_sheet, 1)};
        ClientToScreen(g_grid, &cell);
        EXPECT_EQ(er.left, cell.x);
        EXPECT_EQ(er.top, cell.y);
        // The server shows the edit's black frame where the cell's grey
        // grid line was, and its selected text on the highlight colour.
        bool frame = screen_pixel(POINT{er.left, (er.top + er.bottom) / 2}) == RGB(0, 0, 0);
        bool selected = false;
        for (int x = er.left + 1; x < er.right - 1 && !selected; ++x)
            selected = screen_pixel(POINT{x, (er.top + er.bottom) / 2}) == GetSysColor(COLOR_HIGHLIGHT);
        edit_on_screen = frame && selected;
        // What the dialog's button looks like now, to see it again later.
        auto button_pixels = [&] {
            std::vector<COLORREF> px;
            RECT br;
            GetWindowRect(GetDlgItem(dlg, IDOK), &br);
            for (int y = br.top; y < br.bottom; y += 3)
                for (int x = br.left; x < br.right; x += 3)
                    px.push_back(screen_pixel(POINT{x, y}));
            return px;
        };
        std::vector<COLORREF> button_before = button_pixels();
        // Typed text is in the cell after Tab.
        type_text("Ridge");
        type(XK_Tab);
        ASSERT_TRUE(pump_until([&] { return g_sheet->current_column == 1; }));
        EXPECT_STREQ(g_sheet->cell(1, 0), "Ridge");
        // F2 opens the list editor of the unit column.
        type(XK_F2);
        ASSERT_TRUE(pump_until([&] {
            char text[16] = {};
            GetWindowTextA(edit, text, sizeof text);
            return std::string(text) == "LN FT";
        }));
        // The dialog under the closed editor is whole again.
        ASSERT_TRUE(pump_until([&] { return differing_pixels(dlg) == 0; }));
        EXPECT_EQ(button_pixels(), button_before);
        // Shift+Tab back, Tab again: the code is stored.
        type(XK_Tab, true);
        ASSERT_TRUE(pump_until([&] { return g_sheet->current_column == 0; }));
        EXPECT_STREQ(g_sheet->cell(1, 1), "LN FT");
        // A row moved by its markers.
        click(POINT{cell_on_screen(3, 0).x - 12, cell_on_screen(3, 0).y});
        ASSERT_TRUE(pump_until([&] { return g_sheet->row_moving == 1; }));
        click(POINT{cell_on_screen(0, 0).x - 12, cell_on_screen(0, 0).y});
        ASSERT_TRUE(pump_until([&] { return g_sheet->row_moving == 0; }));
        EXPECT_STREQ(g_sheet->cell(0, 0), "Row 3");
        ASSERT_TRUE(pump_until([&] { return differing_pixels(dlg) == 0; }));
        // Enter ends the dialog through its owner.
        type(XK_Return);
    });
    INT_PTR result = DialogBoxParamA(nullptr, "GridTestDlg", nullptr, grid_dialog_proc, 0);
    user::set_modal_hook({});
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(edit_on_screen);
    EXPECT_TRUE(editor_shown);
    EXPECT_STREQ(sheet->cell(2, 0), "Ridge");
    EXPECT_STREQ(sheet->cell(2, 1), "LN FT");
    g_sheet = nullptr;
    free_ssdata(sheet);
}

class X11CalculatorShell : public x11test::Session {
protected:
    void SetUp() override
    {
        Session::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        shelltest::prepare();
        main = shelltest::start();
    }
    void TearDown() override
    {
        user::set_modal_hook({});
        if (main)
            shelltest::finish(main);
        Session::TearDown();
    }
    HWND main = nullptr;
};

TEST_F(X11CalculatorShell, RoofCalculatorFromTheHelpMenu)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    HMENU bar = GetMenu(main);
    int help = GetMenuItemCount(bar) - 1;
    HMENU help_menu = GetSubMenu(bar, help);
    int item = -1;
    for (int i = 0; i < GetMenuItemCount(help_menu); ++i)
        if (GetMenuItemID(help_menu, i) == 10400)
            item = i;
    ASSERT_GE(item, 0);
    std::string answer, slope;
    bool calculator_on_screen = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.kind == user::ModalKind::Menu) {
            // The Help menu is open: a click on "Roof Calculator...".
            pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            RECT r{};
            ASSERT_TRUE(GetMenuItemRect(main, help_menu, static_cast<UINT>(item), &r));
            click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            return;
        }
        if (loop.name != "CalcDlg")
            return;
        HWND dlg = loop.window;
        calculator_on_screen = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
        // 10 metres in feet and inches: two radio buttons and the value.
        click(x11test::Session::center_of(GetDlgItem(dlg, CALC_FROM_METERS)));
        click(x11test::Session::center_of(GetDlgItem(dlg, CALC_TO_FEET_INCHES)));
        pump_until([&] { return IsDlgButtonChecked(dlg, CALC_TO_FEET_INCHES) == BST_CHECKED; });
        click(x11test::Session::center_of(GetDlgItem(dlg, CALC_FROM)));
        type(XK_BackSpace);
        type_text("10");
        pump_until([&] {
            char text[40] = {};
            GetDlgItemTextA(dlg, CALC_ANSWER, text, sizeof text);
            answer = text;
            return answer == "32' 10\"";
        });
        // Rise 4 over a run of 12 (the stored boxes), in 12.
        click(x11test::Session::center_of(GetDlgItem(dlg, CALC_IN12)));
        for (int id : {CALC_RUN, CALC_RISE}) {
            click(x11test::Session::center_of(GetDlgItem(dlg, id)));
            type(XK_End);
            type(XK_BackSpace);
            type_text(id == CALC_RUN ? "12" : "4");
        }
        pump_until([&] {
            char text[40] = {};
            GetDlgItemTextA(dlg, CALC_SLOPE, text, sizeof text);
            slope = text;
            return slope == "4";
        });
        EXPECT_TRUE(pump_until([&] { return differing_pixels(dlg) == 0; }));
        click(x11test::Session::center_of(GetDlgItem(dlg, IDOK)));
    });
    RECT help_item{};
    ASSERT_TRUE(GetMenuItemRect(main, bar, static_cast<UINT>(help), &help_item));
    click(POINT{(help_item.left + help_item.right) / 2, (help_item.top + help_item.bottom) / 2});
    ASSERT_TRUE(pump_until([&] { return !answer.empty() && IsWindowEnabled(main); }));
    EXPECT_TRUE(calculator_on_screen);
    EXPECT_EQ(answer, "32' 10\"");
    EXPECT_EQ(slope, "4");
    EXPECT_EQ(program_settings().calculator.choice1, 2);
    EXPECT_EQ(program_settings().calculator.choice2, 2);
}

}  // namespace

TEST_F(X11CalculatorShell, F11DrawsTheGablesPanelsOnTheScreen)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    TempDir dir;
    program_dirs().projects_dir = dir.path().string() + "/";
    program_dirs().project_name = "JOB";
    // A new project shows its title first.
    test::driver().expect_dialog("TitleDlg", [](test::DialogModal& d) { d.ok(); });
    ASSERT_EQ(openproj(main), 1);
    // As the program's loop does after the opening: the map painted (it
    // draws the plan then, the plan view not having drawn it).
    if (HWND map = worldmap_window())
        UpdateWindow(map);
    METPAN_REC panel = default_metpan_rec();
    pack_supplier_color(&panel.supplier_color, 1, CI_MAGENTA);  // details are red
    metpan_list().records = {panel};
    metpan_list().loaded = true;
    write_metpanlist();
    free_metpan_list();
    // The gable lies in the middle of what the new project's plan shows, as
    // a user draws it (a roof outside the view is drawn outside the plan
    // area, under the bars, and cannot be seen).
    const WORLD_WINDOW view = planview_window();
    const double upf = world_units_per_foot();
    ASSERT_LT(40 * upf, view.xmax - view.xmin);
    ASSERT_LT(20 * upf, view.ymax - view.ymin);
    const double ox = (world_corner_x() - (view.xmin + view.xmax) / 2) / upf - 20;
    const double oy = (world_corner_y() - (view.ymin + view.ymax) / 2) / upf - 10;
    const double s = std::atan(0.5) * 57.29577951308232;
    ASSERT_NE(store_roof_section("GABLE", SK_REGULAR, {{ox, oy}, {ox + 40, oy}, {ox + 40, oy + 20}, {ox, oy + 20}},
                                 {s, -1, s, -1}),
              -1);
    const COLORREF magenta = colorindex_torgb(CI_MAGENTA);
    // The plan view as the screen shows it: the part of the back buffer
    // outside the plan area lies under the bars.
    RECT plan = shell_state().plan_area;
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&plan), 2);
    auto panel_pixels = [&] { return count_screen_pixels(plan, magenta); };
    // The shell's own message loop: its accelerators turn keys into commands.
    auto run_shell = [&](const std::function<bool()>& until) {
        for (int i = 0; i < 100; ++i) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                if (!TranslateAcceleratorA(main, shell_accelerators(), &m)) {
                    TranslateMessage(&m);
                    DispatchMessageA(&m);
                }
            x11::sync();
            if (until())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    // A new user clicks into the plan and presses F11.
    click(POINT{plan.right - 5, plan.bottom - 5});
    run_shell([] { return false; });
    EXPECT_EQ(panel_pixels(), 0);
    type(XK_F11);
    bool drawn = run_shell([&] { return panel_pixels() > 50; });
    EXPECT_TRUE(drawn);
}
