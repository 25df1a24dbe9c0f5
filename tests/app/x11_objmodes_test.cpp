// Adjust Point on Object on a real X server (VANTREL_X11_TESTS=1 with
// Xvfb) as a roofer would: the command from the Object menu by keyboard,
// F2 and the walk with Tab and Shift+Tab to the corner WEST's planes share,
// Enter, a move and a click; the server shows what the program drew, and
// the plan is a fresh redraw once the mode ended.
#include <cmath>

#include "app/shell/mainwnd.h"
#include "planview/modes/inputpnt.h"
#include "planview/draw/redraw.h"
#include "geometry/plan_scale.h"
#include "model/settings.h"
#include "objects/objentermode.h"
#include "objects/objmodes.h"
#include "objects/objpropsmode.h"
#include "objects/objmovemodes.h"
#include "objects/objpointmodes.h"
#include "objects/objwalk.h"
#include "tests/app/objmodes_script.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace objmodes_script;
using x11test::pump_until;

class X11ObjModes : public X11Shell {
protected:
    void pointer_to(const PNT2D& p, bool press) { real_pointer_world(p.x, p.y, press); }

    TempDir dir_;
};

TEST_F(X11ObjModes, ARooferAdjustsTheSharedCornerThroughTheWalk)
{
    if (!xtest_.ok())
        GTEST_SKIP() << "no XTest extension";
    start_with_new_project(dir_.path().string());
    const West w = prepare_fixture(shell_state().plan_area);
    planview_redraw(1, 1);
    SetFocus(main);
    ASSERT_TRUE(pump_until([&] { return shown(main); }));

    // Object > Adjust Point on Object: Alt+B opens the menu, the item is
    // chosen in it.
    drv.expect_menu([&](test::MenuModal& m) { m.choose(CMD_ADJUSTOBJECTPOINT); });
    real_key_with(XK_Alt_L, XK_b);
    ASSERT_TRUE(pump_until([&] { return current_mode() == MODE_ADJUSTOBJECTPOINT; }));

    // The walk: point 0 of A, then on to the shared corner and back and
    // forth once.
    real_key(XK_F2);
    const OBJWALK_STATE& walk = objectwalk_state();
    ASSERT_TRUE(pump_until([&] { return objectwalk_active() && walk.index == 0; }));
    real_key(XK_Tab);
    ASSERT_TRUE(pump_until([&] { return walk.index == 1; }));
    real_key_with(XK_Shift_L, XK_Tab);
    ASSERT_TRUE(pump_until([&] { return walk.index == 0; }));
    real_key(XK_Tab);
    ASSERT_TRUE(pump_until([&] { return walk.index == 1; }));
    EXPECT_EQ(walk.member_id, w.a);
    EXPECT_TRUE(pump_until([&] { return shown(main); }));
    real_key(XK_Return);
    ASSERT_TRUE(pump_until([&] {
        const OBJPOINT_STATE* st = adjustobjectpoint_state();
        return st && st->step == 1;
    }));
    EXPECT_EQ(adjustobjectpoint_state()->count, 3);

    // The rubber band follows the pointer; a click places the corner.
    pointer_to(ft(38, -3), false);
    ASSERT_TRUE(pump_until([&] {
        const OBJPOINT_STATE* st = adjustobjectpoint_state();
        return st && std::fabs(st->new_position.y - ft(38, -3).y) < 2.0;
    }));
    EXPECT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);
    pointer_to(ft(40, 0), true);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));

    const PNT2D placed = find_plane(w.a)->points[1];
    EXPECT_NEAR(placed.x, ft(40, 0).x, 2.0);
    EXPECT_NEAR(placed.y, ft(40, 0).y, 2.0);
    EXPECT_TRUE(pnts_equal(find_plane(w.b)->points[0], placed));
    EXPECT_TRUE(pnts_equal(find_detail(w.detail)->points[1], placed));
    EXPECT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// Move and Rotate by mouse and Mirror by the Right arrow, each from the
// Object menu: after each mode the server shows what the program drew and
// the plan is a fresh full redraw.
TEST_F(X11ObjModes, ARooferMovesTurnsAndMirrorsWestFromTheMenu)
{
    if (!xtest_.ok())
        GTEST_SKIP() << "no XTest extension";
    start_with_new_project(dir_.path().string());
    const West w = prepare_fixture(shell_state().plan_area);
    planview_redraw(1, 1);
    SetFocus(main);
    ASSERT_TRUE(pump_until([&] { return shown(main); }));
    auto from_menu = [&](int command, int mode) {
        drv.expect_menu([command](test::MenuModal& m) { m.choose(command); });
        real_key_with(XK_Alt_L, XK_b);
        return pump_until([&] { return current_mode() == mode; });
    };
    auto ended_clean = [&] {
        EXPECT_TRUE(pump_until([&] { return current_mode() == 0; }));
        EXPECT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    };

    // Move: the rubber band follows the pointer, a click places WEST 4 ft up.
    ASSERT_TRUE(from_menu(CMD_MOVEOBJECT, MODE_MOVEOBJECT));
    pointer_to(ft(2, -3), false);
    ASSERT_TRUE(pump_until([&] {
        const MOVEOBJECT_STATE* st = moveobject_state();
        return st && std::fabs(st->dy - (ft(2, -3).y - ft(0, 0).y)) < 2.0;
    }));
    EXPECT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);
    pointer_to(ft(0, -4), true);
    ended_clean();
    EXPECT_NEAR(find_plane(w.a)->points[0].y, ft(0, -4).y, 2.0);
    EXPECT_NEAR(find_plane(w.b)->points[0].y, ft(30, -4).y, 2.0);

    // Rotate about A's first corner: straight up is a quarter turn.
    find_plane(w.a)->slope_direction = 0.0;
    ASSERT_TRUE(from_menu(CMD_ROTATEOBJECT, MODE_ROTATEOBJECT));
    const PNT2D centre = find_plane(w.a)->points[0];
    pointer_to(PNT2D{centre.x - 40.0, centre.y - 30.0, 0}, false);
    ASSERT_TRUE(pump_until([&] {
        const ROTATEOBJECT_STATE* st = rotateobject_state();
        return st && st->angle > 0.0 && st->angle < 90.0;
    }));
    EXPECT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);
    pointer_to(PNT2D{centre.x, centre.y - 60.0, 0}, true);
    ended_clean();
    EXPECT_NEAR(find_plane(w.a)->slope_direction, 90.0, 1e-9);

    // Mirror by the Right arrow; Move then places the copy, Esc leaves it.
    const std::size_t planes = object_lists().planes.size();
    ASSERT_TRUE(from_menu(CMD_MIRROROBJECT, MODE_MIRROROBJECT));
    real_key(XK_Right);
    ASSERT_TRUE(pump_until([&] { return current_mode() == MODE_MOVEOBJECT; }));
    EXPECT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);
    real_key(XK_Escape);
    ended_clean();
    EXPECT_EQ(object_lists().planes.size(), planes + 2);
}

// The roofer's rectangle traced with Add Object from the menu: the
// dialogs answered, the corners clicked with the real pointer, a real
// right click and "&Sloped" in "CLOSE:"; the server shows what the
// program drew and the plan is a fresh full redraw.
TEST_F(X11ObjModes, ARooferTracesAPlaneWithAddObject)
{
    if (!xtest_.ok())
        GTEST_SKIP() << "no XTest extension";
    start_with_new_project(dir_.path().string());
    prepare_fixture(shell_state().plan_area);
    program_settings().snapval = 12;
    planview_redraw(1, 1);
    SetFocus(main);
    ASSERT_TRUE(pump_until([&] { return shown(main); }));
    const std::size_t planes = object_lists().planes.size();

    drv.expect_menu([](test::MenuModal& m) { m.choose(CMD_ENTEROBJECT); });
    drv.expect_dialog("AddObjectDlg", [](test::DialogModal& d) {
        d.check(201);
        d.check(100, false);
        d.ok();
    });
    real_key_with(XK_Alt_L, XK_b);
    ASSERT_TRUE(pump_until([&] { return current_mode() == MODE_ENTEROBJECT; }));
    const PNT2D corners[] = {ft(70, 0), ft(40, 0), ft(40, 20), ft(70, 20)};
    int n = 0;
    for (const PNT2D& c : corners) {
        pointer_to(c, true);
        ++n;
        ASSERT_TRUE(pump_until([&] {
            const ENTEROBJECT_STATE* st = enterobject_state();
            return st && st->count == n;
        }));
    }
    pointer_to(ft(60, 15), false);
    EXPECT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        for (int id = 100; id < 105; ++id)
            if (d.exists(id) && d.text(id) == "&Sloped") {
                d.click(id);
                return;
            }
        d.cancel();
    });
    drv.expect_dialog("PlaneObjectPropsDlg", [](test::DialogModal& d) { d.ok(); });
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(ft(60, 15).x, ft(60, 15).y, sx, sy);
    POINT at{sx, sy};
    ClientToScreen(main, &at);
    real_pointer(at, 3);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0 && object_lists().planes.size() == planes + 1; }));
    EXPECT_EQ(object_lists().planes.back().count, 4);
    EXPECT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

}  // namespace
