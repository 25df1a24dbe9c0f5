#pragma once
// A virtual X server of a test's own (Xvfb), real input through the XTEST
// extension, and pumping the program's side until something shows: for
// tests of the X11 back end, which run only with VANTREL_X11_TESTS=1.
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/backend.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/x11/x11_backend.h"

inline bool have_program(const char* name)
{
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// A virtual X server for the test's lifetime.
class Xvfb {
public:
    Xvfb()
    {
        for (int n = 80 + getpid() % 50; n < 200 && !display_; ++n) {
            name_ = ":" + std::to_string(n);
            if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0)
                continue;
            pid_ = fork();
            if (pid_ == 0) {
                execlp("Xvfb", "Xvfb", name_.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr);
                _exit(127);
            }
            for (int i = 0; i < 100 && !display_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                display_ = XOpenDisplay(name_.c_str());
                int status = 0;
                if (!display_ && waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
            }
        }
    }
    // Starts a window manager (VANTREL_X11_WM, e.g. openbox) on the server
    // and waits until it runs.
    void start_window_manager(const char* command)
    {
        wm_pid_ = fork();
        if (wm_pid_ == 0) {
            setenv("DISPLAY", name_.c_str(), 1);
            execlp("sh", "sh", "-c", command, nullptr);
            _exit(127);
        }
        Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        for (int i = 0; i < 100; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &n, &after, &data);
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
    ~Xvfb()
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
    Display* display() const { return display_; }  // the test's own connection
    const std::string& name() const { return name_; }

private:
    std::string name_;
    pid_t pid_ = -1;
    pid_t wm_pid_ = -1;
    Display* display_ = nullptr;
};

// XTEST, loaded at run time: the build needs no test-only library.
struct XTest {
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    int (*key)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*button)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
    XTest()
    {
        if (!lib)
            return;
        key = reinterpret_cast<decltype(key)>(dlsym(lib, "XTestFakeKeyEvent"));
        button = reinterpret_cast<decltype(button)>(dlsym(lib, "XTestFakeButtonEvent"));
        motion = reinterpret_cast<decltype(motion)>(dlsym(lib, "XTestFakeMotionEvent"));
    }
    ~XTest()
    {
        if (lib)
            dlclose(lib);
    }
    bool ok() const { return key && button && motion; }
};

// Starts the virtual X server of an X11 test: the reason to skip the test
// when it cannot run, "" when the server runs.
inline std::string start_x11_server(std::unique_ptr<Xvfb>& server, const XTest& xtest)
{
    const char* on = std::getenv("VANTREL_X11_TESTS");
    if (!on || std::string(on) != "1")
        return "set VANTREL_X11_TESTS=1 to run the tests on a virtual X server";
    if (!have_program("Xvfb"))
        return "Xvfb is not installed";
    server = std::make_unique<Xvfb>();
    if (!server->display())
        return "Xvfb did not start";
    if (!xtest.ok())
        return "no XTEST library";
    return "";
}

// Runs the program's side until cond holds or five seconds pass.
template <class F>
bool pump_until(F cond)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        x11::sync();
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Reads a top-level window's X pixels back and compares them with its
// surface: the number of pixels that differ, -1 when it cannot be read.
inline int differing_pixels(Display* d, HWND w)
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
    for (int y = 0; y < at.height && y + oy < surface->height; ++y)
        for (int x = 0; x < at.width && x + ox < surface->width; ++x)
            if ((XGetPixel(img, x, y) & 0xFFFFFF) != (surface->at(x + ox, y + oy) & 0xFFFFFF))
                ++bad;
    if (const char* shot = std::getenv("VANTREL_X11_SHOT")) {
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
