// The interactive-mode framework in the running shell: the router and its
// sub-modes, the Reference Point mode over a running mode, the end of a
// mode, the default keys, the F2 walk request, the idle mode, and the two
// control subclasses.
#include <algorithm>

#include "planview/bars/toolwindows.h"
#include "app/shell/help.h"
#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/bars/prompt.h"
#include "planview/bars/selbar.h"
#include "planview/hooks/viewhooks.h"
#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/store_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Fixture for the tests that need a shell with global mode state. SetUp keeps a copy of the
// program settings, and TearDown puts that copy back and clears the hooks and the reference point.
// Sub-mode registrations and mode flags are not reset here, so a test that sets them undoes them
// at its end.
class Modes : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        saved_ = program_settings();
    }
    void TearDown() override
    {
        // The hooks go first, because tests install lambdas that capture their own locals by
        // reference. Those locals are gone once the test body returns, so a hook called during the
        // rest of the teardown would write to dead variables.
        view_hooks() = VIEW_HOOKS{};
        ref_point() = REF_POINT{};
        program_settings() = saved_;
        ShellTest::TearDown();
    }
    // A world window of 10 world units a pixel over the plan area.
    void map_plan()
    {
        const RECT& a = shell_state().plan_area;
        // The bounds go maximum first. A plan area 600 pixels wide gives x from 1000 to 7000, so
        // one pixel is exactly 10 units and the tests can work out their expected values by hand.
        WORLD_WINDOW w{1000 + 10.0 * (a.right - a.left), 1000 + 10.0 * (a.bottom - a.top), 1000, 1000};
        planview_window() = w;
        set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
    }
    POINT plan_centre() const
    {
        const RECT& a = shell_state().plan_area;
        return POINT{(a.left + a.right) / 2, (a.top + a.bottom) / 2};
    }
    POINT cursor_client() const
    {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(main, &p);
        return p;
    }
    // The messages mode received from index on.
    std::vector<UINT> received(int mode, std::size_t from = 0) const
    {
        // Tests take the size of the message log before an action and pass it as the start index,
        // so they see only what that action caused. The result keeps the order of arrival.
        std::vector<UINT> r;
        const auto& m = modetest::messages();
        for (std::size_t i = from; i < m.size(); ++i)
            if (m[i].mode == mode)
                r.push_back(m[i].msg);
        return r;
    }
    // The cursor is read from the window class, so comparing two handles shows whether a mode
    // changed it without moving the mouse.
    HCURSOR class_cursor() const { return reinterpret_cast<HCURSOR>(GetClassLongPtrA(main, GCLP_HCURSOR)); }

    PROGRAM_SETTINGS saved_;
};

// A drawing mode and the Reference Point mode as their owners write them.
void fake_drawing_mode(HWND, UINT msg, WPARAM wparam, LPARAM)
{
    // A cursor reset sets the cursor again but not the prompt. When a test finds the old prompt
    // back after an interruption, it was therefore not this procedure that restored it.
    if (msg == UM_STARTMODE || msg == UM_RESETCURSOR) {
        set_modecursor(CURSOR_CROSS);
        if (msg == UM_STARTMODE)
            set_prompt("INPUT FIRST POINT    A (Adjust), R (Reference)");
    } else if (msg == WM_KEYDOWN && wparam == 'R') {
        // The Reference Point mode is started from inside the running mode's own key handler, so
        // the switch of modes happens while that message is still being handled.
        start_mode(15, 0);
    }
}

void fake_refpoint_mode(HWND main, UINT msg, WPARAM, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        set_modecursor(CURSOR_SELECT);
        set_prompt("SELECT REFERENCE POINT (F2 to walk through list)");
    } else if (msg == WM_LBUTTONDOWN) {
        double x = 0, y = 0;
        // Mouse messages pack the client position as two signed 16-bit halves. Without the cast, a
        // position of -5 would be read as 65531.
        screentoworld(static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam)), x, y);
        move_refpoint_marked(x, y);
        // The point must be stored before the mode ends itself. Its own UM_ENDMODE then clears the
        // cursor and prompt, and what the interrupted mode had is put back after that.
        end_mode();
    } else if (msg == UM_ENDMODE) {
        set_modecursor(CURSOR_ARROW);
        set_prompt("");
    }
    (void)main;
}

// Follows one interruption from start to finish: mode 40 runs, R pushes it under mode 15, and a
// click takes the point and gives the plan back. Cursor, prompt, help topic and the messages mode
// 40 hears are checked at each stage.
TEST_F(Modes, ReferencePointInterruptsAModeAndGivesItBack)
{
    start();
    map_plan();
    // Key messages go to the window with the focus, so without this the R below would not reach
    // the mode through the main window.
    SetFocus(main);
    modetest::react(40, fake_drawing_mode);
    modetest::react(15, fake_refpoint_mode);
    SendMessageA(main, WM_COMMAND, 2000, 0);  // Add Roof Section
    ASSERT_EQ(current_mode(), 40);
    // Cursor and prompt are noted while mode 40 runs undisturbed, to be compared once it has the
    // plan again.
    HCURSOR cross = class_cursor();
    const std::string prompt = prompt_text();

    std::size_t mark = modetest::messages().size();
    drv.key('R');
    EXPECT_EQ(current_mode(), 15);
    EXPECT_EQ(mode_state().pushed_mode, 40);
    EXPECT_EQ(mode_state().refpoint_active, 1);
    EXPECT_EQ(get_helptopic(), 1004);
    EXPECT_EQ(prompt_text(), "SELECT REFERENCE POINT (F2 to walk through list)");
    EXPECT_NE(class_cursor(), cross);
    // The mode heard that it is interrupted, then nothing more.
    EXPECT_EQ(received(40, mark), (std::vector<UINT>{WM_KEYDOWN, UM_REFPOINTENTER}));
    mark = modetest::messages().size();
    POINT at = plan_centre();
    drv.mouse_move(main, at.x + 30, at.y - 20);
    EXPECT_TRUE(received(40, mark).empty());

    // Taking a point moves the reference point and hands the plan back.
    mark = modetest::messages().size();
    drv.click(main, at.x + 30, at.y - 20);
    // The expected point is converted from the clicked pixel by the same function the mode uses,
    // so the two results can be compared without a rounding allowance.
    double x = 0, y = 0;
    screentoworld(at.x + 30, at.y - 20, x, y);
    EXPECT_DOUBLE_EQ(ref_point().x, x);
    EXPECT_DOUBLE_EQ(ref_point().y, y);
    EXPECT_EQ(current_mode(), 40);
    EXPECT_EQ(mode_state().pushed_mode, 0);
    EXPECT_EQ(mode_state().refpoint_active, 0);
    EXPECT_EQ(prompt_text(), prompt);
    EXPECT_EQ(class_cursor(), cross);
    EXPECT_EQ(get_helptopic(), 100);
    // The order matters: the cursor is reset before the mode is told that the interruption is
    // over. The button press that took the point is not passed on to mode 40, or it would also
    // count as the first point of the drawing.
    EXPECT_EQ(received(40, mark), (std::vector<UINT>{UM_RESETCURSOR, UM_REFPOINTLEAVE, WM_MOUSEMOVE}));
    // A second R, started while mode 15 runs, is ignored by the window.
    start_mode(15, 0);
    start_mode(15, 0);
    // If the second start pushed mode 15 over itself, mode 40 would be forgotten and the first
    // end_mode below would lead back to 15.
    EXPECT_EQ(mode_state().pushed_mode, 40);
    end_mode();
    EXPECT_EQ(current_mode(), 40);
    // Nothing is pushed any more, so this ends mode 40 itself and leaves the idle mode, 0.
    end_mode();
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(get_helptopic(), 0);
}

// With no mode to interrupt, the pushed mode stays 0. That is also the number of the idle mode, so
// ending mode 15 arrives at idle by the same route.
TEST_F(Modes, ReferencePointFromIdleReturnsToIdle)
{
    start();
    SendMessageA(main, WM_COMMAND, 10703, 0);
    EXPECT_EQ(current_mode(), 15);
    EXPECT_EQ(mode_state().pushed_mode, 0);
    EXPECT_EQ(get_helptopic(), 1004);
    end_mode();
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(get_helptopic(), 0);
    EXPECT_EQ(mode_state().refpoint_active, 0);
}

// Which procedure took a message.
int g_took = 0;
LRESULT take_selectdetail(HWND, UINT, WPARAM, LPARAM) { return g_took = 1; }
LRESULT take_select(HWND, UINT, WPARAM, LPARAM) { return g_took = 2; }
LRESULT take_objectwalk(HWND, UINT, WPARAM, LPARAM) { return g_took = 3; }
int g_walking = 0;
// The router asks for the object walk's state through a registered reader function, unlike the
// other two sub-modes, whose flags are set directly. This one answers from g_walking.
int objectwalk_flag() { return g_walking; }

// Runs the router over combinations of flags and modes. Select detail goes before select, select
// before the object walk, and the mode's own procedure comes last.
TEST_F(Modes, RouterGivesSubModesPrecedence)
{
    register_submode(SUBMODE_SELECTDETAIL, take_selectdetail);
    register_submode(SUBMODE_SELECT, take_select);
    register_submode(SUBMODE_OBJECTWALK, take_objectwalk);
    set_objectwalk_reader(objectwalk_flag);
    struct Case {
        int selectdetail, select, walk, mode;
        int took;      // 1..3 a sub-mode, 4 the mode's procedure, 0 dropped
    };
    // The last row shows that an active sub-mode takes the message even when the mode number has
    // no procedure: mode 300 alone drops it, but with select on the answer is 2.
    const Case cases[] = {
        {1, 1, 1, 40, 1}, {0, 1, 1, 40, 2}, {0, 0, 1, 40, 3}, {0, 0, 0, 40, 4},
        {0, 0, 0, 22, 0}, {0, 0, 0, 87, 0}, {0, 0, 0, 300, 0}, {0, 1, 0, 300, 2},
    };
    register_modeproc(22, nullptr);  // one of the numbers without a procedure
    for (const Case& c : cases) {
        set_selectdetail_flag(c.selectdetail);
        set_selectmode_flag(c.select);
        g_walking = c.walk;
        set_current_mode(c.mode);
        g_took = 0;
        modetest::messages().clear();
        dispatch_modeproc(nullptr, WM_MOUSEMOVE, 0, 0);
        // A sub-mode shows up in g_took and a mode's procedure in the message log. For {0, 0, 1,
        // 40} g_took is 3; for {0, 0, 0, 40} it stays 0 but the log has an entry, giving 4; for
        // mode 22 both are empty, giving 0.
        int took = g_took ? g_took : (modetest::messages().empty() ? 0 : 4);
        EXPECT_EQ(took, c.took) << c.selectdetail << c.select << c.walk << " mode " << c.mode;
    }
    set_selectdetail_flag(0);
    set_selectmode_flag(0);
    g_walking = 0;
    // The reader and the procedures are global and Modes::TearDown leaves them alone, so they are
    // taken out here before another test dispatches a message.
    set_objectwalk_reader(nullptr);
    for (SUBMODE s : {SUBMODE_SELECTDETAIL, SUBMODE_SELECT, SUBMODE_OBJECTWALK})
        register_submode(s, nullptr);
    set_current_mode(0);
}

// Everything a mode may have changed is first put in its changed state, so each check after
// mode_finish_ui shows a real restoration and not a default that was there all along.
TEST_F(Modes, FinishingAModeRestoresTheInterface)
{
    start();
    toolbar_setbutton(2000, 1);  // the mode's button, pressed when it started
    set_modecursor(CURSOR_CROSS);
    set_prompt("PICK");
    disable_menubar();
    giline_disable();
    mode_finish_ui(0, 2000);
    EXPECT_EQ(plan_cursor_name(), "");
    EXPECT_EQ(prompt_text(), "");
    HMENU bar = GetMenu(main);
    // Each top-level menu is checked by position, because disabling the bar greys its entries one
    // by one.
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        EXPECT_EQ(GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED, 0u) << i;
    }
    EXPECT_EQ(giline_state().disabled, 0);
    // The flag and the real window are both checked, since the bar's state could say enabled while
    // its combo box still refuses input.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(giline_window(), GI_SECTIONBOX)));
    EXPECT_EQ(toolbar_buttonenabled(2000), 1);
    EXPECT_EQ(find_toolbutton(2000)->state, 0);
    // Kind 1 releases the selection bar's button instead.
    RECT b = giline_button_rect(1);
    // A real click is used so that button 1 is truly pressed and mode 14 truly runs before the
    // release is tested.
    drv.click(giline_window(), b.left + 5, b.top + 5);
    EXPECT_EQ(current_mode(), 14);
    EXPECT_EQ(giline_button_pressed(1), 1);
    mode_finish_ui(1, 1);
    EXPECT_EQ(giline_button_pressed(1), 0);
    end_mode();
}

// The keys move the cursor by the snap step in world units, but a step smaller than a pixel would
// leave it where it is. Small steps are therefore repeated until the pixel changes.
TEST_F(Modes, ArrowKeysStepTheCursorByWholeStepsAtLeastAPixel)
{
    start();
    map_plan();  // 10 world units a pixel
    // At this scale a foot is 12.5 world units: six feet are 75 units, or 7.5 pixels, which the
    // last case expects as 8. One inch is about a tenth of a pixel.
    set_plan_scale(0.125);
    set_current_mode(40);
    POINT c = plan_centre();
    struct Case {
        double snapval;
        int key, dx, dy;
    };
    // The offsets are screen pixels, with y growing downward. Home, End, Page Up and Page Down are
    // the diagonals, as they lie on the numeric keypad.
    const Case cases[] = {
        // One inch (1.04 units): whole steps until the pixel changes.
        {0, VK_PRIOR, 1, -1}, {0, VK_LEFT, -1, 0}, {0, VK_RIGHT, 1, 0}, {0, VK_UP, 0, -1},
        {0, VK_DOWN, 0, 1},   {0, VK_HOME, -1, -1}, {0, VK_END, -1, 1}, {0, VK_NEXT, 1, 1},
        // Six feet (75 units): one step, seven or eight pixels.
        {72, VK_RIGHT, 8, 0},
    };
    for (const Case& k : cases) {
        program_settings().snapval = k.snapval;
        // Each case starts again from the centre, so the offsets don't add up from one key to the
        // next.
        drv.mouse_move(main, c.x, c.y);
        double ox = 0, oy = 0;
        screentoworld(c.x, c.y, ox, oy);
        mode_defaultkeys(main, k.key, ox, oy);
        // The cursor position is read only after the queue has been emptied, so that messages
        // caused by the key have been handled.
        drv.pump();
        POINT now = cursor_client();
        EXPECT_EQ(now.x - c.x, k.dx) << k.snapval << " key " << k.key;
        EXPECT_EQ(now.y - c.y, k.dy) << k.snapval << " key " << k.key;
    }
    // Enter clicks at the cursor in the plan area only; Esc always.
    modetest::messages().clear();
    mode_defaultkeys(main, VK_RETURN, 0, 0);
    drv.pump();
    EXPECT_EQ(received(40).back(), static_cast<UINT>(WM_LBUTTONDOWN));
    drv.mouse_move(main, c.x, 2);  // over the selection bar row
    modetest::messages().clear();
    mode_defaultkeys(main, VK_RETURN, 0, 0);
    drv.pump();
    std::vector<UINT> got = received(40);
    EXPECT_TRUE(std::find(got.begin(), got.end(), WM_LBUTTONDOWN) == got.end());
    // The log is not cleared between the two keys. The right button press from Esc must still be
    // the last entry after 'A', which shows that 'A' sent nothing to the mode.
    mode_defaultkeys(main, VK_ESCAPE, 0, 0);
    mode_defaultkeys(main, 'A', 0, 0);  // not one of the keys
    drv.pump();
    EXPECT_EQ(received(40).back(), static_cast<UINT>(WM_RBUTTONDOWN));
    // Outside the plan area the cursor is not moved.
    EXPECT_EQ(set_cursor_world(main, planview_window().xmax + 500, planview_window().ymin), 0);
    set_current_mode(0);
}

// Starting a walk fills the shared request, turns the select sub-mode on and sends it a message.
// The points it finds are read back from the same request.
TEST_F(Modes, WalkRequestGoesToTheSelectSubMode)
{
    start();
    register_submode(SUBMODE_SELECT, take_select);
    // A stale result is planted so that the 0 expected below proves that the start clears it.
    walklist_request().result = 1;
    g_took = 0;
    walklist_start(6, 1, 1);
    EXPECT_EQ(g_took, 2);
    EXPECT_EQ(selectmode_active(), 1);
    const WALKLIST_REQUEST& r = walklist_request();
    EXPECT_EQ(r.kind, 6);
    EXPECT_EQ(r.value, 1);
    EXPECT_EQ(r.option, 1);
    EXPECT_EQ(r.result, 0);
    // Different values go into point and partner, so a getter that read the wrong one of the two
    // would be noticed.
    walklist_request().point.x = 42;
    walklist_request().partner.x = 43;
    POINT_REC p, q;
    walklist_get_point(p);
    walklist_get_partnerpoint(q);
    EXPECT_EQ(p.x, 42);
    EXPECT_EQ(q.x, 43);
    set_selectmode_flag(0);
    register_submode(SUBMODE_SELECT, nullptr);
}

TEST_F(Modes, IdleMouseShowsTheOffsetFromTheReferencePoint)
{
    start();
    map_plan();
    program_settings().snapval = 12;
    program_settings().cb_accuracy = 2;
    // One foot is 12.5 units here, so the offsets of 25 and 37.5 units used below are exactly 2
    // and 3 feet, whole steps of the 12 inch snap.
    set_plan_scale(0.125);
    double seen_x = 0;
    view_hooks().update_planwindow = [&](double x, double) { seen_x = x; };
    POINT c = plan_centre();
    double cx = 0, cy = 0;
    screentoworld(c.x, c.y, cx, cy);
    // The cursor 2 ft right of and 3 ft above the reference point (world x
    // grows leftward, y downward).
    ref_point() = REF_POINT{cx + 25, cy + 37.5};
    drv.mouse_move(main, c.x, c.y);
    EXPECT_EQ(upcoord_text(), "X: 2.00 Y: 3.00");
    // The hook receives the cursor's world position, not the offset shown in the text.
    EXPECT_DOUBLE_EQ(seen_x, cx);
    // No reference point: without a project nothing, with one the plan
    // area's bottom-left corner.
    ref_point() = REF_POINT{};
    drv.mouse_move(main, c.x + 1, c.y);
    // The text is the one from the previous move: with neither a reference point nor a project it
    // is left as it was, not blanked.
    EXPECT_EQ(upcoord_text(), "X: 2.00 Y: 3.00");
    open_fake_project("/p/", "HOUSE");
    const RECT& a = shell_state().plan_area;
    drv.mouse_move(main, a.left + 25, a.bottom - 20);  // 250 and 200 units: whole steps
    // 250 / 12.5 is 20 feet across from the corner and 200 / 12.5 is 16 feet up.
    EXPECT_EQ(upcoord_text(), "X: 20.00 Y: 16.00");
    project_flags().project_open = 0;
}

// One double click looks for a detail, a section and an object. The sections and details are
// placed so that each click has one clear answer, and the selection bar must follow.
TEST_F(Modes, IdleDoubleClickPicksSectionAndDetail)
{
    TempDir dir;
    start();
    open_new_project(dir.path().string() + "/");
    map_plan();
    // Points are given as x, y pairs. BARN is added first, so SHED, added last, is the current
    // section when the clicks begin.
    int barn = add_outline_section("BARN", SK_REGULAR, {1500, 1500, 2500, 1500, 2500, 2500});
    add_outline_section("SHED", SK_REGULAR, {3000, 1200, 4000, 1200, 4000, 2000});
    // Each record is added after the index of the one before it, and -1 starts the list. A
    // separator closes each run of two points, which is what makes them count as two details.
    int prev = -1;
    for (int i = 0; i < 2; ++i) {
        int a = add_pnt(PL_DETAILS, 3000 + 100 * i, 1200, 0, -1, 0, 0, 0, prev, -1);
        int b = add_pnt(PL_DETAILS, 3500, 1600, 0, -1, 0, 0, 0, a, -1);
        prev = add_pnt(PL_DETAILS, SEPARATOR_X, -1, 0, -1, 0, 0, 0, b, -1);
    }
    ASSERT_EQ(count_details(), 2);
    giline_refill();
    // The start value differs from the id the pick hook reports, so a 7 later shows that the
    // result went from one hook to the other.
    int picked_id = -2;
    view_hooks().objects_pick = [](int, int, int& id, int& kind) {
        id = 7;
        kind = 1;
        return 1;
    };
    view_hooks().set_currentobject = [&](int id, int) { picked_id = id; };
    program_settings().selectboxsize = 0;  // 40 world units each way
    auto pixel = [](double x, double y) {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        return POINT{sx, sy};
    };
    // Over a detail of the current section (the start of the second run,
    // clear of the first): that detail, same section.
    POINT c = pixel(3100, 1200);
    drv.double_click(main, c.x, c.y);
    EXPECT_EQ(std::string(current_section()->rec.name), "SHED");
    EXPECT_EQ(current_detail(), 1);
    EXPECT_EQ(SendMessageA(GetDlgItem(giline_window(), GI_DETAILBOX), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(picked_id, 7);
    // Over another section: it becomes current, the reference point moves
    // to its first point, the bar follows.
    drv.advance_time(1000);
    c = pixel(2300, 1700);  // inside the barn
    drv.double_click(main, c.x, c.y);
    ASSERT_EQ(current_section()->rec.number, barn);
    // Details belong to the section that was left, so the change of section also drops the detail
    // selection.
    EXPECT_EQ(current_detail(), -1);
    EXPECT_EQ(ref_point().x, 1500);
    EXPECT_EQ(ref_point().y, 1500);
    char text[32] = {};
    GetWindowTextA(GetDlgItem(giline_window(), GI_SECTIONBOX), text, sizeof text);
    EXPECT_STREQ(text, "[R] BARN");
}

// A plain window holding the controls of the subclass tests.
LRESULT holder_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_COMMAND && HIWORD(wparam) == LBN_SELCHANGE)
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, GetWindowLongPtrA(hwnd, GWLP_USERDATA) + 1);
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Two tests call this, and the class stays registered for the life of the process. A second
// registration fails, but the window can still be created from the first.
HWND make_holder()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = holder_proc;
    wc.lpszClassName = "ModesTestHolder";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "ModesTestHolder", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    return w;
}

TEST_F(Modes, NameBoxesTakeOnlyNameCharactersInUpperCase)
{
    HWND holder = make_holder();
    struct Case {
        int allow_period;
        const char* typed;
        const char* shown;
    };
    // The third case mixes both kinds: * ? / and : are dropped, while the space, brackets, braces
    // and other signs stay. The period depends on the flag.
    const Case cases[] = {{0, "roof.a", "ROOFA"}, {1, "roof.a", "ROOF.A"}, {0, "a*b?c/d: [e]_{f}~@`", "ABCD [E]_{F}~@`"}};
    for (const Case& c : cases) {
        HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 10, 10, 200, 200,
                                     holder, reinterpret_cast<HMENU>(100), nullptr, nullptr);
        subclass_nameedit(combo, c.allow_period);
        // The typing has to go to the edit control inside the combo box, which is the child found
        // near its top left corner.
        SetFocus(ChildWindowFromPoint(combo, POINT{5, 5}));
        drv.type(c.typed);
        char text[64] = {};
        GetWindowTextA(combo, text, sizeof text);
        EXPECT_STREQ(text, c.shown) << c.typed;
        DestroyWindow(combo);
    }
    DestroyWindow(holder);
}

TEST_F(Modes, ShiftClickSelectsARangeOfTheList)
{
    HWND holder = make_holder();
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL | LBS_NOTIFY, 10, 10, 150,
                                200, holder, reinterpret_cast<HMENU>(101), nullptr, nullptr);
    for (int i = 0; i < 8; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("ROOF " + std::to_string(i)).c_str()));
    subclass_rangelistbox(list);
    // Item 2 is both selected and given the caret, so it is the start from which the shift click
    // on item 6 extends the range.
    SendMessageA(list, LB_SETSEL, TRUE, 2);
    SendMessageA(list, LB_SETCARETINDEX, 2, 0);
    RECT item{};
    SendMessageA(list, LB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&item));
    SetWindowLongPtrA(holder, GWLP_USERDATA, 0);
    drv.key_down(VK_SHIFT);
    drv.click(list, item.left + 5, item.top + 2);
    drv.key_up(VK_SHIFT);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0, i >= 2 && i <= 6) << i;
    }
    EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 6);
    // Changing the selection by message does not notify the parent in a list box, so the subclass
    // has to see to it that the owner hears of the new range.
    EXPECT_GE(GetWindowLongPtrA(holder, GWLP_USERDATA), 1);
    DestroyWindow(holder);
}


// Who heard a redraw's notice, in order: "m<n>" mode n, "s" the select
// walk, "o" the object walk.
std::vector<std::string> g_notices;
LRESULT notice_select(HWND, UINT msg, WPARAM, LPARAM)
{
    if (msg == UM_REDRAWTEMP)
        g_notices.push_back("s");
    return 0;
}
LRESULT notice_objectwalk(HWND, UINT msg, WPARAM, LPARAM)
{
    if (msg == UM_REDRAWTEMP)
        g_notices.push_back("o");
    return 0;
}

// In this state the router alone would give a message to the select walk and stop there. A redraw
// must instead reach the pushed mode and both walks, in that order, and leave the mode and both
// flags as they were.
TEST_F(Modes, RedrawNoticeReachesTheModeUnderReferencePointThenTheWalks)
{
    start();
    open_fake_project("/p/", "HOUSE");
    register_submode(SUBMODE_SELECT, notice_select);
    register_submode(SUBMODE_OBJECTWALK, notice_objectwalk);
    set_objectwalk_reader(objectwalk_flag);
    view_hooks().objectwalk_setflag = [](int on) { g_walking = on; };
    modetest::react(40, [](HWND, UINT msg, WPARAM, LPARAM) {
        if (msg == UM_REDRAWTEMP)
            g_notices.push_back("m40");
    });
    struct Case {
        int notify;
        std::vector<std::string> heard;
    };
    const Case cases[] = {{1, {"m40", "s", "o"}}, {0, {}}};
    for (const Case& c : cases) {
        // The state of mode 15 over mode 40 is written directly, so no start messages are
        // involved.
        mode_state().mode_num = 15;
        mode_state().pushed_mode = 40;
        mode_state().refpoint_active = 1;
        set_selectmode_flag(1);
        g_walking = 1;
        g_notices.clear();
        redraw_view(0, c.notify);
        EXPECT_EQ(g_notices, c.heard) << c.notify;
        EXPECT_EQ(current_mode(), 15);
        EXPECT_EQ(selectmode_active(), 1);
        EXPECT_EQ(g_walking, 1);
    }
    set_selectmode_flag(0);
    g_walking = 0;
    set_objectwalk_reader(nullptr);
    view_hooks().objectwalk_setflag = nullptr;
    register_submode(SUBMODE_SELECT, nullptr);
    register_submode(SUBMODE_OBJECTWALK, nullptr);
    // The mode numbers were set by hand, so no end_mode clears them.
    mode_state() = MODE_STATE{};
}

// The walks over a mode end with it. Each mix of flags must reach at least one sub-mode, and the
// mode itself must still get its own end message.
TEST_F(Modes, EndingAModeEndsTheSubModesOverIt)
{
    start();
    register_submode(SUBMODE_SELECTDETAIL, take_selectdetail);
    register_submode(SUBMODE_SELECT, take_select);
    struct Case {
        int selectdetail, select;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{1, 1}}) {
        set_current_mode(40);
        set_selectdetail_flag(c.selectdetail);
        set_selectmode_flag(c.select);
        g_took = 0;
        modetest::messages().clear();
        modes_on_endmode(main, 0, 0);
        EXPECT_NE(g_took, 0) << c.selectdetail << c.select;
        EXPECT_EQ(selectdetail_active(), 0);
        EXPECT_EQ(selectmode_active(), 0);
        // The mode hears exactly one message. If a flag were still set when UM_ENDMODE is
        // dispatched, the router would hand it to the sub-mode and mode 40 would not be told.
        ASSERT_EQ(modetest::messages().size(), 1u);
        EXPECT_EQ(modetest::messages()[0].msg, static_cast<UINT>(UM_ENDMODE));
        EXPECT_EQ(modetest::messages()[0].mode, 40);
        EXPECT_EQ(current_mode(), 0);
        // The next start reaches the new mode, not a walk that has gone.
        g_took = 0;
        set_current_mode(41);
        dispatch_modeproc(main, UM_STARTMODE, 0, 0);
        EXPECT_EQ(g_took, 0);
        set_current_mode(0);
    }
    register_submode(SUBMODE_SELECTDETAIL, nullptr);
    register_submode(SUBMODE_SELECT, nullptr);
}

}  // namespace
