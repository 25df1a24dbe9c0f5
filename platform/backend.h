#pragma once
// What a back end supplies to the shared window manager: monitors, a
// clock, a source of input events and the presentation of top-level
// windows. Nothing else of the layer depends on the back end.
#include <memory>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/win32.h"

namespace backend {

struct Monitor {
    RECT rect;  // screen coordinates
    RECT work;  // the part not covered by task bars
    bool primary = false;
};

// One raw input event, in screen coordinates. The window manager routes
// it (hit test, capture, focus) when the program takes it off the queue.
struct InputEvent {
    enum Kind { MouseMove, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp };
    Kind kind = MouseMove;
    POINT pt{};      // mouse events
    int button = 0;  // VK_LBUTTON, VK_RBUTTON, VK_MBUTTON
    int wheel = 0;   // wheel delta (multiples of WHEEL_DELTA)
    int vk = 0;      // key events
    // KeyDown: the character (code page 1252) the key types under the
    // back end's keyboard layout, 0 when it types none; -1 lets
    // TranslateMessage derive it from vk (a US layout).
    int ch = -1;
};

// What a back end shows of a top-level window.
struct TopLevel {
    HWND hwnd = nullptr;
    RECT rect{};  // window rectangle, screen coordinates
    bool visible = false;
    const char* title = "";
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::vector<Monitor> monitors() = 0;
    // Milliseconds of the thread's clock (virtual in tests).
    virtual unsigned long long now_ms() = 0;
    // The clock as GetTickCount reads it (a headless clock may move on by
    // itself there, so busy-wait loops end) and Sleep.
    virtual unsigned long long tick_ms() { return now_ms(); }
    virtual void sleep_ms(unsigned ms) = 0;
    // Hands pending input to the window manager (user_push_input) without
    // blocking.
    virtual void poll_events() = 0;
    // Blocks until input arrives or the clock reaches deadline_ms (-1: no
    // deadline). False when nothing can ever arrive (a script ran dry).
    virtual bool wait_events(long long deadline_ms) = 0;
    // A top-level window was created, moved, resized, shown, hidden or
    // retitled; or destroyed.
    virtual void top_level_changed(const TopLevel& window) = 0;
    virtual void top_level_destroyed(HWND hwnd) = 0;
    // Part of a top-level window (window coordinates) was painted.
    virtual void present(HWND hwnd, const RECT& area) = 0;
    // The pointer shape, position and confinement changed.
    virtual void cursor_changed(HCURSOR cursor) = 0;
    virtual void pointer_moved(POINT pt) = 0;
    virtual void pointer_confined(const RECT* rect) = 0;
    // Brings forward the top-level window of the window class that another
    // process of this program shows on the same desktop; false when there
    // is none (or the back end shows no other process's windows).
    virtual bool raise_other_instance(const char* window_class) { return false; }
};

// The back end in force; the headless one until another is installed.
Backend& current();
void install(std::unique_ptr<Backend> backend);

}  // namespace backend

// The pixels of a top-level window (window coordinates), what a back end
// presents; null for a child or unknown window.
std::shared_ptr<gdi::Surface> top_level_surface(HWND hwnd);

// Brings forward another running instance's window of the class (its main
// window) on the desktop; false when none is found.
bool platform_raise_other_instance(const char* window_class);

// Chooses and installs the back end at program start: X11 when a display
// can be opened, headless otherwise; VANTREL_BACKEND=headless|x11 asks for
// one. False (with the reason on standard error) when the back end asked
// for cannot start.
bool platform_init_backend();

// The desktop moved or resized a top-level window (its window manager):
// the layer takes the rectangle as it is (WM_MOVE, WM_SIZE), keeping the
// window's maximised state and restored rectangle.
void user_window_moved(HWND hwnd, const RECT& rect);

// Queues one input event (called by back ends and the tests' driver).
void user_push_input(const backend::InputEvent& event);
