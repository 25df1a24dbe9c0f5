// Moving about the plan: the scroll bars and their frames, the view keys,
// zoom steps, Zoom Selection, Zoom Current, Unzoom and Window Adjust.
#include <cmath>

#include "app/viewing/scrollframes.h"
#include "planview/modes/appmsg.h"
#include "planview/modes/modes.h"
#include "planview/draw/navigate.h"
#include "planview/bars/prompt.h"
#include "planview/draw/viewmap.h"
#include "app/viewing/viewmodes.h"
#include "app/viewing/worldmap.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "geometry/plan_scale.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/store_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Drives the plan view through scroll messages, keys and clicks, then reads back the shared view
// window, the scroll state and the mode state. Most tests open a project, place a known window
// with set_view, act once and compare. World x grows to the left on the screen and y grows
// downward, so the horizontal bar's position runs against x while the vertical one runs with y.
// The scroll state is shared and live, which is why tests copy a position before an action that
// may move it.
class Navigate : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The placement goes in before start(), so the window opens at a known place for the pixel
        // arithmetic of the tests. Focus comes last because main has to exist first.
        set_placement(10, 10, 800, 600);
        start();
        SetFocus(main);
    }
    void open_project()
    {
        // The trailing slash makes the path a directory prefix. The corner set next gives the
        // digitizer area of 6000 by 4000 that the range and overview tests count on, and
        // install_view_modes has to run before start_mode can enter Zoom Selection or Window
        // Adjust.
        open_new_project(dir_.path().string() + "/");
        set_world_corner(6000, 4000);
        install_view_modes();
    }
    static WORLD_WINDOW& view() { return planview_window(); }
    static WORLD_WINDOW fitted(double xmax, double ymax, double xmin, double ymin)
    {
        // The corners are by-value parameters that fixaspect adjusts to the plan area's
        // proportions. The result can differ from the numbers asked for, so tests measure from
        // view() and not from the literals.
        fixaspect(xmax, ymax, xmin, ymin, 1);
        return WORLD_WINDOW{xmax, ymax, xmin, ymin};
    }
    static void set_view(const WORLD_WINDOW& w)
    {
        // The same window goes to three places: the stored view, the world mapping that plan_pixel
        // relies on, and the bars. Assigning view() alone would leave the pixel conversion and the
        // page and position values at the former window.
        view() = w;
        set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
        update_scrollbars(1, 0);
    }
    static double feet(double f) { return f * world_units_per_foot(); }
    POINT plan_pixel(double x, double y) const
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        return POINT{sx, sy};
    }
    HWND hframe() const { return scroll_state().hframe; }
    HWND vframe() const { return scroll_state().vframe; }
    void scroll(HWND frame, HWND bar, WPARAM code, int times = 1)
    {
        // The frame decides the message: WM_HSCROLL for the horizontal one, WM_VSCROLL otherwise.
        // The bar's handle travels in lParam, as Windows does for a scroll bar control.
        // SendMessage returns after the frame has handled it, so the state can be read at once.
        for (int i = 0; i < times; ++i)
            SendMessageA(frame, frame == hframe() ? WM_HSCROLL : WM_VSCROLL, code, reinterpret_cast<LPARAM>(bar));
    }

    TempDir dir_;
};

bool near(double a, double b, double tolerance = 1e-6) { return std::fabs(a - b) <= tolerance; }

}  // namespace

TEST_F(Navigate, WithoutAProjectEverythingIsGreyedAndDead)
{
    const SCROLL_STATE& s = scroll_state();
    EXPECT_EQ(s.hgreyed, 1);
    EXPECT_EQ(s.vgreyed, 1);
    ASSERT_TRUE(s.hbar && s.vbar);
    // A press on the zoom or the map button starts nothing.
    RECT z = zoombutton_rect(hframe());
    // Three pixels inside the corner is on the button, so it is the missing project that refuses
    // the press and not a miss.
    drv.mouse_down(hframe(), z.left + 3, z.top + 3);
    EXPECT_EQ(s.zoom_held, 0);
    drv.mouse_up(hframe(), z.left + 3, z.top + 3);
    RECT m = mapbutton_rect(vframe());
    drv.click(vframe(), m.left + 3, m.top + 3);
    EXPECT_FALSE(worldmap_exists());
    // The view keys do nothing.
    view() = WORLD_WINDOW{3000, 2000, 1000, 1000};
    SetFocus(main);
    drv.key(VK_NEXT);
    drv.key(VK_HOME);
    // Page Down would have moved ymin and Home would have pulled xmax in, so these two values
    // cover both keys.
    EXPECT_TRUE(near(view().xmax, 3000) && near(view().ymin, 1000));
}

TEST_F(Navigate, PagesAndPositionsFollowTheWindow)
{
    open_project();
    const SCROLL_STATE& s = scroll_state();
    double ex = 0, ey = 0;
    // The page is the window's share of this range in percent, so a window equal to the range must
    // fill the bar.
    compute_extent(ex, ey);
    // A window as wide as the range: page 100 at position 0.
    set_view(WORLD_WINDOW{ex, ey, 0, 0});
    EXPECT_EQ(s.hgreyed, 0);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(s.hbar, SB_CTL, &si));
    EXPECT_EQ(si.nPage, 100u);
    EXPECT_EQ(si.nPos, 0);
    EXPECT_EQ(s.hpage, 100);
    EXPECT_EQ(s.hpos, 0);
    // A window narrower than a hundredth of the range scrolls by 1.
    set_view(WORLD_WINDOW{ex / 2 + 10, ey / 2 + 10, ex / 2, ey / 2});
    // Ten units of a range of 6000 are about 0.17 percent, which would come to a page of 0. The
    // page is held at 1 so that paging still moves.
    EXPECT_EQ(s.hpage, 1);
    EXPECT_EQ(s.vpage, 1);
    EXPECT_EQ(s.vpos, 50);
    // The position follows xmax = (100 - hpos) percent of the range. With xmax just over half the
    // range, hpos comes out at 50, the same as the vertical position taken from ymin.
    EXPECT_EQ(s.hpos, 50);  // x runs against the bar
}

TEST_F(Navigate, RangeReachesPastTheFarthestSection)
{
    open_project();
    add_outline_section("BIG", SK_REGULAR, {1000, 1000, 9000, 1000, 9000, 3000});
    // The range is worked out from stored section extents, so they are refreshed before set_view
    // recomputes the bars. The home window set next lies inside the section and does not stretch
    // the range.
    update_sect_extents();
    put_mem_org(0, 5000, 3000);
    put_mem_org(1, 1000, 1000);
    set_view(WORLD_WINDOW{5000, 3000, 1000, 1000});
    // The section ends at x 9000 and the range adds 100. In y it would be 3000 + 100 = 3100, less
    // than the 4000 of the digitizer area, so the larger value wins.
    EXPECT_DOUBLE_EQ(scroll_state().range_x, 9100.0);
    EXPECT_DOUBLE_EQ(scroll_state().range_y, 4000.0);  // the digitizer area
}

TEST_F(Navigate, ScrollingTowardZeroStopsAtZeroWithTheWidthKept)
{
    open_project();
    set_view(fitted(2500, 2000, 1500, 1000));
    double width = view().xmax - view().xmin;
    const SCROLL_STATE& s = scroll_state();
    // Line down moves toward smaller x. Two hundred steps of one percent are twice the length of
    // the bar, so the window is certain to run into zero, where it must stop and not shrink.
    scroll(hframe(), s.hbar, SB_LINEDOWN, 200);
    EXPECT_DOUBLE_EQ(view().xmin, 0.0);
    EXPECT_TRUE(near(view().xmax - view().xmin, width));
    // Page up moves back to larger x, by the page.
    int pos = s.hpos;
    scroll(hframe(), s.hbar, SB_PAGEUP);
    // As an example, a window of 1200 in a range of 6000 has page 20 and stands at position 80
    // when xmin is 0. One page up gives position 60, and xmax becomes 40 percent of 6000, which is
    // 2400.
    EXPECT_EQ(s.hpos, pos - s.hpage);
    EXPECT_TRUE(near(view().xmax, (100 - s.hpos) * s.range_x * 0.01));
    // The thumb dragged; vertical requests move ymin.
    scroll(vframe(), s.vbar, MAKEWPARAM(SB_THUMBTRACK, 30));
    // The thumb position rides in the high word of wParam. At 30, a range of 4000 gives ymin 1200.
    EXPECT_TRUE(near(view().ymin, 30 * s.range_y * 0.01));
    // Requests the bars do not handle change nothing.
    WORLD_WINDOW before = view();
    scroll(vframe(), s.vbar, SB_ENDSCROLL);
    EXPECT_EQ(view().ymin, before.ymin);
}

TEST_F(Navigate, ZoomButtonZoomsOnlyWhenReleasedOnIt)
{
    open_project();
    set_view(fitted(4000, 3000, 2000, 2000));
    WORLD_WINDOW before = view();
    RECT z = zoombutton_rect(hframe());
    // Pressed, dragged off and released there: nothing.
    drv.mouse_down(hframe(), z.left + 3, z.top + 3);
    // Two states are kept apart: zoom_held lasts from press to release wherever the mouse goes,
    // while the drawn state follows whether the pointer is over the button.
    EXPECT_EQ(scroll_state().zoom_held, 1);
    EXPECT_EQ(zoombutton_drawn_pressed(), 1);
    drv.mouse_move(hframe(), z.left - 40, z.top + 3);
    EXPECT_EQ(zoombutton_drawn_pressed(), 0);
    drv.mouse_up(hframe(), z.left - 40, z.top + 3);
    EXPECT_EQ(scroll_state().zoom_held, 0);
    // Compared exactly, since a cancelled press must not even recompute the window.
    EXPECT_EQ(view().xmax, before.xmax);
    // Left click: in; right click: out.
    drv.click(hframe(), z.left + 3, z.top + 3);
    EXPECT_LT(view().xmax - view().xmin, before.xmax - before.xmin);
    double narrow = view().xmax - view().xmin;
    drv.click(hframe(), z.left + 3, z.bottom - 3, VK_RBUTTON);
    EXPECT_GT(view().xmax - view().xmin, narrow);
}

TEST_F(Navigate, ViewKeysScrollZoomAndSwitch)
{
    open_project();
    set_view(fitted(4500, 2000, 3500, 1000));
    const SCROLL_STATE& s = scroll_state();
    SetFocus(main);
    int vpos = s.vpos, hpos = s.hpos;
    drv.key(VK_NEXT);
    EXPECT_EQ(s.vpos, vpos + s.vpage);
    drv.key(VK_NEXT, test::Shift);
    // Shift turns the same key to the horizontal bar. The page is added to hpos, so the window
    // moves toward smaller x.
    EXPECT_EQ(s.hpos, hpos + s.hpage);
    drv.key(VK_LEFT);
    // Left on the screen is larger x, hence one position less.
    EXPECT_EQ(s.hpos, hpos + s.hpage - 1);
    double width = view().xmax - view().xmin;
    drv.key(VK_HOME);
    EXPECT_LT(view().xmax - view().xmin, width);
    drv.key(VK_END);
    // A step in leaves 0.8 of the width. A step out by a tenth a side would then give 0.8 * 1.2 =
    // 0.96 of it, so the two need not cancel exactly and 5 percent is allowed.
    EXPECT_TRUE(near(view().xmax - view().xmin, width, width * 0.05));

    int thickness = program_settings().line_thickness;
    vpos = s.vpos;
    drv.key(VK_UP, test::Ctrl);
    // The thickness may already stand at its upper limit of 10, in which case the key leaves it
    // there.
    EXPECT_EQ(program_settings().line_thickness, std::min(10, thickness + 1));
    EXPECT_EQ(s.vpos, vpos);  // no scroll with Ctrl
    program_settings().line_thickness = 10;
    change_linewidth(1);
    EXPECT_EQ(program_settings().line_thickness, 10);
    program_settings().line_thickness = 1;
    change_linewidth(0);
    EXPECT_EQ(program_settings().line_thickness, 1);
    // Program settings are shared by the whole program, so the value found at the start is put
    // back.
    program_settings().line_thickness = thickness;

    int hilite = program_settings().hilitecurrentsection;
    drv.key('H', test::Ctrl);
    EXPECT_EQ(program_settings().hilitecurrentsection, hilite ? 0 : 1);
    toggle_highlight();
    EXPECT_EQ(program_settings().hilitecurrentsection, hilite);
}

TEST_F(Navigate, ZoomStepsByTenPercentASideDownToTenFeet)
{
    open_project();
    set_view(fitted(4000, 3000, 2000, 2000));
    WORLD_WINDOW w = view();
    // A side moves by a tenth of its own length: a width of 2000 loses 200 at both edges and
    // becomes 1600.
    double dx = 0.1 * (w.xmax - w.xmin), dy = 0.1 * (w.ymax - w.ymin);
    zoom_step(1, 0, 0, 0);
    EXPECT_TRUE(near(view().xmax, w.xmax - dx, 1e-6) && near(view().xmin, w.xmin + dx, 1e-6));
    EXPECT_TRUE(near(view().ymax, w.ymax - dy, 1e-6) && near(view().ymin, w.ymin + dy, 1e-6));
    // Eighty steps at a factor of 0.8 would shrink the window to almost nothing, so the ten-foot
    // floor must be what stops it. The floor applies to the shorter side, and the longer one
    // follows the proportions.
    for (int i = 0; i < 80; ++i)
        zoom_step(1, 0, 0, 0);
    double shorter = std::min(view().xmax - view().xmin, view().ymax - view().ymin);
    EXPECT_TRUE(near(shorter, feet(10), 1e-6)) << shorter;
    // Zooming out from the whole range stays inside it.
    double ex = 0, ey = 0;
    compute_extent(ex, ey);
    set_view(fitted(ex, ey, 100, 100));
    // With a range of 6000 and xmin 100, the first step alone would take about 590 off xmin and
    // make it negative without the limit at zero.
    for (int i = 0; i < 5; ++i)
        zoom_step(0, 0, 0, 0);
    EXPECT_GE(view().xmin, 0.0);
    EXPECT_GE(view().ymin, 0.0);
}

TEST_F(Navigate, WheelStepKeepsThePointUnderTheCursor)
{
    open_project();
    set_view(fitted(4000, 3000, 2000, 2000));
    const RECT& a = shell_state().plan_area;
    // Both points lie well off the centre, where a zoom about the middle of the window would
    // visibly shift them.
    for (POINT p : {POINT{a.left + 100, a.top + 80}, POINT{a.right - 50, a.bottom - 60}}) {
        for (int in : {1, 0}) {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            screentoworld(p.x, p.y, x0, y0);
            zoom_step(in, 1, p.x, p.y);
            screentoworld(p.x, p.y, x1, y1);
            double pixel = 0;
            // Turns one pixel into world units at the new scale. The tolerance is taken after the
            // step because the size of a pixel changes with the zoom.
            convert_toworld(1, pixel);
            EXPECT_LE(std::fabs(x1 - x0), pixel);
            EXPECT_LE(std::fabs(y1 - y0), pixel);
        }
    }
}

TEST_F(Navigate, ZoomSelectionOfOneSpotGivesTenFeetThere)
{
    open_project();
    set_view(fitted(4000, 3000, 2000, 2000));
    start_mode(MODE_ZOOM, 0);
    ASSERT_NE(zoom_mode_state(), nullptr);
    EXPECT_EQ(prompt_text(), "ENTER FIRST ZOOM CORNER");
    POINT p = plan_pixel(3000, 2500);
    double x = 0, y = 0;
    // The pixel is converted back because rounding to a whole pixel moves the point off 3000,
    // 2500, and the zoom is centred on what was clicked.
    screentoworld(p.x, p.y, x, y);
    drv.click(main, p.x, p.y);
    EXPECT_EQ(prompt_text(), "ENTER SECOND ZOOM CORNER");
    // A right click goes back to the first corner, another ends the mode.
    drv.click(main, p.x + 20, p.y + 20, VK_RBUTTON);
    EXPECT_EQ(prompt_text(), "ENTER FIRST ZOOM CORNER");
    // Both corners on the same pixel make a box of no size, which grows to ten feet about that
    // spot.
    drv.click(main, p.x, p.y);
    drv.click(main, p.x, p.y);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(zoom_mode_state(), nullptr);
    double shorter = std::min(view().xmax - view().xmin, view().ymax - view().ymin);
    EXPECT_TRUE(near(shorter, feet(10), 1e-6));
    EXPECT_TRUE(near((view().xmax + view().xmin) / 2, x, 1e-6));
    EXPECT_TRUE(near((view().ymax + view().ymin) / 2, y, 1e-6));

    // A dragged rectangle is shown whole.
    POINT q = plan_pixel(3000, 2500);
    // The mapping changed with the zoom above, so q was taken afresh from the present view before
    // these clicks.
    start_mode(MODE_ZOOM, 0);
    drv.click(main, q.x + 120, q.y + 60);
    drv.mouse_move(main, q.x - 60, q.y - 30);
    drv.click(main, q.x - 60, q.y - 30);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_LT(view().xmax - view().xmin, feet(200));
    start_mode(MODE_ZOOM, 0);
    drv.click(main, q.x, q.y, VK_RBUTTON);
    EXPECT_EQ(current_mode(), 0);
}

TEST_F(Navigate, ZoomCurrentFramesALowAreaOutsideItsOutline)
{
    open_project();
    add_outline_section("ROOFA", SK_REGULAR, {2000, 1000, 3000, 1000, 3000, 2000, 2000, 2000});
    int prev = -1;
    // Passing the index of the point before links the four corners into one low area, and -1
    // starts the chain. It lies at x 5000 to 5600, clear of the outline that ends at 3000.
    for (auto [x, y] : {std::pair{5000.0, 1500.0}, {5600.0, 1500.0}, {5600.0, 1900.0}, {5000.0, 1900.0}})
        prev = add_pnt(PL_LOWAREA, x, y, 0, 30, 0, 0, 0, prev, -1);
    update_sect_extents();
    ASSERT_EQ(zoomcurrent_fn(main, 1, 0), 1);
    double m = feet(3.2);
    WORLD_WINDOW w = view();
    // The centre is that of the low area, (5000 + 5600) / 2. Framing the outline would have given
    // 2500.
    EXPECT_TRUE(near((w.xmax + w.xmin) / 2, 5300));
    EXPECT_TRUE(near((w.ymax + w.ymin) / 2, 1700));
    EXPECT_LE(w.xmin, 5000 - m + 1e-6);
    EXPECT_GE(w.xmax, 5600 + m - 1e-6);
    EXPECT_LE(w.ymin, 1500 - m + 1e-6);
    EXPECT_GE(w.ymax, 1900 + m - 1e-6);
    // One side is exactly the box with its margin (the other grew to the
    // plan area's proportions).
    EXPECT_TRUE(near(w.xmin, 5000 - m) || near(w.ymin, 1500 - m));
}

TEST_F(Navigate, WindowAdjustStoresATenFootHomeWindowThatUnzoomShows)
{
    open_project();
    set_view(fitted(4000, 3000, 2000, 2000));
    start_mode(MODE_WINADJ, 0);
    ASSERT_NE(winadj_mode_state(), nullptr);
    EXPECT_EQ(is_winadjmode(), 1);
    EXPECT_EQ(scroll_state().hgreyed, 1);  // the bars are off
    EXPECT_EQ(prompt_text(), "ENTER FIRST WINDOW CORNER");
    // Two clicks close together near world (0, 0): the plan's top right.
    const RECT& a = shell_state().plan_area;
    drv.click(main, a.right - 3, a.top + 3);
    EXPECT_EQ(prompt_text(), "ENTER SECOND WINDOW CORNER");
    // Two pixels apart is far less than ten feet, so the stored window has to be enlarged.
    drv.click(main, a.right - 5, a.top + 5);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(is_winadjmode(), 0);
    EXPECT_EQ(scroll_state().hgreyed, 0);
    EXPECT_EQ(project_flags().project_modified, 1);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Index 0 holds the corner with the larger x and y, index 1 the one with the smaller. The
    // clicks were near zero, yet the smaller corner is kept at 100 or more.
    get_mem_org(0, x0, y0);
    get_mem_org(1, x1, y1);
    EXPECT_TRUE(near(std::min(x0 - x1, y0 - y1), feet(10), 1e-6));
    EXPECT_GE(x1, 100.0);
    EXPECT_GE(y1, 100.0);
    // Unzoom shows exactly it.
    set_view(fitted(5000, 3500, 3000, 2500));
    // A different view is set first so that Unzoom has something to change. The pump then handles
    // what the command may have posted.
    SendMessageA(main, WM_COMMAND, 6300, 0);
    drv.pump();
    EXPECT_TRUE(near(view().xmax, x0) && near(view().ymax, y0) && near(view().xmin, x1) && near(view().ymin, y1));
}

TEST_F(Navigate, WindowAdjustBackedOutRestoresEverything)
{
    open_project();
    add_outline_section("ROOFA", SK_REGULAR, {2000, 1000, 3000, 1000, 3000, 2000});
    int roofa = current_section()->rec.number;
    set_current_detail(-1);
    int coverage = program_settings().draw_coverage;
    // A coverage other than the 104 that the mode switches to, so the check at the end can tell a
    // restored value from a leftover.
    program_settings().draw_coverage = 101;
    set_view(fitted(4000, 3000, 2000, 2000));
    WORLD_WINDOW before = view();
    double x0 = 0, y0 = 0;
    get_mem_org(0, x0, y0);
    // Opening the project and adding the section may have set these flags. Clearing them makes the
    // later check speak for the mode alone.
    project_flags().project_modified = 0;
    project_flags().checkpoint_due = 0;
    start_mode(MODE_WINADJ, 0);
    EXPECT_EQ(std::string(current_section()->rec.name), "PROJECT");
    EXPECT_EQ(program_settings().draw_coverage, 104);
    const RECT& a = shell_state().plan_area;
    // A right click in step 1 goes back to step 0 ...
    drv.click(main, a.left + 100, a.top + 100);
    drv.click(main, a.left + 100, a.top + 100, VK_RBUTTON);
    EXPECT_EQ(winadj_mode_state()->step, 0);
    EXPECT_EQ(prompt_text(), "ENTER FIRST WINDOW CORNER");
    // ... one in step 0 leaves the mode with nothing stored.
    drv.click(main, a.left + 100, a.top + 100, VK_RBUTTON);
    EXPECT_EQ(current_mode(), 0);
    // The mode made PROJECT the current section, so leaving it has to bring back both the section
    // and the absence of a current detail.
    EXPECT_EQ(current_section()->rec.number, roofa);
    EXPECT_EQ(current_detail(), -1);
    EXPECT_EQ(program_settings().draw_coverage, 101);
    EXPECT_TRUE(near(view().xmax, before.xmax) && near(view().ymin, before.ymin));
    double x1 = 0, y1 = 0;
    get_mem_org(0, x1, y1);
    EXPECT_EQ(x1, x0);
    EXPECT_EQ(y1, y0);
    EXPECT_EQ(project_flags().project_modified, 0);
    program_settings().draw_coverage = coverage;
}

TEST_F(Navigate, WindowAdjustOverviewOfAnEmptyProjectHoldsTheDigitizerArea)
{
    open_project();
    set_view(fitted(2000, 1500, 1000, 1000));
    start_mode(MODE_WINADJ, 0);
    ASSERT_NE(winadj_mode_state(), nullptr);
    // (A copy: the mode's state goes with the mode.)
    const WORLD_WINDOW o = winadj_mode_state()->overview;
    EXPECT_GE(o.xmax, 6000.0);
    EXPECT_GE(o.ymax, 4000.0);
    EXPECT_EQ(o.xmin, 0.0);
    EXPECT_EQ(o.ymin, 0.0);
    // The mode ended from outside gives the plan view its window back.
    end_mode();
    // The wide tolerance leaves room for fixaspect having widened the window. The second condition
    // is what tells the restored view from the overview.
    EXPECT_TRUE(near(view().xmax, 2000, 1000) && view().xmax < o.xmax);
}

TEST_F(Navigate, ModesWithoutAProjectSaySo)
{
    // The modes are installed without a project, so start_mode gets as far as their own refusal.
    install_view_modes();
    for (int mode : {MODE_ZOOM, MODE_WINADJ}) {
        msgbox_script::expect(IDOK, "No Project is currently open.");
        start_mode(mode, 0);
        // Nothing pending means the expected message box really came up.
        EXPECT_EQ(msgbox_script::pending(), 0u);
        EXPECT_EQ(current_mode(), 0);
    }
    EXPECT_EQ(is_winadjmode(), 0);
    msgbox_script::expect(IDOK, "No Project is currently open.");
    EXPECT_EQ(zoomcurrent_fn(main, 1, 0), 0);
}

TEST_F(Navigate, FramesLayOutTheirButtonsAndBars)
{
    const SCROLL_STATE& s = scroll_state();
    int b = GetSystemMetrics(SM_CXVSCROLL);
    RECT hf{}, hb{}, vf{}, vb{};
    GetClientRect(hframe(), &hf);
    // GetWindowRect gives screen coordinates. Differences such as the width can be used directly,
    // but the bar's top must be converted to the frame's client area before it is compared.
    GetWindowRect(s.hbar, &hb);
    GetClientRect(vframe(), &vf);
    GetWindowRect(s.vbar, &vb);
    // The zoom button is the square left at the horizontal bar's right end.
    EXPECT_EQ(hb.right - hb.left, hf.right - b);
    EXPECT_EQ(zoombutton_rect(hframe()).left, hf.right - b);
    // Plan and map buttons on top of the vertical bar.
    POINT top{vb.left, vb.top};
    ScreenToClient(vframe(), &top);
    // Two square buttons, one scroll bar width high, are stacked above the bar, so it starts at 2
    // * b and loses the same from its height.
    EXPECT_EQ(top.y, 2 * b);
    EXPECT_EQ(vb.bottom - vb.top, vf.bottom - 2 * b);
    EXPECT_EQ(planbutton_rect(vframe()).bottom, b);
    EXPECT_EQ(mapbutton_rect(vframe()).top, b);
    // Without a plan image the plan button stays greyed and takes no press.
    planbutton_update(1);
    EXPECT_EQ(s.plan_greyed, 1);
    RECT p = planbutton_rect(vframe());
    drv.mouse_down(vframe(), p.left + 3, p.top + 3);
    EXPECT_EQ(s.plan_held, 0);
    drv.mouse_up(vframe(), p.left + 3, p.top + 3);
}
