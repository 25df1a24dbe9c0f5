// The selection bar: typing a section name, Esc, clicks on the plan during
// an edit, the detail list, the buttons and the Quick Draw popup.
#include "planview/modes/appmsg.h"
#include "planview/modes/inputpnt.h"
#include "planview/bars/prompt.h"
#include "planview/bars/selbar.h"
#include "planview/hooks/viewhooks.h"
#include "model/lifecycle.h"
#include "model/points.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/store_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Fixture for the bar tests: each test gets a running shell with a new project, two sections and
// two details, and drives the bar through real mouse and key events. BARN is added last and is
// therefore the current section when a test begins, which several expectations rely on.
class SelectionBar : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        open_new_project(dir_.path().string() + "/");
        roofa_ = add_outline_section("ROOFA", SK_REGULAR, {1500, 1500, 2500, 1500, 2500, 2500});
        barn_ = add_outline_section("BARN", SK_REGULAR, {3000, 1200, 4000, 1200, 4000, 2000});
        // Each detail is two points followed by a separator at SEPARATOR_X, and prev threads every
        // new point to the one before it, with -1 for the first. The loop gives two details, one
        // from (3000, 1200) and one from (3100, 1200), both ending at (3500, 1600).
        int prev = -1;
        for (int i = 0; i < 2; ++i) {
            int a = add_pnt(PL_DETAILS, 3000 + 100 * i, 1200, 0, -1, 0, 0, 0, prev, -1);
            int b = add_pnt(PL_DETAILS, 3500, 1600, 0, -1, 0, 0, 0, a, -1);
            prev = add_pnt(PL_DETAILS, SEPARATOR_X, -1, 0, -1, 0, 0, 0, b, -1);
        }
        // The sections and points went straight into the model, so the bar's lists are filled
        // again before a test reads them.
        giline_refill();
        bar_ = giline_window();
        SetFocus(main);
    }
    // Hooks set by a test may capture its local variables by reference, and those are gone by now.
    // They are cleared before the shell is taken down, so nothing can call them during the
    // shutdown.
    void TearDown() override
    {
        view_hooks() = VIEW_HOOKS{};
        ref_point() = REF_POINT{};
        ShellTest::TearDown();
    }
    HWND box(int id) const { return GetDlgItem(bar_, id); }
    // The edit is a child window of the combo box and is found by hit testing near its top left
    // corner. If no child lay there, the combo box itself would come back.
    HWND section_edit() const { return ChildWindowFromPoint(box(GI_SECTIONBOX), POINT{5, 5}); }
    std::string section_text() const
    {
        char text[64] = {};
        GetWindowTextA(box(GI_SECTIONBOX), text, sizeof text);
        return text;
    }
    std::string current_name() const { return current_section() ? current_section()->rec.name : ""; }
    // Types a fresh text into the section box.
    void type_section(const std::string& text)
    {
        // The click opens the edit and gives it the focus, the old text is then dropped, and the
        // keys go to the focused window. The edit stays open, so the caller decides how it ends:
        // Enter, Esc or a click on the plan.
        drv.click(section_edit(), 5, 5);
        SetWindowTextA(section_edit(), "");
        drv.type(text);
    }
    POINT on_plan() const
    {
        const RECT& a = shell_state().plan_area;
        return POINT{(a.left + a.right) / 2, (a.top + a.bottom) / 2};
    }

    TempDir dir_;
    HWND bar_ = nullptr;
    int roofa_ = 0, barn_ = 0;
};

TEST_F(SelectionBar, TypedNamesMakeTheSectionCurrent)
{
    struct Case {
        const char* typed;
        const char* current;
    };
    // The cases run in order on one shell, each starting from the section the last one left. Case,
    // outer blanks and the "[R] " prefix do not matter, and an unknown name leaves ROOFA from the
    // third case current.
    const Case cases[] = {{"roofa", "ROOFA"}, {"[R] barn", "BARN"}, {"  Roofa ", "ROOFA"}, {"nosuch", "ROOFA"}};
    for (const Case& c : cases) {
        type_section(c.typed);
        drv.key(VK_RETURN);
        EXPECT_EQ(current_name(), c.current) << c.typed;
        // The box is rewritten with the name as stored, so "roofa" becomes "[R] ROOFA", and
        // "nosuch" is replaced too.
        EXPECT_EQ(section_text(), std::string("[R] ") + c.current) << c.typed;
        EXPECT_EQ(GetFocus(), main) << c.typed;
        EXPECT_EQ(giline_state().edit_open, 0);
    }
    // The reference point went to the section's first point.
    EXPECT_EQ(ref_point().x, 1500);
    EXPECT_EQ(ref_point().y, 1500);
}

TEST_F(SelectionBar, EscRestoresTheEntry)
{
    type_section("roofa");
    drv.key(VK_ESCAPE);
    EXPECT_EQ(current_name(), "BARN");
    EXPECT_EQ(section_text(), "[R] BARN");
    EXPECT_EQ(GetFocus(), main);
}

// A left click takes the typed name and a right click drops it. Either way the click is used up by
// the edit and does not reach the running mode.
TEST_F(SelectionBar, PlanClicksDuringAnEditOnlyFinishIt)
{
    set_current_mode(40);
    POINT p = on_plan();
    // Counts presses alone, so other messages the mode receives meanwhile do not disturb the
    // result.
    auto clicks = [] {
        int n = 0;
        for (const auto& m : modetest::messages())
            n += m.msg == WM_LBUTTONDOWN || m.msg == WM_RBUTTONDOWN;
        return n;
    };
    type_section("roofa");
    // The log is cleared once for both clicks, so the second count of 0 covers the left and the
    // right click together.
    modetest::messages().clear();
    drv.click(main, p.x, p.y);
    EXPECT_EQ(current_name(), "ROOFA");
    EXPECT_EQ(clicks(), 0);
    type_section("barn");
    drv.click(main, p.x, p.y, VK_RBUTTON);
    EXPECT_EQ(current_name(), "ROOFA");
    EXPECT_EQ(section_text(), "[R] ROOFA");
    EXPECT_EQ(clicks(), 0);
    // With no edit open the click reaches the mode.
    drv.click(main, p.x, p.y);
    ASSERT_FALSE(modetest::messages().empty());
    EXPECT_EQ(modetest::messages().back().msg, static_cast<UINT>(WM_LBUTTONDOWN));
    set_current_mode(0);
}

TEST_F(SelectionBar, DetailChosenFromTheListBecomesCurrent)
{
    HWND details = box(GI_DETAILBOX);
    EXPECT_EQ(SendMessageA(details, CB_GETCOUNT, 0, 0), 2);
    SetFocus(details);
    SendMessageA(details, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_EQ(giline_state().detail_dropped, 1);
    // CB_SETCURSEL sends no selection notice to the parent, so the bar has to take up the choice
    // when the list closes.
    SendMessageA(details, CB_SETCURSEL, 1, 0);
    SendMessageA(details, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(current_detail(), 1);
    EXPECT_EQ(giline_state().detail_dropped, 0);
    EXPECT_EQ(GetFocus(), main);
    // Enter while the list is down cancels; the close-up then finds the
    // current detail again.
    SetFocus(details);
    SendMessageA(details, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageA(details, CB_SETCURSEL, 0, 0);
    drv.key(VK_RETURN);
    EXPECT_EQ(current_detail(), 1);
    EXPECT_EQ(SendMessageA(details, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(GetFocus(), main);
}

// With the last of many sections current, the dropped list ends at its last
// entry and is filled from its top down: no room is left empty below.
TEST_F(SelectionBar, TheDroppedSectionListShowsTheLastEntryAmongOthers)
{
    for (int i = 0; i < 20; ++i) {
        const double x = 5000 + 100 * i;
        // With ROOFA and BARN this makes 22 sections. WING29 comes last both by age and by name,
        // and as the newest it is also the current one.
        add_outline_section(("WING" + std::to_string(10 + i)).c_str(), SK_REGULAR, {x, 5000, x + 50, 5000, x + 50, 5050});
    }
    giline_refill();
    HWND sections = box(GI_SECTIONBOX);
    const int count = static_cast<int>(SendMessageA(sections, CB_GETCOUNT, 0, 0));
    ASSERT_GE(count, 22);
    EXPECT_EQ(SendMessageA(sections, CB_GETCURSEL, 0, 0), count - 1);
    SendMessageA(sections, CB_SHOWDROPDOWN, TRUE, 0);
    // The list drops below the box: the rows its client area holds.
    RECT face{}, client{};
    GetWindowRect(sections, &face);
    // A screen point just below the box lies on the dropped list, which is a window of its own.
    // This is how the test gets its handle.
    HWND list = WindowFromPoint(POINT{face.left + 5, face.bottom + 5});
    ASSERT_NE(list, sections);
    GetClientRect(list, &client);
    // Integer division leaves out a row that is partly visible.
    const int rows = static_cast<int>(client.bottom / SendMessageA(sections, CB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(rows, 1);
    ASSERT_LT(rows, count);
    // With 22 entries and 8 rows, for example, the top index is 14 and entries 14 to 21 fill the
    // list. The bounds above make sure that the list really has to scroll.
    EXPECT_EQ(SendMessageA(sections, CB_GETTOPINDEX, 0, 0), count - rows);
    SendMessageA(sections, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(SelectionBar, ButtonsRunWhenReleasedOverThemOnly)
{
    RECT b = giline_button_rect(0);
    drv.mouse_move(bar_, b.left + 10, b.top + 5);
    EXPECT_EQ(prompt_text(), "Select Section");
    EXPECT_EQ(giline_state().hovered, 0);
    drv.mouse_move(bar_, b.right + 100, b.top + 5);
    EXPECT_EQ(prompt_text(), "");
    // Pressed, dragged off and released: nothing.
    drv.mouse_down(bar_, b.left + 10, b.top + 5);
    EXPECT_EQ(giline_state().held_down, 1);
    drv.mouse_move(bar_, b.right + 100, b.top + 5);
    // The button comes up as soon as the pointer leaves it, before the release, and that is why
    // the release does nothing.
    EXPECT_EQ(giline_state().held_down, 0);
    drv.mouse_up(bar_, b.right + 100, b.top + 5);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(giline_button_pressed(0), 0);
    // Released over it: the pick mode for a section starts.
    drv.click(bar_, b.left + 10, b.top + 5);
    EXPECT_EQ(current_mode(), 14);
    ASSERT_FALSE(modetest::messages().empty());
    EXPECT_EQ(modetest::messages().back().wparam, mode_value(14, 0));
    EXPECT_EQ(giline_button_pressed(0), 1);
    // The button stays down while its pick mode runs. This message, with the button's index as
    // wparam, lets it up again.
    SendMessageA(bar_, UM_GIBUTTONUP, 0, 0);
    EXPECT_EQ(giline_button_pressed(0), 0);
    end_mode();
}

TEST_F(SelectionBar, DuringAModeTheLabelsAreEtchedAndTheButtonsDead)
{
    // Counts the pixels of the etched label's grey inside the first button. UpdateWindow finishes
    // any pending painting first, as the pixels are read from the window itself.
    auto grey_pixels = [&] {
        UpdateWindow(bar_);
        HDC dc = GetDC(bar_);
        RECT b = giline_button_rect(0);
        int n = 0;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                n += GetPixel(dc, x, y) == RGB(144, 144, 144);
        ReleaseDC(bar_, dc);
        return n;
    };
    // The enabled bar may already hold some pixels of this grey, so the later count is compared
    // with this one plus a margin.
    int enabled_grey = grey_pixels();
    set_current_mode(40);
    giline_disable();
    EXPECT_FALSE(IsWindowEnabled(box(GI_SECTIONBOX)));
    EXPECT_GT(grey_pixels(), enabled_grey + 20);
    RECT b = giline_button_rect(1);
    // A known prompt shows whether hovering still writes its own text: over a dead button it must
    // stay.
    set_prompt("MODE PROMPT");
    drv.mouse_move(bar_, b.left + 10, b.top + 5);
    EXPECT_EQ(prompt_text(), "MODE PROMPT");
    modetest::messages().clear();
    drv.click(bar_, b.left + 10, b.top + 5);
    EXPECT_TRUE(modetest::messages().empty());
    EXPECT_EQ(giline_button_pressed(1), 0);
    giline_enable();
    set_current_mode(0);
}

TEST_F(SelectionBar, QuickDrawOffersTemplatesAndUnderlays)
{
    int toggled = -1;
    std::string applied;
    view_hooks().drawing_templates = [] { return std::vector<std::string>{"ESTIMATE", "PLOT"}; };
    view_hooks().apply_drawingtemplate = [&](const std::string& name) { applied = name; };
    view_hooks().underlay_shown = [](int which) { return which == 0 ? 1 : 0; };
    view_hooks().toggle_underlay = [&](int which) { toggled = which; };
    RECT b = giline_button_rect(3);
    // The menu is modal and runs inside the click, so its handler has to be registered beforehand.
    // Templates have ids from 200 and underlays from 100: 101 toggles underlay 1 and 201 applies
    // the second template, "PLOT". The five items are two templates, one item between the groups
    // and two underlays.
    drv.expect_menu([](test::MenuModal& m) {
        HMENU menu = m.menu();
        ASSERT_EQ(GetMenuItemCount(menu), 5);
        EXPECT_EQ(GetMenuItemID(menu, 0), 200u);
        EXPECT_EQ(GetMenuItemID(menu, 1), 201u);
        EXPECT_NE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_CHECKED, 0u);  // DXF shown
        EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION) & MF_CHECKED, 0u);
        m.choose(101);
    });
    drv.click(bar_, b.left + 10, b.top + 5);
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(giline_button_pressed(3), 0);
    drv.expect_menu([](test::MenuModal& m) { m.choose(201); });
    drv.click(bar_, b.left + 10, b.top + 5);
    EXPECT_EQ(applied, "PLOT");
    // No project: a message, no menu.
    closeproj(main, CLOSE_DISCARD);
    msgbox_script::expect(IDOK, "No Project is Currently Open.");
    drv.click(bar_, b.left + 10, b.top + 5);
    // Nothing left pending proves that the message box did come up.
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(SendMessageA(box(GI_SECTIONBOX), CB_GETCOUNT, 0, 0), 0);
}

}  // namespace
