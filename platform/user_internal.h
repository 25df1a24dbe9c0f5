#pragma once
// Shared state of the window manager (windows, classes, queue, input),
// used only by the platform/user_*.cpp, queue*.cpp and menu*.cpp files.
//
// Rule of the code: never hold a Window* across a call into a window
// procedure; look the handle up again (the window may be gone).
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/gdi/surface.h"
#include "platform/user.h"

namespace user {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cls_extra = 0;
    int wnd_extra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menu_name;
    LPCSTR menu_id = nullptr;  // numeric menu name
    bool system = false;        // the layer's own classes survive resets
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND parent = nullptr;  // null for top-level windows
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, topmost first
    std::string text;
    RECT rect{};  // window rectangle: parent client coordinates, screen for top-level
    RECT normal_rect{};  // restored rectangle of a maximised/minimised window
    UINT_PTR id = 0;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR userdata = 0;
    std::vector<LONG_PTR> extra;
    std::map<std::string, HANDLE> props;
    bool destroying = false;
    bool hidden_with_owner = false;
    bool restore_maximized = false;  // minimised from the maximised state
    // Update region kept as a bounding rectangle (client coordinates).
    bool update_pending = false;
    bool erase_pending = false;
    RECT update{};
    bool in_paint = false;
    PaintRecord paint;
    // Top-level windows: the pixels of the whole window, made on first
    // use and remade when the window changes size.
    std::shared_ptr<gdi::Surface> surface;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    unsigned long long due = 0;
};

struct Hook {
    HHOOK handle = nullptr;
    HOOKPROC proc = nullptr;
};

struct QueuedInput {
    backend::InputEvent ev;
    WPARAM mk = 0;          // MK_* as of the event
    bool prev_down = false; // key events: the key was down before
    bool alt = false;
    bool ctrl = false;
    bool menu_alone = false;  // Alt or F10 going up with no other key or button since it went down
};

struct State {
    std::map<std::string, std::shared_ptr<WindowClass>> classes;  // upper-cased names
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> top_levels;  // z-order, topmost first
    std::uintptr_t next_handle = 0x10000;

    std::deque<MSG> posted;
    std::deque<QueuedInput> input;
    std::optional<int> quit;
    std::vector<Timer> timers;
    UINT_PTR next_timer_id = 0x7F00;
    int send_depth = 0;
    MSG last{};  // the message last taken off the queue

    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    LRESULT capture_hit = 1;  // HTCLIENT; a frame part while the frame's scroll bar tracks
    std::optional<RECT> clip;
    POINT cursor_pos{};
    HCURSOR cursor = nullptr;
    int cursor_show_count = 0;
    HWND mouse_window = nullptr;  // window the last mouse move went to
    HWND leave_tracked = nullptr;  // _TrackMouseEvent(TME_LEAVE)
    BYTE key_state[256] = {};       // as of the messages taken off the queue
    BYTE async_state[256] = {};     // as of the events queued
    int typed_vk = 0;               // the last key down taken off the queue
    int typed_ch = -1;              // and the character it types (-1: derive)
    int menu_key_alone = 0;         // Alt or F10 down, alone so far (as of the events queued)
    bool menu_key_up_alone = false; // the last key up taken off the queue was such a key
    WPARAM menu_key_seen = 0;       // such a key whose press reached DefWindowProcA
    std::vector<Hook> hooks;        // last installed first
    std::uintptr_t next_hook = 0x100;

    // Double-click detection.
    HWND last_click_window = nullptr;
    int last_click_button = 0;
    unsigned long long last_click_time = 0;
    POINT last_click_pt{};
    bool last_was_dblclk = false;

    std::vector<ModalLoop*> modals;
    ModalHook modal_hook;
};

State& state();

// Handle lookups; null for a null or destroyed handle.
Window* find(HWND hwnd);
// The menu bar's keys: Alt or F10 whose press reached DefWindowProcA (no
// accelerator took it) and that is released with no other key or button
// pressed between opens the bar.
void menu_key_pressed(WPARAM vk);
bool menu_key_released(WPARAM vk);
WindowClass* find_class(LPCSTR name);
HWND top_level_of(HWND hwnd);
bool is_top_level(const Window& w);
std::vector<HWND>& siblings_of(const Window& w);
// Screen origin of the client area and the client rectangle size.
POINT client_origin(const Window& w);
RECT client_rect_in_window(const Window& w);  // client area, window coordinates
RECT window_rect_on_screen(const Window& w);
bool visible_on_screen(HWND hwnd);  // the window and all its parents visible
bool enabled_for_input(HWND hwnd);  // the window and its top-level enabled
LRESULT nc_hit_test(const Window& w, POINT screen);
int menubar_height(const Window& w);

// Painting.
void invalidate(HWND hwnd, const RECT* rect, bool erase, bool children);
// A child window was hidden or is going: its parent and the siblings it
// covered paint what it uncovers.
void invalidate_uncovered(HWND hwnd);
HWND find_paint_window();  // a visible window with a pending update
bool paint_class_background(HWND hwnd, HDC dc);
// Shows what was drawn into the window's frame and client area.
void present_window(HWND hwnd);
void notify_backend(HWND top);
// The desktop moved or resized a top-level window (its window manager):
// the layer takes the rectangle as it is, WM_MOVE/WM_SIZE, state kept.
void backend_moved_window(HWND hwnd, const RECT& rect);
// Draws a top-level window's non-client area (user_ncpaint.cpp); active:
// the caption's state, -1 for the window's own.
void paint_nonclient(HWND hwnd, int active = -1);
// The frame of a child window with a border (its non-client area), drawn
// before its client area is painted.
void paint_child_frame(HWND hwnd);
// A filled rectangle and a one-pixel line in a colour (non-client and menu
// drawing).
void paint_fill(HDC dc, const RECT& r, COLORREF color);
void paint_line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color);

// Queue internals.
LRESULT send(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
bool take_message(MSG& out, HWND filter_hwnd, UINT first, UINT last, bool remove, bool include_quit = true);
void dispatch_in(ModalLoop* loop, MSG& msg);
unsigned long long now();

// Input internals (user_input.cpp): turns the next raw event into a
// message for its window; false when the event produced no message.
bool route_input(const QueuedInput& ev, MSG& out, bool remove);
bool run_keyboard_hooks(int code, WPARAM vk, LPARAM lparam);  // true: key discarded
void forget_window_input(HWND hwnd);  // a window is going away
// Captures the mouse for a part of hwnd's frame (a window scroll bar's
// thumb): the mouse messages come as WM_NC* messages with that hit code.
void set_frame_capture(HWND hwnd, LRESULT hit);
LPARAM key_lparam(int vk, bool up, bool was_down);
DWORD message_pos();

// Activation (user_window.cpp).
void activate(HWND hwnd, WORD how);
void activate_next_after(HWND gone);

// Menus (menu.cpp).
void destroy_window_menus(HWND hwnd);
void reset_menus();
HMENU load_class_menu(const WindowClass& cls);
void paint_menubar(HWND hwnd, HDC window_dc);  // into a DC on the window's surface

}  // namespace user
