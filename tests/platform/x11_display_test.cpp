// The X11 back end on a real X server: runs only with VANTREL_X11_TESTS=1
// and Xvfb installed (it starts its own virtual server). A window with a
// menu bar and a child window gets real input through the XTEST extension,
// the screen is read back and compared with the window's surface, and the
// copied text is read by another X client (xclip, when installed).
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/resource.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/x11/x11_backend.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_session.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/Xfixes.h>

namespace {

using x11test::have_program;
using x11test::pump_until;

// What the test window saw.
struct Seen {
    std::vector<POINT> clicks;
    std::string chars;
    std::vector<UINT> commands;
    int closes = 0;
} seen;

LRESULT test_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT c;
        GetClientRect(hwnd, &c);
        HBRUSH blue = CreateSolidBrush(RGB(30, 60, 200));
        RECT band{10, 10, c.right - 10, 40};
        FillRect(dc, &band, blue);
        DeleteObject(blue);
        TextOutA(dc, 12, 50, "Ridge 12\xB0 \x80", 11);
        MoveToEx(dc, 0, c.bottom - 1, nullptr);
        LineTo(dc, c.right, 0);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        seen.clicks.push_back(POINT{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))});
        return 0;
    case WM_CHAR:
        seen.chars += static_cast<char>(wparam);
        return 0;
    case WM_COMMAND:
        seen.commands.push_back(LOWORD(wparam));
        return 0;
    case WM_CLOSE:
        ++seen.closes;
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

LRESULT child_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT c;
        GetClientRect(hwnd, &c);
        HBRUSH green = CreateSolidBrush(RGB(20, 160, 60));
        FillRect(dc, &c, green);
        DeleteObject(green);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class X11Display : public x11test::Session {
protected:
    void SetUp() override
    {
        Session::SetUp();
        seen = Seen{};
    }

    HWND make_window()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = test_proc;
        wc.lpszClassName = "X11Test";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassA(&wc);
        WNDCLASSA cc{};
        cc.lpfnWndProc = child_proc;
        cc.lpszClassName = "X11Child";
        RegisterClassA(&cc);
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, 101, "&Open");
        AppendMenuA(file, MF_STRING, 102, "E&xit");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenuA(bar, MF_STRING, 103, "&Help");
        HWND w = CreateWindowExA(0, "X11Test", "Roof \x96 test", WS_OVERLAPPEDWINDOW, 40, 30, 400, 300, nullptr, bar,
                                 nullptr, nullptr);
        CreateWindowExA(0, "X11Child", "", WS_CHILD | WS_VISIBLE, 250, 100, 80, 60, w, nullptr, nullptr, nullptr);
        ShowWindow(w, SW_SHOW);
        UpdateWindow(w);
        return w;
    }
};

TEST_F(X11Display, WindowShowsItsSurfaceAndTakesRealInput)
{
    HWND w = make_window();
    ASSERT_TRUE(pump_until([&] { return x11::window_of(w) != 0; }));
    // The server shows exactly what the layer drew: caption (no window
    // manager runs), menu bar, client area and the child window.
    ASSERT_TRUE(pump_until([&] { return differing_pixels(w) == 0; })) << differing_pixels(w) << " pixels differ";
    // Where the program put the window it stays (a window manager's frame
    // goes around it), so saved positions come back the same.
    RECT placed;
    GetWindowRect(w, &placed);
    EXPECT_EQ(placed.left, 40);
    EXPECT_EQ(placed.top, 30);
    EXPECT_EQ(placed.right, 440);
    EXPECT_EQ(placed.bottom, 330);

    POINT p{30, 20};
    ClientToScreen(w, &p);
    click(p);
    ASSERT_TRUE(pump_until([&] { return !seen.clicks.empty(); }));
    EXPECT_EQ(seen.clicks[0].x, 30);
    EXPECT_EQ(seen.clicks[0].y, 20);

    type(XK_a);
    type(XK_2, true);
    type(XK_Return);
    ASSERT_TRUE(pump_until([&] { return seen.chars.size() >= 3; }));
    EXPECT_EQ(seen.chars, "a@\r");

    // A resize asked by the program reaches the server, and is drawn.
    auto x_size = [&] {
        XWindowAttributes at;
        XGetWindowAttributes(server_->display(), x11::window_of(w), &at);
        return POINT{at.width, at.height};
    };
    POINT before = x_size();
    SetWindowPos(w, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(pump_until([&] { return x_size().x == before.x - 100 && x_size().y == before.y - 100; }));
    ASSERT_TRUE(pump_until([&] { return differing_pixels(w) == 0; }));
    DestroyWindow(w);
}

TEST_F(X11Display, MenuOpensAsAPopupAndTakesTheClick)
{
    HWND w = make_window();
    ASSERT_TRUE(pump_until([&] { return x11::window_of(w) != 0 && differing_pixels(w) == 0; })) << differing_pixels(w);
    // While the menu tracks, click its second item through the server.
    bool popped = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.kind != user::ModalKind::Menu || !loop.window)
            return;
        popped = x11::window_of(loop.window) != 0;
        pump_until([&] { return differing_pixels(loop.window) == 0; });
        if (const char* shot = std::getenv("VANTREL_X11_SHOT")) {
            // The whole screen with the menu open, to look at.
            std::string cmd = "import -display " + server_->name() + " -window root " + shot + ".root.png";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
        }
        RECT r;
        GetWindowRect(loop.window, &r);
        int item_h = GetSystemMetrics(SM_CYMENU);
        click(POINT{r.left + 20, r.top + 3 + item_h + item_h / 2});
    });
    RECT wr;
    GetWindowRect(w, &wr);
    RECT cr;
    GetClientRect(w, &cr);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    click(POINT{origin.x + 10, origin.y - GetSystemMetrics(SM_CYMENU) / 2});  // "File"
    ASSERT_TRUE(pump_until([&] { return !seen.commands.empty(); }));
    user::set_modal_hook({});
    EXPECT_TRUE(popped);
    EXPECT_EQ(seen.commands[0], 102u);
    DestroyWindow(w);
}

TEST_F(X11Display, AltFThenXChoosesExitByItsLetter)
{
    HWND w = make_window();
    ASSERT_TRUE(pump_until([&] { return x11::window_of(w) != 0 && differing_pixels(w) == 0; })) << differing_pixels(w);
    POINT inside{30, 20};
    ClientToScreen(w, &inside);
    click(inside);  // the keyboard's focus
    ASSERT_TRUE(pump_until([&] { return !seen.clicks.empty(); }));
    bool popped = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.kind != user::ModalKind::Menu || !loop.window)
            return;
        popped = true;
        pump_until([&] { return differing_pixels(loop.window) == 0; });
        type(XK_x);  // "E&xit"
    });
    Display* d = server_->display();
    KeyCode alt = XKeysymToKeycode(d, XK_Alt_L);
    xtest_.key(d, alt, True, 0);
    type(XK_f);
    xtest_.key(d, alt, False, 0);
    XFlush(d);
    ASSERT_TRUE(pump_until([&] { return !seen.commands.empty(); }));
    user::set_modal_hook({});
    EXPECT_TRUE(popped);
    EXPECT_EQ(seen.commands[0], 102u);
    DestroyWindow(w);
}

TEST_F(X11Display, CopiedTextIsReadByAnotherClient)
{
    if (!have_program("xclip"))
        GTEST_SKIP() << "xclip is not installed";
    HWND w = make_window();
    ASSERT_TRUE(pump_until([&] { return x11::window_of(w) != 0; }));
    const char text[] = "Panels 12\r\nRidge 3\xB0 \x80 4\r\n";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(GlobalLock(block), text, sizeof text);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(w));
    EmptyClipboard();
    ASSERT_TRUE(SetClipboardData(CF_TEXT, block));
    CloseClipboard();

    TempDir dir;
    std::string out = dir.file("clip.txt");
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", server_->name().c_str(), 1);
        FILE* f = freopen(out.c_str(), "w", stdout);
        (void)f;
        execlp("xclip", "xclip", "-o", "-selection", "clipboard", nullptr);
        _exit(127);
    }
    int status = -1;
    ASSERT_TRUE(pump_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(out), "Panels 12\nRidge 3\xC2\xB0 \xE2\x82\xAC 4\n");
    DestroyWindow(w);
}

}  // namespace

namespace {

TEST_F(X11Display, MessageBoxIsADialogAnsweredByAClick)
{
    HWND w = make_window();
    ASSERT_TRUE(pump_until([&] { return x11::window_of(w) != 0 && differing_pixels(w) == 0; }));
    // Scripting answers every box in the tests: off for this one.
    msgbox_script::end();
    bool shown = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (!loop.window || !GetDlgItem(loop.window, IDNO))
            return;
        shown = pump_until([&] { return x11::window_of(loop.window) != 0 && differing_pixels(loop.window) == 0; });
        if (const char* shot = std::getenv("VANTREL_X11_SHOT")) {
            std::string cmd = "import -display " + server_->name() + " -window root " + shot + ".box.png";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
        }
        RECT r;
        GetWindowRect(GetDlgItem(loop.window, IDNO), &r);
        click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    });
    int answer = MessageBoxA(w, "Save the changes to the project\nROOF1 before closing?", "Vantrel",
                             MB_YESNOCANCEL | MB_ICONQUESTION);
    user::set_modal_hook({});
    msgbox_script::begin();
    EXPECT_TRUE(shown);
    EXPECT_EQ(answer, IDNO);
    DestroyWindow(w);
}

}  // namespace

namespace {

TEST_F(X11Display, WindowManagerMaximiseAndMinimiseReachTheLayer)
{
    const char* wm = std::getenv("VANTREL_X11_WM");
    if (!wm || !*wm)
        GTEST_SKIP() << "needs a window manager (VANTREL_X11_WM)";
    HWND w = make_window();
    ASSERT_TRUE(pump_until([&] { return x11::window_of(w) != 0 && differing_pixels(w) == 0; }));
    Display* d = server_->display();
    auto wm_request = [&](const char* type, long a0, long a1, long a2) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = x11::window_of(w);
        e.xclient.message_type = XInternAtom(d, type, False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = a0;
        e.xclient.data.l[1] = a1;
        e.xclient.data.l[2] = a2;
        e.xclient.data.l[3] = 1;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(d);
    };
    // What a task bar or the frame's button asks of the window manager.
    wm_request("_NET_WM_STATE", 1, static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
               static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)));
    ASSERT_TRUE(pump_until([&] { return IsZoomed(w) != FALSE; }));
    RECT c;
    ASSERT_TRUE(pump_until([&] {
        GetClientRect(w, &c);
        return c.right > 600;
    }));
    ASSERT_TRUE(pump_until([&] { return differing_pixels(w) == 0; }));
    XIconifyWindow(d, x11::window_of(w), DefaultScreen(d));
    XFlush(d);
    ASSERT_TRUE(pump_until([&] { return IsIconic(w) != FALSE; }));
    DestroyWindow(w);
}

}  // namespace

namespace {

TEST_F(X11Display, ClipCursorConfinesTheRealPointerAndSetCursorPosMovesIt)
{
    HWND w = make_window();
    ASSERT_TRUE(pump_until([&] { return x11::window_of(w) != 0 && differing_pixels(w) == 0; }));
    Display* d = server_->display();
    auto pointer = [&] {
        ::Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
        return POINT{x, y};
    };
    SetCursorPos(150, 120);
    ASSERT_TRUE(pump_until([&] { return pointer().x == 150 && pointer().y == 120; }));
    RECT box{100, 100, 200, 180};
    ClipCursor(&box);
    pump_until([] { return true; });
    xtest_.motion(d, 0, 500, 400, 0);
    XFlush(d);
    ASSERT_TRUE(pump_until([&] { return pointer().x == 199 && pointer().y == 179; }));
    // The program learns of the move from the server's event, which may
    // come after the server has moved the pointer.
    POINT p{};
    EXPECT_TRUE(pump_until([&] { return GetCursorPos(&p) && p.x == 199 && p.y == 179; }))
        << "the program sees the pointer at " << p.x << "," << p.y;
    ClipCursor(nullptr);
    pump_until([] { return true; });
    xtest_.motion(d, 0, 500, 400, 0);
    XFlush(d);
    EXPECT_TRUE(pump_until([&] { return pointer().x == 500; }));
    DestroyWindow(w);
}

// The pointer shape the server shows, read through XFIXES (loaded at run time).
struct ShownCursor {
    int width = 0, height = 0, hot_x = 0, hot_y = 0;
    std::vector<unsigned long> argb;
};

bool shown_cursor(Display* d, ShownCursor& out)
{
    void* lib = dlopen("libXfixes.so.3", RTLD_NOW);
    if (!lib)
        return false;
    auto get = reinterpret_cast<XFixesCursorImage* (*)(Display*)>(dlsym(lib, "XFixesGetCursorImage"));
    XFixesCursorImage* img = get ? get(d) : nullptr;
    if (img) {
        out.width = img->width;
        out.height = img->height;
        out.hot_x = img->xhot;
        out.hot_y = img->yhot;
        out.argb.assign(img->pixels, img->pixels + static_cast<std::size_t>(img->width) * img->height);
        XFree(img);
    }
    dlclose(lib);
    return img != nullptr;
}

TEST_F(X11Display, ProgramCursorShowsItsPictureAndHotSpot)
{
    HWND w = make_window();
    ASSERT_TRUE(pump_until([&] { return x11::window_of(w) != 0 && differing_pixels(w) == 0; }));
    const char* name = "SelectCursor2_+";  // two colours and transparent pixels
    HCURSOR cursor = LoadCursorA(reinterpret_cast<HINSTANCE>(1), name);
    const rc::CursorImage* picture = rc::find_cursor_image(name);
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(picture, nullptr);
    SetClassLongPtrA(w, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    SetCursorPos(150, 200);  // over the client area, off the child window
    ASSERT_TRUE(pump_until([&] { return GetCursor() == cursor; }));
    Display* d = server_->display();
    ShownCursor shown;
    auto matches = [&] {
        XSync(d, False);
        return shown_cursor(d, shown) && shown.width == picture->width && shown.height == picture->height;
    };
    if (!pump_until([&] { return shown_cursor(d, shown); }))
        GTEST_SKIP() << "no XFIXES";
    ASSERT_TRUE(pump_until(matches)) << shown.width << " x " << shown.height;
    EXPECT_EQ(shown.hot_x, picture->hot_x);
    EXPECT_EQ(shown.hot_y, picture->hot_y);
    int bad = 0;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            unsigned long want = 0;
            if (picture->at(x, y) == rc::CursorImage::Black)
                want = 0xFF000000;
            else if (picture->at(x, y) == rc::CursorImage::White)
                want = 0xFFFFFFFF;
            unsigned long got = shown.argb[static_cast<std::size_t>(y) * shown.width + x] & 0xFFFFFFFF;
            if (want == 0 ? (got >> 24) != 0 : got != want)
                ++bad;
        }
    EXPECT_EQ(bad, 0);
    DestroyWindow(w);
}

}  // namespace

namespace {

// A window laid out like the program's main window: it fills its whole
// client area when it paints (as the plan view's back buffer does) and
// keeps bars as children (WS_CLIPCHILDREN), laid out on every resize.
struct ShellLike {
    HWND bar = nullptr, status = nullptr;
} shell_like;

LRESULT shell_like_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_SIZE: {
        int w = LOWORD(lparam), h = HIWORD(lparam);
        if (shell_like.bar)
            MoveWindow(shell_like.bar, 0, 0, w, 28, TRUE);
        if (shell_like.status)
            MoveWindow(shell_like.status, 0, h - 22, w, 22, TRUE);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH plan = CreateSolidBrush(RGB(250, 250, 235));
        FillRect(dc, &ps.rcPaint, plan);
        DeleteObject(plan);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

// The main window looks the same on the server before and after a message
// box, a resize and back, and a minimise and restore: its bars stay.
TEST_F(X11Display, ChildBarsSurviveAMessageBoxAResizeAndAMinimise)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = shell_like_proc;
    wc.lpszClassName = "X11ShellLike";
    RegisterClassA(&wc);
    make_window();  // registers the child class
    shell_like = ShellLike{};
    HWND w = CreateWindowExA(0, "X11ShellLike", "Shell", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 60, 40, 420, 300,
                             nullptr, nullptr, nullptr, nullptr);
    const DWORD bar_style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER;
    shell_like.bar = CreateWindowExA(0, "X11Child", "", bar_style, 0, 0, 0, 0, w, nullptr, nullptr, nullptr);
    shell_like.status = CreateWindowExA(0, "X11Child", "", bar_style, 0, 0, 0, 0, w, nullptr, nullptr, nullptr);
    ShowWindow(w, SW_SHOW);
    RECT c;
    GetClientRect(w, &c);
    SendMessageA(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));  // the first layout
    UpdateWindow(w);
    ASSERT_TRUE(pump_until([&] { return x11::window_of(w) != 0 && differing_pixels(w) == 0; }));
    Display* d = server_->display();
    auto shot = [&] {
        XSync(d, False);
        XWindowAttributes at;
        XGetWindowAttributes(d, x11::window_of(w), &at);
        std::vector<unsigned long> px;
        XImage* img = XGetImage(d, x11::window_of(w), 0, 0, static_cast<unsigned>(at.width),
                                static_cast<unsigned>(at.height), AllPlanes, ZPixmap);
        if (!img)
            return px;
        for (int y = 0; y < at.height; ++y)
            for (int x = 0; x < at.width; ++x)
                px.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
        XDestroyImage(img);
        return px;
    };
    auto green_at = [&](HWND bar) {
        RECT r, wr;
        GetWindowRect(bar, &r);
        GetWindowRect(w, &wr);
        POINT mid{(r.left + r.right) / 2 - wr.left, (r.top + r.bottom) / 2 - wr.top};  // in the surface
        auto surface = top_level_surface(w);
        return surface && gdi::colorref_from_pixel(surface->at(mid.x, mid.y)) == RGB(20, 160, 60);
    };
    ASSERT_TRUE(green_at(shell_like.bar));
    ASSERT_TRUE(green_at(shell_like.status));
    const std::vector<unsigned long> before = shot();
    ASSERT_FALSE(before.empty());

    // A message box over the window, answered by a click.
    msgbox_script::end();
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (!loop.window || !GetDlgItem(loop.window, IDOK))
            return;
        pump_until([&] { return x11::window_of(loop.window) != 0 && differing_pixels(loop.window) == 0; });
        RECT r;
        GetWindowRect(GetDlgItem(loop.window, IDOK), &r);
        click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    });
    EXPECT_EQ(MessageBoxA(w, "No Project is currently open.", "Vantrel", MB_OK), IDOK);
    user::set_modal_hook({});
    msgbox_script::begin();
    ASSERT_TRUE(pump_until([&] { return differing_pixels(w) == 0; }));
    EXPECT_TRUE(shot() == before) << "after the message box";

    // Larger, then back.
    SetWindowPos(w, nullptr, 0, 0, 520, 380, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(pump_until([&] { return differing_pixels(w) == 0 && shot().size() > before.size(); }))
        << differing_pixels(w) << " " << shot().size() << " " << before.size();
    SetWindowPos(w, nullptr, 0, 0, 420, 300, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(pump_until([&] { return shot().size() == before.size() && differing_pixels(w) == 0; }));
    EXPECT_TRUE(shot() == before) << "after a resize and back";

    ShowWindow(w, SW_MINIMIZE);
    pump_until([&] { return IsIconic(w) != FALSE; });
    ShowWindow(w, SW_RESTORE);
    ASSERT_TRUE(pump_until([&] { return shot().size() == before.size() && differing_pixels(w) == 0; }));
    EXPECT_TRUE(shot() == before) << "after a minimise and restore";
    DestroyWindow(w);
}

}  // namespace

namespace {

// A second instance: its box is kept above every window, and the running
// instance's main window (another process's, found by its class) comes
// forward.
TEST_F(X11Display, SecondInstanceBoxIsAboveAndTheRunningWindowComesForward)
{
    Display* d = server_->display();
    // The running instance's main window, made by another client.
    XSetWindowAttributes a{};
    ::Window other = XCreateWindow(d, DefaultRootWindow(d), 100, 100, 200, 150, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, 0, &a);
    XClassHint cls{const_cast<char*>("vantrel"), const_cast<char*>("Vantrel")};
    XSetClassHint(d, other, &cls);
    const char role[] = "VANTREL:MAIN";
    XChangeProperty(d, other, XInternAtom(d, "WM_WINDOW_ROLE", False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(role), static_cast<int>(sizeof role - 1));
    long pid = 1;
    XChangeProperty(d, other, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XMapWindow(d, other);
    XSync(d, False);
    HWND w = make_window();  // this process's window, above it
    ASSERT_TRUE(pump_until([&] { return x11::window_of(w) != 0 && differing_pixels(w) == 0; }));
    auto topmost = [&] {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
        ::Window top = n ? children[n - 1] : 0;
        if (children)
            XFree(children);
        return top;
    };
    if (!std::getenv("VANTREL_X11_WM")) {
        EXPECT_NE(topmost(), other);
    }
    EXPECT_FALSE(platform_raise_other_instance("VANTREL:NOSUCH"));
    EXPECT_TRUE(platform_raise_other_instance("VANTREL:MAIN"));
    if (!std::getenv("VANTREL_X11_WM")) {
        EXPECT_TRUE(pump_until([&] { return topmost() == other; }));
    }

    // The box asks to stay above.
    msgbox_script::end();
    bool above = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (!loop.window || !GetDlgItem(loop.window, IDOK))
            return;
        pump_until([&] { return x11::window_of(loop.window) != 0; });
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, x11::window_of(loop.window), XInternAtom(d, "_NET_WM_STATE", False), 0, 16, False,
                           XA_ATOM, &type, &format, &n, &after, &data);
        Atom want = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
        for (unsigned long i = 0; i < n; ++i)
            above = above || reinterpret_cast<Atom*>(data)[i] == want;
        if (data)
            XFree(data);
        EndDialog(loop.window, IDOK);
    });
    MessageBoxA(nullptr, "Vantrel is already running.", "Vantrel", MB_OK | MB_TASKMODAL | MB_TOPMOST);
    user::set_modal_hook({});
    msgbox_script::begin();
    EXPECT_TRUE(above);
    XDestroyWindow(d, other);
    DestroyWindow(w);
}

}  // namespace

// A small window owned by the main one (a floating map) stays in sight when
// the main window is activated again: it is raised above it on the server
// too.
TEST_F(X11Display, OwnedPopupStaysAboveItsOwnerWhenTheOwnerIsActivated)
{
    HWND w = make_window();
    ASSERT_TRUE(pump_until([&] { return x11::window_of(w) != 0; }));
    HWND popup = CreateWindowExA(0, "X11Test", "Map", WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 90, 130, 110, w,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(pump_until([&] { return x11::window_of(popup) != 0 && differing_pixels(popup) == 0; }));
    SetActiveWindow(popup);
    SetActiveWindow(w);
    ASSERT_TRUE(pump_until([&] { return differing_pixels(popup) == 0; })) << differing_pixels(popup);
    DestroyWindow(popup);
    DestroyWindow(w);
}

namespace {

// A small window the main one owns that, like the plan image's window,
// hands the activation back to the main window whenever it moves.
LRESULT floating_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_MOVE)
        if (HWND owner = GetWindow(hwnd, GW_OWNER))
            SetActiveWindow(owner);
    return test_proc(hwnd, msg, wparam, lparam);
}

// Where a window's X window (or the window manager's frame around it)
// lies in the stacking of the root's children, 0 at the bottom; -1 when
// it is not there.
int stacking_index(Display* d, ::Window w)
{
    const ::Window root = DefaultRootWindow(d);
    for (;;) {
        ::Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &n))
            return -1;
        if (children)
            XFree(children);
        if (!parent || parent == root)
            break;
        w = parent;
    }
    ::Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(d, root, &r, &parent, &children, &n);
    int at = -1;
    for (unsigned i = 0; i < n; ++i)
        if (children[i] == w)
            at = static_cast<int>(i);
    if (children)
        XFree(children);
    return at;
}

// "The PDF has no pages" raised with no window named while the main window
// and a plan image's floating window are up: the box belongs to the active
// one (WM_TRANSIENT_FOR), and stays above both on
// the screen when the floating window hands the activation back to the
// main window; Enter, typed on the real keyboard, answers it.
TEST_F(X11Display, MessageBoxStaysAboveItsWindowWhenTheFloatingWindowActivatesIt)
{
    HWND w = make_window();
    WNDCLASSA fc{};
    fc.lpfnWndProc = floating_proc;
    fc.lpszClassName = "X11Floating";
    fc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&fc);
    HWND floating = CreateWindowExA(0, "X11Floating", "Plan Image", WS_POPUPWINDOW | WS_DLGFRAME | WS_THICKFRAME,
                                    330, 220, 200, 160, w, nullptr, nullptr, nullptr);
    ShowWindow(floating, SW_SHOWNA);
    SetActiveWindow(w);
    ASSERT_TRUE(pump_until([&] { return x11::window_of(w) != 0 && shown(floating); }));
    Display* d = server_->display();
    msgbox_script::end();
    bool seen_box = false, on_top = false, ended = false, dialog_type = false;
    ::Window transient = 0;
    HWND owner = nullptr;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (!loop.window || !GetDlgItem(loop.window, IDOK))
            return;
        HWND box = loop.window;
        seen_box = x11test::pump_modal_until([&] { return shown(box); });
        // The floating window moves (the program keeps it on the screen,
        // the desktop moves it) and activates the main window.
        SetWindowPos(floating, nullptr, 340, 230, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (int i = 0; i < 5; ++i) {
            x11test::pump_modal_once();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        on_top = x11test::pump_modal_until([&] {
            int at = stacking_index(d, x11::window_of(box));
            return differing_pixels(box) == 0 && at > stacking_index(d, x11::window_of(w)) &&
                   at > stacking_index(d, x11::window_of(floating));
        });
        XGetTransientForHint(d, x11::window_of(box), &transient);
        owner = GetWindow(box, GW_OWNER);
        Atom actual = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, x11::window_of(box), XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), 0, 4, False, XA_ATOM,
                           &actual, &format, &n, &after, &data);
        dialog_type = n == 1 && reinterpret_cast<Atom*>(data)[0] == XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        if (data)
            XFree(data);
        if (const char* shot = std::getenv("VANTREL_X11_SHOT")) {
            std::string cmd = "import -display " + server_->name() + " -window root " + shot + ".owned.png";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
        }
        type(XK_Return);
        ended = x11test::pump_modal_until([&] { return loop.ended; });
        if (!loop.ended)
            EndDialog(box, IDCANCEL);
    });
    int answer = MessageBoxA(nullptr, "The PDF has no pages: there is nothing in it to draw.", "Vantrel",
                             MB_OK | MB_TASKMODAL);
    user::set_modal_hook({});
    msgbox_script::begin();
    EXPECT_TRUE(seen_box);
    EXPECT_TRUE(on_top) << "the box is not above its window on the screen";
    // The active window when it was raised: the main window, or the
    // floating one where a window manager gave it the focus on showing it.
    EXPECT_TRUE(owner == w || owner == floating);
    EXPECT_EQ(transient, x11::window_of(owner));
    EXPECT_TRUE(dialog_type);
    EXPECT_TRUE(ended) << "Enter did not reach the box";
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(IsWindowEnabled(w));
    DestroyWindow(floating);
    DestroyWindow(w);
}

// A box raised for a window not shown yet belongs to it once it comes: its
// X window is the box's transient, and the box stays above it.
TEST_F(X11Display, ABoxRaisedBeforeItsWindowIsShownStaysAboveItWhenItComes)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = test_proc;
    wc.lpszClassName = "X11Test";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "X11Test", "Roof", WS_OVERLAPPEDWINDOW, 40, 30, 400, 300, nullptr, nullptr, nullptr,
                             nullptr);
    Display* d = server_->display();
    msgbox_script::end();
    bool above = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (!loop.window || !GetDlgItem(loop.window, IDOK))
            return;
        HWND box = loop.window;
        x11test::pump_modal_until([&] { return shown(box); });
        ShowWindow(w, SW_SHOWNA);
        above = x11test::pump_modal_until([&] {
            ::Window transient = 0;
            XGetTransientForHint(d, x11::window_of(box), &transient);
            return x11::window_of(w) != 0 && transient == x11::window_of(w) && differing_pixels(box) == 0 &&
                   stacking_index(d, x11::window_of(box)) > stacking_index(d, x11::window_of(w));
        });
        EndDialog(box, IDOK);
    });
    MessageBoxA(w, "The PDF has no pages: there is nothing in it to draw.", "Vantrel", MB_OK | MB_TASKMODAL);
    user::set_modal_hook({});
    msgbox_script::begin();
    EXPECT_TRUE(above);
    DestroyWindow(w);
}

// A menu opened with Alt and its letter shows its first item highlighted,
// and Enter chooses it; Alt alone, then the letter, does the same.
TEST_F(X11Display, AltAndALetterOpenTheMenuWithItsFirstItemHighlighted)
{
    HWND w = make_window();
    ASSERT_TRUE(pump_until([&] { return shown(w); })) << differing_pixels(w);
    POINT inside{150, 200};  // away from where the menu opens: the pointer highlights nothing
    ClientToScreen(w, &inside);
    click(inside);  // the keyboard's focus
    ASSERT_TRUE(pump_until([&] { return !seen.clicks.empty(); }));
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    struct Case {
        const char* what;
        bool alt_alone;
        std::vector<KeySym> then;  // in the open menu
        UINT chosen;
    } cases[] = {{"Alt+F, Enter", false, {XK_Return}, 101u}, {"Alt, F, Down, Enter", true, {XK_Down, XK_Return}, 102u}};
    Display* d = server_->display();
    const KeyCode alt = XKeysymToKeycode(d, XK_Alt_L);
    for (const Case& c : cases) {
        seen.commands.clear();
        int first_lit = -1, second_lit = -1;
        user::set_modal_hook([&](user::ModalLoop& loop) {
            if (loop.kind != user::ModalKind::Menu)
                return;
            if (!loop.window) {
                // The bar alone, its first title highlighted: the letter.
                type(XK_f);
                x11test::pump_modal_until([&] { return loop.window != nullptr || loop.ended; });
                if (!loop.window)
                    return;
            }
            x11test::pump_modal_until([&] { return differing_pixels(loop.window) == 0; });
            // The items' rows: 19 pixels each, from 2 pixels down.
            RECT client;
            GetClientRect(loop.window, &client);
            POINT o{0, 0};
            ClientToScreen(loop.window, &o);
            RECT first{o.x + 2, o.y + 2, o.x + client.right - 2, o.y + 21};
            RECT second{first.left, first.bottom, first.right, first.bottom + 19};
            first_lit = count_screen_pixels(first, highlight);
            second_lit = count_screen_pixels(second, highlight);
            if (const char* shot = std::getenv("VANTREL_X11_SHOT")) {
                std::string cmd = "import -display " + server_->name() + " -window root " + shot + ".altf.png";
                EXPECT_EQ(std::system(cmd.c_str()), 0);
            }
            for (KeySym k : c.then)
                type(k);
        });
        if (c.alt_alone) {
            xtest_.key(d, alt, True, 0);
            xtest_.key(d, alt, False, 0);
            XFlush(d);
        } else {
            xtest_.key(d, alt, True, 0);
            type(XK_f);
            xtest_.key(d, alt, False, 0);
            XFlush(d);
        }
        EXPECT_TRUE(pump_until([&] { return !seen.commands.empty(); })) << c.what;
        user::set_modal_hook({});
        EXPECT_GT(first_lit, 100) << c.what << ": the first item is not highlighted";
        EXPECT_EQ(second_lit, 0) << c.what;
        EXPECT_EQ(seen.commands, std::vector<UINT>{c.chosen}) << c.what;
    }
    DestroyWindow(w);
}

}  // namespace
