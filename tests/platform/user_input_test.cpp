// Mouse routing, capture, double clicks, wheel, cursor, key state and the
// keyboard hook.
#include "platform/headless/headless.h"
#include "tests/platform/window_fixture.h"

using namespace wintest;

namespace {

// Feeds synthetic mouse and keyboard input through the headless backend and checks which window
// receives which message. The tests make windows with top() and child(), drive them through drv
// and read the recorded messages back with count() and of(); set_handler() lets a test answer a
// message itself, while std::nullopt passes it on. Where setup messages would disturb the counts,
// log().clear() follows the pump that drains them. The two hook tests share hook_log(), g_hook and
// g_eat_f2, which outlive a test, so they clear the log first and unhook at the end.
class Input : public WindowTest {};

// The halves of an LPARAM are unsigned words. The casts to SHORT keep positions left of or above
// the client area negative: 0xFFFF reads as -1, not 65535.
POINT point_of(LPARAM l) { return POINT{static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))}; }

TEST_F(Input, MouseGoesToTheWindowUnderItOrToTheCapture)
{
    HWND a = top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
    HWND b = top(300, 0, 200, 200, WS_POPUP | WS_VISIBLE);
    HWND kid = child(a, 5, 50, 50, 20, 20);
    drv.pump();
    log().clear();
    // The driver takes client coordinates of the window it is given: 55,55 in a falls in the child
    // at 50,50, which therefore sees 5,5.
    drv.mouse_move(a, 55, 55);
    ASSERT_EQ(count(kid, WM_MOUSEMOVE), 1);
    EXPECT_EQ(point_of(of(kid, WM_MOUSEMOVE)[0].lparam).x, 5);
    EXPECT_EQ(count(a, WM_MOUSEMOVE), 0);

    // Capture is taken on the press and given up on the release, so the move between the two is
    // the captured one.
    set_handler([](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_LBUTTONDOWN)
            SetCapture(h);
        if (m == WM_LBUTTONUP)
            ReleaseCapture();
        return std::nullopt;
    });
    drv.mouse_down(a, 10, 10);
    EXPECT_EQ(GetCapture(), a);
    drv.mouse_move(b, 20, 30);  // over b, captured by a
    EXPECT_EQ(count(b, WM_MOUSEMOVE), 0);
    // b starts at x 300, so 20,30 in b is 320,30 on the screen, and the same in a, whose client
    // area starts at 0,0.
    POINT p = point_of(of(a, WM_MOUSEMOVE).back().lparam);
    EXPECT_EQ(p.x, 320);  // outside a's client area
    EXPECT_EQ(p.y, 30);
    EXPECT_TRUE(of(a, WM_MOUSEMOVE).back().wparam & MK_LBUTTON);
    drv.mouse_up(b, 20, 30);
    EXPECT_EQ(count(a, WM_LBUTTONUP), 1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(count(a, WM_CAPTURECHANGED), 1);
    drv.mouse_move(b, 21, 30);
    EXPECT_EQ(count(b, WM_MOUSEMOVE), 1);

    // Posted mouse messages reach the window exactly as posted.
    PostMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 9));
    drv.pump();
    ASSERT_EQ(count(b, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(of(b, WM_LBUTTONDOWN)[0].lparam, MAKELPARAM(7, 9));
}

TEST_F(Input, DoubleClicksOnlyForClassesThatAskForThem)
{
    struct Case {
        const char* cls;
        int downs, dbls;
    };
    // Without double-click support the second press is one more WM_LBUTTONDOWN (2 and 0); with it
    // the second press arrives as WM_LBUTTONDBLCLK instead (1 and 1).
    for (Case c : {Case{"TestWnd", 2, 0}, Case{"TestDbl", 1, 1}}) {
        log().clear();
        HWND w = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE, c.cls);
        drv.double_click(w, 10, 10);
        EXPECT_EQ(count(w, WM_LBUTTONDOWN), c.downs) << c.cls;
        EXPECT_EQ(count(w, WM_LBUTTONDBLCLK), c.dbls) << c.cls;
        DestroyWindow(w);
    }
    // Too slow or too far apart: two single clicks.
    log().clear();
    HWND w = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE, "TestDbl");
    drv.click(w, 10, 10);
    // 600 ms is longer than the double-click time, so the second click starts afresh. The third
    // follows at once but 20 pixels away, too far to pair with it.
    drv.advance_time(600);
    drv.click(w, 10, 10);
    drv.click(w, 30, 10);
    EXPECT_EQ(count(w, WM_LBUTTONDBLCLK), 0);
    EXPECT_EQ(count(w, WM_LBUTTONDOWN), 3);
}

TEST_F(Input, DisabledWindowsGetNoInputAndClicksActivate)
{
    HWND a = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND b = top(200, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND kid = child(b, 3, 0, 0, 50, 50);
    // The window made last is the active one, so the click on a really changes the activation.
    EXPECT_EQ(GetActiveWindow(), b);
    drv.click(a, 5, 5);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(LOWORD(of(a, WM_ACTIVATE).back().wparam), WA_CLICKACTIVE);
    EnableWindow(kid, FALSE);
    drv.click(b, 5, 5);  // the disabled child lets its parent have it
    EXPECT_EQ(count(kid, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(count(b, WM_LBUTTONDOWN), 1);
    EnableWindow(b, FALSE);
    // 60,60 lies outside the 50 by 50 child, so here it is b's own disabled state that stops the
    // click.
    drv.click(b, 60, 60);
    EXPECT_EQ(count(b, WM_LBUTTONDOWN), 1);
}

TEST_F(Input, WheelGoesToTheFocusInScreenCoordinatesAndUpToTheParent)
{
    HWND main = top(100, 100, 300, 300, WS_POPUP | WS_VISIBLE);
    HWND kid = child(main, 4, 0, 0, 50, 50);
    SetFocus(kid);
    drv.mouse_move(main, 10, 20);
    log().clear();
    // The child has the focus and gets the wheel first. It leaves the message alone, and the
    // default handling passes it on to the parent, so both see it once.
    drv.wheel(-WHEEL_DELTA);
    ASSERT_EQ(count(kid, WM_MOUSEWHEEL), 1);
    ASSERT_EQ(count(main, WM_MOUSEWHEEL), 1);
    Seen s = of(main, WM_MOUSEWHEEL)[0];
    // The distance is the signed high word of wparam; without the cast to SHORT, -120 would read
    // as 65416.
    EXPECT_EQ(static_cast<SHORT>(HIWORD(s.wparam)), -120);
    // The position is in screen coordinates: main stands at 100,100 and the mouse at 10,20 inside
    // it.
    EXPECT_EQ(point_of(s.lparam).x, 110);
    EXPECT_EQ(point_of(s.lparam).y, 120);
}

TEST_F(Input, CursorPositionClippingAndClassCursor)
{
    HWND w = top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
    drv.pump();
    log().clear();
    SetCursorPos(50, 60);
    drv.pump();
    ASSERT_EQ(count(w, WM_MOUSEMOVE), 1);  // moving the cursor moves the mouse
    EXPECT_EQ(count(w, WM_SETCURSOR), 1);
    // Nothing answers WM_SETCURSOR here, so the default handling selects the cursor of the
    // window's class. 32515 is the resource number of IDC_CROSS.
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
    EXPECT_EQ(user::cursor_name(GetCursor()), "#32515");
    RECT clip{10, 10, 100, 100};
    ClipCursor(&clip);
    // The clip's right and bottom edges are exclusive: x 500 is held at 99, and y 5 is brought
    // down to the top edge at 10.
    SetCursorPos(500, 5);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 99);
    EXPECT_EQ(p.y, 10);
    ClipCursor(nullptr);
    SetCursorPos(500, 5);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 500);
    drv.pump();

    // A window may decide the cursor itself.
    set_handler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_SETCURSOR) {
            // TRUE has to be returned after this; passed on, the message would let the default
            // handling put the class cursor back.
            SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            return TRUE;
        }
        return std::nullopt;
    });
    drv.mouse_move(w, 5, 5);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
}

TEST_F(Input, MouseLeaveIsOneShot)
{
    HWND tool = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND other = top(200, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    drv.mouse_move(tool, 10, 10);
    // One request buys one WM_MOUSELEAVE. Moving inside the window does not use it up, leaving
    // does, and the next leaving is silent until a new request.
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, tool, 0};
    EXPECT_TRUE(_TrackMouseEvent(&tme));
    drv.mouse_move(tool, 20, 10);
    EXPECT_EQ(count(tool, WM_MOUSELEAVE), 0);
    drv.mouse_move(other, 10, 10);
    EXPECT_EQ(count(tool, WM_MOUSELEAVE), 1);
    drv.mouse_move(tool, 10, 10);
    drv.mouse_move(other, 10, 10);
    EXPECT_EQ(count(tool, WM_MOUSELEAVE), 1);  // not asked again
    // Asked for while the mouse is already elsewhere: at once.
    _TrackMouseEvent(&tme);
    drv.pump();
    EXPECT_EQ(count(tool, WM_MOUSELEAVE), 2);
}

// The hook adds 'h' entries and the window 'w' entries to one list, so its order shows who saw a
// key first.
std::vector<std::pair<char, int>>& hook_log()
{
    static std::vector<std::pair<char, int>> l;
    return l;
}
// Global because a hook procedure is a plain function with no context argument, and it needs the
// handle for CallNextHookEx.
HHOOK g_hook = nullptr;
bool g_eat_f2 = false;

// Logs first presses only. The mask covers, among others, bit 29 (Alt held), bit 30 (key already
// down) and bit 31 (key going up), so Alt combinations, repeats and releases leave no entry.
// Returning 1 keeps F2 from the window, on release as well as on press, since that test does not
// look at lparam.
LRESULT keyboard_hook(int code, WPARAM vk, LPARAM l)
{
    if (code == HC_ACTION && !(l & static_cast<LPARAM>(0xF0000000u)))
        hook_log().emplace_back('h', static_cast<int>(vk));
    if (g_eat_f2 && vk == VK_F2)
        return 1;
    return CallNextHookEx(g_hook, code, vk, l);
}

TEST_F(Input, KeyboardHookSeesKeysBeforeTheFocusWindow)
{
    hook_log().clear();
    HWND w = top(0, 0, 100, 100);
    SetFocus(w);
    set_handler([](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_KEYDOWN)
            hook_log().emplace_back('w', static_cast<int>(wp));
        return std::nullopt;
    });
    g_hook = SetWindowsHookExA(WH_KEYBOARD, keyboard_hook, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(g_hook);
    g_eat_f2 = true;
    drv.key(VK_F1);
    drv.key(VK_F2);
    drv.key(VK_F1, test::Alt);  // bit 29 set: the hook's first-press test skips it
    // F1 passes the hook and then the window; F2 stops at the hook, so it has no 'w' entry.
    EXPECT_EQ(hook_log(), (std::vector<std::pair<char, int>>{{'h', VK_F1}, {'w', VK_F1}, {'h', VK_F2}}));
    EXPECT_EQ(count(w, WM_SYSKEYDOWN), 2);  // Alt, then Alt+F1
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
    // Reset because the flag outlives this test and the next one installs the same hook.
    g_eat_f2 = false;
    drv.key(VK_F2);
    EXPECT_EQ(hook_log().back(), std::make_pair('w', VK_F2));
}

TEST_F(Input, KeysWithNoWindowToTakeThemStillPassTheHookAndSetTheKeyState)
{
    hook_log().clear();
    g_hook = SetWindowsHookExA(WH_KEYBOARD, keyboard_hook, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(g_hook);
    ASSERT_EQ(GetFocus(), nullptr);
    ASSERT_EQ(GetActiveWindow(), nullptr);
    drv.key_down(VK_SHIFT);
    drv.key(VK_F1);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    // Shift has no bit of its own in lparam, unlike Alt, so F1 with Shift held still counts as a
    // first press.
    EXPECT_EQ(hook_log(), (std::vector<std::pair<char, int>>{{'h', VK_SHIFT}, {'h', VK_F1}}));
    drv.key_up(VK_SHIFT);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
}

TEST_F(Input, KeyStateFollowsTheMessagesTaken)
{
    HWND w = top(0, 0, 100, 100);
    SetFocus(w);
    SHORT during = 0;
    set_handler([&](HWND, UINT m, WPARAM wp, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_KEYDOWN && wp == 'X')
            during = GetKeyState(VK_SHIFT);
        return std::nullopt;
    });
    drv.key('X', test::Shift);
    // The top bit of the state means that the key is down, which makes the SHORT negative.
    EXPECT_LT(during, 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    backend::InputEvent ev;
    ev.kind = backend::InputEvent::KeyDown;
    ev.vk = VK_CONTROL;
    user_push_input(ev);
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);  // at once
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);       // once the message is taken
    drv.pump();
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    // Repeated key-downs carry the previous-state bit.
    user_push_input(ev);
    drv.pump();
    // The same key-down was pushed twice with no key-up between. Indexed from the end, because the
    // log also holds the earlier keys of this test.
    auto downs = of(w, WM_KEYDOWN);
    EXPECT_FALSE(downs[downs.size() - 2].lparam & (1 << 30));
    EXPECT_TRUE(downs.back().lparam & (1 << 30));
}

}  // namespace
