// The prompt line with its busy marker and menu hints, the coordinate
// read-outs, and the command-line bar over the prompt line.
#include <string>

#include "planview/modes/appmsg.h"
#include "planview/bars/prompt.h"
#include "planview/bars/selbar.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/headless/headless.h"
#include "platform/menu.h"
#include "tests/app/shell_fixture.h"

namespace {

// Fixture for the tests of the bars. The window gets its placement before start(), because the
// tests measure pixels and window positions. The program settings, the metric switch and the
// prompt are shared by the whole process, so they are put back after each test.
class Bars : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Copied before a test writes to the settings; program_settings() hands out the shared
        // object itself, so changes would otherwise reach the next test.
        saved_ = program_settings();
        set_placement(20, 20, 800, 500);
        start();
    }
    void TearDown() override
    {
        program_settings() = saved_;
        set_metric(0);
        set_prompt("");
        ShellTest::TearDown();
    }
    static RECT window_rect(HWND w)
    {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    static bool same(const RECT& a, const RECT& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    // Black pixels in a column of the prompt line's inside.
    int black_in_column(int x)
    {
        HWND p = prompt_window();
        HDC dc = GetDC(p);
        RECT c{};
        GetClientRect(p, &c);
        int n = 0;
        // Four rows at the top and four at the bottom are left out, so a frame drawn there is not
        // counted. A client height of 24 would give rows 4 to 19.
        for (int y = 4; y < c.bottom - 4; ++y)
            n += GetPixel(dc, x, y) == RGB(0, 0, 0);
        ReleaseDC(p, dc);
        return n;
    }
    PROGRAM_SETTINGS saved_;
};

TEST_F(Bars, PromptKeepsItsFirstHundredCharacters)
{
    std::string text;
    // The repeating alphabet makes a cut at the wrong place visible: index 99, the last one kept,
    // is 'V' (99 % 26 = 21), and the first one dropped is 'W'.
    for (int i = 0; i < 120; ++i)
        text += static_cast<char>('A' + i % 26);
    set_prompt(text.c_str());
    EXPECT_EQ(prompt_text(), text.substr(0, 100));
    // A null text is accepted and empties the line.
    set_prompt(nullptr);
    EXPECT_EQ(prompt_text(), "");
    // Saved while another prompt shows, and back.
    set_prompt("INPUT FIRST POINT");
    prompt_save();
    set_prompt("SELECT REFERENCE POINT");
    prompt_restore();
    EXPECT_EQ(prompt_text(), "INPUT FIRST POINT");
}

TEST_F(Bars, BusyMarkerFillsTheLineAndStartsAgain)
{
    RECT c{};
    GetClientRect(prompt_window(), &c);
    int inner = c.right - 10;
    prompt_busy_begin();
    EXPECT_EQ(prompt_busy().busy, 1);
    EXPECT_EQ(prompt_busy().marker, 1);
    // The marker begins at 1, so nine steps bring it to 10.
    for (int i = 0; i < 9; ++i)
        prompt_busy_step();
    EXPECT_EQ(prompt_busy().marker, 10);
    // Ten columns starting at x = 6 end at 6 + 9 = 15, so these three hold black while column 20,
    // beyond the marker, holds none.
    for (int x : {6, 10, 15})
        EXPECT_GT(black_in_column(x), 5) << x;
    EXPECT_EQ(black_in_column(20), 0);
    // From 10, this many further steps would carry the marker past the inner width, so a small
    // value afterwards proves that it wrapped. The white column 40 shows that the old filling was
    // wiped as well.
    for (int i = 0; i < inner; ++i)
        prompt_busy_step();
    // Past the inside's width the marker restarted from the left.
    EXPECT_LT(prompt_busy().marker, 20);
    EXPECT_EQ(black_in_column(40), 0);
    prompt_busy_end();
    EXPECT_EQ(prompt_busy().busy, 0);
    // Column 15 was black while the marker stood at 10, so this would catch an end that leaves the
    // marker painted.
    EXPECT_EQ(black_in_column(6 + 9), 0);
}

// The busy marker of a loop of many fast steps (the 3D scene's nodes)
// moves and repaints at most once in a tenth of a second.
TEST_F(Bars, BusyTicksStepAtMostTenTimesASecond)
{
    const unsigned saved = headless::tick_autoadvance();
    // With no automatic advance the clock moves through advance() alone, so the fifty ticks below
    // fall in the same instant.
    headless::set_tick_autoadvance(0);
    prompt_busy_begin();
    headless::advance(1000);
    prompt_busy_tick();
    // Read after the first tick, since that one may itself move the marker; what follows is
    // measured from here.
    const int first = prompt_busy().marker;
    for (int i = 0; i < 50; ++i)
        prompt_busy_tick();
    EXPECT_EQ(prompt_busy().marker, first);
    // The limit is tried from both sides: 99 ms after the last step is too early, and one more
    // millisecond makes the full 100.
    headless::advance(99);
    prompt_busy_tick();
    EXPECT_EQ(prompt_busy().marker, first);
    headless::advance(1);
    prompt_busy_tick();
    EXPECT_EQ(prompt_busy().marker, first + 1);
    prompt_busy_end();
    // This belongs to the headless platform and not to the settings, so the fixture's copy would
    // not bring it back.
    headless::set_tick_autoadvance(saved);
}

TEST_F(Bars, ReadoutsByKindAndDecimals)
{
    struct Case {
        int accuracy, metric, kind;
        double a, b;
        const char* text;
    };
    // Rows worth noting: an accuracy of 7 still prints four decimals, angles are rounded to whole
    // degrees whatever the accuracy, 3.25 at one decimal gives 3.2, and with metric on 10 ft is
    // shown as 10 * 0.3048 = 3.0480.
    const Case cases[] = {
        {7, 0, 0, 1.5, -2.25, "X: 1.5000 Y: -2.2500"}, {0, 0, 0, 1.5, -2.25, "X: 2 Y: -2"},
        {2, 0, 1, 10, 0, "Distance: 10.00"},          {2, 0, 2, 44.6, 0, "Angle: 45\xB0"},
        {3, 0, 3, 5, 53.13, "Dist: 5.000 Angle: 53\xB0"}, {1, 0, 4, 3.25, 1.5, "Acr: 3.2 Aw: 1.5"},
        {4, 1, 1, 10, 0, "Distance: 3.0480"},
    };
    for (const Case& c : cases) {
        program_settings().cb_accuracy = c.accuracy;
        set_metric(c.metric);
        coorddisp_setvalues(c.kind, c.a, c.b);
        EXPECT_EQ(lowcoord_text(), c.text) << c.kind << " " << c.accuracy;
    }
    // The last row left metric on; the world points below are expected in feet.
    set_metric(0);
    program_settings().cb_accuracy = 4;
    // Two world points (12.5 units a foot): the cursor 3 ft right of and
    // 4 ft above the origin.
    coorddisp_points(1000 - 37.5, 1000 - 50, 1000, 1000, 0);
    // World coordinates fall towards the right and upwards, so the difference is origin minus
    // cursor: 37.5 / 12.5 = 3 and 50 / 12.5 = 4. Kind 0 writes to the upper read-out, kinds 1 and
    // 2 to the lower.
    EXPECT_EQ(upcoord_text(), "X: 3.0000 Y: 4.0000");
    coorddisp_points(1000 - 37.5, 1000 - 50, 1000, 1000, 1);
    EXPECT_EQ(lowcoord_text(), "X: 3.0000 Y: 4.0000");
    coorddisp_points(1000 - 37.5, 1000 - 50, 1000, 1000, 2);
    // The same offsets as a polar reading: the root of 9 + 16 is 5, and the angle whose tangent is
    // 4/3 is 53.13, shown as 53.
    EXPECT_EQ(lowcoord_text(), "Dist: 5.0000 Angle: 53\xB0");
    coorddisp_points(0, 0, 1000, 1000, 5);  // no such kind
    // The points passed were different ones, so the old text shows that nothing was written.
    EXPECT_EQ(lowcoord_text(), "Dist: 5.0000 Angle: 53\xB0");
}

TEST_F(Bars, MenuHintsWhileNoModeRuns)
{
    program_settings().recent_projects[0] = "/jobs/HOUSE";
    // One menu selection: the prompt before it and the prompt expected after it. "KEPT" and "GONE"
    // tell a prompt left alone from one that was emptied.
    struct Case {
        UINT item, flags;
        bool menu;
        const char* before;
        const char* after;
    };
    // Item 1501 names the first recent project, set above. A greyed item leaves the prompt as it
    // is, while a popup empties it. Flags of 0xFFFF with a null menu are how Windows reports that
    // the menu has closed.
    const Case cases[] = {
        {2000, 0, true, "", "Add a New Roof Section to the Current Project"},
        {1501, 0, true, "", "Open Project /jobs/HOUSE"},
        {1500, 0, true, "", "Quit Vantrel"},
        {2000, MF_GRAYED, true, "KEPT", "KEPT"},
        {0, MF_POPUP, true, "GONE", ""},
        {0, 0xFFFF, false, "GONE", ""},
    };
    HMENU menu = GetMenu(main);
    for (const Case& c : cases) {
        set_prompt(c.before);
        SendMessageA(main, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(c.item), static_cast<WORD>(c.flags)),
                     reinterpret_cast<LPARAM>(c.menu ? menu : nullptr));
        EXPECT_EQ(prompt_text(), c.after) << c.item;
    }
    // While a mode runs the prompt line belongs to it, so the same item that gave a hint above
    // must not replace the text.
    set_current_mode(40);
    set_prompt("MODE");
    SendMessageA(main, WM_MENUSELECT, MAKEWPARAM(2000, 0), reinterpret_cast<LPARAM>(menu));
    EXPECT_EQ(prompt_text(), "MODE");
    set_current_mode(0);
}

TEST_F(Bars, ChoiceBarLiesOverThePromptLineAndFollowsIt)
{
    const char* five[] = {"&Sloped", "&Horizontal", "&Vertical", "&Right Angle", "&Mansard"};
    // The handler is queued before the call, because cmdline_choose does not return until the bar
    // is closed; the driver runs the handler in between.
    drv.expect_dialog("CmdlineDlg", [&](test::DialogModal& d) {
        EXPECT_TRUE(same(window_rect(d.hwnd()), window_rect(prompt_window())));
        RECT first = window_rect(d.item(100));
        for (int i = 0; i < 5; ++i) {
            RECT r = window_rect(d.item(100 + i));
            // Buttons 70 wide that start 85 apart leave gaps of 15. The bar with three choices
            // below uses 75 and 20 instead.
            EXPECT_EQ(r.right - r.left, 70) << i;
            EXPECT_EQ(r.left - first.left, 85 * i) << i;
        }
        EXPECT_EQ(GetFocus(), d.item(100));
        // The main window moves: the bar stays on the prompt line.
        RECT m = window_rect(main);
        SetWindowPos(main, nullptr, m.left + 40, m.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        EXPECT_TRUE(same(window_rect(d.hwnd()), window_rect(prompt_window())));
        // And it will not be moved elsewhere.
        SetWindowPos(d.hwnd(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        EXPECT_TRUE(same(window_rect(d.hwnd()), window_rect(prompt_window())));
        d.cancel();
    });
    // A cancel gives -1, since 0 already stands for the first choice.
    EXPECT_EQ(cmdline_choose(main, "CLOSE:", five, 5), -1);

    const char* three[] = {"&Yes", "&No", "A label longer than twenty"};
    drv.expect_dialog("CmdlineDlg", [&](test::DialogModal& d) {
        RECT a = window_rect(d.item(100)), b = window_rect(d.item(101));
        EXPECT_EQ(a.right - a.left, 75);
        EXPECT_EQ(b.left - a.right, 20);
        // The label is cut after twenty characters, and the twentieth is the space, so the
        // expected text ends in one.
        EXPECT_EQ(d.text(102), "A label longer than ");
        // The result is the button's id less 100, so button 101 returns 1.
        d.click(101);
    });
    EXPECT_EQ(cmdline_choose(main, "SAVE:", three, 3), 1);
    drv.expect_dialog("CmdlineDlg", [&](test::DialogModal& d) { d.ok(); });
    EXPECT_EQ(cmdline_choose(main, "SAVE:", three, 3), 0);  // Enter takes the first
}

TEST_F(Bars, ValueBarsReadTypedNumbers)
{
    set_prompt("INPUT POINT");
    double value = 12.5;
    drv.expect_dialog("CmdlineDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(prompt_text(), "");  // emptied under the bar
        EXPECT_EQ(d.text(100), "12.5");
        EXPECT_FALSE(d.exists(101));
        // Feet and inches are read as one number of feet: 20 + 6 / 12 = 20.5.
        d.set_text(100, "20'6\"");
        d.ok();
    });
    EXPECT_EQ(cmdline_getvalue(main, "DISTANCE:", value, UT_FEET), 1);
    EXPECT_DOUBLE_EQ(value, 20.5);
    drv.expect_dialog("CmdlineDlg", [&](test::DialogModal& d) {
        // Typed but cancelled: the result is 0 and the caller's variable keeps 20.5.
        d.set_text(100, "99");
        d.cancel();
    });
    EXPECT_EQ(cmdline_getvalue(main, "DISTANCE:", value, UT_FEET), 0);
    EXPECT_DOUBLE_EQ(value, 20.5);

    double h = 1, v = 2;
    drv.expect_dialog("CmdlineDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "1");
        EXPECT_EQ(d.text(101), "2");
        RECT a = window_rect(d.item(100)), b = window_rect(d.item(101));
        // The gap between the two fields leaves room for the second caption.
        EXPECT_GT(b.left, a.right + 40);
        d.set_text(100, "3");
        d.set_text(101, "4.25");
        d.ok();
    });
    EXPECT_EQ(cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET), 1);
    EXPECT_DOUBLE_EQ(h, 3);
    EXPECT_DOUBLE_EQ(v, 4.25);
    // Once a bar has closed, its window handle is null again.
    EXPECT_EQ(cmdline_dialog(), nullptr);
}

TEST_F(Bars, ClicksOnTheBarsFinishAnEditOfTheSelectionBar)
{
    // The click has to land on the window inside the section box, so that child is looked up by a
    // point within the box.
    HWND edit = ChildWindowFromPoint(GetDlgItem(giline_window(), GI_SECTIONBOX), POINT{5, 5});
    drv.click(edit, 5, 5);
    EXPECT_EQ(giline_state().edit_open, 1);
    drv.click(prompt_window(), 10, 5);
    EXPECT_EQ(giline_state().edit_open, 0);
    EXPECT_EQ(GetFocus(), main);
    drv.click(edit, 5, 5);
    // A right click on the coordinate read-out ends the edit just as a left click on the prompt
    // line does.
    drv.click(lowcoord_window(), 10, 5, VK_RBUTTON);
    EXPECT_EQ(giline_state().edit_open, 0);
}

}  // namespace
