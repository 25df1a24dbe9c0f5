/*
 * Drives the point and edge editing modes through a live main window and measures what they leave
 * behind. SetUp stores one rectangular section and keeps its number, its corner 0 and the world
 * units per foot; the helpers work from these, so they are valid only after SetUp. A test sends a
 * command, clicks or types, then reads the point lists, the roof area or the undo entry. The
 * answer to a value dialog has to be registered before the key that opens the dialog.
 */
#pragma once
// The 40 x 20 ft hip at 6 in 12, outline and low area on the same four
// corners, in a shell with the point and edge editing modes installed:
// the fixture of the point, edge and expand mode tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/mainwnd.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/draw/redraw.h"
#include "planview/draw/viewmap.h"
#include "editing/addpoint.h"
#include "editing/edgeadjust.h"
#include "editing/expand.h"
#include "editing/pointadjust.h"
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

namespace pointmodes_fixture {

using namespace addroof_script;

constexpr double SLOPE6 = 26.565051177077990;  // atan(6 / 12) in degrees
// Indexes into the repeat_flags of the program settings, one per mode and list. With a flag at 1
// the mode stays active after a point is done and asks for the next.
constexpr int REPEAT_ERASE_OUTLINE = 6;
constexpr int REPEAT_ERASE_LOWAREA = 10;
constexpr int REPEAT_ADJUST_DETAIL = 3;
constexpr int REPEAT_ADJUST_OUTLINE = 4;
constexpr int REPEAT_ADDPNT_OUTLINE = 5;
constexpr int REPEAT_ADJUST_LOWAREA = 7;
constexpr int REPEAT_ADDPNT_LOWAREA = 9;
constexpr int REPEAT_EAAREA = 8;

class PointModes : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        open_new_project(dir_.path().string() + "/");
        PNT2D c = prepare_drawing();
        u_ = world_units_per_foot();
        // Half the hip's size away from c, so the hip is centred on it: x runs from c.x - 20 ft to
        // c.x + 20 ft and y from c.y - 10 ft to c.y + 10 ft.
        corner_ = PNT2D{c.x + 20 * u_, c.y - 10 * u_, 0};
        register_modeproc(MODE_ERASEPNT, cv_erasepnt);
        register_modeproc(MODE_ADJUST, cv_adjust);
        register_modeproc(MODE_ADDPNT, cv_addpnt);
        register_modeproc(MODE_EXPAND, cv_expand);
        register_modeproc(MODE_EAAREA, cv_eaarea);
        number_ = store_hip("HIP");
        start_sec(0, number_);
        // The stored hip becomes the undo baseline. Tests read the position after this and expect
        // exactly one more for a completed edit.
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        // With the flags at 0 a mode ends after one point, which the tests see as current_mode()
        // returning to 0. A test of Repeat sets its own flag afterwards.
        program_settings().repeat_flags[REPEAT_ERASE_OUTLINE] = 0;
        program_settings().repeat_flags[REPEAT_ERASE_LOWAREA] = 0;
        program_settings().repeat_flags[REPEAT_EAAREA] = 0;
        for (int flag : {REPEAT_ADJUST_OUTLINE, REPEAT_ADJUST_LOWAREA, REPEAT_ADJUST_DETAIL, REPEAT_ADDPNT_OUTLINE,
                         REPEAT_ADDPNT_LOWAREA})
            program_settings().repeat_flags[static_cast<std::size_t>(flag)] = 0;
        SetFocus(main);
        // Snapped input points lie whole feet from the corner.
        ref_point().x = hip_corner(0).x;
        ref_point().y = hip_corner(0).y;
        planview_redraw(1, 1);
        msgbox_script::clear_shown();
    }

    // The hip: outline and low area on the same four corners, 6 in 12.
    int store_hip(const char* name) { return store_rectangle_section(name, corner_, u_); }

    // Sums the sloped planes, not the plan area: 40 x 20 = 800 sq ft at 6 in 12 is 800 *
    // sqrt(1.25) = 894.43. A section without a coverage node gives 0.
    double roof_area()
    {
        metaldata_to_view3d(0);
        double area = 0;
        if (V3D_SECTLIST* node = find_coverage_node(number_))
            for (const V3D_POLYLIST& p : node->planes)
                area += plane_area(&p);
        // Makes the hip the current section again after the 3D build, so the test can go on
        // editing it.
        start_sec(0, number_);
        return area;
    }
    // The corner k (0..3) of the hip in world units.
    PNT2D hip_corner(int k) const
    {
        // In feet the corners are 0 (0, 0), 1 (-40, 0), 2 (-40, 20) and 3 (0, 20). Edge 0-1 is an
        // eave of 40 ft and edge 3-0 closes the outline.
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
    // Shift stays down until the messages are pumped, so it still reads as pressed while the click
    // is handled.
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
    // The world point model feet (dx, dy) from corner 0 (x grows to the
    // left, y downward: the hip spans dx -40..0 and dy 0..20).
    PNT2D from_corner(double dx, double dy) const { return PNT2D{corner_.x + dx * u_, corner_.y + dy * u_, 0}; }
    void move(const PNT2D& p) { move_to(main, p.x, p.y); drv.pump(); }
    void click(const PNT2D& p, bool shift = false)
    {
        if (shift)
            drv.key_down(VK_SHIFT);
        click_at(main, p.x, p.y, shift);
        drv.pump();
        if (shift)
            drv.key_up(VK_SHIFT);
    }
    void key(int vk)
    {
        SendMessageA(main, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
        drv.pump();
    }
    void answer_values(const std::string& h, const std::string& v)
    {
        // The strings are captured by value because the handler runs later, when this function has
        // returned.
        drv.expect_dialog("CmdlineDlg", [h, v](test::DialogModal& d) {
            d.set_text(100, h);
            d.set_text(101, v);
            d.ok();
        });
    }
    void cancel_values()
    {
        drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) { d.cancel(); });
    }
    // Separators are dropped, so the index counts corners over all runs of the list, not records.
    std::vector<PNT2D> corners_of(int list)
    {
        std::vector<PNT2D> out;
        for (const POINT_REC& p : list_of(number_, list))
            if (!is_separator(p))
                out.push_back(PNT2D{p.x, p.y, 0});
        return out;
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

}  // namespace pointmodes_fixture
