// The tool windows in the running shell: the arrangement read from and
// written to the settings file, the strips' layout and geometry, pressing
// buttons, the greying during modes, the right-click menu, and the
// Toolwindows Settings dialog.
#include "planview/bars/toolwindows.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/mainwnd.h"
#include "planview/modes/appmsg.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/resource.h"
#include "tests/app/shell_fixture.h"

namespace {

using Ids = std::vector<int>;

// Starting the shell is left to the tests: they call put() first, because start() builds the
// strips from the TOOLBARS section as it then stands. Values put afterwards would not shape the
// strips under test.
class Toolwindows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        set_placement(0, 0, 1000, 800);  // tall enough for the left strip in one lane
    }

    // Writes one whole number into the settings section that holds the strip arrangement. Used
    // before start().
    static void put(const char* key, int value) { ini_put_int("TOOLBARS", key, value); }

    // Finds a strip by id in list 0, the arrangement on screen. The reference points into that
    // list, so a test that rebuilds the strips must copy the hwnd beforehand and call window()
    // again afterwards.
    static const TOOLWINDOW_REC& window(int id)
    {
        for (const TOOLWINDOW_REC& tw : toolwindow_list(0))
            if (tw.id == id)
                return tw;
        // Static because a reference to it is returned. ADD_FAILURE marks the test failed but lets
        // it run on, so the caller still needs a record to read.
        static TOOLWINDOW_REC none;
        ADD_FAILURE() << "no tool window " << id;
        return none;
    }

    // The client point in the middle of a command's button on a strip.
    static POINT button_point(const TOOLWINDOW_REC& tw, int command)
    {
        // toolwindow_buttonpos takes indices, the toolbar's place in the strip and the button's
        // place in the toolbar, while tw.toolbars holds toolbar ids. Hence the search keeps k and
        // i instead of the ids.
        for (std::size_t k = 0; k < tw.toolbars.size(); ++k) {
            const TOOLBAR_REC* tb = find_toolbar(tw.toolbars[k]);
            for (std::size_t i = 0; tb && i < tb->commands.size(); ++i)
                if (tb->commands[i] == command) {
                    POINT p = toolwindow_buttonpos(tw, static_cast<int>(k), static_cast<int>(i));
                    // Buttons are 24 pixels square, so 12 from the corner is the middle.
                    return POINT{p.x + 12, p.y + 12};
                }
        }
        ADD_FAILURE() << "no button " << command;
        // A point left of and above the strip, so that a later mouse call does not press some
        // other button by chance.
        return POINT{-100, -100};
    }
};

TEST_F(Toolwindows, WithoutACountTheFourDefaultStripsAppear)
{
    start();
    const auto& list = toolwindow_list(0);
    ASSERT_EQ(list.size(), 4u);
    // The list is compared in its stored order: entry 0 is id 1 on the left, entry 3 is id 4 at
    // the top. The toolbars are ids in the order in which they lie along the strip.
    struct Expected {
        int id, position;
        Ids toolbars;
    } expected[] = {{1, TW_LEFT, {0, 3, 2}},
                    {2, TW_RIGHT, {1, 7, 15}},
                    {3, TW_BOTTOM, {4, 5, 6}},
                    {4, TW_TOP, {9, 10, 11, 12, 13, 14}}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].id, expected[i].id);
        EXPECT_EQ(list[i].position, expected[i].position);
        EXPECT_EQ(Ids(list[i].toolbars.begin(), list[i].toolbars.end()), expected[i].toolbars);
        ASSERT_TRUE(IsWindow(list[i].hwnd));
        char cls[64];
        GetClassNameA(list[i].hwnd, cls, sizeof cls);
        EXPECT_STREQ(cls, "VANTREL:TOOLWINDOW");
        EXPECT_EQ(is_toolwindow(list[i].hwnd), 1);
    }
    EXPECT_EQ(show_toolbarnames(), 1);

    // The strips frame the plan area: top and bottom span the width, the
    // left and right ones the height between them.
    RECT top = client_rect_of(window(4).hwnd), left = client_rect_of(window(1).hwnd);
    RECT right = client_rect_of(window(2).hwnd), bottom = client_rect_of(window(3).hwnd);
    RECT client{};
    GetClientRect(main, &client);
    // The strip starts one pixel outside the client area and is two pixels wider than it, so its
    // left and right border lines fall out of sight.
    EXPECT_EQ(top.left, -1);
    EXPECT_EQ(top.right - top.left, client.right + 2);
    // A strip is 53 thick but takes up a pitch of 52: neighbours share one border line. The left
    // strip therefore starts on the last pixel row of the top one, at top.top + 52.
    EXPECT_EQ(top.bottom - top.top, 53);
    EXPECT_EQ(left.top, top.top + 52);
    EXPECT_EQ(left.bottom, bottom.top + 1);
    EXPECT_EQ(right.left, client.right - 52);
    // The plan starts just past the shared border line: 52 for the pitch and 1 for the line
    // itself.
    EXPECT_EQ(shell_state().plan_area.left, left.left + 52 + 1);
    EXPECT_EQ(shell_state().plan_area.top, top.top + 52 + 1);
}

TEST_F(Toolwindows, ACountOfZeroGivesNoStrip)
{
    // A stored zero is not the same as a missing key: without the key the four default strips
    // appear, with zero there are none.
    put("toolwindows_num", 0);
    start();
    EXPECT_TRUE(toolwindow_list(0).empty());
    // The children of the main window are walked as well as the list, so a strip window that was
    // created but not listed would be found too.
    HWND child = GetWindow(main, GW_CHILD);
    for (; child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[64];
        GetClassNameA(child, cls, sizeof cls);
        EXPECT_STRNE(cls, "VANTREL:TOOLWINDOW");
    }
    // The whole band between the bars goes to the plan.
    EXPECT_EQ(shell_state().plan_area.left, 0);
}

TEST_F(Toolwindows, DamagedValuesAreReadSoundly)
{
    // The count cannot be used as a loop bound or a size as it stands. Entries 4 to 8 are absent
    // here, and entry 9 must still be reached.
    put("toolwindows_num", 2000000000);  // far more than there are
    put("toolwindow1_id", 5);
    put("toolwindow1_position", 1);
    put("toolwindow1_numtoolbars", 3);
    put("toolwindow1_toolbar1", 8);   // no such toolbar: skipped
    put("toolwindow1_toolbar2", 99);  // out of range: Main
    put("toolwindow1_toolbar3", 3);
    put("toolwindow2_id", 6);
    put("toolwindow2_position", 0);
    put("toolwindow2_numtoolbars", 2000000000);
    // Writes ids 1 to 7 and then 9 to 13, leaving out 8. A strip holds at most ten toolbars, so 12
    // and 13 are dropped and the list ends with 9, 10, 11.
    for (int k = 1; k <= 12; ++k)
        put(("toolwindow2_toolbar" + std::to_string(k)).c_str(), k <= 7 ? k : k + 1);
    put("toolwindow3_id", 7);  // no toolbar: not created
    put("toolwindow3_numtoolbars", 0);
    put("toolwindow9_id", 5);  // the same id again replaces the first
    put("toolwindow9_position", 2);
    put("toolwindow9_numtoolbars", 1);
    put("toolwindow9_toolbar1", 12);
    start();
    const auto& list = toolwindow_list(0);
    ASSERT_EQ(list.size(), 2u);
    // Id 5 comes first, ahead of 6, although its final values were read from entry 9. Nothing of
    // entry 1 is left in it: the one toolbar is 12.
    EXPECT_EQ(list[0].id, 5);
    EXPECT_EQ(list[0].position, TW_LEFT);
    EXPECT_EQ(Ids(list[0].toolbars.begin(), list[0].toolbars.end()), Ids{12});
    EXPECT_EQ(list[1].id, 6);
    EXPECT_EQ(Ids(list[1].toolbars.begin(), list[1].toolbars.end()), (Ids{1, 2, 3, 4, 5, 6, 7, 9, 10, 11}));
}

// In the damaged-values test the entry with 8 and 99 is overwritten by a later one, so its
// toolbars are checked here. The 8 leaves no gap and the 99 turns into 0, so two stored toolbars
// give the list {0}.
TEST_F(Toolwindows, EightIsSkippedAndNinetyNineBecomesMain)
{
    put("toolwindows_num", 1);
    put("toolwindow1_id", 1);
    put("toolwindow1_position", 3);
    put("toolwindow1_numtoolbars", 2);
    put("toolwindow1_toolbar1", 8);
    put("toolwindow1_toolbar2", 99);
    ini_put_bool("TOOLBARS", "showtoolbarnames", 0);
    start();
    ASSERT_EQ(toolwindow_list(0).size(), 1u);
    EXPECT_EQ(Ids(toolwindow_list(0)[0].toolbars.begin(), toolwindow_list(0)[0].toolbars.end()), Ids{0});
    EXPECT_EQ(show_toolbarnames(), 0);
}

TEST_F(Toolwindows, TheArrangementIsWrittenAtShutdownAndReadBack)
{
    start();
    // A reference to the live record: the change below goes straight into the arrangement that is
    // written when the shell ends.
    TOOLWINDOW_REC& tw = toolwindow_list(0)[0];
    // Index -1 appends. The left strip had three toolbars, so 14 becomes the fourth and is looked
    // for under toolwindow1_toolbar4.
    toolwindow_puttoolbar(tw, -1, 14);
    show_toolbarnames() = 0;
    shelltest::finish(main);
    // The window is gone after finish(), so its handle is cleared until the second start().
    main = nullptr;
    int n = 0, names = 1, count = 0, last = 0;
    // The defaults passed here (-1, 0, 0 and 1) differ from the values expected below, so a key
    // that was never written fails the test instead of passing by its default.
    ini_get_int("TOOLBARS", "toolwindows_num", -1, n);
    ini_get_int("TOOLBARS", "toolwindow1_numtoolbars", 0, count);
    ini_get_int("TOOLBARS", "toolwindow1_toolbar4", 0, last);
    ini_get_bool("TOOLBARS", "showtoolbarnames", 1, names);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(last, 14);
    EXPECT_EQ(names, 0);
    shelltest::prepare();
    // The count stays 4 although entry 1 alone is put back. The entries without data give no
    // strip, which is why one strip is expected after the second start.
    ini_put_int("TOOLBARS", "toolwindows_num", n);  // prepare cleared the section: put back a part
    ini_put_int("TOOLBARS", "toolwindow1_id", 1);
    ini_put_int("TOOLBARS", "toolwindow1_position", 2);
    ini_put_int("TOOLBARS", "toolwindow1_numtoolbars", 4);
    for (int k = 1; k <= 4; ++k)
        ini_put_int("TOOLBARS", ("toolwindow1_toolbar" + std::to_string(k)).c_str(), Ids{0, 3, 2, 14}[k - 1]);
    start();
    ASSERT_EQ(toolwindow_list(0).size(), 1u);
    EXPECT_EQ(Ids(toolwindow_list(0)[0].toolbars.begin(), toolwindow_list(0)[0].toolbars.end()), (Ids{0, 3, 2, 14}));
}

TEST_F(Toolwindows, TwoTopStripsLieFiftyTwoPixelsApart)
{
    put("toolwindows_num", 2);
    // Both strips hold the same toolbar: a toolbar may appear on more than one strip.
    for (int i = 1; i <= 2; ++i) {
        std::string p = "toolwindow" + std::to_string(i);
        put((p + "_id").c_str(), i);
        put((p + "_position").c_str(), 0);
        put((p + "_numtoolbars").c_str(), 1);
        put((p + "_toolbar1").c_str(), 9);
    }
    start();
    RECT first = client_rect_of(window(1).hwnd), second = client_rect_of(window(2).hwnd);
    // 52 and not 53, because the second strip covers the last border line of the first.
    EXPECT_EQ(second.top - first.top, 52);
    EXPECT_EQ(shell_state().plan_area.top, second.top + 52 + 1);
}

TEST(ToolwindowLayout, AWindowTooLowOverlapsItsStrips)
{
    // Laid out without windows: only the arithmetic.
    free_toolwindows(0);
    int none[] = {0};
    add_toolwindow(0, 1, TW_TOP, 1, none);
    add_toolwindow(0, 2, TW_TOP, 1, none);
    int l, t, r, b;
    layout_toolwindows(0, 500, 20, 140, l, t, r, b);
    // Stacked in full, two strips would bring t to 20 + 2 * 52 = 124, as in the second layout
    // below. With the lower edge at 140 it stops at 89 instead, which leaves 51 pixels for the
    // plan.
    EXPECT_EQ(t, 140 - 51);  // the second could not fit below the first
    // Without a left strip l is -1, the border line just outside the client area, and a strip adds
    // its pitch of 52 to it. On the right the start value is the full width, 500.
    EXPECT_EQ(l, -1);
    EXPECT_EQ(r, 500);
    EXPECT_EQ(b, 140);
    // These join the two top strips already in the list; the next layout places all four, now with
    // enough height.
    add_toolwindow(0, 3, TW_LEFT, 1, none);
    add_toolwindow(0, 4, TW_RIGHT, 1, none);
    layout_toolwindows(0, 500, 20, 600, l, t, r, b);
    EXPECT_EQ(t, 20 + 104);
    EXPECT_EQ(l, -1 + 52);
    EXPECT_EQ(r, 500 - 52);
    free_toolwindows(0);
}

TEST(ToolwindowLayout, ToolbarsThatDoNotFitStartAFurtherLane)
{
    // No shell runs here to fill the tables, and the toolbar lengths are worked out from their
    // buttons, so both must be filled before the layout.
    init_buttontable();
    init_toolbartable();
    free_toolwindows(0);
    // Each length is 27 for the name plus 24 for each pair of buttons: Main 27 + 8 * 24 = 219,
    // Inspect 27 + 6 * 24 = 171, Dimen 27 + 5 * 24 = 147. The sum is 219 + 20 + 171 + 20 + 147 =
    // 577.
    int left[] = {0, 3, 2};  // Main 219, Inspect 171, Dimen 147 long, 20 apart: 577
    int top[] = {9, 10};
    add_toolwindow(0, 1, TW_LEFT, 3, left);
    add_toolwindow(0, 2, TW_TOP, 2, top);
    int l, t, r, b;
    // Everything fits: one lane each, as thick as ever.
    layout_toolwindows(0, 800, 0, 52 + 578, l, t, r, b);
    // References into list 0. They stay good because no strip is added from here on, and they show
    // the new values after each further layout.
    const TOOLWINDOW_REC& v = toolwindow_list(0)[0];
    const TOOLWINDOW_REC& h = toolwindow_list(0)[1];
    EXPECT_EQ(v.room, 577);
    EXPECT_EQ(toolwindow_lanes(v), 1);
    EXPECT_EQ(l, -1 + 52);
    // Dimen starts after Main, Inspect and two gaps, at 430. Its first button comes 27 further on,
    // below the name.
    EXPECT_EQ(toolwindow_buttonpos(v, 2, 0).y, 219 + 20 + 171 + 20 + 27);
    // A pixel shorter: Dimen starts a second column, the strip is a pitch
    // thicker and the plan gives way.
    layout_toolwindows(0, 800, 0, 52 + 577, l, t, r, b);
    // The room is now 576, one less than the 577 needed. A toolbar is not split: Dimen moves to
    // the next lane as a whole.
    EXPECT_EQ(toolwindow_lanes(v), 2);
    EXPECT_EQ(toolwindow_thickness(v), 53 + 52);
    EXPECT_EQ(l, -1 + 104);
    // Lanes count from 0, and the second argument is the toolbar's index in the strip. Inspect
    // still ends at 410 and stays in the first lane.
    EXPECT_EQ(toolwindow_lane(v, 1), 0);
    EXPECT_EQ(toolwindow_lane(v, 2), 1);
    // The second column lies one pitch of 52 to the right, and the position along the strip starts
    // again from the top.
    EXPECT_EQ(toolwindow_buttonpos(v, 2, 0).x, 52 + 1);
    EXPECT_EQ(toolwindow_buttonpos(v, 2, 0).y, 27);
    // Index 9 is odd, so it is the second button of its pair: 1 + 24 = 25 within the column.
    EXPECT_EQ(toolwindow_buttonpos(v, 2, 9).x, 52 + 25);
    // The end is measured within the toolbar's own lane: 147, not 577.
    EXPECT_EQ(toolwindow_toolbarend(v, 2), 147);
    // A right-click in the second column names its toolbar; beyond it, none.
    EXPECT_EQ(toolwindow_dropindex(v, 60, 100), 2);
    // Inspect runs to 219 + 20 + 171 = 410, so 400 is still on it and 450 is past it.
    EXPECT_EQ(toolwindow_dropindex(v, 10, 400), 1);
    EXPECT_EQ(toolwindow_dropindex(v, 10, 450), 2);  // past a lane's last toolbar: the next one
    // Past the end of Dimen at 147, and no toolbar follows it, hence -1.
    EXPECT_EQ(toolwindow_dropindex(v, 60, 200), -1);
    // A narrow window: the top strip takes two rows, the left one is shorter.
    layout_toolwindows(0, 250, 0, 52 + 577, l, t, r, b);
    EXPECT_EQ(toolwindow_lanes(h), 2);
    EXPECT_EQ(t, 104);
    // The second row of the top strip takes another 52 from the left strip: 629 - 104 - 1 = 524.
    // Main and Inspect need 410 and still share a lane, so two lanes remain enough.
    EXPECT_EQ(v.room, 52 + 577 - 104 - 1);
    EXPECT_EQ(toolwindow_lanes(v), 2);
    free_toolwindows(0);
}

TEST(ToolwindowGeometry, NamesOffMoveTheButtonsAndShortenEveryToolbar)
{
    init_buttontable();
    init_toolbartable();
    // Records made by hand, in no list and without a window: the geometry functions work from
    // position, toolbars and the global names switch.
    TOOLWINDOW_REC h, v;
    h.position = TW_TOP;
    h.toolbars = {0, 1};
    v.position = TW_LEFT;
    v.toolbars = {0, 1};
    show_toolbarnames() = 1;
    // Taken while the names are shown; the differences further down compare them with the ends
    // once the names are off.
    int h_end = toolwindow_toolbarend(h, 1), v_end = toolwindow_toolbarend(v, 1);
    // Along a horizontal strip the name takes 52 pixels, along a vertical one 27. Sixteen buttons
    // in pairs make 8 steps of 24, so Main ends at 244 here.
    EXPECT_EQ(toolwindow_toolbarend(h, 0), 52 + 8 * 24);  // Main: 16 buttons in pairs
    // Index 3 is the second button of the second pair: one step of 24 along the strip and the
    // lower of the two rows, at 25.
    EXPECT_EQ(toolwindow_buttonpos(h, 0, 3).x, 52 + 24);
    EXPECT_EQ(toolwindow_buttonpos(h, 0, 3).y, 25);
    // Past Main (27 + 192 = 219), the gap of 20 and the second toolbar's own name of 27: 266.
    EXPECT_EQ(toolwindow_buttonpos(v, 1, 0).y, 27 + 8 * 24 + 20 + 27);
    EXPECT_EQ(toolwindow_buttonpos(v, 1, 1).x, 25);
    show_toolbarnames() = 0;
    // Without the name the first button starts at 1 instead of 52 or 27, so a toolbar is 51
    // shorter on a horizontal strip and 26 shorter on a vertical one.
    EXPECT_EQ(toolwindow_buttonpos(h, 0, 0).x, 1);
    EXPECT_EQ(toolwindow_buttonpos(v, 0, 0).y, 1);
    EXPECT_EQ(h_end - toolwindow_toolbarend(h, 1), 2 * 51);  // both toolbars shorter
    EXPECT_EQ(v_end - toolwindow_toolbarend(v, 1), 2 * 26);
    // The switch is global. It goes back on because h_end, used below, was measured with the names
    // shown, and so that later tests find it on.
    show_toolbarnames() = 1;

    // Drop index: the first toolbar ending at or beyond the point.
    EXPECT_EQ(toolwindow_dropindex(h, toolwindow_toolbarend(h, 0), 5), 0);
    EXPECT_EQ(toolwindow_dropindex(h, toolwindow_toolbarend(h, 0) + 1, 5), 1);
    EXPECT_EQ(toolwindow_dropindex(h, h_end + 1, 5), -1);
}

TEST_F(Toolwindows, PressDragOffAndBackThenReleaseRunsTheCommandOnce)
{
    start();
    const TOOLWINDOW_REC& top = window(4);
    POINT p = button_point(top, 6800);  // Settings
    drv.mouse_down(top.hwnd, p.x, p.y);
    EXPECT_EQ(find_toolbutton(6800)->state, 1);
    // The capture keeps the mouse messages coming to the strip while the pointer is off the
    // button, so it can pop up and go down again.
    EXPECT_EQ(GetCapture(), top.hwnd);
    drv.mouse_move(top.hwnd, p.x + 60, p.y);  // off the button: it pops up
    EXPECT_EQ(find_toolbutton(6800)->state, 0);
    drv.mouse_move(top.hwnd, p.x + 2, p.y);  // back: pressed again
    EXPECT_EQ(find_toolbutton(6800)->state, 1);
    int hubs = 0;
    // Announced before the release, because the dialog runs inside mouse_up and has to be answered
    // there. The handler also sees the state during the command, which is over by the time
    // mouse_up returns.
    drv.expect_dialog("SettingsDlg", [&](test::DialogModal& d) {
        ++hubs;
        EXPECT_EQ(find_toolbutton(6800)->state, 1);  // pressed while the hub is open
        d.click(IDOK);
    });
    drv.mouse_up(top.hwnd, p.x + 2, p.y);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(hubs, 1);
    EXPECT_EQ(find_toolbutton(6800)->state, 0);  // the dispatcher released it

    // Released elsewhere: nothing runs.
    drv.mouse_down(top.hwnd, p.x, p.y);
    drv.mouse_move(top.hwnd, p.x + 60, p.y);
    drv.mouse_up(top.hwnd, p.x + 60, p.y);
    EXPECT_EQ(hubs, 1);
    EXPECT_EQ(find_toolbutton(6800)->state, 0);
}

// These two are switches: the press changes the setting at once and takes no capture, and the
// release must not change it back. The button's state follows the setting, so it stays down while
// the mode is on.
TEST_F(Toolwindows, OrthoAndAttachActOnPress)
{
    start();
    const TOOLWINDOW_REC& left = window(1);
    for (int command : {10700, 10701}) {
        int before = command == 10700 ? program_settings().orthomode : program_settings().attachmode;
        POINT p = button_point(left, command);
        drv.mouse_down(left.hwnd, p.x, p.y);
        int after = command == 10700 ? program_settings().orthomode : program_settings().attachmode;
        EXPECT_NE(after, before) << command;
        EXPECT_EQ(GetCapture(), nullptr) << command;
        EXPECT_EQ(find_toolbutton(command)->state, after) << command;
        drv.mouse_up(left.hwnd, p.x, p.y);
        int released = command == 10700 ? program_settings().orthomode : program_settings().attachmode;
        EXPECT_EQ(released, after) << command;
    }
}

TEST_F(Toolwindows, HoverShowsTheStatusTextAndTheTips)
{
    start();
    const TOOLWINDOW_REC& left = window(1);
    POINT p = button_point(left, 2000);
    drv.mouse_move(left.hwnd, p.x, p.y);
    EXPECT_EQ(prompt_text(), "Add a New Roof Section to the Current Project");
    // current holds the command under the pointer and falls back to -1 when the pointer is on no
    // button.
    EXPECT_EQ(left.current, 2000);
    POINT u = button_point(left, 3405);
    drv.mouse_move(left.hwnd, u.x, u.y);
    // The undo text is put together with the step it would undo; in a fresh shell there is none.
    EXPECT_EQ(prompt_text(), "Undo: (Nothing)");
    // On a vertical strip the buttons start at 27, so a height of 5 is on the name.
    drv.mouse_move(left.hwnd, 40, 5);  // on the toolbar's name
    EXPECT_EQ(prompt_text(), "");
    EXPECT_EQ(left.current, -1);

    std::string tip;
    toolbar_tiptext(2000, tip);
    EXPECT_EQ(tip, "Add Roof Section");
    toolbar_tiptext(3406, tip);
    EXPECT_EQ(tip, "Redo: (Nothing)");
    // tip still holds the redo text at this point, so an unknown command must clear it and not
    // merely leave it alone.
    toolbar_tiptext(12345, tip);
    EXPECT_EQ(tip, "");
    // Every button has its tip and its status text.
    for (const TOOL_BUTTON& b : toolbutton_table()) {
        char text[80];
        EXPECT_GT(LoadStringA(nullptr, static_cast<UINT>(b.tip), text, sizeof text), 0) << b.command;
        EXPECT_GT(LoadStringA(nullptr, static_cast<UINT>(b.command), text, sizeof text), 0) << b.command;
    }

    // The hover tip window asks by screen point.
    POINT s = p;
    ClientToScreen(left.hwnd, &s);
    EXPECT_EQ(toolbar_button_at(s), 2000);
    POINT off{5, 5};
    ClientToScreen(main, &off);
    EXPECT_EQ(toolbar_button_at(off), -1);
}

TEST_F(Toolwindows, DuringAModeOnlyItsOptionButtonsLive)
{
    start();
    SendMessageA(main, WM_COMMAND, 2104, 0);  // Add Low Area
    // An assertion, since nothing below means anything unless the mode is running.
    ASSERT_NE(current_mode(), 0);
    toolbar_setoptions(0, 1, 0, 1, 0);  // the mode takes ortho and snap
    // 6800 and 2000 are ordinary commands and not among the options, so they are grey whatever the
    // mode asks for.
    for (auto [command, live] : {std::pair{10700, 1}, {10702, 1}, {10701, 0}, {10703, 0}, {6800, 0}, {2000, 0}})
        EXPECT_EQ(toolbar_buttonenabled(command), live) << command;

    const TOOLWINDOW_REC& top = window(4);
    POINT p = button_point(top, 6800);
    drv.mouse_down(top.hwnd, p.x, p.y);
    drv.mouse_up(top.hwnd, p.x, p.y);
    EXPECT_EQ(drv.pending(), 0u);  // no hub opened
    EXPECT_EQ(find_toolbutton(6800)->state, 0);

    set_prompt("PICK FIRST POINT");
    drv.mouse_move(top.hwnd, p.x, p.y);
    // Hovering over a grey button must not replace the prompt that the running mode has set.
    EXPECT_EQ(prompt_text(), "PICK FIRST POINT");
    drv.click(top.hwnd, p.x, p.y, VK_RBUTTON);  // no menu (the driver fails on one)

    // While the Reference Point mode runs its button is grey.
    toolbar_setoptions(0, 1, 1, 1, 1);
    // The option is switched on first, so that the grey below can come from refpoint_active alone.
    EXPECT_EQ(toolbar_buttonenabled(10703), 1);
    mode_state().refpoint_active = 1;
    EXPECT_EQ(toolbar_buttonenabled(10703), 0);
    mode_state().refpoint_active = 0;

    SendMessageA(main, UM_ENDMODE, 0, 0);
    mode_finish_ui(0, 2104);
    // 6800 was grey throughout the mode, so this shows that the end of the mode lifted it.
    EXPECT_EQ(toolbar_buttonenabled(6800), 1);
    EXPECT_EQ(toolbar_buttonenabled(10701), 1);
}

TEST_F(Toolwindows, RightClickReplacesAppendsOrRefuses)
{
    start();
    TOOLWINDOW_REC& bottom = toolwindow_list(0)[2];
    ASSERT_EQ(bottom.id, 3);
    // On the second toolbar (Chg Area, its name): replaced by Erase.
    int second = toolwindow_toolbarend(bottom, 0) + 30;
    // Expected before the click, because the menu runs inside it. The number chosen is the id of
    // the toolbar to put in.
    drv.expect_menu([](test::MenuModal& m) { m.choose(7); });
    drv.click(bottom.hwnd, second, 10, VK_RBUTTON);
    EXPECT_EQ(Ids(bottom.toolbars.begin(), bottom.toolbars.end()), (Ids{4, 7, 6}));
    // After the last toolbar: appended.
    int beyond = toolwindow_toolbarend(bottom, 2) + 10;
    drv.expect_menu([](test::MenuModal& m) { m.choose(7); });
    drv.click(bottom.hwnd, beyond, 10, VK_RBUTTON);
    EXPECT_EQ(Ids(bottom.toolbars.begin(), bottom.toolbars.end()), (Ids{4, 7, 6, 7}));
    // A full strip refuses with the message.
    bottom.toolbars = {6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
    // Each of the ten toolbars gets 51 shorter without its name, 510 in all, which brings the free
    // end of the strip much closer. The end is worked out after both changes, as it depends on
    // them.
    show_toolbarnames() = 0;
    int end = toolwindow_toolbarend(bottom, 9) + 10;
    drv.expect_menu([](test::MenuModal& m) { m.choose(7); });
    drv.expect_msgbox(IDOK, "Maximum number of toolbars reached.");
    drv.click(bottom.hwnd, end, 10, VK_RBUTTON);
    EXPECT_EQ(drv.pending(), 0u);
    // Size and last entry together show that the refused toolbar neither was added nor took the
    // place of one.
    EXPECT_EQ(bottom.toolbars.size(), 10u);
    EXPECT_EQ(bottom.toolbars.back(), 6);
}

TEST_F(Toolwindows, EveryButtonHasItsThreePictures)
{
    start();
    std::vector<std::vector<unsigned>> ups;
    for (const TOOL_BUTTON& b : toolbutton_table()) {
        std::vector<unsigned> seen[3];
        int k = 0;
        // A button has three bitmaps, named by its base name alone, with "_" and with "+". A
        // missing one ends the test, as there would be no pixels to compare.
        for (const char* suffix : {"", "_", "+"}) {
            rc::BitmapImage img;
            ASSERT_TRUE(rc::find_bitmap_image((b.bitmap + suffix).c_str(), img)) << b.bitmap << suffix;
            EXPECT_EQ(img.width, 24);
            EXPECT_EQ(img.height, 24);
            seen[k++] = img.pixels;
        }
        EXPECT_NE(seen[0], seen[1]) << b.bitmap;
        EXPECT_NE(seen[0], seen[2]) << b.bitmap;
        ups.push_back(seen[0]);
        // The plain picture is also loaded the way a program does it through GDI, and the handle
        // is deleted again for each button.
        HBITMAP h = LoadBitmapA(nullptr, b.bitmap.c_str());
        ASSERT_NE(h, nullptr);
        BITMAP info{};
        GetObjectA(h, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 24);
        DeleteObject(h);
    }
    // The number of buttons is fixed here, so adding or removing one means changing it.
    EXPECT_EQ(ups.size(), 131u);
    // std::unique finds equal neighbours only, so the pictures are sorted first to bring equal
    // ones together.
    std::sort(ups.begin(), ups.end());
    EXPECT_EQ(std::unique(ups.begin(), ups.end()), ups.end());  // no two alike
}

// ---- The Toolwindows Settings dialog ----

enum { L200 = 200, ADD = 201, DEL = 202, NAMES = 203, POS = 300, INS = 301, REM = 302, UP = 303, DOWN = 304,
       POSLIST = 305, TBLIST = 400, TBINS = 401, TBREM = 402, TBUP = 403, TBDOWN = 404, TOOLBARS = 405 };

// Keeps the order of the list, which the dialog's window list does not show because it is sorted
// by text.
Ids ids_of(const std::vector<TOOLWINDOW_REC>& list)
{
    Ids out;
    for (const TOOLWINDOW_REC& tw : list)
        out.push_back(tw.id);
    return out;
}

TEST_F(Toolwindows, CancelLeavesTheStripsAsTheyWere)
{
    start();
    // The handles are compared at the end: the same handles mean the strips were not even
    // destroyed and made again.
    std::vector<HWND> before;
    for (const TOOLWINDOW_REC& tw : toolwindow_list(0))
        before.push_back(tw.hwnd);
    drv.expect_dialog("ToolwindowsSettingsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(L200), (std::vector<std::string>{"Toolwindow 1", "Toolwindow 2", "Toolwindow 3",
                                                            "Toolwindow 4"}));
        EXPECT_EQ(d.items(POS), (std::vector<std::string>{"Left", "Right", "Top", "Bottom"}));
        EXPECT_EQ(d.items(POSLIST), std::vector<std::string>{"Toolwindow 1"});
        EXPECT_EQ(d.text(306), "Left T&oolwindows:");
        EXPECT_EQ(d.text(406), "Toolwindow 1 Tool&bars:");
        EXPECT_EQ(d.items(TBLIST), (std::vector<std::string>{"Main", "Inspect", "Dimen"}));
        EXPECT_EQ(d.items(TOOLBARS).size(), 15u);
        EXPECT_EQ(d.items(TOOLBARS)[1], "File");
        EXPECT_TRUE(d.checked(NAMES));
        // Left is the position that removed windows fall back to, so there is nothing to remove
        // from it.
        EXPECT_FALSE(d.enabled(REM));
        d.click(DEL);
        d.click(DEL);
        d.click(ADD);
        d.check(NAMES, false);
        d.cancel();
    });
    // The result is 1 although the dialog was cancelled, so it does not tell OK from Cancel.
    EXPECT_EQ(toolwindows_settingsdlg(main, 0), 1);
    EXPECT_EQ(drv.pending(), 0u);
    ASSERT_EQ(toolwindow_list(0).size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(toolwindow_list(0)[i].hwnd, before[i]);
    EXPECT_EQ(show_toolbarnames(), 1);
    // List 1 is the dialog's working copy; it is emptied once the dialog closes, while list 0 is
    // what the strips show.
    EXPECT_TRUE(toolwindow_list(1).empty());
}

TEST_F(Toolwindows, SettingsDialogEditsTheWorkingCopy)
{
    start();
    drv.expect_dialog("ToolwindowsSettingsDlg", [](test::DialogModal& d) {
        // Deleting id 2 of four and adding reuses 2.
        d.select(L200, "Toolwindow 2");
        d.click(DEL);
        EXPECT_EQ(d.items(L200), (std::vector<std::string>{"Toolwindow 1", "Toolwindow 3", "Toolwindow 4"}));
        EXPECT_EQ(d.selection(L200), 1);  // the entry at the same index
        d.click(ADD);
        EXPECT_EQ(d.items(L200).size(), 4u);
        EXPECT_EQ(d.items(L200)[d.selection(L200)], "Toolwindow 2");
        // The new window is appended to the working copy, yet shows second in the dialog, where
        // the names are sorted.
        EXPECT_EQ(ids_of(toolwindow_list(1)), (Ids{1, 3, 4, 2}));
        EXPECT_EQ(toolwindow_list(1).back().position, TW_LEFT);
        EXPECT_EQ(d.text(406), "Toolwindow 2 Tool&bars:");

        // Toolbars of the new window: insert after the selection, move, remove.
        d.select(TOOLBARS, "Help");
        // With no toolbar in the list yet the first one is simply added and becomes selected, so
        // Main goes in after it.
        d.click(TBINS);
        d.select(TOOLBARS, "Main");
        d.click(TBINS);
        EXPECT_EQ(d.items(TBLIST), (std::vector<std::string>{"Help", "Main"}));
        d.click(TBUP);
        EXPECT_EQ(d.items(TBLIST), (std::vector<std::string>{"Main", "Help"}));
        // The selection moves along with the toolbar, so the next click removes Main and not Help.
        EXPECT_EQ(d.selection(TBLIST), 0);
        d.click(TBREM);
        EXPECT_EQ(d.items(TBLIST), std::vector<std::string>{"Help"});

        // Two windows to Top, then a Left one inserted between them.
        d.select(POS, "Top");
        EXPECT_TRUE(d.enabled(REM));
        EXPECT_EQ(d.items(POSLIST), std::vector<std::string>{"Toolwindow 4"});
        // Window 1 was on the left. Inserting it takes it out of its old place and puts it behind
        // the selected window 4, with the position Top.
        d.select(L200, "Toolwindow 1");
        d.click(INS);
        EXPECT_EQ(d.items(POSLIST), (std::vector<std::string>{"Toolwindow 4", "Toolwindow 1"}));
        d.select(POSLIST, 0);
        d.select(L200, "Toolwindow 2");
        d.click(INS);
        EXPECT_EQ(d.items(POSLIST), (std::vector<std::string>{"Toolwindow 4", "Toolwindow 2", "Toolwindow 1"}));
        EXPECT_EQ(d.selection(POSLIST), 1);
        // The order within the whole list decides the order within a position. From {1, 3, 4, 2},
        // moving 1 behind 4 gives {3, 4, 1, 2}, and then moving 2 behind 4 gives {3, 4, 2, 1}.
        EXPECT_EQ(ids_of(toolwindow_list(1)), (Ids{3, 4, 2, 1}));

        // The last-but-one moved down goes to the end of the whole list.
        d.click(DOWN);
        EXPECT_EQ(ids_of(toolwindow_list(1)), (Ids{3, 4, 1, 2}));
        EXPECT_EQ(d.items(POSLIST), (std::vector<std::string>{"Toolwindow 4", "Toolwindow 1", "Toolwindow 2"}));
        d.select(POSLIST, 1);
        d.click(UP);
        // Moving up puts window 1 right before 4, the one ahead of it at the same position. Window
        // 3, on the right, keeps its place.
        EXPECT_EQ(ids_of(toolwindow_list(1)), (Ids{3, 1, 4, 2}));

        // Removing a Top window makes it the last Left one.
        d.select(POSLIST, 0);
        d.click(REM);
        EXPECT_EQ(ids_of(toolwindow_list(1)), (Ids{3, 4, 2, 1}));
        EXPECT_EQ(toolwindow_list(1).back().position, TW_LEFT);
        EXPECT_EQ(d.items(POSLIST), (std::vector<std::string>{"Toolwindow 4", "Toolwindow 2"}));
        EXPECT_EQ(d.selection(POSLIST), 0);
        d.cancel();
    });
    toolwindows_settingsdlg(main, 0);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(ids_of(toolwindow_list(0)), (Ids{1, 2, 3, 4}));
}

TEST_F(Toolwindows, SettingsDialogLimitsAndSortedList)
{
    put("toolwindows_num", 2);
    put("toolwindow1_id", 2);
    // Ten is the most a strip holds, so this one is full from the start.
    put("toolwindow1_numtoolbars", 10);
    for (int k = 1; k <= 10; ++k)
        put(("toolwindow1_toolbar" + std::to_string(k)).c_str(), 1);
    put("toolwindow2_id", 10);
    put("toolwindow2_numtoolbars", 1);
    put("toolwindow2_toolbar1", 0);
    start();
    drv.expect_dialog("ToolwindowsSettingsDlg", [this](test::DialogModal& d) {
        // Sorted by text: 10 before 2.
        EXPECT_EQ(d.items(L200), (std::vector<std::string>{"Toolwindow 10", "Toolwindow 2"}));
        d.select(L200, "Toolwindow 2");
        // Announced just before the click that raises it, since the message box runs inside that
        // click.
        drv.expect_msgbox(IDOK, "Maximum number of toolbars reached.");
        d.click(TBINS);
        EXPECT_EQ(d.items(TBLIST).size(), 10u);
        // Two windows plus seven make nine, the most there can be, so the next click is refused.
        for (int i = 0; i < 7; ++i)
            d.click(ADD);
        EXPECT_EQ(d.items(L200).size(), 9u);
        drv.expect_msgbox(IDOK, "Maximum number of toolwindows reached.");
        d.click(ADD);
        EXPECT_EQ(d.items(L200).size(), 9u);
        // Reset to Default gives the four default windows, names shown.
        d.click(101);
        EXPECT_EQ(d.items(L200).size(), 4u);
        EXPECT_TRUE(d.checked(NAMES));
        d.cancel();
    });
    toolwindows_settingsdlg(main, 0);
    EXPECT_EQ(drv.pending(), 0u);
    // The list on screen keeps the order of the settings file, 2 before 10, and has lost nothing
    // to the reset in the cancelled dialog.
    EXPECT_EQ(ids_of(toolwindow_list(0)), (Ids{2, 10}));
}

TEST_F(Toolwindows, OkRebuildsTheStrips)
{
    start();
    // Copied now, because OK replaces the records and window(4) would then give the new handle.
    // Window 4 itself is not edited, yet its strip is made anew like the others.
    HWND old_top = window(4).hwnd;
    drv.expect_dialog("ToolwindowsSettingsDlg", [](test::DialogModal& d) {
        d.select(L200, "Toolwindow 1");
        d.click(DEL);
        d.select(POS, "Top");
        d.select(L200, "Toolwindow 2");
        d.click(INS);  // after Toolwindow 4, the one selected in 305
        d.check(NAMES, false);
        d.click(100);
    });
    toolwindows_settingsdlg(main, 0);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_FALSE(IsWindow(old_top));
    const auto& list = toolwindow_list(0);
    // From {2, 3, 4} after the deletion, window 2 moves behind 4.
    EXPECT_EQ(ids_of(list), (Ids{3, 4, 2}));
    for (const TOOLWINDOW_REC& tw : list)
        EXPECT_TRUE(IsWindow(tw.hwnd));
    EXPECT_EQ(show_toolbarnames(), 0);
    // Two top strips now; nothing on the left.
    RECT first = client_rect_of(window(4).hwnd), second = client_rect_of(window(2).hwnd);
    EXPECT_EQ(second.top - first.top, 52);
    EXPECT_EQ(shell_state().plan_area.left, 0);
    EXPECT_EQ(shell_state().plan_area.top, second.top + 53);

    // Deleting every window and OK: no strip; written as zero at shutdown.
    drv.expect_dialog("ToolwindowsSettingsDlg", [](test::DialogModal& d) {
        // A deletion leaves the entry at the same index selected, so repeated clicks empty the
        // list without a new selection.
        for (int i = 0; i < 3; ++i)
            d.click(DEL);
        d.click(100);
    });
    toolwindows_settingsdlg(main, 0);
    EXPECT_TRUE(toolwindow_list(0).empty());
    write_toolwindows();
    // -1 would mean that the key is missing, and a missing count brings the default strips back at
    // the next start. The zero must really be written.
    int n = -1;
    ini_get_int("TOOLBARS", "toolwindows_num", -1, n);
    EXPECT_EQ(n, 0);
}

TEST_F(Toolwindows, TheStripMenuOpensTheSettingsDialog)
{
    start();
    const TOOLWINDOW_REC& right = window(2);
    bool opened = false;
    // 16 is the menu entry that opens the dialog; the smaller numbers used elsewhere choose
    // toolbars.
    drv.expect_menu([](test::MenuModal& m) { m.choose(16); });
    drv.expect_dialog("ToolwindowsSettingsDlg", [&](test::DialogModal& d) {
        opened = true;
        d.click(100);  // OK: the strip that opened it is made anew
    });
    // Copied before the click: the dialog's OK replaces the records, so right must not be used
    // once the click has returned.
    HWND old = right.hwnd;
    drv.click(right.hwnd, 20, 40, VK_RBUTTON);
    EXPECT_TRUE(opened);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_FALSE(IsWindow(old));
    ASSERT_EQ(toolwindow_list(0).size(), 4u);
    for (const TOOLWINDOW_REC& tw : toolwindow_list(0))
        EXPECT_TRUE(IsWindow(tw.hwnd));
}

}  // namespace
