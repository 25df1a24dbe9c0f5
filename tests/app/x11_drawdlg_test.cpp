// The Drawing Options dialog on a real X server (VANTREL_X11_TESTS=1 with
// Xvfb): shown whole, real clicks choose the coverage (greying what it does
// not draw) and OK keeps the choice.
#include <string>

#include "app/settings/drawdlg.h"
#include "planview/draw/drawoptions.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/x11_session.h"

namespace {

using x11test::pump_until;

// Runs the whole shell on the X server for one dialog test; the main window made in SetUp is the
// dialog's owner and is finished in TearDown before the session closes.
class X11DrawDlg : public x11test::Session {
protected:
    void SetUp() override
    {
        Session::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it is checked
        // here; main then stays null and TearDown has no shell to finish.
        if (IsSkipped() || HasFatalFailure())
            return;
        shelltest::prepare();
        ini_clear_section("DRAWING TEMPLATES");
        main = shelltest::start();
    }
    void TearDown() override
    {
        // The hook holds references to the test body's locals, which are gone by now, so it is
        // dropped before the shell shuts down.
        user::set_modal_hook({});
        if (main)
            shelltest::finish(main);
        ini_clear_section("DRAWING TEMPLATES");
        Session::TearDown();
    }
    HWND main = nullptr;
};

}  // namespace

TEST_F(X11DrawDlg, ClicksChooseTheCoverageAndOkKeepsIt)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    // Starts from a coverage that neither later click picks, so both clicks must change the
    // selection.
    program_settings().draw_coverage = COVERAGE_LAYOUT;
    bool on_screen = false, greyed = false, chosen = false;
    // run_drawdlg blocks until the dialog ends, so the clicks are scripted here beforehand and run
    // inside its modal loop; the flags carry the results out.
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "DrawDlg")
            return;
        HWND dlg = loop.window;
        on_screen = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
        click(x11test::Session::center_of(GetDlgItem(dlg, COVERAGE_PLANES)));
        greyed = pump_until([&] {
            return IsDlgButtonChecked(dlg, COVERAGE_PLANES) == BST_CHECKED && !IsWindowEnabled(GetDlgItem(dlg, 130)) &&
                   !IsWindowEnabled(GetDlgItem(dlg, 135));
        });
        // A template chosen from the list shows its options.
        HWND list = GetDlgItem(dlg, 150);
        click(x11test::Session::center_of(list));
        // LB_GETCURSEL gives -1 while nothing is selected.
        chosen = pump_until([&] { return SendMessageA(list, LB_GETCURSEL, 0, 0) >= 0; });
        click(x11test::Session::center_of(GetDlgItem(dlg, COVERAGE_GRID)));
        pump_until([&] { return IsDlgButtonChecked(dlg, COVERAGE_GRID) == BST_CHECKED; });
        EXPECT_TRUE(pump_until([&] { return differing_pixels(dlg) == 0; }));
        click(x11test::Session::center_of(GetDlgItem(dlg, IDOK)));
    });
    EXPECT_EQ(run_drawdlg(main), 1);
    EXPECT_TRUE(on_screen);
    EXPECT_TRUE(greyed);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(program_settings().draw_coverage, COVERAGE_GRID);
}
