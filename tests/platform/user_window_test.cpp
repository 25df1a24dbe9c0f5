// Window tree, creation order, geometry, activation and focus.
#include <algorithm>
#include <tuple>

#include "platform/headless/headless.h"
#include "platform/user_internal.h"
#include "tests/platform/window_fixture.h"

using namespace wintest;

namespace {

// Checks the window system as its callers see it: the messages of creation and destruction and
// their order, geometry, activation, focus and monitors, and then the pixels that painting leaves
// behind. A typical test makes its windows, pumps the queue, clears the log and compares what one
// operation sent with what it should have sent. The painting tests install a handler that draws,
// let WM_PAINT be delivered and read the result from top_level_surface(). Child windows draw into
// the surface of their top-level window, so expected pixel positions include the child's place and
// the borders.
constexpr UINT UM_PING = WM_APP + 1;
constexpr UINT UM_PONG = WM_APP + 2;

class Windows : public WindowTest {};

TEST_F(Windows, CreateSendsCreateSizeMoveBeforeReturningAndSendsReenter)
{
    int depth = 0, max_depth = 0;
    HWND created_child = nullptr;
    set_handler([&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        // The child is of the same class and its own WM_CREATE comes through here too; the style
        // test keeps it from making a child in turn, without end.
        if (m == WM_CREATE && !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) {
            // The child is made at 0,0 with size 0 and laid out in WM_SIZE.
            created_child = CreateWindowExA(0, "TestWnd", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, h,
                                            reinterpret_cast<HMENU>(7), nullptr, nullptr);
            // -1 makes the creation fail, so top() returns a window only if the nested sends came
            // back with 42.
            return SendMessageA(h, UM_PING, 3, 0) == 42 ? 0 : -1;
        }
        if (m == UM_PING) {
            ++depth;
            max_depth = std::max(max_depth, depth);
            // w runs 3, 2, 1, 0, each send made from inside the one before, so the depth reaches
            // 4.
            if (w > 0)
                SendMessageA(h, UM_PING, w - 1, 0);
            --depth;
            return 42;
        }
        if (m == WM_SIZE && !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
            MoveWindow(GetDlgItem(h, 7), 0, 0, LOWORD(0), 20, TRUE);  // null before the child exists: no crash
        return std::nullopt;
    });
    HWND w = top(10, 20, 300, 200);
    ASSERT_TRUE(w);
    EXPECT_EQ(max_depth, 4);
    EXPECT_TRUE(IsWindow(created_child));
    EXPECT_EQ(GetParent(created_child), w);
    EXPECT_EQ(GetDlgCtrlID(created_child), 7);
    std::vector<UINT> seen = messages(w);
    // Gives the index of the first such message, so one that is sent several times is compared by
    // its first arrival.
    auto pos = [&](UINT m) { return std::find(seen.begin(), seen.end(), m) - seen.begin(); };
    EXPECT_LT(pos(WM_NCCREATE), pos(WM_CREATE));
    EXPECT_LT(pos(WM_CREATE), pos(WM_MOVE));
    EXPECT_LT(pos(WM_MOVE), pos(WM_SIZE));
    EXPECT_LT(pos(WM_SIZE), pos(WM_SHOWWINDOW));
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
}

TEST_F(Windows, CreateFailsWhenCreateReturnsMinusOne)
{
    set_handler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CREATE)
            return -1;
        return std::nullopt;
    });
    EXPECT_EQ(top(0, 0, 100, 100), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Windows, StandardControlClassesExistBeforeAnyDialog)
{
    // WS_CHILD windows need a parent; with this one supplied, a null handle below points to the
    // class.
    HWND parent = top(0, 0, 300, 200);
    for (const char* cls : {"BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX", "SCROLLBAR"}) {
        HWND c = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, nullptr, nullptr, nullptr);
        EXPECT_NE(c, nullptr) << cls;
    }
}

TEST_F(Windows, CallsOnNullOrDestroyedHandlesFailQuietly)
{
    HWND w = top(0, 0, 100, 100);
    DestroyWindow(w);
    for (HWND h : {static_cast<HWND>(nullptr), w}) {
        RECT r{1, 2, 3, 4};
        POINT p{5, 6};
        EXPECT_FALSE(MoveWindow(h, 0, 0, 10, 10, TRUE));
        EXPECT_FALSE(GetWindowRect(h, &r));
        EXPECT_FALSE(GetClientRect(h, &r));
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
        // To InvalidateRect a null window means all windows and is no error, so the result counts
        // only for the destroyed handle.
        EXPECT_FALSE(InvalidateRect(h, nullptr, TRUE) && h);
        EXPECT_FALSE(UpdateWindow(h));
        EXPECT_FALSE(ClientToScreen(h, &p));
        EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 0);
        EXPECT_EQ(SetWindowLongPtrA(h, 0, 5), 0);
        EXPECT_FALSE(DestroyWindow(h));
        EXPECT_FALSE(EnableWindow(h, FALSE));
        EXPECT_EQ(GetDlgItem(h, 1), nullptr);
    }
    EXPECT_EQ(SetTimer(w, 1, 100, nullptr), 0u);  // a null window makes a thread timer
    {
    }
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
}

TEST_F(Windows, TheDesktopWindowIsTheScreen)
{
    HWND desktop = GetDesktopWindow();
    RECT r{};
    ASSERT_TRUE(GetWindowRect(desktop, &r));
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));
    ASSERT_TRUE(GetClientRect(desktop, &r));
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    POINT p{30, 40};
    EXPECT_TRUE(ScreenToClient(desktop, &p));
    EXPECT_TRUE(ClientToScreen(desktop, &p));
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
    // A window over the desktop is an ordinary unowned top-level window.
    HWND w = top(100, 50, 200, 100, WS_POPUP | WS_VISIBLE, "TestWnd", desktop);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetWindow(w, GW_OWNER), nullptr);
    POINT q{0, 0};
    // The desktop's client area starts at the screen's origin, so this gives screen coordinates.
    // The popup has no border, and its client corner is therefore its own position.
    MapWindowPoints(w, desktop, &q, 1);
    EXPECT_EQ(q.x, 100);
    EXPECT_EQ(q.y, 50);
    EXPECT_EQ(MonitorFromWindow(desktop, MONITOR_DEFAULTTONULL), MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL));
}

TEST_F(Windows, DestroyGoesDownTheTreeAndOwnedWindowsFirst)
{
    HWND main = top(0, 0, 400, 300);
    HWND kid = child(main, 1, 0, 0, 50, 50);
    HWND grandkid = child(kid, 2, 0, 0, 10, 10);
    HWND popup = top(50, 50, 100, 100, WS_POPUP | WS_VISIBLE, "TestWnd", main);
    // Held by the deepest window, which nobody destroys by name: the capture must still be gone
    // afterwards.
    SetCapture(grandkid);
    log().clear();
    EXPECT_TRUE(DestroyWindow(main));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : log())
        if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY)
            order.emplace_back(s.hwnd, s.msg);
    // The owned popup goes completely before main is told anything. Within the tree WM_DESTROY
    // runs from parent to child and WM_NCDESTROY back from child to parent, so a window still has
    // its children during WM_DESTROY and has lost them by WM_NCDESTROY.
    std::vector<std::pair<HWND, UINT>> want{{popup, WM_DESTROY},  {popup, WM_NCDESTROY},   {main, WM_DESTROY},
                                            {kid, WM_DESTROY},    {grandkid, WM_DESTROY}, {grandkid, WM_NCDESTROY},
                                            {kid, WM_NCDESTROY},  {main, WM_NCDESTROY}};
    EXPECT_EQ(order, want);
    for (HWND h : {main, kid, grandkid, popup})
        EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Windows, RectanglesAndNonClientMetrics)
{
    HWND w = top(100, 50, 400, 300, WS_OVERLAPPEDWINDOW);
    RECT wr, cr;
    GetWindowRect(w, &wr);
    GetClientRect(w, &cr);
    EXPECT_EQ(wr.left, 100);
    EXPECT_EQ(wr.right, 500);
    int frame = GetSystemMetrics(SM_CXFRAME);
    EXPECT_EQ(cr.right, 400 - 2 * frame);
    // The frame is taken off at top and bottom, the caption only at the top. The client origin
    // accordingly moves by one frame to the right, and by one frame and the caption downwards.
    EXPECT_EQ(cr.bottom, 300 - 2 * frame - GetSystemMetrics(SM_CYCAPTION));
    POINT p{0, 0};
    ClientToScreen(w, &p);
    EXPECT_EQ(p.x, 100 + frame);
    EXPECT_EQ(p.y, 50 + frame + GetSystemMetrics(SM_CYCAPTION));

    // The way back: the client size just measured must grow to the full 400 by 300 again.
    RECT adj{0, 0, cr.right, cr.bottom};
    AdjustWindowRect(&adj, WS_OVERLAPPEDWINDOW, FALSE);
    EXPECT_EQ(adj.right - adj.left, 400);
    EXPECT_EQ(adj.bottom - adj.top, 300);

    HWND kid = child(w, 3, 10, 20, 100, 50, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL);
    GetClientRect(kid, &cr);
    // The border takes one pixel on each side and the vertical scroll bar its width on one side
    // only, so the height loses just 2: 50 - 2 = 48.
    EXPECT_EQ(cr.right, 100 - 2 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(cr.bottom, 48);
    POINT q{0, 0};
    MapWindowPoints(kid, w, &q, 1);
    // The child's place in its parent plus its one-pixel border: 10 + 1 and 20 + 1.
    EXPECT_EQ(q.x, 11);
    EXPECT_EQ(q.y, 21);
    EXPECT_EQ(ChildWindowFromPoint(w, POINT{15, 25}), kid);
    // A point in the client area but on no child gives the parent itself; a point outside the
    // client area gives null.
    EXPECT_EQ(ChildWindowFromPoint(w, POINT{5, 5}), w);
    EXPECT_EQ(ChildWindowFromPoint(w, POINT{-5, 5}), nullptr);
}

TEST_F(Windows, LongsExtraSlotsAndProperties)
{
    HWND w = top(0, 0, 100, 100);
    int v1 = 0, v2 = 0;
    // The call returns the value it replaces, so 0 shows that the slot starts out cleared.
    EXPECT_EQ(SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(&v1)), 0);
    // With 8-byte pointers, a value stored at byte 4 would overwrite half of the one at byte 0.
    // The offsets therefore have to name separate slots, which reading both back proves.
    SetWindowLongPtrA(w, 4, reinterpret_cast<LONG_PTR>(&v2));
    // Two slots, each a whole pointer.
    EXPECT_EQ(GetWindowLongPtrA(w, 0), reinterpret_cast<LONG_PTR>(&v1));
    EXPECT_EQ(GetWindowLongPtrA(w, 4), reinterpret_cast<LONG_PTR>(&v2));
    EXPECT_EQ(GetWindowLongPtrA(w, 8), 0);  // past the extra bytes
    SetWindowLongPtrA(w, GWLP_USERDATA, 77);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 77);
    SetPropA(w, "Sheet", reinterpret_cast<HANDLE>(&v1));
    // Property names are compared without regard to case: set as "Sheet", found as "SHEET" and
    // removed as "sheet".
    EXPECT_EQ(GetPropA(w, "SHEET"), &v1);
    EXPECT_EQ(RemovePropA(w, "sheet"), &v1);
    EXPECT_EQ(GetPropA(w, "Sheet"), nullptr);

    // Subclassing keeps the previous procedure for what it leaves alone.
    static WNDPROC previous = nullptr;
    // These two are static because a window procedure is a plain function and its lambda cannot
    // capture. The counter is set to 0 again for a repeated run.
    static int subclass_calls = 0;
    subclass_calls = 0;
    // The unary + turns the captureless lambda into a function pointer, which can then be cast to
    // LONG_PTR. The call returns the procedure it replaces, the one to forward to.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(
        +[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            ++subclass_calls;
            return CallWindowProcA(previous, h, m, wp, lp);
        })));
    EXPECT_EQ(previous, &record_proc);
    SetWindowTextA(w, "Title");
    char buf[32];
    EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "Title");
    // Setting and reading the text each go through the window procedure once, as WM_SETTEXT and
    // WM_GETTEXT.
    EXPECT_EQ(subclass_calls, 2);

    // Class cursor saved and restored around a mode.
    HCURSOR old = reinterpret_cast<HCURSOR>(GetClassLongPtrA(w, GCLP_HCURSOR));
    SetClassLongPtrA(w, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorA(nullptr, IDC_WAIT)));
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(w, GCLP_HCURSOR)), LoadCursorA(nullptr, IDC_WAIT));
    // The cursor belongs to the class, so one left behind would show in the other windows of that
    // class too.
    SetClassLongPtrA(w, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(old));
}

TEST_F(Windows, ActivationFocusAndEnable)
{
    HWND a = top(0, 0, 200, 200);
    HWND edit = child(a, 10, 0, 0, 50, 20);
    HWND b = top(300, 0, 200, 200);
    EXPECT_EQ(GetActiveWindow(), b);
    log().clear();
    // The focus cannot be in an inactive window: giving it to a child of a activates a first, and
    // b is told that it is inactive.
    SetFocus(edit);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), edit);
    auto act = of(b, WM_ACTIVATE);
    ASSERT_EQ(act.size(), 1u);
    EXPECT_EQ(LOWORD(act[0].wparam), WA_INACTIVE);
    ASSERT_EQ(count(edit, WM_SETFOCUS), 1);

    // Disabling the focus window takes the focus away.
    EnableWindow(edit, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(count(edit, WM_KILLFOCUS), 1);
    EXPECT_FALSE(IsWindowEnabled(edit));
    EXPECT_TRUE(EnableWindow(edit, TRUE));  // was disabled

    // Showing without activation.
    HWND tip = top(10, 10, 50, 20, WS_POPUP | WS_BORDER, "TestWnd", a);
    // tip was made without WS_VISIBLE, so it is still hidden here. This shows it and leaves the
    // activation where it was.
    ShowWindow(tip, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(GetActiveWindow(), a);
    // Owned popups stay above their owner.
    SetActiveWindow(b);
    // Raises a above b, and would put it over tip as well if tip did not rise with its owner.
    // 20,15 lies in both of them.
    SetActiveWindow(a);
    EXPECT_EQ(WindowFromPoint(POINT{20, 15}), tip);
}

TEST_F(Windows, MaximiseMinimiseAndOwnedPopups)
{
    HWND main = top(10, 10, 300, 200);
    HWND popup = top(20, 20, 50, 50, WS_POPUP | WS_VISIBLE, "TestWnd", main);
    SetActiveWindow(main);
    log().clear();
    ShowWindow(main, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(main));
    auto sizes = of(main, WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().wparam, SIZE_MAXIMIZED);
    RECT work, cr;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    GetClientRect(main, &cr);
    EXPECT_EQ(cr.right, work.right - work.left);

    ShowWindow(main, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(main));
    EXPECT_EQ(of(main, WM_SIZE).back().wparam, SIZE_MINIMIZED);
    // An owned popup is hidden while its owner is an icon and shown again with it, without any
    // call on the popup itself.
    EXPECT_FALSE(IsWindowVisible(popup));
    // Restored from the icon it is maximised again, as it was.
    ShowWindow(main, SW_RESTORE);
    EXPECT_FALSE(IsIconic(main));
    EXPECT_TRUE(IsZoomed(main));
    EXPECT_EQ(of(main, WM_SIZE).back().wparam, SIZE_MAXIMIZED);
    EXPECT_TRUE(IsWindowVisible(popup));
    ShowWindow(main, SW_MINIMIZE);
    // Unlike SW_RESTORE, this goes to the normal size even though the window was maximised before
    // it became an icon.
    ShowWindow(main, SW_SHOWNORMAL);
    EXPECT_FALSE(IsIconic(main));
    EXPECT_FALSE(IsZoomed(main));
    EXPECT_TRUE(IsWindowVisible(popup));
    ShowWindow(main, SW_MINIMIZE);
    ShowWindow(main, SW_RESTORE);  // minimised from the normal state
    EXPECT_FALSE(IsZoomed(main));
    RECT wr;
    GetWindowRect(main, &wr);
    // The normal place, 10 to 10 + 300, has survived all the changes of state.
    EXPECT_EQ(wr.left, 10);
    EXPECT_EQ(wr.right, 310);
}

TEST_F(Windows, SetWindowPosLetsTheWindowChangeThePosition)
{
    set_handler([](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_WINDOWPOSCHANGING) {
            // lparam points to the position about to be applied, and what is written there is
            // used: x becomes 5 while y stays the 60 asked for. SWP_NOSIZE keeps the width at 100
            // although 0 is passed.
            auto* wp = reinterpret_cast<WINDOWPOS*>(l);
            if (!(wp->flags & SWP_NOMOVE))
                wp->x = 5;
            return 0;
        }
        return std::nullopt;
    });
    HWND w = top(0, 0, 100, 100);
    SetWindowPos(w, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right - r.left, 100);
}

TEST_F(Windows, CloseAndSysCommandCloseDestroy)
{
    HWND w = top(0, 0, 100, 100);
    // The default handling turns SC_CLOSE into WM_CLOSE, and WM_CLOSE into the destruction of the
    // window.
    SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(w));
    // Class names match whatever their case, so a null here means that no such window is left; the
    // same search finds v below.
    EXPECT_EQ(FindWindowA("TESTWND", nullptr), nullptr);
    HWND v = top(0, 0, 100, 100);
    EXPECT_EQ(FindWindowA("testwnd", nullptr), v);
}

TEST_F(Windows, PaintingAndUpdateRegions)
{
    HWND w = top(0, 0, 200, 200);
    // The first paint must be over before the test starts, or its update of the whole window would
    // swallow the two small rectangles.
    drv.pump();
    log().clear();
    RECT r{10, 10, 20, 20}, s{30, 5, 40, 15};
    InvalidateRect(w, &r, FALSE);
    InvalidateRect(w, &s, FALSE);
    EXPECT_EQ(count(w, WM_PAINT), 0);  // nothing until the queue is read
    // The count runs on from earlier paints, so only the difference tells something.
    int before = user::paint_record(w).begin_paint_count;
    drv.pump();
    EXPECT_EQ(count(w, WM_PAINT), 1);
    EXPECT_EQ(count(w, WM_ERASEBKGND), 0);
    auto rec = user::paint_record(w);
    EXPECT_EQ(rec.begin_paint_count, before + 1);
    // Both updates are painted in one go, and the rectangle handed out encloses them: 10..20 by
    // 10..20 and 30..40 by 5..15 give 10,5 to 40,20.
    EXPECT_EQ(rec.last_paint.left, 10);
    EXPECT_EQ(rec.last_paint.top, 5);
    EXPECT_EQ(rec.last_paint.right, 40);
    EXPECT_EQ(rec.last_paint.bottom, 20);

    // UpdateWindow paints at once; with nothing to update it sends nothing.
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    EXPECT_EQ(count(w, WM_PAINT), 2);
    EXPECT_EQ(count(w, WM_ERASEBKGND), 1);
    UpdateWindow(w);
    EXPECT_EQ(count(w, WM_PAINT), 2);

    // A procedure that does not paint is not asked forever.
    set_handler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Answered without BeginPaint, so the window never marks its update as painted. The pump
        // must end after this one message all the same.
        return m == WM_PAINT ? std::optional<LRESULT>(0) : std::nullopt;
    });
    InvalidateRect(w, nullptr, FALSE);
    drv.pump();
    EXPECT_EQ(count(w, WM_PAINT), 3);
    EXPECT_EQ(user::surface_size(w).cx, 200);
}

TEST_F(Windows, MonitorsAndWorkAreas)
{
    // The first monitor's work area is shorter than the monitor (994 of 1024), which tells rcWork
    // from rcMonitor. The second begins at x 1280, so x alone decides which one a point is on.
    headless::set_monitors({backend::Monitor{RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 994}, true},
                            backend::Monitor{RECT{1280, 0, 2560, 1024}, RECT{1280, 0, 2560, 1024}, false}});
    HMONITOR first = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
    HMONITOR second = MonitorFromPoint(POINT{1300, 10}, MONITOR_DEFAULTTONULL);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(MonitorFromPoint(POINT{-50, 10}, MONITOR_DEFAULTTONULL), nullptr);
    // The second monitor ends at 2560, so 3000 is on neither, and the flag decides: the nearest
    // one or the primary. With MONITOR_DEFAULTTONULL such a point gives null, as above.
    EXPECT_EQ(MonitorFromPoint(POINT{3000, 10}, MONITOR_DEFAULTTONEAREST), second);
    EXPECT_EQ(MonitorFromPoint(POINT{3000, 10}, MONITOR_DEFAULTTOPRIMARY), first);
    // The first field is the structure's size, and it has to be set before the call for
    // GetMonitorInfo to accept it.
    MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
    ASSERT_TRUE(GetMonitorInfoA(second, &mi));
    EXPECT_EQ(mi.rcMonitor.left, 1280);
    EXPECT_EQ(mi.dwFlags, 0u);
    GetMonitorInfoA(first, &mi);
    EXPECT_EQ(mi.rcWork.bottom, 994);
    EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    // The virtual screen spans both monitors, 2 x 1280, while SM_CXSCREEN is the width of the
    // primary alone.
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2560);
    HWND w = top(1500, 100, 300, 200);
    EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONULL), second);
    EXPECT_FALSE(GetMonitorInfoA(nullptr, &mi));
    // Minimised, the window still belongs to the monitor of its restored
    // place, and is maximised there straight from the icon.
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONULL), second);
    ShowWindow(w, SW_SHOWMAXIMIZED);
    RECT r{};
    GetWindowRect(w, &r);
    // The frame of a maximised window may hang over the monitor's edge, so the left side is only
    // required to be within 10 pixels of 1280.
    EXPECT_LT(r.left, 1280 + 10);
    EXPECT_GT(r.left, 1280 - 10);
    EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONULL), second);
}

}  // namespace

#include "platform/controls.h"
#include "platform/gdi.h"

namespace {

TEST_F(Windows, PaintingDrawsIntoTheTopLevelSurfaceClippedToTheUpdate)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = record_proc;
    // A system colour stands in for a brush as its index plus 1, which keeps index 0 apart from a
    // null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = "GreyWnd";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND main = top(0, 0, 200, 150, WS_POPUP | WS_BORDER | WS_VISIBLE);
    HWND pane = CreateWindowExA(0, "GreyWnd", "", WS_CHILD | WS_VISIBLE, 20, 30, 50, 40, main, nullptr, nullptr, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    set_handler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_PAINT && h == pane) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            EXPECT_TRUE(dc);
            RECT everything{-100, -100, 500, 500};
            FillRect(dc, &everything, red);  // clipped to the update and the pane
            EndPaint(h, &ps);
            return 0;
        }
        return std::nullopt;
    });
    drv.pump();
    auto surface = top_level_surface(main);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->width, 200);
    // The pane's client corner sits at border + 20, border + 30 in the surface.
    const std::uint32_t red_px = gdi::pixel_from_colorref(RGB(255, 0, 0));
    // The pane's client area covers x 21 to 70 (1 + 20, 50 wide) and y 31 to 70 (1 + 30, 40 high).
    // Its first and last pixels must be red, and their neighbours just outside must not.
    EXPECT_EQ(surface->at(21, 31), red_px);
    EXPECT_EQ(surface->at(70, 70), red_px);
    EXPECT_NE(surface->at(71, 71), red_px);
    EXPECT_NE(surface->at(20, 31), red_px);

    // A partial update repaints only its part; erasing uses the class brush.
    set_handler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_PAINT && h == pane) {
            PAINTSTRUCT ps;
            // The update was requested with TRUE, so BeginPaint fills it with the class brush;
            // nothing is drawn over that, and the button-face colour remains.
            BeginPaint(h, &ps);  // erase only
            EndPaint(h, &ps);
            return 0;
        }
        return std::nullopt;
    });
    RECT part{0, 0, 10, 10};
    InvalidateRect(pane, &part, TRUE);
    drv.pump();
    EXPECT_EQ(surface->at(21, 31), gdi::pixel_from_colorref(GetSysColor(COLOR_BTNFACE)));
    // The 10 by 10 part ends at 30,40 on the surface, so this first pixel beyond it keeps the red
    // of the earlier paint.
    EXPECT_EQ(surface->at(31, 41), red_px);
    DeleteObject(red);
}

}  // namespace

namespace {

// On the one surface of a top-level window, a parent that paints covers
// its children, and a child that moves uncovers its parent: both are drawn
// again.
TEST_F(Windows, ChildrenAndParentsRepaintWhatEachOtherCovers)
{
    HWND main = top(0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
    HWND pane = child(main, 1, 20, 30, 50, 40);
    HWND other = child(main, 2, 200, 100, 50, 40);
    drv.pump();
    log().clear();

    // The parent's update over one child: that child paints after it.
    RECT part{10, 10, 40, 40};
    // The rectangle reaches into pane, which starts at 20,30, but is nowhere near other at
    // 200,100. Only pane has to paint after main.
    InvalidateRect(main, &part, TRUE);
    drv.pump();
    std::vector<HWND> painted;
    for (const Seen& s : log())
        if (s.msg == WM_PAINT)
            painted.push_back(s.hwnd);
    EXPECT_EQ(painted, (std::vector<HWND>{main, pane}));

    // A child moved: the parent paints where it was, the child where it is.
    log().clear();
    MoveWindow(pane, 100, 30, 50, 40, TRUE);
    drv.pump();
    EXPECT_EQ(count(main, WM_PAINT), 1);
    EXPECT_EQ(count(pane, WM_PAINT), 1);
    EXPECT_EQ(count(other, WM_PAINT), 0);
    auto rec = user::paint_record(main);
    // The parent's update is just the place the pane has left, 20,30 to 70,70.
    EXPECT_EQ(rec.last_paint.left, 20);
    EXPECT_EQ(rec.last_paint.top, 30);
    EXPECT_EQ(rec.last_paint.right, 70);
    EXPECT_EQ(rec.last_paint.bottom, 70);

    // Hidden children are left alone.
    ShowWindow(other, SW_HIDE);
    // Hiding other uncovers a part of main; that paint is drained here so that it is not counted
    // below.
    drv.pump();
    log().clear();
    InvalidateRect(main, nullptr, TRUE);
    drv.pump();
    EXPECT_EQ(count(pane, WM_PAINT), 1);
    EXPECT_EQ(count(other, WM_PAINT), 0);
}

// A parent that fills its whole client area and children that fill theirs:
// whatever repaints the parent (an update, a disabling modal box, a
// resize), the children stay on top. With WS_CLIPCHILDREN the parent's
// painting leaves them alone; without it they are painted again after it.
// WS_CLIPSIBLINGS keeps a lower sibling off the one above it.
TEST_F(Windows, ChildrenStayOnTopOfTheirParentsPainting)
{
    const COLORREF blue = RGB(0, 0, 200), green = RGB(0, 180, 0), yellow = RGB(230, 230, 0);
    // The colour each window fills itself with. The handler holds the map by reference, so a
    // change counts from the next paint on, and windows missing from it are left to the default
    // painting.
    std::map<HWND, COLORREF> fill;
    set_handler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Reports the background as erased, so that no class brush mixes its colour into the
        // pixels checked.
        if (m == WM_ERASEBKGND)
            return 1;
        if (m != WM_PAINT || !fill.count(h))
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH b = CreateSolidBrush(fill[h]);
        // Far larger than the windows, so that clipping alone decides where the colour ends up.
        RECT everything{-1000, -1000, 1000, 1000};
        FillRect(dc, &everything, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    });
    for (DWORD clip : {DWORD{WS_CLIPCHILDREN}, DWORD{0}}) {
        HWND main = top(0, 0, 300, 200, WS_POPUP | WS_VISIBLE | clip);
        HWND bar = child(main, 1, 0, 0, 300, 30, WS_CHILD | WS_VISIBLE | WS_BORDER);
        HWND low = child(main, 2, 50, 50, 100, 100, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
        HWND high = child(main, 3, 100, 100, 100, 80, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
        // low and high share the square from 100,100 to 150,150. The order is set explicitly so
        // that the pixel at 120,120 has a known owner, whatever order creation gave them.
        SetWindowPos(high, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        fill = {{main, blue}, {bar, green}, {low, yellow}, {high, green}};
        drv.pump();
        auto surface = top_level_surface(main);
        auto px = [&](int x, int y) { return gdi::colorref_from_pixel(surface->at(x, y)); };
        auto check = [&](const char* after) {
            SCOPED_TRACE(std::string(after) + (clip ? " with WS_CLIPCHILDREN" : " without"));
            EXPECT_EQ(px(150, 15), green);       // the bar
            EXPECT_EQ(px(0, 0), GetSysColor(COLOR_WINDOWFRAME));  // its border
            EXPECT_EQ(px(60, 60), yellow);       // the lower sibling
            EXPECT_EQ(px(120, 120), green);      // the higher one where they overlap
            EXPECT_EQ(px(250, 150), blue);       // the parent
        };
        check("first paint");
        InvalidateRect(main, nullptr, TRUE);
        // There is no pump between this and the check: children that main's painting has covered
        // must be back by the time the call returns.
        UpdateWindow(main);
        check("parent repainted");
        EnableWindow(main, FALSE);  // a modal box opens
        drv.pump();
        EnableWindow(main, TRUE);
        drv.pump();
        check("modal box closed");
        InvalidateRect(low, nullptr, TRUE);
        // Only low paints here, and it fills without limits; WS_CLIPSIBLINGS alone keeps it off
        // the square it shares with high.
        UpdateWindow(low);
        check("lower sibling repainted");
        // A child box over the bar and the siblings: what it uncovers is
        // painted again when it is hidden, and when it goes.
        for (bool destroy : {false, true}) {
            // Spans 20,10 to 140,130, so it covers parts of the bar, of both siblings and of main
            // at once.
            HWND box = child(main, 4, 20, 10, 120, 120, WS_CHILD | WS_VISIBLE);
            SetWindowPos(box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            // Set before the pump, since without an entry the handler would not paint the box.
            fill[box] = RGB(200, 0, 0);
            drv.pump();
            EXPECT_EQ(px(60, 60), RGB(200, 0, 0));
            if (destroy)
                DestroyWindow(box);
            else
                ShowWindow(box, SW_HIDE);
            drv.pump();
            check(destroy ? "a child box destroyed" : "a child box hidden");
            // In the hiding round the box still exists after its check, so it is destroyed here;
            // either way it is gone when its entry is erased.
            if (!destroy)
                DestroyWindow(box);
            fill.erase(box);
        }
        DestroyWindow(main);
    }
}

}  // namespace

namespace wintest {

// A window's surface is made, and its frame painted, only when something
// draws into the window or asks for its surface: a DC taken only as the
// reference of a compatible bitmap makes none.
TEST_F(WindowTest, ASurfaceIsMadeAndItsFramePaintedOnlyWhenNeeded)
{
    const std::uint32_t white = gdi::pixel_from_colorref(RGB(255, 255, 255));
    const std::uint32_t frame = gdi::pixel_from_colorref(GetSysColor(COLOR_WINDOWFRAME));
    HWND asked = top(10, 10, 200, 150);
    HWND drawn = top(30, 30, 200, 150);
    for (HWND w : {asked, drawn}) {
        ShowWindow(w, SW_SHOW);
        SetWindowTextA(w, "retitled");
        HDC dc = GetDC(w);
        HBITMAP reference = CreateCompatibleBitmap(dc, 16, 16);
        ReleaseDC(w, dc);
        DeleteObject(reference);
        // Looks at the window's own record, because top_level_surface() would make the very
        // surface that must not exist yet.
        EXPECT_EQ(user::find(w)->surface, nullptr);
    }
    auto surface = top_level_surface(asked);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->at(0, 0), frame);

    HDC dc = GetDC(drawn);
    // Drawing one pixel in the client area is what makes the surface, and the frame has to be
    // painted along with it, though nothing was drawn there.
    SetPixel(dc, 2, 2, RGB(255, 0, 0));
    ReleaseDC(drawn, dc);
    ASSERT_NE(user::find(drawn)->surface, nullptr);
    EXPECT_EQ(user::find(drawn)->surface->at(0, 0), frame);
    // Shows that the frame's colour differs from plain white, so the comparison above cannot be
    // met by a blank white surface.
    EXPECT_NE(user::find(drawn)->surface->at(0, 0), white);
    DestroyWindow(asked);
    DestroyWindow(drawn);
}

}  // namespace wintest

TEST_F(Windows, RadioButtonsAreRoundAndCheckBoxesSquare)
{
    HWND main = top(0, 0, 200, 100, WS_POPUP | WS_VISIBLE);
    for (auto [id, y, style] : {std::tuple{1, 10, DWORD{BS_AUTORADIOBUTTON}}, std::tuple{2, 40, DWORD{BS_AUTOCHECKBOX}}})
        CreateWindowExA(0, "BUTTON", "Choice", WS_CHILD | WS_VISIBLE | style, 10, y, 100, 20, main,
                        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    drv.pump();
    auto surface = top_level_surface(main);
    ASSERT_TRUE(surface);
    auto px = [&](int x, int y) { return gdi::colorref_from_pixel(surface->at(x, y)); };
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), window = GetSysColor(COLOR_WINDOW);
    // The 13-pixel well starts at the button's left, centred in its height.
    const int radio_top = 10 + (20 - 13) / 2, box_top = 40 + (20 - 13) / 2;
    // (20 - 13) / 2 is 3 in whole numbers, so the wells start at y 13 and y 43.
    EXPECT_EQ(px(10, box_top), shadow);            // the square's corner
    EXPECT_NE(px(10, radio_top), shadow);          // the circle leaves its corner
    // Neither edge nor inside: at the corner of the circle's square the button's background must
    // show through.
    EXPECT_NE(px(10, radio_top), window);
    // 6 is the middle of the 13 pixels 0 to 12, where a circle touches the top of its square.
    EXPECT_EQ(px(10 + 6, radio_top), shadow);      // its top
    EXPECT_EQ(px(10 + 6, radio_top + 6), window);  // its inside
}
