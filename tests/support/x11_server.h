#pragma once
// The X11 back end on a real X server, for the tests that run only with
// VANTREL_X11_TESTS=1 and Xvfb installed: a virtual server of their own,
// real input through the XTEST extension (loaded at run time, so the build
// needs no test-only library), pumping the program's side, and the
// comparison of what the server shows with what the layer drew.
#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/win32.h"

namespace x11test {

bool have_program(const char* name);

// Why the X11 tests cannot run here (empty when they can): not asked for,
// no Xvfb.
std::string skip_reason();

// A virtual X server for the test's lifetime.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    // Starts a window manager (VANTREL_X11_WM, e.g. openbox) on the server
    // and waits until it runs.
    void start_window_manager(const char* command);
    Display* display() const { return display_; }  // the test's own connection
    const std::string& name() const { return name_; }

private:
    std::string name_;
    int pid_ = -1;
    int wm_pid_ = -1;
    Display* display_ = nullptr;
};

struct XTest {
    XTest();
    ~XTest();
    XTest(const XTest&) = delete;
    XTest& operator=(const XTest&) = delete;
    bool ok() const { return key && button && motion; }
    void* lib = nullptr;
    int (*key)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*button)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
};

// Runs the program's side until cond holds or five seconds pass.
bool pump_until(const std::function<bool()>& cond);

// Reads a top-level window's X pixels back and counts those that differ
// from its surface (-1 when it cannot be read). VANTREL_X11_SHOT=<file>
// writes both pictures.
int differing_pixels(Display* d, HWND w);

}  // namespace x11test
