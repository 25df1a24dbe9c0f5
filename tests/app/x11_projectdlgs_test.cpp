// On a real X server (VANTREL_X11_TESTS=1): a person types a project's
// name into Open Project and the preview beside it shows that project's
// plan and title; a person types a header value into the grid of Edit
// Values and clicks OK.
#include <string>

#include "app/shell/preview.h"
#include "app/settings/projectdlgs.h"
#include "planview/bars/opendlg.h"
#include "materials/sheet.h"
#include "materials/ssgrid.h"
#include "model/gdiobjects.h"
#include "model/header.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/preview_project.h"
#include "tests/app/x11_shell_fixture.h"

namespace {

using x11test::pump_until;

// GetClientRect returns a rectangle whose left and top are 0. MapWindowPoints with a null target
// then treats the RECT as two POINTs and moves both corners to screen coordinates, the ones the
// pixel counts below work in.
RECT client_on_screen(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class X11ProjectDialogs : public X11ShellTest {
protected:
    // The hooks capture locals of the test body by reference, so the hook is dropped before the
    // base fixture tears the program down. A modal loop started after that would otherwise call
    // into a frame that is gone.
    void TearDown() override
    {
        user::set_modal_hook({});
        X11ShellTest::TearDown();
    }
};

TEST_F(X11ProjectDialogs, ThePreviewShowsTheTypedProjectsPlanAndTitle)
{
    open_project();
    previewtest::build_and_close(main);
    WINDOW_SETTINGS& w = program_settings().windows;
    w.preview_show = 1;
    bool dialog_shown = false, titled = false, plan_drawn = false, strip_drawn = false;
    // run_opendlg_dialog returns only when the dialog has closed, so the whole walk happens in
    // this hook. The flags carry its results out to the checks after the call.
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "OpenDlg")
            return;
        HWND dlg = loop.window;
        HWND preview = preview_state().window;
        ASSERT_NE(preview, nullptr);
        // The preview stands beside the dialog, not over it.
        RECT d{};
        GetWindowRect(dlg, &d);
        // The preview is 196 wide, so on the left it ends 4 pixels short of the dialog: with
        // d.left at 300 it spans 100 to 296. With less than 200 free, say d.left at 150, it goes 2
        // pixels past the right edge instead.
        int x = d.left >= 200 ? d.left - 200 : d.right + 2;
        SetWindowPos(preview, nullptr, x, 20, 196, 260, SWP_NOZORDER | SWP_NOACTIVATE);
        dialog_shown = pump_until([&] { return shown(dlg); });
        // Typed in lower case while the title awaited below says JOB, so a plain echo of the keys
        // would not pass.
        type_text("job");
        titled = pump_until([&] {
            char title[64] = {};
            GetWindowTextA(preview, title, sizeof title);
            return std::string(title) == "Preview: JOB";
        });
        EXPECT_TRUE(pump_until([&] { return shown(preview); }));
        RECT c = client_on_screen(preview);
        const COLOR_SETTINGS& colours = program_settings().colors;
        // The outlines, low areas and barrel lines in their colours.
        plan_drawn = count_screen_pixels(c, colorindex_torgb(colours.outline)) > 20 &&
                     count_screen_pixels(c, colorindex_torgb(colours.lowarea)) > 20;
        // The title strip at the bottom: light grey with dark text.
        RECT strip{c.left, c.bottom - 20, c.right, c.bottom};
        strip_drawn = count_screen_pixels(strip, colorindex_torgb(CI_LIGHTGRAY)) > 100 &&
                      count_screen_pixels(strip, RGB(0, 0, 0)) > 10;
        click(x11test::Session::center_of(GetDlgItem(dlg, IDCANCEL)));
    });
    EXPECT_EQ(run_opendlg_dialog(main, OPENDLG_OPEN), 0);
    EXPECT_TRUE(dialog_shown);
    EXPECT_TRUE(titled);
    EXPECT_TRUE(plan_drawn);
    EXPECT_TRUE(strip_drawn);
    EXPECT_EQ(preview_state().window, nullptr);
}

TEST_F(X11ProjectDialogs, APersonTypesAHeaderValueIntoTheGrid)
{
    open_project();
    bool dialog_shown = false, typed = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "HdrvalDlg")
            return;
        HWND dlg = loop.window;
        dialog_shown = pump_until([&] { return shown(dlg); });
        HWND grid = GetDlgItem(dlg, 300);
        SSDATA* sheet = spreadsheet_data(grid);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(std::string(sheet->cell(0, 0)), "PROJECT:");
        int x = 0;
        sscolumn_left(*sheet, 1, x);
        // The point is 6 pixels into column 1 and halfway down row 0, in the grid's client
        // coordinates. It must be converted before the click, which takes screen points.
        POINT p{x + 6, ssrow_top(*sheet, 0) + sheet->row_height / 2};
        ClientToScreen(grid, &p);
        click(p);
        // Typing waits until the click has made the cell current, as keys sent earlier could land
        // elsewhere.
        ASSERT_TRUE(pump_until([&] { return sheet->current_row == 0 && sheet->current_column == 1; }));
        type_text("SMITH HOUSE");
        typed = pump_until([&] {
            char text[64] = {};
            GetWindowTextA(spreadsheet_edit(grid), text, sizeof text);
            return std::string(text) == "SMITH HOUSE";
        });
        EXPECT_TRUE(pump_until([&] { return shown(dlg); }));
        click(x11test::Session::center_of(GetDlgItem(dlg, IDOK)));
    });
    EXPECT_EQ(open_hdrvaldlg(main, 1), 1);
    EXPECT_TRUE(dialog_shown);
    EXPECT_TRUE(typed);
    char value[64] = {};
    // Read from the header after the dialog has closed, so this proves that OK stored the text and
    // not merely that the grid's edit control held it.
    h_get_value(4, value);
    EXPECT_STREQ(value, "SMITH HOUSE");
}

}  // namespace
