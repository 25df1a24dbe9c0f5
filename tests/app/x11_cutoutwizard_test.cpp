// The cutout wizard on a real X server (VANTREL_X11_TESTS=1 with Xvfb): a
// person fills in CutoutWizardDlg with the mouse and keys, sees the
// cutout's outline follow the pointer, toggles the locator, clicks two
// cutouts into a gable and ends with the right button; the screen shows
// the plan as drawn afresh.
#include <X11/keysym.h>

#include <vector>

#include "app/sections/cutoutdetails.h"
#include "app/sections/cutoutwizard.h"
#include "app/shell/mainwnd.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/draw/redraw.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/winutil.h"
#include "model/sections.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/addroof_script.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/plan_check.h"

namespace {

using x11test::pump_until;

constexpr double SLOPE6 = 26.565051177077990;  // atan(6 / 12) in degrees

class X11CutoutWizard : public X11ShellTest {
protected:
    void TearDown() override
    {
        user::set_modal_hook({});
        cutoutdetail_settings() = CUTOUTDETAIL_SETTINGS{};
        X11ShellTest::TearDown();
    }
    // Replaces an edit's text as a person would: click, clear, type.
    void retype(HWND dialog, int id, const std::string& text)
    {
        click(x11test::Session::center_of(GetDlgItem(dialog, id)));
        type(XK_End);
        for (int i = 0; i < 12; ++i)
            type(XK_BackSpace);
        type_text(text);
        pump_until([&] { return dlg_item_text(dialog, id) == text; });
    }
};

TEST_F(X11CutoutWizard, APersonClicksTwoCutoutsIntoAGable)
{
    open_project();
    double u = world_units_per_foot();
    int gable = store_roof_section("GABLE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}},
                                   {SLOPE6, -1, SLOPE6, -1});
    project_changed();
    start_sec(0, gable);
    program_settings().snapval = 12.0;
    program_settings().orthomode = 0;
    program_settings().attachmode = 0;
    double cx = store_world_x(20), cy = store_world_y(10), half = 30 * u;
    set_plan_window(cx + half, cy + half, cx - half, cy - half);
    planview_redraw(1, 1);
    move_refpoint_marked(store_world_x(0), store_world_y(0));
    project_flags().checkpoint_due = 0;
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0 && differing_pixels(main) == 0; }));

    bool dialog_shown = false, filled = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "CutoutWizardDlg")
            return;
        HWND dlg = loop.window;
        dialog_shown = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
        retype(dlg, 101, "3");
        retype(dlg, 102, "7");
        // Headwall details: the box ticked makes its material list usable.
        click(x11test::Session::center_of(GetDlgItem(dlg, 161)));
        filled = pump_until([&] {
            return IsDlgButtonChecked(dlg, 161) == BST_CHECKED && IsWindowEnabled(GetDlgItem(dlg, 104)) &&
                   dlg_item_text(dlg, 101) == "3" && dlg_item_text(dlg, 102) == "7";
        });
        EXPECT_TRUE(pump_until([&] { return differing_pixels(dlg) == 0; }));
        click(x11test::Session::center_of(GetDlgItem(dlg, 110)));
    });
    register_modeproc(CUTOUTWIZARD_MODE, cv_cutoutwizard_proc);  // the fixture records every mode
    point_at_plan(store_world_x(20), store_world_y(5));
    ASSERT_TRUE(pump_until([&] { return true; }));
    SendMessageA(main, WM_COMMAND, CUTOUTWIZARD_COMMAND, 0);
    ASSERT_TRUE(dialog_shown);
    ASSERT_TRUE(filled);
    ASSERT_NE(cutoutwizard_state(), nullptr);
    ASSERT_EQ(cutoutwizard_state()->step, 1);
    EXPECT_EQ(cutoutwizard_values().width, 3.0);
    EXPECT_EQ(cutoutwizard_values().height, 7.0);

    // The outline follows the pointer on the screen.
    const auto fresh = plancheck::plan_pixels();
    point_at_plan(store_world_x(13), store_world_y(2));
    ASSERT_TRUE(pump_until([&] {
        const CUTOUTWIZARD_STATE* s = cutoutwizard_state();
        return s && s->place.x == store_world_x(13) && s->place.y == store_world_y(2);
    }));
    EXPECT_GT(plancheck::differing(plancheck::plan_pixels(), fresh), 0u);
    EXPECT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);

    // T twice: the pointer holds the bottom-right corner; two clicks.
    type(XK_t);
    type(XK_t);
    ASSERT_TRUE(pump_until([&] { return cutoutwizard_state()->locator == 2; }));
    click(plan_on_screen(store_world_x(13), store_world_y(2)));
    ASSERT_TRUE(pump_until([&] { return sec_list().size() == 3u; }));
    click(plan_on_screen(store_world_x(30), store_world_y(2)));
    ASSERT_TRUE(pump_until([&] { return sec_list().size() == 4u; }));
    EXPECT_STREQ(sec_list()[2]->rec.name, "GABLE1");
    EXPECT_STREQ(sec_list()[3]->rec.name, "GABLE2");
    std::vector<POINT_REC> out = addroof_script::list_of(sec_list()[2]->rec.number, PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_DOUBLE_EQ(out[0].x, store_world_x(10));
    EXPECT_DOUBLE_EQ(out[0].y, store_world_y(9));
    EXPECT_DOUBLE_EQ(out[2].x, store_world_x(13));
    EXPECT_DOUBLE_EQ(out[2].y, store_world_y(2));
    // The headwall details above and below each cutout.
    EXPECT_EQ(addroof_script::list_of(gable, PL_DETAILS).size(), 12u);

    click(plan_on_screen(store_world_x(20), store_world_y(15)), 3);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    EXPECT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);
}

}  // namespace
