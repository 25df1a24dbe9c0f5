// A barrel drawn on a real X server (VANTREL_X11_TESTS=1 with Xvfb) as a
// person would: the base edge and the far side clicked with the pointer,
// the barrel's height typed into BarrelDlg as the server shows it.
#include <string>

#include "app/sections/addroof.h"
#include "estimating/planeresults.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/sections.h"
#include "model/settings.h"
#include "tests/app/addroof_script.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/temp_dir.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using x11test::pump_until;

class X11AddRoofSpecial : public X11Shell {
protected:
    // The real pointer onto a world point of the plan, with a click.
    void pointer_to(double x, double y, bool press) { real_pointer_world(x, y, press); }

    TempDir dir_;
};

TEST_F(X11AddRoofSpecial, APersonDrawsABarrelWithItsDialog)
{
    if (!xtest_.ok())
        GTEST_SKIP() << "no XTest extension";
    start_with_new_project(dir_.path().string());
    PNT2D c = addroof_script::prepare_drawing();
    double u = world_units_per_foot();
    ASSERT_TRUE(pump_until([&] { return shown(main); }));

    addroof_script::answer_addroof(drv, '5', 0.0, "BARREL");
    SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
    ADDROOF_STATE* s = addroof_state();
    ASSERT_NE(s, nullptr);
    // The base edge: two clicks 30 ft apart, left to right.
    pointer_to(c.x + 15 * u, c.y - 8 * u, true);
    ASSERT_TRUE(pump_until([&] { return s->count == 1; }));
    PNT2D a = s->points[0];
    pointer_to(a.x - 30 * u, a.y, true);
    ASSERT_TRUE(pump_until([&] { return s->step == 4; }));
    // The far side follows the pointer 20.5 ft below: 20 ft in whole steps.
    pointer_to(a.x - 30 * u, a.y + 20.5 * u, false);
    ASSERT_TRUE(pump_until([&] { return s->points[2].y == a.y + 20 * u; }));
    EXPECT_TRUE(pump_until([&] { return shown(main); }));

    // BarrelDlg as drawn: the height field holds half the width, selected;
    // the person types 5 and clicks OK.
    bool dialog_shown = false;
    std::string label, value;
    drv.expect_dialog("BarrelDlg", [&](test::DialogModal& d) {
        HWND dlg = d.hwnd();
        dialog_shown = pump_until([&] { return shown(dlg); });
        label = d.text(200);
        value = d.text(101);
        real_key(XK_5);
        ASSERT_TRUE(pump_until([&] { return d.text(101) == "5"; }));
        EXPECT_TRUE(pump_until([&] { return shown(dlg); }));
        x11test::click_window(server_->display(), xtest_, GetDlgItem(dlg, 103));  // OK
        pump_until([&] { return d.ended(); });
    });
    pointer_to(a.x - 30 * u, a.y + 20.5 * u, true);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_TRUE(dialog_shown);
    EXPECT_EQ(label, "&Height:");
    EXPECT_EQ(value, "10");

    // A barrel of width 20 and rise 5: 12 strips up to the crown 5 ft up.
    ASSERT_EQ(sec_list().size(), 2u);
    const SECT_NODE& barrel = *sec_list().back();
    EXPECT_EQ(barrel.rec.kind, SK_BARREL);
    metaldata_to_view3d(0);
    V3D_SECTLIST* node = find_coverage_node(barrel.rec.number);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->planes.size(), 12u);
    EXPECT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);
}

}  // namespace
