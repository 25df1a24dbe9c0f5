// The main window: bar layout, minimum size, title, Undo/Redo items, the
// wheel, plan-view input routing and the mode messages.
#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/draw/redraw.h"
#include "app/shell/help.h"
#include "planview/draw/viewmap.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "objects/objwalk.h"
#include "model/undo.h"
#include "model/settings.h"
#include "platform/crt.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "tests/app/shell_fixture.h"

namespace {

using MainWindow = ShellTest;

int row_height()
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, standard_font());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight + 17;
}

::testing::AssertionResult rect_is(const RECT& r, int x, int y, int w, int h)
{
    if (r.left == x && r.top == y && r.right - r.left == w && r.bottom - r.top == h)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << r.left << "," << r.top << " " << r.right - r.left << "x"
                                         << r.bottom - r.top << ", wanted " << x << "," << y << " " << w << "x" << h;
}

TEST_F(MainWindow, BarsFollowTheLayoutOnEveryResize)
{
    set_placement(40, 30, 800, 600);
    ini_put_int("TOOLBARS", "toolwindows_num", 0);  // no docked strips
    start();
    static int redraws;
    redraws = 0;
    set_redraw_view([](int, int) { ++redraws; });
    EXPECT_FALSE(IsZoomed(main));
    const SHELL_STATE& s = shell_state();
    int h = row_height();
    int sh = GetSystemMetrics(SM_CYHSCROLL), sv = GetSystemMetrics(SM_CXVSCROLL);
    for (SIZE size : {SIZE{800, 600}, SIZE{520, 410}}) {
        SetWindowPos(main, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        drv.pump();
        RECT c{};
        GetClientRect(main, &c);
        int W = c.right, H = c.bottom;
        EXPECT_TRUE(rect_is(client_rect_of(s.giline), -1, -1, W - 149, h));
        EXPECT_TRUE(rect_is(client_rect_of(s.upcoord), W - 151, -1, 152, h));
        EXPECT_TRUE(rect_is(client_rect_of(s.cmdline), -1, H - h + 1, W - 149, h));
        EXPECT_TRUE(rect_is(client_rect_of(s.lowcoord), W - 151, H - h + 1, 152, h));
        // No docked tool windows: the band is the whole width.
        int t = h - 2, b = H - h + 1;
        EXPECT_TRUE(rect_is(client_rect_of(s.hscrollback), 0, b - sh, W, sh));
        EXPECT_TRUE(rect_is(client_rect_of(s.vscrollback), W - sv, t + 1, sv, b - t - sh - 1));
        EXPECT_EQ(s.plan_area.left, 0);
        EXPECT_EQ(s.plan_area.top, t + 1);
        EXPECT_EQ(s.plan_area.right, W - sv - 1);
        EXPECT_EQ(s.plan_area.bottom, b - sh - 1);
        BITMAP bm{};
        ASSERT_TRUE(GetObjectA(plan_backbuffer(), sizeof bm, &bm));
        EXPECT_EQ(s.backbuffer, plan_backbuffer());
        EXPECT_EQ(bm.bmWidth, W);
        EXPECT_EQ(bm.bmHeight, H);
    }
    // Without a project only the bars move: no redraw.
    EXPECT_EQ(redraws, 0);
    install_planview_redraw();
}

TEST_F(MainWindow, ResizeWithAProjectRefitsTheView)
{
    start();
    open_fake_project("/p/", "HOUSE");
    SendMessageA(main, WM_SIZE, 0, MAKELPARAM(700, 500));
    EXPECT_EQ(fake_plan_drawings(), 1);  // a full redraw
    // In window adjust the mode redraws its figures instead.
    clear_records();
    set_current_mode(11);
    SendMessageA(main, WM_SIZE, 0, MAKELPARAM(700, 500));
    ASSERT_FALSE(modetest::messages().empty());
    EXPECT_EQ(modetest::messages().back().msg, static_cast<UINT>(UM_REDRAWTEMP));
    set_current_mode(0);
}

TEST_F(MainWindow, DraggedEdgeStopsAt250)
{
    start();
    struct Case {
        WPARAM edge;
        RECT in;
        RECT out;
    };
    const Case cases[] = {
        {WMSZ_LEFT, {100, 100, 200, 500}, {-50, 100, 200, 500}},
        {WMSZ_RIGHT, {100, 100, 200, 500}, {100, 100, 350, 500}},
        {WMSZ_TOPLEFT, {100, 100, 200, 200}, {-50, -50, 200, 200}},
        {WMSZ_BOTTOMRIGHT, {100, 100, 200, 200}, {100, 100, 350, 350}},
        {WMSZ_BOTTOM, {100, 100, 500, 300}, {100, 100, 500, 350}},
        {WMSZ_RIGHT, {100, 100, 400, 400}, {100, 100, 400, 400}},
    };
    for (const Case& c : cases) {
        RECT r = c.in;
        EXPECT_EQ(SendMessageA(main, WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&r)), 1);
        EXPECT_TRUE(EqualRect(&r, &c.out)) << "edge " << c.edge << ": " << r.left << "," << r.top << ","
                                           << r.right << "," << r.bottom;
    }
}

TEST_F(MainWindow, TitleShowsVersionAndProject)
{
    start();
    char title[256];
    GetWindowTextA(main, title, sizeof title);
    EXPECT_STREQ(title, "Vantrel 9.18 (Build 00418)");
    open_fake_project("/home/u/roofs/", "HOUSE");
    set_maintitle();  // the life cycle's call reaches the main window
    GetWindowTextA(main, title, sizeof title);
    EXPECT_STREQ(title, "Vantrel 9.18 (Build 00418)    Project [/home/u/roofs/HOUSE]");
    program_settings().show_versioninfo = 0;
    EXPECT_EQ(main_title_text(), "Vantrel    Project [/home/u/roofs/HOUSE]");
    program_settings().show_versioninfo = 1;
}

TEST_F(MainWindow, UndoAndRedoItemsFollowTheHistory)
{
    start();
    HMENU change = GetSubMenu(GetMenu(main), 2);
    auto text_of = [&](UINT id) {
        char t[128] = {};
        GetMenuStringA(change, id, t, sizeof t, MF_BYCOMMAND);
        return std::string(t);
    };
    auto grey = [&](UINT id) { return (GetMenuState(change, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };

    // Opened as a user opens it: the items are set before they show.
    drv.expect_menu([&](test::MenuModal& m) {
        EXPECT_EQ(text_of(3405), "&Undo\tCtrl-Z");
        EXPECT_TRUE(grey(3405));
        EXPECT_EQ(text_of(3406), "&Redo\tCtrl-Y");
        EXPECT_TRUE(grey(3406));
        m.cancel();
    });
    user::track_menubar(main, 2);
    drv.pump();

    undo_list().position = 1;
    undo_list().top = 2;
    undo_list().entries[1].label = "Move";
    undo_list().entries[2].label = "Rotate";
    SendMessageA(main, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(change), 2);
    EXPECT_EQ(text_of(3405), "&Undo Move\tCtrl-Z");
    EXPECT_FALSE(grey(3405));
    EXPECT_EQ(text_of(3406), "&Redo Rotate\tCtrl-Y");
    EXPECT_FALSE(grey(3406));

    undo_list().position = 2;
    SendMessageA(main, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(change), 2);
    EXPECT_EQ(text_of(3405), "&Undo Rotate\tCtrl-Z");
    EXPECT_TRUE(grey(3406));

    std::string tip;
    undo_redo_text(1, tip);
    EXPECT_EQ(tip, "Undo: Rotate");
    undo_redo_text(2, tip);
    EXPECT_EQ(tip, "Redo: (Nothing)");

    // The right-click popup's wording.
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 3405, "x");
    AppendMenuA(popup, MF_STRING, 3406, "y");
    set_undo_redo_items(popup, 1);
    char t[64];
    GetMenuStringA(popup, 3405, t, sizeof t, MF_BYCOMMAND);
    EXPECT_STREQ(t, "Undo Rotate");
    GetMenuStringA(popup, 3406, t, sizeof t, MF_BYCOMMAND);
    EXPECT_STREQ(t, "Redo");
    DestroyMenu(popup);
    reset_undo_list();
}

TEST_F(MainWindow, WheelStepsEveryFullNotch)
{
    start();
    open_fake_project("/p/", "HOUSE");
    SetFocus(main);
    set_current_mode(40);
    planview_window() = WORLD_WINDOW{6000, 4000, 2000, 1000};
    fixaspect(planview_window().xmax, planview_window().ymax, planview_window().xmin, planview_window().ymin, 1);
    // Each step zooms in (or out) by 10 % a side: the width tells the steps.
    int count = 0;
    double width = planview_window().xmax - planview_window().xmin;
    auto steps = [&] {
        double now = planview_window().xmax - planview_window().xmin;
        if (now != width)
            ++count;
        if (now < width * 0.7)
            ++count;  // two steps at once
        if (now > width * 1.3)
            ++count;
        width = now;
        return count;
    };
    drv.wheel(60);
    EXPECT_EQ(steps(), 0);
    drv.wheel(60);
    EXPECT_EQ(steps(), 1);
    drv.wheel(240);
    EXPECT_EQ(steps(), 3);
    drv.wheel(-120);
    EXPECT_EQ(steps(), 4);
    // The mode follows the view with a fresh mouse move.
    ASSERT_FALSE(modetest::messages().empty());
    EXPECT_EQ(modetest::messages().back().msg, static_cast<UINT>(WM_MOUSEMOVE));
    // Window adjust keeps the view: no zoom.
    set_current_mode(11);
    drv.wheel(120);
    EXPECT_EQ(steps(), 4);
    set_current_mode(0);
}

TEST_F(MainWindow, PlanInputReachesTheMode)
{
    set_placement(0, 0, 640, 480);
    start();
    SetFocus(main);
    POINT inside{shell_state().plan_area.left + 50, shell_state().plan_area.top + 50};
    auto last = [] { return modetest::messages().back(); };

    // A double click in the idle mode reaches it as such: it picks what
    // lies under the cursor and draws the plan afresh.
    open_fake_project("/p/", "HOUSE");
    drv.double_click(main, inside.x, inside.y);
    EXPECT_EQ(fake_plan_drawings(), 1);
    EXPECT_TRUE(modetest::messages().empty());
    project_flags().project_open = 0;
    // In a mode every input reaches the mode ...
    set_current_mode(40);
    drv.advance_time(2000);
    drv.click(main, inside.x, inside.y);
    EXPECT_EQ(last().msg, static_cast<UINT>(WM_LBUTTONDOWN));
    // ... a double click as a single click.
    modetest::messages().clear();
    drv.advance_time(2000);
    drv.double_click(main, inside.x, inside.y);
    for (const auto& m : modetest::messages()) {
        EXPECT_NE(m.msg, static_cast<UINT>(WM_LBUTTONDBLCLK));
    }

    drv.key(VK_RIGHT);
    EXPECT_EQ(last().msg, static_cast<UINT>(WM_KEYDOWN));
    modetest::messages().clear();
    drv.key(VK_F1);  // help's key, not the mode's
    for (const auto& m : modetest::messages()) {
        EXPECT_NE(m.wparam, static_cast<WPARAM>(VK_F1));
    }
    set_current_mode(0);
}

TEST_F(MainWindow, MiddleButtonDragPansTheView)
{
    set_placement(0, 0, 640, 480);
    start();
    open_fake_project("/p/", "HOUSE");
    const RECT& a = shell_state().plan_area;
    WORLD_WINDOW w{5000, 4000, 1000, 1000};
    fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 0);
    set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
    planview_window() = w;
    WORLD_WINDOW before = planview_window();
    int x = a.left + 100, y = a.top + 100;
    drv.mouse_down(main, x, y, VK_MBUTTON);
    EXPECT_EQ(GetCapture(), main);
    drv.mouse_move(main, x + 20, y);
    double dx = 0;
    convert_toworld(20, dx);
    EXPECT_NEAR(planview_window().xmin - before.xmin, dx, 1e-6);
    EXPECT_NEAR(planview_window().ymin, before.ymin, 1e-6);
    set_current_mode(40);
    drv.mouse_up(main, x + 20, y, VK_MBUTTON);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(shell_state().panning);
    ASSERT_FALSE(modetest::messages().empty());
    EXPECT_EQ(modetest::messages().back().msg, static_cast<UINT>(WM_MOUSEMOVE));
    set_current_mode(0);
}

TEST_F(MainWindow, ModeMessagesKeepTheModeNumber)
{
    start();
    SendMessageA(main, UM_STARTMODE, mode_value(40), 0);
    EXPECT_EQ(current_mode(), 40);
    // The Reference Point mode interrupts and hands back.
    SendMessageA(main, UM_STARTMODE, mode_value(15), 0);
    EXPECT_EQ(current_mode(), 15);
    EXPECT_EQ(mode_state().pushed_mode, 40);
    SendMessageA(main, UM_ENDMODE, 0, 0);
    EXPECT_EQ(current_mode(), 40);
    EXPECT_EQ(mode_state().pushed_mode, 0);
    set_helptopic(100);
    SendMessageA(main, UM_ENDMODE, 0, 0);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(get_helptopic(), 0);
    // Unless the object walk was running: it ends alone and answers the
    // mode beneath as cancelled.
    register_submode(SUBMODE_OBJECTWALK, objectwalk_proc);
    set_current_mode(75);
    objectwalk_setflag(1);
    modetest::messages().clear();
    SendMessageA(main, UM_ENDMODE, 0, 0);
    EXPECT_EQ(current_mode(), 75);
    EXPECT_EQ(objectwalk_active(), 0);
    ASSERT_EQ(modetest::messages().size(), 1u);
    EXPECT_EQ(modetest::messages().back().msg, static_cast<UINT>(UM_WALKDONE));
    EXPECT_EQ(modetest::messages().back().wparam, 0u);
    register_submode(SUBMODE_OBJECTWALK, nullptr);
    SendMessageA(main, UM_ENDMODE, 0, 0);
    set_current_mode(40);
    for (UINT forwarded : {UM_RESETCURSOR, UM_WALKDONE, UM_SELDONE, UM_REDRAWTEMP}) {
        SendMessageA(main, forwarded, 1, 0);
        EXPECT_EQ(modetest::messages().back().msg, forwarded);
    }
    set_current_mode(0);
}

TEST_F(MainWindow, PlacementIsWrittenAndReadBack)
{
    set_placement(50, 40, 700, 500);
    start();
    SendMessageA(main, WM_CLOSE, 0, 0);
    drv.pump();
    int show = 0;
    RECT r{};
    read_windowplacement(show, r);
    EXPECT_EQ(show, SW_SHOW);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 700);
    // A corner on no monitor: the middle half of the primary work area.
    set_placement(5000, 40, 700, 500);
    read_windowplacement(show, r);
    EXPECT_EQ(r.left, 1024 / 4);
    EXPECT_EQ(r.right - r.left, 1024 / 2);
    ini_put_bool(INI_SECTION, "window_show", 1);
    read_windowplacement(show, r);
    EXPECT_EQ(show, SW_MAXIMIZE);
}

TEST_F(MainWindow, CloseEndsTheModeAndClosesTheProject)
{
    start();
    open_fake_project("/p/", "HOUSE");
    set_current_mode(24);
    SendMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_FALSE(modetest::messages().empty());
    EXPECT_EQ(modetest::messages().front().msg, static_cast<UINT>(UM_ENDMODE));
    EXPECT_EQ(project_flags().project_open, 0);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_TRUE(drv.quit_posted());
}

}  // namespace

namespace {

TEST_F(MainWindow, MenuBarGreysAndComesBack)
{
    start();
    HMENU bar = GetMenu(main);
    disable_menubar();
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        EXPECT_NE(GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED, 0u) << i;
    }
    enable_menubar();
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        EXPECT_EQ(GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED, 0u) << i;
    }
}

TEST_F(MainWindow, CenteredWindowKeepsItsSizeOnTheWorkArea)
{
    start();
    // The headless screen: 1024 x 768 with a 30-pixel task bar.
    HWND w = CreateWindowExA(0, "VANTREL:WORLDMAP", "", WS_POPUP, 3, 4, 200, 100, main, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    center_window(w);
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 412);
    EXPECT_EQ(r.top, 319);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 100);
    DestroyWindow(w);
}

TEST_F(MainWindow, SecondaryWindowsKeptInTheWorkArea)
{
    start();
    // The headless screen: 1024 x 768 with a 30-pixel task bar.
    int x = 900, y = 700;
    fit_to_workarea(x, y, 200, 100);
    EXPECT_EQ(x, 824);
    EXPECT_EQ(y, 638);
    x = -50;
    y = -10;
    fit_to_workarea(x, y, 2000, 100);  // wider than the screen: the left edge wins
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    HWND w = CreateWindowExA(0, "VANTREL:WORLDMAP", "", WS_POPUP | WS_VISIBLE, 1000, 100, 130, 130, main, nullptr,
                             nullptr, nullptr);
    keep_window_onscreen(w);
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 1024 - 130);
    EXPECT_EQ(r.top, 100);
    DestroyWindow(w);
}

// What a full disk at a write of the settings file says: the file and why.
std::string settings_full_disk_text()
{
    return "ERROR: The settings could not be saved to " + ini_file_path() +
           " (No space left on device); the file was left as it was.";
}

// A full disk at exit: the settings file cannot be written by the exit's
// writes (the program's keys, then the tool windows'), and the box that
// says so, naming the file and the reason, appears once.
TEST_F(MainWindow, AFullDiskAtExitReportsTheSettingsOnce)
{
    start();
    msgbox_script::clear_shown();
    const std::string text = settings_full_disk_text();
    drv.expect_msgbox(IDOK, text);
    crt::set_file_call_hook([](crt::FileCall call, const char*) {
        return call == crt::FileCall::Write || call == crt::FileCall::Sync ? ENOSPC : 0;
    });
    SendMessageA(main, WM_CLOSE, 0, 0);
    drv.pump();
    crt::set_file_call_hook({});
    ASSERT_EQ(msgbox_script::shown().size(), 1u);
    EXPECT_EQ(msgbox_script::shown().front().text, text);
    EXPECT_EQ(drv.pending(), 0u);
}

}  // namespace

namespace {

// Exit on a full disk after an earlier write of the settings failed and was
// reported: the exit's write, the last chance to keep them, is reported
// too (once, as the tool windows' writes after it stay quiet).
TEST_F(MainWindow, AFullDiskAtExitIsReportedAfterAnEarlierFailure)
{
    start();
    msgbox_script::clear_shown();
    const std::string text = settings_full_disk_text();
    drv.expect_msgbox(IDOK, text);
    drv.expect_msgbox(IDOK, text);
    crt::set_file_call_hook([](crt::FileCall call, const char*) {
        return call == crt::FileCall::Write || call == crt::FileCall::Sync ? ENOSPC : 0;
    });
    ini_put_int(INI_SECTION, "tbe_plotsize", 2);
    EXPECT_EQ(msgbox_script::shown().size(), 1u);
    SendMessageA(main, WM_CLOSE, 0, 0);
    drv.pump();
    crt::set_file_call_hook({});
    ASSERT_EQ(msgbox_script::shown().size(), 2u);
    for (const msgbox_script::Box& b : msgbox_script::shown())
        EXPECT_EQ(b.text, text);
    EXPECT_EQ(drv.pending(), 0u);
}

}  // namespace
