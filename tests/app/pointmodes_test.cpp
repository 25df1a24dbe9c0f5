// Remove Point on the 40 x 20 ft hip at 6 in 12, driven through the shell:
// the corners of the outline and the low area, the Shift partner, the low
// area's last three points, the undo entry and the plan left clean.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/mainwnd.h"
#include "app/view/modes.h"
#include "app/view/prompt.h"
#include "app/view/redraw.h"
#include "app/view/viewmap.h"
#include "editing/pointmodes.h"
#include "estimating/planeresults.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/msgbox.h"
#include "tests/app/addroof_script.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace addroof_script;

constexpr double SLOPE6 = 26.565051177077990;  // atan(6 / 12) in degrees
constexpr int REPEAT_ERASE_OUTLINE = 6;
constexpr int REPEAT_ERASE_LOWAREA = 10;

class PointModes : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        open_new_project(dir_.path().string() + "/");
        PNT2D c = prepare_drawing();
        u_ = world_units_per_foot();
        corner_ = PNT2D{c.x + 20 * u_, c.y - 10 * u_, 0};
        register_modeproc(MODE_ERASEPNT, cv_erasepnt);
        number_ = store_hip("HIP");
        start_sec(0, number_);
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        program_settings().repeat_flags[REPEAT_ERASE_OUTLINE] = 0;
        program_settings().repeat_flags[REPEAT_ERASE_LOWAREA] = 0;
        SetFocus(main);
        planview_redraw(1, 1);
        msgbox_script::clear_shown();
    }

    // The hip: outline and low area on the same four corners, 6 in 12.
    int store_hip(const char* name)
    {
        const double u = u_;
        const PNT2D f = corner_;
        std::vector<PNT2D> c = {f, {f.x - 40 * u, f.y, 0}, {f.x - 40 * u, f.y + 20 * u, 0}, {f.x, f.y + 20 * u, 0}};
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", name);
        EXPECT_EQ(create_section(buf, SK_REGULAR), 1);
        int number = current_section()->rec.number;
        int prev = -1;
        for (const PNT2D& p : c)
            prev = add_pnt(PL_OUTLINE, p.x, p.y, 0, SLOPE6, 0, 0, 0, prev, -1);
        prev = -1;
        for (const PNT2D& p : c)
            prev = add_pnt(PL_LOWAREA, p.x, p.y, 0, SLOPE6, 0, 0, 1, prev, -1);
        add_pnt(PL_LOWAREA, SEPARATOR_X, -2, 0, 0, 0, 0, 0, prev, -1);
        place_newsect(0, nullptr);
        INF_REC info;
        i_get_rec(current_section()->rec.info_index, info);
        info.outline_slope = 6.0;
        i_put_rec(current_section()->rec.info_index, info);
        return number;
    }

    double roof_area()
    {
        metaldata_to_view3d(0);
        double area = 0;
        if (V3D_SECTLIST* node = find_coverage_node(number_))
            for (const V3D_POLYLIST& p : node->planes)
                area += plane_area(&p);
        start_sec(0, number_);
        return area;
    }
    // The corner k (0..3) of the hip in world units.
    PNT2D hip_corner(int k) const
    {
        const double dx[] = {0, -40, -40, 0};
        const double dy[] = {0, 0, 20, 20};
        return PNT2D{corner_.x + dx[k] * u_, corner_.y + dy[k] * u_, 0};
    }
    int points(int list)
    {
        int n = 0;
        for (const POINT_REC& p : list_of(number_, list))
            if (!is_separator(p))
                ++n;
        return n;
    }
    void click_corner(int k, bool shift)
    {
        std::int32_t sx = 0, sy = 0;
        const PNT2D p = hip_corner(k);
        worldtoscreen(p.x, p.y, sx, sy);
        if (shift)
            drv.key_down(VK_SHIFT);
        drv.click(main, sx, sy);
        drv.pump();
        if (shift)
            drv.key_up(VK_SHIFT);
    }
    void command_(int id)
    {
        SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(id), 0);
        drv.pump();
    }
    std::string last_undo_label() const
    {
        return undo_list().entries[static_cast<std::size_t>(undo_list().position)].label;
    }

    TempDir dir_;
    double u_ = 1;
    PNT2D corner_{};
    int number_ = -1;
};

TEST_F(PointModes, RemovePointWithShiftLeavesATriangleInBothLists)
{
    EXPECT_NEAR(roof_area(), 894.43, 0.005);
    const int position = undo_list().position;
    command_(ERASEPNT_CMD_LOWAREA);
    ASSERT_EQ(current_mode(), MODE_ERASEPNT);
    EXPECT_EQ(prompt_text(), "SELECT POINT (F2 to walk through list)     + <Shift> (Low Area and Outline)");
    click_corner(3, true);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(erasepnt_state(), nullptr);
    EXPECT_EQ(points(PL_OUTLINE), 3);
    EXPECT_EQ(points(PL_LOWAREA), 3);
    EXPECT_NEAR(roof_area(), 447.21, 0.005);
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_EQ(last_undo_label(), "Change Low Area Remove Point...");
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(PointModes, RemovePointWithoutShiftChangesOnlyItsList)
{
    command_(ERASEPNT_CMD_OUTLINE);
    ASSERT_EQ(current_mode(), MODE_ERASEPNT);
    click_corner(1, false);
    EXPECT_EQ(points(PL_OUTLINE), 3);
    EXPECT_EQ(points(PL_LOWAREA), 4);
    EXPECT_EQ(last_undo_label(), "Change Roof Outline Remove Point...");
}

TEST_F(PointModes, LowAreaKeepsItsLastThreePoints)
{
    // The outline corner goes with Shift, but the low area is down to three
    // points and keeps its own.
    command_(ERASEPNT_CMD_LOWAREA);
    click_corner(3, false);
    ASSERT_EQ(points(PL_LOWAREA), 3);
    msgbox_script::clear_shown();
    command_(ERASEPNT_CMD_OUTLINE);
    ASSERT_EQ(current_mode(), MODE_ERASEPNT);
    msgbox_script::expect(IDOK, "The last three Low Area points cannot be deleted.");
    click_corner(1, true);
    EXPECT_EQ(points(PL_OUTLINE), 3);
    EXPECT_EQ(points(PL_LOWAREA), 3);

    // Remove Point on the low area does not start with three points left.
    msgbox_script::expect(IDOK, "The last three Low Area points cannot be deleted.");
    command_(ERASEPNT_CMD_LOWAREA);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(points(PL_LOWAREA), 3);
}

TEST_F(PointModes, RepeatKeepsRemovingUntilARightClick)
{
    program_settings().repeat_flags[REPEAT_ERASE_OUTLINE] = 1;
    const int position = undo_list().position;
    command_(ERASEPNT_CMD_OUTLINE);
    click_corner(0, false);
    EXPECT_EQ(current_mode(), MODE_ERASEPNT);
    click_corner(2, false);
    EXPECT_EQ(points(PL_OUTLINE), 2);
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(hip_corner(0).x, hip_corner(0).y, sx, sy);
    drv.click(main, sx, sy, VK_RBUTTON);
    drv.pump();
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(undo_list().position, position + 1);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

}  // namespace
