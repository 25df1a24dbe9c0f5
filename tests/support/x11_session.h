#pragma once
// Tests of the X11 back end on a real X server: a virtual server (Xvfb) of
// the test's own, real input through the XTEST extension, and the screen
// read back. They run only with VANTREL_X11_TESTS=1 and Xvfb installed.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/user.h"

#include <X11/Xlib.h>

namespace x11test {

// True when the program is on the PATH.
bool have_program(const char* name);

// A virtual X server for the test's lifetime.
class Xvfb {
public:
    // A screen of width x height pixels.
    explicit Xvfb(int width = 800, int height = 600);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    // Starts a window manager (a shell command) on the server and waits
    // until it runs.
    void start_window_manager(const char* command);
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
    void* lib = nullptr;
    int (*key)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*button)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
    XTest();
    ~XTest();
    XTest(const XTest&) = delete;
    XTest& operator=(const XTest&) = delete;
    bool ok() const { return key && button && motion; }
};

// Runs the program's side (its queue, the server's events) until cond
// holds or five seconds pass. pump_modal_until is the same for a test that
// acts inside a modal (from the modal hook): the messages go through the
// innermost modal loop's filter as they do in the loop itself (Tab, Enter
// and Esc of the dialog manager).
void pump_once();
void pump_modal_once();
template <class F>
bool pump_with_until(void (*pump)(), F cond)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
template <class F>
bool pump_until(F cond)
{
    return pump_with_until(pump_once, cond);
}
template <class F>
bool pump_modal_until(F cond)
{
    return pump_with_until(pump_modal_once, cond);
}

// Starts a server (and the window manager VANTREL_X11_WM names) for a
// test; the reason to skip the test when it cannot run, else empty.
std::string start_server(std::unique_ptr<Xvfb>& server, const XTest& xtest, int width = 800, int height = 600);

// The pixels where the server's picture of a top-level window differs from
// the window's surface; -1 when it cannot be read.
int differing_pixels(Display* d, HWND top);

// Where the server shows a screen point of the program's top-level
// window top: from where the server has put its X window, which under a
// window manager holds the window without the program's own caption and
// border (the manager's frame stands for them).
POINT on_server(Display* d, HWND top, POINT screen);

// A real left click in the middle of a window (a dialog's control).
void click_window(Display* d, const XTest& xtest, HWND window);
// A key pressed and released, with a modifier key (Alt, Shift, Control)
// held around it unless modifier is NoSymbol.
void press_key(Display* d, const XTest& xtest, KeySym keysym, KeySym modifier = NoSymbol);

// A fixture with the server up and the X11 back end installed (skipped
// otherwise), real input and the screen read back.
class Session : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A click of button 1 (left) or 3 (right) at a screen point.
    void click(POINT screen, unsigned button = 1);
    // A key press; with shift held around it.
    void type(KeySym keysym, bool shift = false);
    // A key press with a modifier key (Alt, Shift, Control) held around it.
    void type_with(KeySym modifier, KeySym keysym);
    void type_text(const std::string& text);
    // A pixel of the screen as the server shows it (0xRRGGBB as COLORREF).
    COLORREF screen_pixel(POINT screen);
    // How many pixels of a screen rectangle show colour (one read of the
    // whole rectangle; -1 when it cannot be read).
    int count_screen_pixels(RECT screen, COLORREF colour);
    // The pixels where the server's picture of a top-level window differs
    // from the window's surface; -1 when it cannot be read.
    int differing_pixels(HWND top);
    // True when the server shows the window as the program drew it.
    bool shown(HWND top);
    // The screen point in the middle of a window.
    static POINT center_of(HWND window);
    // The screen point in the middle of a property sheet's tab.
    static POINT tab_point(HWND sheet, int index);

    std::unique_ptr<Xvfb> server_;
    XTest xtest_;
    SIZE screen_{800, 600};  // the server's screen, set before SetUp
};

}  // namespace x11test
