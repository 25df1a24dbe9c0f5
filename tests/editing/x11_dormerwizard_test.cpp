// The Dormer Wizard on a real X server (VANTREL_X11_TESTS=1 with Xvfb): a
// person fills in "DORMERDLG", clicks the front eave of a gable, slides the
// dormer along it under the pointer and clicks it into the roof 17 ft
// along and 2 ft in; the screen shows the plan as drawn afresh.
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/draw/redraw.h"
#include "planview/draw/viewmap.h"
#include "editing/dormerbuild.h"
#include "editing/dormerdlg.h"
#include "editing/dormerwizard.h"
#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/addroof_script.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/geometry/roof_helpers.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/plan_check.h"

namespace {

using x11test::pump_until;

// Drives a dormer from the menu command to a stored section by real pointer and key input. The
// test stores a gable, and a modal hook fills in the dialog while the command message is still
// being handled. Clicks and pointer moves then carry the mode from choosing an eave to placing the
// dormer. dormer_state() is shared by the dialog and the mode, and its step tells the test when
// the next input may be sent. Input comes back through the X server, so pump_until waits for its
// effect before the test goes on.
class X11DormerWizard : public X11ShellTest {
protected:
    void TearDown() override
    {
        // The hook captures locals of the test body by reference, and those are gone by now, so it
        // must not stay installed.
        user::set_modal_hook({});
        free_dormer_state();
        X11ShellTest::TearDown();
    }
};

TEST_F(X11DormerWizard, APersonSlidesADormerAlongTheEaveAndClicksItIn)
{
    open_project();
    // The gable 40 x 30 ft at 6 in 12, eaves at 10 ft.
    char name[] = "MAIN";
    ASSERT_EQ(create_section(name, SK_REGULAR), 1);
    int gable = current_section()->rec.number;
    place_newsect(0, nullptr);
    const double s6 = pitch_deg(6);
    const std::vector<std::pair<double, double>> pts = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
    // Angle i goes with the edge from corner i to the next: the edges along y = 0 and y = 30 are
    // sloped, the two gable ends get -1.
    const double angles[4] = {s6, -1, s6, -1};
    // Each add_pnt result is handed to the next call, so the corners must be added in order; -1
    // starts a list, which is why prev is reset before the low area.
    int prev = -1;
    for (const auto& p : pts)
        prev = add_pnt(PL_OUTLINE, store_world_x(p.first), store_world_y(p.second), 10, -1, 0, 0, 1, prev, -1);
    prev = -1;
    for (std::size_t i = 0; i < pts.size(); ++i)
        prev = add_pnt(PL_LOWAREA, store_world_x(pts[i].first), store_world_y(pts[i].second), 10, angles[i], 0, 0,
                       1, prev, -1);
    project_changed();
    start_sec(0, gable);
    PROGRAM_SETTINGS& ps = program_settings();
    // With this snap value the pointer at 23.2, 1.9 ft must place the dormer at 23, 2 ft.
    ps.snapval = 12.0;
    ps.orthomode = 0;
    ps.attachmode = 0;
    ps.dorm_locator = 0;
    ps.dorm_type = 0;
    ps.dorm_specify = 0;
    ps.dorm_widthtype = 0;
    ps.repeat_flags = {};  // one part, then the mode ends
    const double u = world_units_per_foot();
    // 30 ft each way from the gable's centre: x from -10 to 50 and y from -15 to 45, so the whole
    // roof and every clicked point are in view.
    double cx = store_world_x(20), cy = store_world_y(15), half = 30 * u;
    set_plan_window(cx + half, cy + half, cx - half, cy - half);
    planview_redraw(1, 1);
    project_flags().checkpoint_due = 0;
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0 && differing_pixels(main) == 0; }));

    bool filled = false;
    // An ASSERT in the hook leaves only the hook, so filled is what tells the test that the dialog
    // was completed.
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "DORMERDLG")
            return;
        HWND dlg = loop.window;
        ASSERT_TRUE(pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; }));
        retype_edit(dlg, DD_SLOPE, "12");
        retype_edit(dlg, DD_VALUE, "12");
        retype_edit(dlg, DD_WIDTH, "6");
        retype_edit(dlg, DD_SIDE, "0");
        retype_edit(dlg, DD_FRONT, "0");
        filled = true;
        click(x11test::Session::center_of(GetDlgItem(dlg, IDOK)));
    });
    register_modeproc(DORMERWIZARD_MODE, cv_dormerwizard);  // the fixture records every mode
    point_at_plan(store_world_x(30), store_world_y(10));
    ASSERT_TRUE(pump_until([&] { return true; }));
    // SendMessageA returns only after the command is handled, dialog included, so filled can be
    // checked at once without pumping.
    SendMessageA(main, WM_COMMAND, 3015, 0);
    ASSERT_TRUE(filled);
    ASSERT_NE(dormer_state(), nullptr);
    ASSERT_EQ(dormer_state()->step, DORMER_STEP_CHOOSE);

    // The front eave, then the dormer follows the pointer along it.
    click(plan_on_screen(store_world_x(20), store_world_y(0)));
    ASSERT_TRUE(pump_until([&] { return dormer_state() && dormer_state()->step == DORMER_STEP_PLACE; }));
    // Taken before the pointer moves along the roof, so that a later difference shows the dormer
    // being drawn at its new place.
    const auto fresh = plancheck::plan_pixels();
    point_at_plan(store_world_x(23.2), store_world_y(1.9));
    ASSERT_TRUE(pump_until([&] {
        const DORMER_STATE* st = dormer_state();
        return st && std::fabs(st->place_x - store_world_x(23)) < 1e-6 &&
               std::fabs(st->place_y - store_world_y(2)) < 1e-6;
    }));
    EXPECT_GT(plancheck::differing(plancheck::plan_pixels(), fresh), 0u);
    EXPECT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);

    std::size_t before = sec_list().size();
    click(plan_on_screen(store_world_x(23.2), store_world_y(1.9)));
    // Waits for both the new section and the end of the mode, as either alone could be seen
    // halfway through. The message tests dormer_state() for null before reading its step.
    ASSERT_TRUE(pump_until([&] { return sec_list().size() == before + 1 && current_mode() == 0; }))
        << sec_list().size() << " " << before << " mode " << current_mode() << " step "
        << (dormer_state() ? dormer_state()->step : -1);
    const SECT_NODE& dormer = *sec_list().back();
    EXPECT_EQ(dormer.rec.kind, SK_DORMER);
    std::vector<POINT_REC> out = addroof_script::list_of(dormer.rec.number, PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    // The front corner on the eave's start side where the pointer was.
    EXPECT_NEAR(out[3].x, store_world_x(23), 1e-6);
    EXPECT_NEAR(out[3].y, store_world_y(2), 1e-6);
    // The roof 2 ft in from the eave is at 10 + 2 * 6/12 = 11 ft, so this corner stands 1 ft above
    // it.
    EXPECT_NEAR(out[3].z, 12.0, 1e-9);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    EXPECT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);
}

}  // namespace
