// The dimensions settings on a real X server (VANTREL_X11_TESTS=1 with
// Xvfb): a person sees the arrow sample, picks "Tick" from the arrow list
// with the mouse and keys and sees the sample change, types a text size
// and presses Enter.
#include <X11/keysym.h>

#include <string>

#include "app/settings/settingdialogs.h"
#include "app/settings/settingprocs.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/x11_shell_fixture.h"

namespace {

using x11test::pump_until;

class X11SettingDialogs : public X11ShellTest {
protected:
    void SetUp() override
    {
        X11ShellTest::SetUp();
        saved_ = program_settings();
    }
    void TearDown() override
    {
        user::set_modal_hook({});
        X11ShellTest::TearDown();
        program_settings() = saved_;
    }
    // A real click in the middle of a control.
    void click_control(HWND control) { x11test::click_window(server_->display(), xtest_, control); }
    // A point of the dialog's client area on the screen.
    static POINT screen_point(HWND dialog, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(dialog, &p);
        return p;
    }
    PROGRAM_SETTINGS saved_;
};

TEST_F(X11SettingDialogs, APersonPicksTheTickArrowAndSeesItInTheSample)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    program_settings().dimen_arrowtype = 0;
    program_settings().dimen_textsize = 1.0;
    bool shown = false, standard_on_screen = false, tick_on_screen = false, typed = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "DimenSettingsDlg")
            return;
        HWND dlg = loop.window;
        shown = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
        const RECT r = dimen_arrowsample_rect(dlg);
        const int y = r.top + 12, x1 = r.left + 10;
        const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
        RECT on_screen = r;
        MapWindowPoints(dlg, nullptr, reinterpret_cast<POINT*>(&on_screen), 2);
        // The standard sample: white with black lines, the arrowhead's back
        // edge drawn, no tick below the line's start.
        standard_on_screen = count_screen_pixels(on_screen, white) > 2000 &&
                             count_screen_pixels(on_screen, black) > 100 &&
                             screen_pixel(screen_point(dlg, x1 + 9, y - 3)) == black &&
                             screen_pixel(screen_point(dlg, x1 - 4, y + 4)) == white;

        // Open the arrow list with the mouse, move to "Tick" and take it.
        HWND arrows = GetDlgItem(dlg, 101);
        click_control(arrows);
        pump_until([&] { return SendMessageA(arrows, CB_GETDROPPEDSTATE, 0, 0) != 0; });
        type(XK_Down);
        type(XK_Return);
        tick_on_screen = pump_until([&] {
            return SendMessageA(arrows, CB_GETCURSEL, 0, 0) == 1 &&
                   screen_pixel(screen_point(dlg, x1 - 4, y + 4)) == black &&
                   screen_pixel(screen_point(dlg, x1 + 9, y - 3)) == white;
        });

        // A new text size, typed over the old one.
        click_control(GetDlgItem(dlg, 102));
        type(XK_End);
        for (int i = 0; i < 8; ++i)
            type(XK_BackSpace);
        type_text("0.5");
        typed = pump_until([&] { return dlg_item_text(dlg, 102) == "0.5"; });
        type(XK_Return);
    });
    EXPECT_EQ(open_dimensettingsdlg(main), 1);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(standard_on_screen);
    EXPECT_TRUE(tick_on_screen);
    EXPECT_TRUE(typed);
    EXPECT_EQ(program_settings().dimen_arrowtype, 1);
    EXPECT_DOUBLE_EQ(program_settings().dimen_textsize, 0.5);
}

}  // namespace
