// Scrolling and zooming the plan by real input on an X server
// (VANTREL_X11_TESTS=1 with Xvfb): a click on the zoom button, on the
// scroll bar's arrow, the Home key, and the world map shown beside.
#include <memory>

#include <X11/keysym.h>

#include "app/viewing/scrollframes.h"
#include "app/viewing/smartmouse.h"
#include "planview/bars/selbar.h"
#include "planview/draw/navigate.h"
#include "planview/draw/viewmap.h"
#include "app/viewing/worldmap.h"
#include "geometry/plan_scale.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "platform/backend.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_session.h"

namespace {

using x11test::pump_until;

class X11Navigate : public ShellTest {
protected:
    void SetUp() override
    {
        if (std::string why = x11test::start_server(server_, xtest_); !why.empty())
            GTEST_SKIP() << why;
        if (!xtest_.ok())
            GTEST_SKIP() << "no XTEST library";
        std::string error;
        ASSERT_TRUE(x11::install(server_->name().c_str(), &error)) << error;
        ShellTest::SetUp();
    }
    void TearDown() override
    {
        if (!server_)
            return;
        ShellTest::TearDown();
        if (x11::active())
            backend::install(nullptr);
        server_.reset();
    }
    // The real pointer moved to a client point of a window.
    void real_move(HWND hwnd, int x, int y)
    {
        Display* d = server_->display();
        POINT at{x, y};
        ClientToScreen(hwnd, &at);
        at = x11test::on_server(d, main, at);
        xtest_.motion(d, 0, at.x, at.y, 0);
        XFlush(d);
    }
    // A real click at a client point of a window.
    void real_click(HWND hwnd, int x, int y, unsigned button = 1)
    {
        Display* d = server_->display();
        POINT at{x, y};
        ClientToScreen(hwnd, &at);
        at = x11test::on_server(d, main, at);
        xtest_.motion(d, 0, at.x, at.y, 0);
        xtest_.button(d, button, True, 0);
        xtest_.button(d, button, False, 0);
        XFlush(d);
    }
    void real_key(KeySym sym) { x11test::press_key(server_->display(), xtest_, sym); }
    static double width() { return planview_window().xmax - planview_window().xmin; }

    std::unique_ptr<x11test::Xvfb> server_;
    x11test::XTest xtest_;
    TempDir dir_;
};

}  // namespace

TEST_F(X11Navigate, APersonScrollsAndZoomsThePlan)
{
    set_placement(20, 20, 760, 520);
    start();
    open_new_project(dir_.path().string() + "/");
    set_world_corner(6000, 4000);
    WORLD_WINDOW w{4000, 3000, 2000, 2000};
    fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 1);
    planview_window() = w;
    redraw_view(1, 1);
    update_scrollbars(1, 1);
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    ASSERT_TRUE(worldmap_exists());
    const SCROLL_STATE& s = scroll_state();
    ASSERT_EQ(s.hgreyed, 0);

    // The zoom button: left zooms in, right out.
    double before = width();
    RECT z = zoombutton_rect(s.hframe);
    real_click(s.hframe, z.left + 4, z.top + 3);
    ASSERT_TRUE(pump_until([&] { return width() < before; }));
    double narrow = width();
    real_click(s.hframe, z.left + 4, z.bottom - 3, 3);
    ASSERT_TRUE(pump_until([&] { return width() > narrow; }));

    // The bar's right arrow moves the view toward world x 0.
    double xmax = planview_window().xmax;
    RECT bar{};
    GetClientRect(s.hbar, &bar);
    real_click(s.hbar, bar.right - 4, bar.bottom / 2);
    ASSERT_TRUE(pump_until([&] { return planview_window().xmax < xmax; }));

    // Home zooms in by the keyboard.
    SetFocus(main);
    before = width();
    real_key(XK_Home);
    ASSERT_TRUE(pump_until([&] { return width() < before; }));

    // Resting on a selection bar button shows its hint beside the cursor.
    RECT b0 = giline_button_rect(0);
    real_move(giline_window(), b0.left + 5, b0.top + 5);
    HWND hint = shell_state().smartmouse;
    ASSERT_TRUE(pump_until([&] { return smartmouse_state().hidden == 0; }));
    EXPECT_EQ(smartmouse_state().text, "Select Section");
    ASSERT_TRUE(pump_until([&] { return x11test::differing_pixels(server_->display(), hint) == 0; }));
    real_move(main, shell_state().plan_area.left + 40, shell_state().plan_area.top + 40);
    ASSERT_TRUE(pump_until([&] { return smartmouse_state().hidden == 1; }));

    // The map shows what it drew.
    HWND map = worldmap_window();
    ASSERT_TRUE(pump_until([&] { return x11test::differing_pixels(server_->display(), map) == 0; }))
        << x11test::differing_pixels(server_->display(), map);
}
