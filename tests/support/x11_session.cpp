/*
 * Runs X11 tests against a virtual server of their own and compares what that server shows with
 * what the program drew. A session starts Xvfb, optionally a window manager, and then installs the
 * X11 back end on the same display name, so the test's connection and the back end's both talk to
 * one server. Input goes in through XTEST on the test's connection and reaches the program when a
 * test pumps its messages. Checks read pixels back from the server, either from the root window or
 * from one X window that is compared with its surface. Teardown replaces the back end before the
 * server ends.
 */
#include "tests/support/x11_session.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/commctrl.h"
#include "platform/ctl_internal.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/x11/x11_backend.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace x11test {

bool have_program(const char* name)
{
    // The name goes into a shell command unquoted, so it must be a plain program name.
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Tries display numbers until one answers; display_ stays null when none does, which start_server
// turns into a reason to skip.
Xvfb::Xvfb(int width, int height)
{
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The process id spreads parallel test runs over the first numbers tried: pid 1234 gives 80 +
    // 34, so it starts at :114 and may go up to :199.
    for (int n = 80 + getpid() % 50; n < 200 && !display_; ++n) {
        name_ = ":" + std::to_string(n);
        // An existing socket means the number is taken, or was left behind, so no server is
        // started for it.
        if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0)
            continue;
        pid_ = fork();
        if (pid_ == 0) {
            execlp("Xvfb", "Xvfb", name_.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
            // Reached only when exec fails; _exit keeps the forked copy from running the test
            // program's exit handlers and flushing its buffers.
            _exit(127);
        }
        // Up to 100 tries 30 ms apart give the server about three seconds to accept a connection.
        for (int i = 0; i < 100 && !display_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            display_ = XOpenDisplay(name_.c_str());
            int status = 0;
            if (!display_ && waitpid(pid_, &status, WNOHANG) == pid_) {
                // The child has ended and been reaped, so its pid is forgotten: the destructor
                // must not signal a number that may be reused.
                pid_ = -1;
                break;
            }
        }
    }
}

void Xvfb::start_window_manager(const char* command)
{
    wm_pid_ = fork();
    if (wm_pid_ == 0) {
        setenv("DISPLAY", name_.c_str(), 1);
        execlp("sh", "sh", "-c", command, nullptr);
        _exit(127);
    }
    // A window manager following the EWMH convention sets this root property once it runs, so a
    // nonzero item count ends the wait. Without it the wait gives up after about three seconds and
    // reports nothing.
    Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 100; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW, &type, &format, &n,
                           &after, &data);
        if (data)
            XFree(data);
        if (n) {
            // Managing windows follows shortly after announcing itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

// The window manager ends first, while its server still runs, then the test's connection closes,
// and the server ends last. The pid checks matter because kill with -1 would signal every process
// the user may signal.
Xvfb::~Xvfb()
{
    if (wm_pid_ > 0) {
        kill(wm_pid_, SIGTERM);
        waitpid(wm_pid_, nullptr, 0);
    }
    if (display_)
        XCloseDisplay(display_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

// A missing library or symbol leaves null pointers, which ok() reports; the input functions call
// them unchecked.
XTest::XTest() : lib(dlopen("libXtst.so.6", RTLD_NOW))
{
    if (!lib)
        return;
    key = reinterpret_cast<decltype(key)>(dlsym(lib, "XTestFakeKeyEvent"));
    button = reinterpret_cast<decltype(button)>(dlsym(lib, "XTestFakeButtonEvent"));
    motion = reinterpret_cast<decltype(motion)>(dlsym(lib, "XTestFakeMotionEvent"));
}

XTest::~XTest()
{
    if (lib)
        dlclose(lib);
}

void pump_once()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    x11::sync();
}

void pump_modal_once()
{
    while (user::pump_one()) {
    }
    x11::sync();
}

// The server may already be running when a reason is returned, as with a missing XTEST library; it
// then stays in the caller's pointer, which ends it.
std::string start_server(std::unique_ptr<Xvfb>& server, const XTest& xtest, int width, int height)
{
    const char* on = std::getenv("VANTREL_X11_TESTS");
    if (!on || std::string(on) != "1")
        return "set VANTREL_X11_TESTS=1 to run the tests on a virtual X server";
    if (!have_program("Xvfb"))
        return "Xvfb is not installed";
    server = std::make_unique<Xvfb>(width, height);
    if (!server->display())
        return "Xvfb did not start";
    if (!xtest.ok())
        return "no XTEST library";
    if (const char* wm = std::getenv("VANTREL_X11_WM"); wm && *wm)
        server->start_window_manager(wm);
    return "";
}

void Session::SetUp()
{
    if (std::string why = start_server(server_, xtest_, screen_.cx, screen_.cy); !why.empty())
        GTEST_SKIP() << why;
    std::string error;
    ASSERT_TRUE(x11::install(server_->name().c_str(), &error)) << error;
}

// GoogleTest calls this after a skipped or failed SetUp too, so the back end may not be active and
// server_ may be null.
void Session::TearDown()
{
    if (x11::active())
        backend::install(nullptr);  // back to the headless back end
    server_.reset();
}

POINT on_server(Display* d, HWND top, POINT screen)
{
    int ox = 0, oy = 0;
    ::Window child = 0;
    XTranslateCoordinates(d, x11::window_of(top), DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
    RECT m{};
    GetWindowRect(top, &m);
    XWindowAttributes a{};
    XGetWindowAttributes(d, x11::window_of(top), &a);
    // Equal widths mean the X window holds the whole window. Otherwise it lacks caption and
    // border, so the origin moves inwards: with an inset of -4,-23 a window at 100,100 counts from
    // 104,123, and screen point 110,130 lies 6,7 inside the X window.
    if (a.width != m.right - m.left) {
        RECT inset{0, 0, 0, 0};
        AdjustWindowRectEx(&inset, static_cast<DWORD>(GetWindowLongA(top, GWL_STYLE)) & ~(WS_VSCROLL | WS_HSCROLL),
                           FALSE, static_cast<DWORD>(GetWindowLongA(top, GWL_EXSTYLE)));
        m.left -= inset.left;
        m.top -= inset.top;
    }
    return POINT{screen.x - m.left + ox, screen.y - m.top + oy};
}

void click_window(Display* d, const XTest& xtest, HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    xtest.motion(d, 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
    xtest.button(d, 1, True, 0);
    xtest.button(d, 1, False, 0);
    // Xlib buffers requests, so without the flush the input could wait on the client side while
    // the test pumps.
    XFlush(d);
}

void Session::click(POINT screen, unsigned button)
{
    Display* d = server_->display();
    xtest_.motion(d, 0, screen.x, screen.y, 0);
    xtest_.button(d, button, True, 0);
    xtest_.button(d, button, False, 0);
    XFlush(d);
}

void press_key(Display* d, const XTest& xtest, KeySym keysym, KeySym modifier)
{
    // Keycode 0 means no modifier was asked for or none is mapped; the key is then pressed alone.
    const KeyCode mod = modifier == NoSymbol ? 0 : XKeysymToKeycode(d, modifier);
    const KeyCode code = XKeysymToKeycode(d, keysym);
    if (mod)
        xtest.key(d, mod, True, 0);
    xtest.key(d, code, True, 0);
    xtest.key(d, code, False, 0);
    if (mod)
        xtest.key(d, mod, False, 0);
    XFlush(d);
}

void Session::type(KeySym keysym, bool shift) { press_key(server_->display(), xtest_, keysym, shift ? XK_Shift_L : NoSymbol); }

void Session::type_with(KeySym modifier, KeySym keysym) { press_key(server_->display(), xtest_, keysym, modifier); }

void Session::type_text(const std::string& text)
{
    for (char c : text) {
        // A keycode names a key, not a character, so 'A' is sent as the a key with Shift held.
        // Only A to Z get Shift; other characters must be ones their key gives without it.
        bool upper = c >= 'A' && c <= 'Z';
        char lower = upper ? static_cast<char>(c - 'A' + 'a') : c;
        KeySym ks = lower == ' ' ? XK_space : lower == '.' ? XK_period : static_cast<KeySym>(lower);
        type(ks, upper);
    }
}

COLORREF Session::screen_pixel(POINT screen)
{
    Display* d = server_->display();
    XSync(d, False);
    XImage* img = XGetImage(d, DefaultRootWindow(d), screen.x, screen.y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return CLR_INVALID;
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    // The pixel has red in its high byte and COLORREF in its low one: 0x112233 becomes 0x332211.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

int Session::count_screen_pixels(RECT r, COLORREF colour)
{
    Display* d = server_->display();
    XSync(d, False);
    int w = r.right - r.left, h = r.bottom - r.top;
    // An empty or inverted rectangle counts as 0 before its size is cast to unsigned.
    if (w <= 0 || h <= 0)
        return 0;
    XImage* img = XGetImage(d, DefaultRootWindow(d), r.left, r.top, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!img)
        return -1;
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            n += RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) == colour;
        }
    XDestroyImage(img);
    return n;
}

int Session::differing_pixels(HWND w) { return x11test::differing_pixels(server_->display(), w); }

// An unreadable window gives -1, which counts as not shown.
bool Session::shown(HWND top) { return x11::window_of(top) != 0 && differing_pixels(top) == 0; }

POINT Session::center_of(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Adds up tab widths, which must match the tab control's layout: with titles 30 and 40 wide, tab 1
// starts at 2 + 42 = 44, is 52 wide, and its middle is 70,10 in the control.
POINT Session::tab_point(HWND sheet, int index)
{
    HWND tab = GetDlgItem(sheet, propsheet::kTabId);
    int x = 2;
    for (int i = 0; i < index; ++i)
        x += controls::text_width(tab, propsheet::page_title(sheet, i)) + 12;
    const int w = controls::text_width(tab, propsheet::page_title(sheet, index)) + 12;
    POINT p{x + w / 2, 10};
    ClientToScreen(tab, &p);
    return p;
}

int differing_pixels(Display* d, HWND w)
{
    XSync(d, False);
    auto surface = top_level_surface(w);
    XWindowAttributes at;
    XGetWindowAttributes(d, x11::window_of(w), &at);
    // Under a window manager the X window shows the surface without the
    // layer's caption and border.
    int ox = 0, oy = 0;
    ::Window child = 0;
    XTranslateCoordinates(d, x11::window_of(w), DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
    RECT wr;
    GetWindowRect(w, &wr);
    // This turns the origin into an offset into the surface: an X window at 104,123 for a window
    // at 100,100 compares its pixel 0,0 with surface pixel 4,23.
    ox -= wr.left;
    oy -= wr.top;
    XImage* img = XGetImage(d, x11::window_of(w), 0, 0, static_cast<unsigned>(at.width),
                            static_cast<unsigned>(at.height), AllPlanes, ZPixmap);
    if (!img) {
        if (std::getenv("VANTREL_X11_DEBUG"))
            std::fprintf(stderr, "map state %d at %d,%d %dx%d\n", at.map_state, at.x, at.y, at.width, at.height);
        return -1;
    }
    int bad = 0;
    // Only the part where both pictures overlap is compared, and the mask drops the byte above the
    // colour.
    for (int y = 0; y < at.height && y + oy < surface->height; ++y)
        for (int x = 0; x < at.width && x + ox < surface->width; ++x)
            if ((XGetPixel(img, x, y) & 0xFFFFFF) != (surface->at(x + ox, y + oy) & 0xFFFFFF))
                ++bad;
    if (const char* shot = std::getenv("VANTREL_X11_SHOT")) {
        // The server's picture and the surface, to look at.
        gdi::Surface s(at.width, at.height);
        for (int y = 0; y < at.height; ++y)
            for (int x = 0; x < at.width; ++x)
                s.at(x, y) = static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
        gdi::write_png(s, shot);
        gdi::write_png(*surface, std::string(shot) + ".surface.png");
    }
    XDestroyImage(img);
    return bad;
}

}  // namespace x11test
