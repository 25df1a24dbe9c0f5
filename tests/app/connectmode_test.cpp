// Mode 72, Connect Multiple Sections, driven headless through the shell on
// two overlapping chains: hover marks, T cycling, picking, Enter joining,
// and the plan left as a fresh drawing would be.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/mainwnd.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/draw/redraw.h"
#include "planview/modes/sectchoose.h"
#include "planview/draw/viewmap.h"
#include "editing/connectmode.h"
#include "geometry/plan_scale.h"
#include "model/sectchains.h"
#include "model/sectnames.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/msgbox.h"
#include "tests/app/shell_fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/model/store_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

// Drives the multi-section connect mode with scripted mouse moves, clicks and keys, then checks
// its live state, the resulting chains, the undo list and the plan pixels. SetUp builds two joined
// pairs of squares and a known view. The helpers turn world coordinates into screen points and
// pump messages after each input, so a check sees its full effect. The mode's state exists only
// while the mode runs, so hover marks and picks must be read before Enter, Escape or a right click
// ends it.
class ConnectMode : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        open_new_project(dir_.path().string() + "/");
        const RECT& a = shell_state().plan_area;
        // Ten world units per pixel with the lower corner at (1000, 1000), so a square of 1000
        // units covers about 100 pixels.
        WORLD_WINDOW w{1000 + 10.0 * (a.right - a.left), 1000 + 10.0 * (a.bottom - a.top), 1000, 1000};
        planview_window() = w;
        set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
        set_plan_scale(0.125);
        // The fixture records every mode, so the real handler has to be registered here for input
        // to reach it.
        register_modeproc(MODE_CONNECTMULTIPLE, cv_connectmultipleroofs);
        // Two chains whose first sections overlap around (2200, 2200).
        p1_ = square("P1", 1500, 1500);
        p2_ = square("P2", 2500, 1500);
        q1_ = square("Q1", 2000, 2000);
        q2_ = square("Q2", 3000, 3000);
        store_connect_sections(p1_, p2_);
        store_connect_sections(q1_, q2_);
        start_sec(0, 0);
        // Closes off the edits made by the setup, so that a later change of the undo position
        // comes from the mode alone.
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        SetFocus(main);
        planview_redraw(1, 1);
        // Boxes shown so far are forgotten, because one test requires that none appear at all.
        msgbox_script::clear_shown();
    }
    static int square(const char* name, double x, double y)
    {
        return add_outline_section(name, SK_REGULAR, {x, y, x + 1000, y, x + 1000, y + 1000, x, y + 1000});
    }
    // Depends on the world window set in SetUp; the conversion follows whatever view is current at
    // the call.
    static POINT at(double x, double y)
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        return POINT{sx, sy};
    }
    void move(double x, double y)
    {
        drv.mouse_move(main, at(x, y).x, at(x, y).y);
        drv.pump();
    }
    void click(double x, double y, int button = VK_LBUTTON)
    {
        drv.click(main, at(x, y).x, at(x, y).y, button);
        drv.pump();
    }
    void key(int vk)
    {
        drv.key(vk);
        drv.pump();
    }
    void begin_mode()
    {
        start_mode(MODE_CONNECTMULTIPLE, 0);
        drv.pump();
        ASSERT_NE(connectmode_state(), nullptr);
    }
    // Call only while the mode runs, since the state pointer is null otherwise. The value is the
    // number of the marked chain's first section, or -1 when nothing is marked.
    static int hover() { return connectmode_state()->hover_head; }
    // Accepts any member's number, not just the head: asking for Q2 after the join still lists the
    // chain from P1.
    static std::string chain_names(int number)
    {
        std::string out;
        for (int n : chain_members(number))
            out += (out.empty() ? "" : "-") + std::string(sect_node_numbered(n)->rec.name);
        return out;
    }

    TempDir dir_;
    int p1_ = -1, p2_ = -1, q1_ = -1, q2_ = -1;
};

TEST_F(ConnectMode, HoverCyclePickAndJoin)
{
    // Taken before the mode starts, as the unmarked picture that the hover mark is compared with.
    const auto before = plancheck::plan_pixels();
    begin_mode();
    EXPECT_EQ(current_mode(), MODE_CONNECTMULTIPLE);
    EXPECT_EQ(connectmode_active(), 1);
    EXPECT_EQ(prompt_text(),
              "SELECT ROOF SECTIONS    T (Toggle Roof to Background)    Enter (Connect Selected Roofs)");

    // Over P2 alone: P's chain (headed by P1) is marked on the plan.
    move(3200, 1700);
    EXPECT_EQ(hover(), p1_);
    EXPECT_GT(plancheck::differing(plancheck::plan_pixels(), before), 0u);
    // Where both chains lie, T moves the mark from one to the other.
    move(2200, 2200);
    // Which chain is marked first is left open; the test only asks that T goes to the other one,
    // and that a second T comes back.
    const int first = hover();
    key('T');
    const int second = hover();
    EXPECT_TRUE((first == p1_ && second == q1_) || (first == q1_ && second == p1_)) << first << " " << second;
    key('T');
    EXPECT_EQ(hover(), first);

    // Q's chain is picked first (on its second section), then P's.
    click(3700, 3700);
    click(1700, 1700);
    ASSERT_EQ(connectmode_state()->count, 2);
    EXPECT_EQ(connectmode_state()->selected[0], q1_);
    EXPECT_EQ(connectmode_state()->selected[1], p1_);
    // Another click on Q's chain leaves it out again; the next takes it
    // back, now behind P's.
    click(3700, 3700);
    EXPECT_EQ(connectmode_state()->count, 1);
    click(3700, 3700);
    EXPECT_EQ(connectmode_state()->selected[0], p1_);
    EXPECT_EQ(connectmode_state()->selected[1], q1_);

    const int position = undo_list().position;
    // The box must be scripted before Enter, which raises it while the key is being handled.
    msgbox_script::expect(IDOK, "Selected sections are now connected.");
    key(VK_RETURN);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(connectmode_state(), nullptr);
    EXPECT_EQ(connectmode_active(), 0);
    // The joined order follows the picking order. Q was dropped and picked again, so the selection
    // is P1, Q1 and P's sections come first.
    EXPECT_EQ(chain_names(q2_), "P1-P2-Q1-Q2");
    // The whole join is a single undo step. This is an ASSERT because the next line indexes the
    // entries with that position.
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_NE(undo_list().entries[static_cast<std::size_t>(undo_list().position)].label.find("Connect Multiple"),
              std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(ConnectMode, OneChainOrARightClickChangesNothingSilently)
{
    const int position = undo_list().position;
    begin_mode();
    move(1700, 1700);
    click(1700, 1700);
    ASSERT_EQ(connectmode_state()->count, 1);
    // Enter with a single chain picked ends the mode without a join, a message or an undo entry.
    key(VK_RETURN);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(chain_names(p1_), "P1-P2");
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

    begin_mode();
    move(1700, 1700);
    click(1700, 1700);
    move(3700, 3700);
    click(3700, 3700);
    ASSERT_EQ(connectmode_state()->count, 2);
    // Two chains are picked here, enough for Enter to join them, so the unchanged chain shows that
    // the right click discards the selection.
    click(3700, 3700, VK_RBUTTON);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(chain_names(q1_), "Q1-Q2");
    // Compared with the position from the start of the test, so it covers both runs of the mode.
    EXPECT_EQ(undo_list().position, position);
    EXPECT_TRUE(msgbox_script::shown().empty());
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(ConnectMode, OnlyRegularSectionsArePicked)
{
    add_outline_section("DOME1", SK_DOME, {5000, 5000, 5500, 5000, 5000, 5500});
    start_sec(0, 0);
    planview_redraw(1, 1);
    begin_mode();
    // Inside the dome's triangle: the offsets of 100 and 100 from its corner add up to 200, below
    // the 500 of its slanted edge.
    move(5100, 5100);
    EXPECT_EQ(hover(), -1);
    click(5100, 5100);
    EXPECT_EQ(connectmode_state()->count, 0);
    key(VK_ESCAPE);  // as a right click
    EXPECT_EQ(current_mode(), 0);
}

TEST_F(ConnectMode, WithoutAProjectTheModeDoesNotStart)
{
    msgbox_script::expect(IDOK, "No Project is currently open.");
    // Only the flag is cleared; the project itself stays loaded. It is set again before the checks
    // so that the rest of the test and the teardown see an open project.
    project_flags().project_open = 0;
    start_mode(MODE_CONNECTMULTIPLE, 0);
    drv.pump();
    project_flags().project_open = 1;
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(connectmode_state(), nullptr);
}

}  // namespace
