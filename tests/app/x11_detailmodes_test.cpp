// The detail, low-area and erase modes walked on a real X server
// (VANTREL_X11_TESTS=1 with Xvfb) as a person would: the pointer clicks
// edges and corners, letters are typed, the dialogs "GetMatDlg" and
// "EraseMSDlg" are answered as the server shows them; after each mode the
// server shows what the program drew and the plan is a fresh drawing.
#include <functional>
#include <string>
#include <vector>

#include "app/shell/mainwnd.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/walks.h"
#include "editing/adddetail.h"
#include "editing/addlow.h"
#include "editing/chngdetailmat.h"
#include "editing/erase.h"
#include "editing/getmatdlg.h"
#include "editing/movedetail.h"
#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "tests/app/addroof_script.h"
#include "tests/app/hip_script.h"
#include "tests/app/x11_planwalk_fixture.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/objects/detail_stock.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace hip_script;
using x11test::pump_until;

constexpr double O = 200;

class X11DetailModes : public X11PlanWalk {
protected:
    void SetUp() override
    {
        X11PlanWalk::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addroof_script::view_about(store_world_x(O + 35), store_world_y(O + 30), 120);
    }
};

TEST_F(X11DetailModes, APersonDrawsAndChangesDetailsAndALowArea)
{
    store_hip("HIP", O, O);
    const int low = store_hip("ROOF", O, O + 40, false);
    start_sec(0, 1);
    redraw_view(1, 1);
    ASSERT_TRUE(pump_until([&] { return shown(main); }));

    // Add Detail: ridge cap along the ridge and the eave, a right click.
    answer_shown("GetMatDlg", [](test::DialogModal& d) {
        d.select(100, "7 Ridge cap");
        d.check(101, true);
    });
    SendMessageA(main, WM_COMMAND, ADDDETAIL_COMMAND, 0);
    ASSERT_EQ(current_mode(), ADDDETAIL_MODE);
    pointer_to(O + 20, O + 10, 1);
    ASSERT_TRUE(pump_until([&] { return count_details() == 1; }));
    pointer_to(O + 20, O, 1);
    ASSERT_TRUE(pump_until([&] { return count_details() == 2; }));
    pointer_to(O + 20, O - 5, 3);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    expect_settled("Add Detail");

    // Move Detail: the eave run 5 ft down by its second end.
    set_current_detail(1);
    SendMessageA(main, WM_COMMAND, MOVEDETAIL_COMMAND, 0);
    ASSERT_EQ(current_mode(), MOVEDETAIL_MODE);
    PNT2D ends[3];
    ASSERT_EQ(get_pnt_array(PL_DETAILS, ends, 1), 2);
    real_key(XK_l);
    ASSERT_TRUE(pump_until([&] { return movedetail_state() && movedetail_state()->step == 1; }));
    const double u = world_units_per_foot();
    const double mx = (store_world_x(0) - ends[1].x) / u, my = (store_world_y(0) - ends[1].y) / u;
    pointer_to(mx, my, 1);
    ASSERT_TRUE(pump_until([&] { return movedetail_state() && movedetail_state()->step == 0; }));
    pointer_to(mx, my - 5, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    PNT2D moved[3];
    ASSERT_EQ(get_pnt_array(PL_DETAILS, moved, 1), 2);
    EXPECT_NEAR(moved[1].y, ends[1].y + 5 * u, 1e-6);
    expect_settled("Move Detail");

    // Change Detail Material: the moved run becomes eave trim.
    set_current_detail(1);
    answer_shown("GetMatDlg", [](test::DialogModal& d) {
        EXPECT_FALSE(d.visible(250));
        d.select(100, "12 Eave trim");
    });
    SendMessageA(main, WM_COMMAND, CHNGDETAILMAT_COMMAND, 0);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_EQ(get_pnt_array(PL_DETAILS, moved, 1), 2);
    EXPECT_EQ(moved[2].y, -112.0);
    expect_settled("Change Detail Material");

    // Copy Detail, placed 10 ft below with a click.
    set_current_detail(0);
    SendMessageA(main, WM_COMMAND, COPYDETAIL_COMMAND, 0);
    ASSERT_EQ(current_mode(), MOVEDETAIL_MODE);
    pointer_to(O + 10, O + 20, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_EQ(count_details(), 3);
    expect_settled("Copy Detail");

    // Erase Detail: the copy chosen on the plan.
    set_current_detail(-1);
    msgbox_script::expect(IDOK, "About to Erase Detail: 2");
    SendMessageA(main, WM_COMMAND, ERASEDETAIL_COMMAND, 0);
    ASSERT_EQ(current_mode(), ERASEDETAIL_MODE);
    PNT2D copy[3];
    ASSERT_EQ(get_pnt_array(PL_DETAILS, copy, 2), 2);
    pointer_to((store_world_x(0) - (copy[0].x + copy[1].x) / 2) / u, (store_world_y(0) - copy[0].y) / u, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_EQ(count_details(), 2);
    expect_settled("Erase Detail");

    // Add Low Area: X and two corners.
    start_sec(0, low);
    SendMessageA(main, WM_COMMAND, ADDLOW_COMMAND, 0);
    ASSERT_EQ(current_mode(), ADDLOW_MODE);
    pointer_to(O, O + 40, 1);
    ASSERT_TRUE(pump_until([&] { return addlow_state() && addlow_state()->count == 1; }));
    real_key(XK_x);
    ASSERT_TRUE(pump_until([&] { return addlow_state() && addlow_state()->step == 8; }));
    pointer_to(O + 40, O + 60, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_NE(get_mem_list(PL_LOWAREA), -1);
    expect_settled("Add Low Area");
}

TEST_F(X11DetailModes, APersonErasesSectionsChosenOnThePlan)
{
    store_hip("A", O, O);
    store_hip("B", O + 50, O);
    store_hip("C", O, O + 30);
    start_sec(0, 0);
    redraw_view(1, 1);
    ASSERT_TRUE(pump_until([&] { return shown(main); }));

    // "&Specify...", A and B clicked, a right click: the dialog again with
    // both ticked, OK erases them.
    answer_shown("EraseMSDlg", [](test::DialogModal&) {}, 110);
    SendMessageA(main, WM_COMMAND, ERASEMULTIPLE_COMMAND, 0);
    ASSERT_EQ(current_mode(), ERASEMULTIPLE_MODE);
    pointer_to(O + 30, O + 15, 1);
    ASSERT_TRUE(pump_until([&] { return multisel().count == 1; }));
    pointer_to(O + 70, O + 10, 1);
    ASSERT_TRUE(pump_until([&] { return multisel().count == 2; }));
    EXPECT_TRUE(pump_until([&] { return shown(main); }));
    std::vector<bool> ticks;
    answer_shown("EraseMSDlg", [&](test::DialogModal& d) {
        for (int i = 0; i < 3; ++i)
            ticks.push_back(SendMessageA(d.item(100), LB_GETSEL, static_cast<WPARAM>(i), 0) > 0);
    });
    msgbox_script::expect(IDOK, "WARNING: About to erase all selected roof sections");
    pointer_to(O + 45, O + 25, 3);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_EQ(ticks, (std::vector<bool>{true, true, false}));
    ASSERT_EQ(sec_list().size(), 2u);
    EXPECT_STREQ(sec_list()[1]->rec.name, "C");
    expect_settled("Erase Multiple Sections");

    // Erase Current Section.
    start_sec(0, 1);
    msgbox_script::expect(IDOK, "About to Erase Roof Section: C");
    SendMessageA(main, WM_COMMAND, 4000, 0);
    EXPECT_EQ(sec_list().size(), 1u);
    expect_settled("Erase Current Section");
}

}  // namespace
