// Connect Multiple Sections on a real X server (VANTREL_X11_TESTS=1): a
// person points at a chain, sees its points marked on the screen, clicks
// two chains and presses Enter; the screen shows the plan as drawn afresh.
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

#include "app/shell/mainwnd.h"
#include "planview/modes/modes.h"
#include "planview/draw/redraw.h"
#include "planview/draw/viewmap.h"
#include "editing/connectmode.h"
#include "geometry/plan_scale.h"
#include "model/sectchains.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/model/store_fixture.h"
#include "tests/support/plan_check.h"

namespace {

using x11test::pump_until;

class X11ConnectMode : public X11ShellTest {
protected:
    POINT on_screen(double x, double y)
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        POINT p{sx, sy};
        ClientToScreen(main, &p);
        return p;
    }
    void point_at(double x, double y)
    {
        POINT p = on_screen(x, y);
        xtest_.motion(server_->display(), 0, p.x, p.y, 0);
        XFlush(server_->display());
    }
};

TEST_F(X11ConnectMode, APersonJoinsTwoChains)
{
    open_project();
    // Ten world units a pixel, or more where the toolbars leave a small plan
    // area: the chains (1500 to 5000) are shown whole.
    const RECT& a = shell_state().plan_area;
    const double width = a.right - a.left, height = a.bottom - a.top;
    const double k = std::max(10.0, std::ceil(4500.0 / std::max(std::min(width, height), 1.0)));
    WORLD_WINDOW w{1000 + k * width, 1000 + k * height, 1000, 1000};
    planview_window() = w;
    set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
    set_plan_scale(0.125);
    auto square = [](const char* name, double x, double y) {
        return add_outline_section(name, SK_REGULAR, {x, y, x + 1000, y, x + 1000, y + 1000, x, y + 1000});
    };
    int p1 = square("P1", 1500, 1500), p2 = square("P2", 2500, 1500);
    int q1 = square("Q1", 3000, 3000), q2 = square("Q2", 4000, 3000);
    store_connect_sections(p1, p2);
    store_connect_sections(q1, q2);
    start_sec(0, 0);
    project_flags().checkpoint_due = 0;
    planview_redraw(1, 1);
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0 && differing_pixels(main) == 0; }));
    const auto before = plancheck::plan_pixels();

    register_modeproc(MODE_CONNECTMULTIPLE, cv_connectmultipleroofs);  // the fixture records every mode
    start_mode(MODE_CONNECTMULTIPLE, 0);
    ASSERT_NE(connectmode_state(), nullptr);
    point_at(2800, 1800);
    ASSERT_TRUE(pump_until([&] { return connectmode_state() && connectmode_state()->hover_head == p1; }));
    // The marks are on the plan and the server shows them.
    EXPECT_GT(plancheck::differing(plancheck::plan_pixels(), before), 0u);
    EXPECT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);

    click(on_screen(4500, 3500));
    ASSERT_TRUE(pump_until([&] { return connectmode_state()->count == 1; }));
    click(on_screen(2800, 1800));
    ASSERT_TRUE(pump_until([&] { return connectmode_state()->count == 2; }));
    msgbox_script::expect(IDOK, "Selected sections are now connected.");
    type(XK_Return);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_EQ(chain_head_number(p2), q1);
    EXPECT_EQ(chain_members(q1).size(), 4u);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    EXPECT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);
}

}  // namespace
