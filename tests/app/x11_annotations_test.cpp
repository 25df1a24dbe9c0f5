// Dimensions and notes on a real X server (VANTREL_X11_TESTS=1 with Xvfb):
// a horizontal dimension between two corners of a roof and a note, placed
// from the menu commands with the mouse and the dialogs as a roofer would,
// stored, and shown by the server as the program drew them.
#include <cstring>
#include <string>

#include "annotations/annotmodes.h"
#include "annotations/dimens.h"
#include "model/dimen.h"
#include "model/sections.h"
#include "model/settings.h"
#include "tests/app/addroof_script.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/model/store_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

using x11test::pump_until;

class X11Annotations : public X11Shell {
protected:
    POINT pixel(double x, double y)
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        return POINT{sx, sy};
    }
    void click(double x, double y)
    {
        POINT p = pixel(x, y);
        drv.mouse_move(main, p.x, p.y);
        drv.pump();
        drv.click(main, p.x, p.y);
        drv.pump();
    }
    TempDir dir_;
};

TEST_F(X11Annotations, DimensionAndNotePlacedWithTheMouse)
{
    start_with_new_project(dir_.path().string());
    // The modes as the program installs them (the shell tests record every
    // mode).
    install_annotation_modes();
    PNT2D c = addroof_script::prepare_drawing();
    const double u = world_units_per_foot();
    program_settings().repeat_flags.fill(0);
    // A 40 x 20 ft roof about the middle of the view.
    add_outline_section("R1", SK_REGULAR,
                        {c.x + 20 * u, c.y - 10 * u, c.x - 20 * u, c.y - 10 * u, c.x - 20 * u, c.y + 10 * u,
                         c.x + 20 * u, c.y + 10 * u});
    start_sec(0, 0);
    redraw_view(1, 1);
    ASSERT_TRUE(pump_until([&] { return shown(main); }));
    const auto bare = plancheck::plan_pixels();

    // Dimensions > Add Horizontal Dimension: the two top corners, then the
    // line 6 ft above the roof.
    SendMessageA(main, WM_COMMAND, 6500, 0);
    ASSERT_EQ(current_mode(), 37);
    click(c.x + 20 * u, c.y - 10 * u);
    drv.expect_dialog("DimenDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "40.0000 ft");
        d.set_text(101, "40 FT EAVE");
        d.ok();
    });
    click(c.x - 20 * u, c.y - 10 * u);
    ASSERT_TRUE(pump_until([&] { return shown(main); }));
    click(c.x, c.y - 16 * u);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    ASSERT_EQ(dimen_list().size(), 1u);
    EXPECT_STREQ(dimen_list()[0].text, "40 FT EAVE");
    EXPECT_NEAR(dimen_list()[0].y1, c.y - 16 * u, 2 * u);
    EXPECT_DOUBLE_EQ(dimen_list()[0].y1, dimen_list()[0].y2);
    ASSERT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);
    // Its line, marks and text are on the plan.
    const auto dimensioned = plancheck::plan_pixels();
    EXPECT_GT(plancheck::differing(dimensioned, bare), 100u);

    // Notes & Arrows > Add Note: typed in NoteDlg, placed inside the roof.
    drv.expect_dialog("NoteDlg", [](test::DialogModal& d) {
        d.set_text(100, "RIDGE VENT");
        d.ok();
    });
    SendMessageA(main, WM_COMMAND, 6600, 0);
    ASSERT_EQ(current_mode(), 46);
    click(c.x + 5 * u, c.y);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    ASSERT_EQ(dimen_list().size(), 2u);
    EXPECT_STREQ(dimen_list()[1].text, "RIDGE VENT");
    ASSERT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);
    EXPECT_GT(plancheck::differing(plancheck::plan_pixels(), dimensioned), 20u);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

}  // namespace
