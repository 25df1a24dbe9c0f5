// The whole-section modes walked on a real X server (VANTREL_X11_TESTS=1
// with Xvfb) as a person would: Copy placed with a click, Move, Rotate,
// Mirror by an arrow key, Stretch by a box with "StretchDlg", and Match
// Edge with "MatchEdgeDlg"; after each mode the server shows what the
// program drew and the plan is a fresh drawing.
#include <functional>
#include <string>
#include <vector>

#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "editing/matchedge.h"
#include "editing/mirrorroof.h"
#include "editing/moveroof.h"
#include "editing/rotateroof.h"
#include "editing/stretch.h"
#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/sectnames.h"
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

class X11SectionModes : public X11PlanWalk {
protected:
    void SetUp() override
    {
        X11PlanWalk::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (auto [mode, proc] : std::vector<std::pair<int, MODEPROC>>{{MOVEROOF_MODE, cv_moveroof},
                                                                      {ROTATEROOF_MODE, cv_rotateroof},
                                                                      {MIRRORROOF_MODE, cv_mirrorroof},
                                                                      {STRETCH_MODE, cv_stretch},
                                                                      {MATCHEDGE_MODE, cv_matchedge}})
            register_modeproc(mode, proc);
        addroof_script::view_about(store_world_x(O + 50), store_world_y(O + 30), 160);
    }
    static std::vector<POINT_REC> outline(const char* name)
    {
        const SECT_NODE* n = sect_node_named(name);
        return n ? addroof_script::list_of(n->rec.number, PL_OUTLINE) : std::vector<POINT_REC>{};
    }
};

TEST_F(X11SectionModes, APersonCopiesMovesTurnsMirrorsStretchesAndMatches)
{
    store_hip("ROOF1", O, O);
    store_hip("HIGH", O, O + 30);
    set_current_section(sect_node_named("ROOF1"));
    redraw_view(1, 1);
    ASSERT_TRUE(pump_until([&] { return shown(main); }));
    const double u = world_units_per_foot();

    // Copy, named in RoofNameDlg and placed 50 ft right with a click.
    answer_shown("RoofNameDlg", [](test::DialogModal& d) { d.set_text(100, "ROOF2"); });
    SendMessageA(main, WM_COMMAND, COPYROOF_COMMAND, 0);
    ASSERT_EQ(current_mode(), MOVEROOF_MODE);
    pointer_to(O + 50, O, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    ASSERT_EQ(outline("ROOF2").size(), 4u);
    EXPECT_NEAR(outline("ROOF2")[0].x, store_world_x(O + 50), 1e-6);
    expect_settled("Copy");

    // Move: the copy 10 ft down by its locator.
    SendMessageA(main, WM_COMMAND, MOVEROOF_COMMAND, 0);
    ASSERT_EQ(current_mode(), MOVEROOF_MODE);
    pointer_to(O + 50, O + 10, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_NEAR(outline("ROOF2")[0].y, store_world_y(O + 10), 1e-6);
    expect_settled("Move");

    // Rotate about its first corner, the pointer straight below it.
    SendMessageA(main, WM_COMMAND, ROTATEROOF_COMMAND, 0);
    ASSERT_EQ(current_mode(), ROTATEROOF_MODE);
    pointer_to(O + 50, O + 30, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    const auto turned = outline("ROOF2");
    EXPECT_NEAR(turned[0].x, turned[1].x, 1e-6);
    EXPECT_NEAR(std::fabs(turned[1].y - turned[0].y), 40 * u, 1e-6);
    expect_settled("Rotate");

    // Mirror ROOF1 by the Right arrow, the copy left where it was made.
    set_current_section(sect_node_named("ROOF1"));
    SendMessageA(main, WM_COMMAND, MIRRORROOF_COMMAND, 0);
    ASSERT_EQ(current_mode(), MIRRORROOF_MODE);
    answer_shown("RoofNameDlg", [](test::DialogModal& d) { d.set_text(100, "MIRROR1"); });
    real_key(XK_Right);
    ASSERT_TRUE(pump_until([&] { return current_mode() == MOVEROOF_MODE; }));
    pointer_to(O + 60, O + 25, 3);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    ASSERT_NE(sect_node_named("MIRROR1"), nullptr);
    EXPECT_NEAR(sect_node_named("MIRROR1")->rec.xmax, store_world_x(O + 40), 1e-6);
    expect_settled("Mirror");

    // Stretch ROOF1's left end 4 ft out, the options seen in StretchDlg.
    set_current_section(sect_node_named("ROOF1"));
    SendMessageA(main, WM_COMMAND, STRETCH_COMMAND, 0);
    ASSERT_EQ(current_mode(), STRETCH_MODE);
    pointer_to(O - 2, O - 2, 1);
    pointer_to(O + 2, O + 22, 1);
    ASSERT_TRUE(pump_until([&] { return stretch_state() && stretch_state()->step == 2; }));
    answer_shown("StretchDlg", [](test::DialogModal& d) { EXPECT_TRUE(d.checked(100)); }, 110);
    real_key(XK_s);
    // The dialog answered and gone before the next click.
    ASSERT_TRUE(pump_until([&] { return drv.pending() == 0 && stretch_state() && stretch_state()->step == 2; }));
    pointer_to(O - 4, O, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_NEAR(outline("ROOF1")[0].x, store_world_x(O - 4), 1e-6);
    expect_settled("Stretch");

    // Match Edge: ROOF1's lower eave onto HIGH's upper one, 10 ft on.
    set_current_section(sect_node_named("ROOF1"));
    SendMessageA(main, WM_COMMAND, MATCHEDGE_COMMAND, 0);
    ASSERT_EQ(current_mode(), MATCHEDGE_MODE);
    answer_shown("RoofListDlg", [](test::DialogModal& d) { d.select(100, "HIGH"); });
    pointer_to(O + 20, O + 20, 1);
    ASSERT_TRUE(pump_until([&] { return matchedge_state() && matchedge_state()->step == 1; }));
    answer_shown("MatchEdgeDlg", [](test::DialogModal& d) { EXPECT_TRUE(d.checked(110)); });
    pointer_to(O + 20, O + 30, 1);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    EXPECT_NEAR(outline("ROOF1")[2].y, store_world_y(O + 30), 1e-6);
    expect_settled("Match Edge");
}

}  // namespace
