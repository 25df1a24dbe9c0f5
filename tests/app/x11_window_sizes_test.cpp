// The quote editor, the plot preview and the plan image window on a small
// (1000 x 700) and a large (1600 x 1000) screen (VANTREL_X11_TESTS=1 with
// Xvfb), as a person sees them: each wholly on the screen, every label and
// button drawn with its text whole, and each control inside its parent.
#include <string>

#include "annotations/planimg.h"
#include "annotations/planrec.h"
#include "annotations/planwindow.h"
#include "app/plot/plotjob.h"
#include "model/settings.h"
#include "output/plot/preview.h"
#include "output/quote/quoteeditor.h"
#include "platform/gdi/fonts.h"
#include "platform/x11/x11_backend.h"
#include "tests/annotations/planimage_fixture.h"
#include "tests/app/plot_project.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/print_env.h"
#include "tests/support/x11_layout.h"

namespace {

using x11test::pump_until;

class X11WindowSizes : public X11ShellTest, public ::testing::WithParamInterface<SIZE> {
protected:
    X11WindowSizes() { screen_ = GetParam(); }
    void SetUp() override
    {
        X11ShellTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        gdi::set_font_engine(gdi::FontEngineKind::FreeType);  // the faces a person sees
        ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    }
    void TearDown() override
    {
        user::set_modal_hook({});
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
        X11ShellTest::TearDown();
    }
    // Checks a window once the server shows it as the program drew it (a
    // window cut by the screen's edge is never shown whole).
    void check(HWND top, const std::string& where)
    {
        if (!pump_until([&] { return x11::window_of(top) != 0 && differing_pixels(top) == 0; }))
            problems.list.push_back(where + " is not shown as the program drew it");
        x11test::check_window(server_->display(), screen_, top, gdi::freetype_available(), where, problems);
        checked = true;
    }
    std::string size_name() const { return std::to_string(screen_.cx) + " x " + std::to_string(screen_.cy); }

    x11test::LayoutProblems problems;
    bool checked = false;
};

TEST_P(X11WindowSizes, TheQuoteEditorShowsEachControlWhole)
{
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "QuoteTempDlg")
            return;
        check(loop.window, "Quote editor at " + size_name());
        PostMessageA(loop.window, WM_COMMAND, IDCANCEL, 0);
    });
    quote_template_editor(main);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(problems.list.empty()) << problems.text();
}

// For a DXF file and for a printer (its line size and bold outline shown).
TEST_P(X11WindowSizes, ThePlotPreviewShowsEachControlWhole)
{
    PrintEnvironment printing;
    open_project();
    plot_project::hip_for_dxf_a();
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "PlotPreviewDlg")
            return;
        pump_until([] { return pp_passdone() != 0; });
        check(loop.window, "Plot preview (type " + std::to_string(program_settings().plot_plottype) + ") at " +
                               size_name());
        PostMessageA(loop.window, WM_COMMAND, IDCANCEL, 0);
    });
    plot_fn(main);
    EXPECT_TRUE(checked);
    PROGRAM_SETTINGS& s = program_settings();
    s.plot_printer = "PDF File,PDF," + printing.documents();
    s.plot_plottype = PLOT_TYPE_PRINTER;
    s.printer_plotsize = 0;
    checked = false;
    plot_fn(main);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(problems.list.empty()) << problems.text();
}

// Placed where a larger screen had it, at its size there, the window
// comes onto this one whole.
TEST_P(X11WindowSizes, ThePlanImageWindowStaysOnTheScreen)
{
    open_project();
    planfix::load_page(planfix::drawing(400, 300));
    const struct {
        int x, y, width, height;
    } places[] = {{2400, 1500, 130, 130}, {100, 50, 1800, 1200}};
    for (const auto& p : places) {
        const std::string where = "Plan image window at " + std::to_string(p.x) + ", " + std::to_string(p.y) + " (" +
                                  std::to_string(p.width) + " x " + std::to_string(p.height) + ") on " + size_name();
        destroy_planwindow();  // keeps its place in the settings
        WINDOW_SETTINGS& w = program_settings().windows;
        w.planwindow_show = 1;
        w.planwindow_x = p.x;
        w.planwindow_y = p.y;
        w.planwindow_width = p.width;
        w.planwindow_height = p.height;
        create_planwindow();
        show_planwindow(1);
        ASSERT_NE(planwindow_handle(), nullptr);
        check(planwindow_handle(), where);
    }
    EXPECT_TRUE(problems.list.empty()) << problems.text();
}

INSTANTIATE_TEST_SUITE_P(Screens, X11WindowSizes, ::testing::Values(SIZE{1000, 700}, SIZE{1600, 1000}),
                         [](const ::testing::TestParamInfo<SIZE>& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });

}  // namespace
