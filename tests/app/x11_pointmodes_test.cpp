// The point and edge editing modes walked on a real X server
// (VANTREL_X11_TESTS=1 with Xvfb) as a person would: the pointer picks
// corners and edges and drags the rubber band to the new place, letters
// are typed on the keyboard, the command-line bar and "ExpandDlg" are
// answered as the server shows them; after each mode the server shows what
// the program drew and the plan is a fresh drawing.
#include <functional>
#include <string>
#include <vector>

#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "editing/addpoint.h"
#include "editing/edgeadjust.h"
#include "editing/expand.h"
#include "editing/pointadjust.h"
#include "editing/pointmodes.h"
#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "tests/app/addroof_script.h"
#include "tests/app/hip_script.h"
#include "tests/app/x11_planwalk_fixture.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace hip_script;
using x11test::pump_until;

constexpr double O = 200;

class X11PointModes : public X11PlanWalk {
protected:
    void SetUp() override
    {
        X11PlanWalk::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (auto [mode, proc] : std::vector<std::pair<int, MODEPROC>>{{MODE_ADJUST, cv_adjust},
                                                                      {MODE_ADDPNT, cv_addpnt},
                                                                      {MODE_ERASEPNT, cv_erasepnt},
                                                                      {MODE_EAAREA, cv_eaarea},
                                                                      {MODE_EXPAND, cv_expand}})
            register_modeproc(mode, proc);
        addroof_script::view_about(store_world_x(O + 20), store_world_y(O + 10), 80);
    }
    // A click with Shift held until the program took it.
    template <class F>
    bool shift_click_at(double mx, double my, F taken)
    {
        Display* d = server_->display();
        const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
        xtest_.key(d, shift, True, 0);
        XFlush(d);
        pointer_to(mx, my, 1);
        const bool ok = pump_until(taken);
        xtest_.key(d, shift, False, 0);
        XFlush(d);
        return ok;
    }
    // The command-line bar, once the server shows it, takes the values.
    void answer_bar(std::vector<std::string> values)
    {
        drv.expect_dialog("CmdlineDlg", [this, values](test::DialogModal& d) {
            EXPECT_TRUE(pump_until([&] { return shown(d.hwnd()); }));
            for (std::size_t i = 0; i < values.size(); ++i)
                d.set_text(100 + static_cast<int>(i), values[i]);
            d.ok();
        });
    }
    PNT2D first_of(int list)
    {
        POINT_REC f, l;
        get_first_last_pnt(list, f, l);
        return PNT2D{f.x, f.y, 0};
    }
    int count_of(int list)
    {
        int n = 0;
        POINT_REC r;
        for (int id = get_mem_list(list); id != -1 && get_mem_rec(list, id, r) != -1; id = r.next_id)
            n += is_separator(r) ? 0 : 1;
        return n;
    }
};

TEST_F(X11PointModes, APersonMovesAddsAndRemovesCornersAndMovesEdges)
{
    const int hip = store_hip("HIP", O, O);
    start_sec(0, hip);
    ref_point().x = store_world_x(O);
    ref_point().y = store_world_y(O);
    redraw_view(1, 1);
    ASSERT_TRUE(pump_until([&] { return shown(main); }));
    const double u = world_units_per_foot();

    // Point Adjust with Shift on the corner, the band dragged out, "A" 5 ft.
    SendMessageA(main, WM_COMMAND, ADJUST_CMD_LOWAREA, 0);
    ASSERT_EQ(current_mode(), MODE_ADJUST);
    ASSERT_TRUE(shift_click_at(O, O, [] { return adjust_state() && adjust_state()->step == 1; }));
    EXPECT_EQ(adjust_state()->shift, 1);
    pointer_to(O - 2, O);
    pointer_to(O - 3, O);
    answer_bar({"5", "0"});
    real_key(XK_a);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_NEAR(first_of(PL_LOWAREA).x, store_world_x(O - 5), 1e-6);
    EXPECT_NEAR(first_of(PL_OUTLINE).x, store_world_x(O - 5), 1e-6);
    expect_settled("Point Adjust");

    // Add Point on the far eave, placed 4 ft out by a click.
    SendMessageA(main, WM_COMMAND, ADDPNT_CMD_OUTLINE, 0);
    ASSERT_EQ(current_mode(), MODE_ADDPNT);
    pointer_to(O + 20, O + 20, 1);
    ASSERT_TRUE(pump_until([&] { return addpnt_state() && addpnt_state()->step == 1; }));
    pointer_to(O + 18, O + 23);
    pointer_to(O + 20, O + 24, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_EQ(count_of(PL_OUTLINE), 5);
    expect_settled("Add Point");

    // Remove Point: the new corner clicked away.
    SendMessageA(main, WM_COMMAND, ERASEPNT_CMD_OUTLINE, 0);
    ASSERT_EQ(current_mode(), MODE_ERASEPNT);
    pointer_to(O + 20, O + 24, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_EQ(count_of(PL_OUTLINE), 4);
    expect_settled("Remove Point");

    // Edge Adjust: the low-area eave 15 ft from the opposite side.
    SendMessageA(main, WM_COMMAND, EAAREA_COMMAND, 0);
    ASSERT_EQ(current_mode(), MODE_EAAREA);
    pointer_to(O + 20, O, 1);
    ASSERT_TRUE(pump_until([&] { return eaarea_state() && eaarea_state()->step == 1; }));
    answer_bar({"15"});
    pointer_to(O + 20, O + 20, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_NEAR(first_of(PL_LOWAREA).y, store_world_y(O + 5), 1e-6);
    expect_settled("Edge Adjust");

    // Expand both lists by a foot through its dialog.
    drv.expect_dialog("ExpandDlg", [this](test::DialogModal& d) {
        HWND dlg = d.hwnd();
        EXPECT_TRUE(pump_until([&] { return shown(dlg); }));
        d.select(EXD_APPLYTO, EXPAND_BOTH);
        d.select(EXD_DISTTYPE, 0);
        d.set_text(EXD_DISTANCE, "1");
        x11test::click_window(server_->display(), xtest_, GetDlgItem(dlg, EXD_OK));
        pump_until([&] { return d.ended(); });
    });
    const PNT2D before = first_of(PL_OUTLINE);
    SendMessageA(main, WM_COMMAND, EXPAND_COMMAND, 0);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_NEAR(std::abs(first_of(PL_OUTLINE).y - before.y), u, 1e-6);
    expect_settled("Expand");
}

}  // namespace
