// The shell's bars, read-outs, command-line bar and close preview on a real
// X server (VANTREL_X11_TESTS=1 with Xvfb): what the server shows is what
// the program drew, and a real click on a bar button reaches it.
#include <memory>

#include "planview/modes/appmsg.h"
#include "planview/bars/closepreview.h"
#include "planview/bars/prompt.h"
#include "planview/bars/selbar.h"
#include "platform/backend.h"
#include "platform/gdi.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/x11_session.h"

namespace {

using x11test::pump_until;

TEST_F(X11Shell, BarsAndClosePreviewShowWhatTheProgramDrew)
{
    set_placement(20, 20, 760, 520);
    start();
    set_prompt("SELECT REFERENCE POINT (F2 to walk through list)");
    coorddisp_setvalues(3, 12.5, 30);
    coorddisp_points(0, 0, 37.5, 50, 0);
    ASSERT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);

    // The bars hold their texts: dark pixels in the prompt line.
    auto surface = top_level_surface(main);
    RECT p{};
    GetWindowRect(prompt_window(), &p);
    RECT m{};
    GetWindowRect(main, &m);
    int dark = 0;
    for (int y = p.top - m.top + 4; y < p.bottom - m.top - 4; ++y)
        for (int x = p.left - m.left + 10; x < p.left - m.left + 200; ++x)
            dark += (surface->at(x, y) & 0xFFFFFF) == 0;
    EXPECT_GT(dark, 50);

    // The close preview floats as its own window.
    const PNT2D outline[] = {{1000, 1000, 0}, {3000, 1000, 0}, {3000, 2000, 0}};
    int kinds[] = {CK_SLOPED, CK_HORIZONTAL, CK_VERTICAL, CK_RIGHTANGLE, CK_MANSARD};
    closepreview_update(5, kinds, 3, outline);
    ASSERT_TRUE(pump_until([&] { return shown(closepreview_window()); }));

    // The command-line bar over the prompt line.
    const char* labels[] = {"&Sloped", "&Horizontal", "&Vertical"};
    bool bar_shown = false;
    drv.expect_dialog("CmdlineDlg", [&](test::DialogModal& d) {
        bar_shown = pump_until([&] { return shown(d.hwnd()); });
        d.cancel();
    });
    EXPECT_EQ(cmdline_choose(main, "CLOSE:", labels, 3), -1);
    EXPECT_TRUE(bar_shown);
}

TEST_F(X11Shell, ARealClickOnASelectionBarButtonStartsItsMode)
{
    if (!xtest_.ok())
        GTEST_SKIP() << "no XTEST library";
    set_placement(20, 20, 760, 520);
    start();
    ASSERT_TRUE(pump_until([&] { return shown(main); }));
    RECT b = giline_button_rect(2);
    POINT at{b.left + 10, b.top + 8};
    ClientToScreen(giline_window(), &at);
    real_pointer(at, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 14; }));
    EXPECT_EQ(modetest::messages().back().wparam, mode_value(14, 2));
    ASSERT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);  // the button drawn pressed
    end_mode();
}

}  // namespace
