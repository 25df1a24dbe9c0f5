/*
 * Connects the window layer to an X server through one back-end object that owns the connection.
 * The layer reports window changes and drawn areas, which are kept in a Top record per window;
 * flush later copies the dirty areas out and settles focus and pointer grabs. In the other
 * direction read_events passes each X event to handle, which queues input or applies the change to
 * the layer, with applying_ keeping that change from being sent back to X. The same object also
 * answers clipboard requests from other programs.
 */
#include "platform/x11/x11_backend.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/codepage.h"
#include "platform/commdlg.h"
#include "platform/kernel.h"
#include "platform/msgbox.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "platform/x11/clipboard_data.h"
#include "platform/x11/dirty.h"
#include "platform/x11/keymap.h"

// Xlib last: its macros (Bool, Status, None, ...) stay out of the layer's
// headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

namespace x11 {

namespace {

using XWindow = ::Window;

constexpr DWORD kDlgModalFrame = 0x00000001;  // WS_EX_DLGMODALFRAME

// X errors arrive asynchronously. Code that wants to know whether a request failed must clear
// this, send the request, call XSync and then read it, as make_shm does.
int g_last_error = 0;

// Replaces Xlib's default handler, which would end the program on the first failed request. The
// return value is ignored by Xlib.
int on_x_error(Display*, XErrorEvent* e)
{
    // Races are normal here (a requestor window gone, a grab refused): the
    // request fails and the program goes on.
    g_last_error = e->error_code;
    if (std::getenv("VANTREL_X11_DEBUG"))
        std::fprintf(stderr, "x11: error %d (request %d.%d)\n", e->error_code, e->request_code, e->minor_code);
    return 0;
}

// Xlib ends the process if this handler returns. _Exit skips destructors, which would otherwise
// send requests over the dead connection.
int on_io_error(Display*)
{
    std::fprintf(stderr, "The connection to the X display was lost.\n");
    std::_Exit(1);
}

RECT make_rect(long l, long t, long r, long b)
{
    return RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
}

bool same_rect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Rectangles that do not overlap give a result with right <= left or bottom <= top, so a caller
// must test for that before using it.
RECT intersect(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Filled once by intern_atoms, which pairs these fields with names by position.
struct Atoms {
    Atom wm_protocols, wm_delete_window, net_wm_ping, net_wm_name, net_wm_pid, utf8_string, net_wm_window_type,
        type_normal, type_dialog, type_utility, type_popup_menu, type_tooltip, type_splash, net_wm_state,
        state_max_vert, state_max_horz, state_modal, state_above, wm_window_role, net_client_list, net_active_window, net_workarea, net_current_desktop,
        net_supporting_wm_check, clipboard, targets, timestamp, text, text_plain_utf8, image_png, incr,
        motif_wm_hints, wm_state;
};

// One transfer of a large clipboard item in pieces (the INCR protocol).
struct Transfer {
    XWindow requestor = 0;
    Atom property = 0;
    Atom type = 0;
    // A copy of its own, so a running transfer still delivers the old contents after the clipboard
    // has changed.
    std::string data;
    std::size_t offset = 0;
};

// State of one top-level window, keyed by its HWND in tops_. The record can exist before its X
// window: xid stays 0 until the layer first shows the window.
struct Top {
    HWND hwnd = nullptr;
    XWindow xid = 0;
    // The window manager leaves such a window alone, so placing, stacking and grabbing for it are
    // done here. Used for windows without a caption, such as menus.
    bool override_redirect = false;
    bool decorated = false;  // the window manager draws caption and frame
    RECT rect{};             // the layer's window rectangle as last told
    RECT inset{};            // widths of the layer's frame the WM frame replaces
    // Updated both when a move is requested and when the server reports one, so move_to_rect can
    // tell that nothing is left to ask for.
    RECT requested{};        // the X window's geometry last asked for (root)
    // What the layer wants, as opposed to viewable, which follows the server's MapNotify and
    // UnmapNotify. Drawing, focus and grabs wait for viewable.
    bool map_wanted = false;
    bool viewable = false;
    bool iconic = false;
    bool maximized = false;
    std::string title;
    // In coordinates of the layer's whole window, frame included; flush subtracts inset to get X
    // window positions.
    DirtyRects dirty;
    // Shared-memory image of the window's size (XShm), or none.
    XShmSegmentInfo shm{};
    XImage* shm_image = nullptr;
};

class X11Backend;
// Set by the constructor and cleared by the destructor. Null means no X11 back end exists, and the
// module's functions then answer with a default or do nothing.
X11Backend* g_backend = nullptr;

class X11Backend : public backend::Backend {
public:
    // Takes over the open connection, which the destructor closes. Atoms come first because
    // refresh_screen reads root properties by them, and g_backend is set before the clipboard
    // publisher, whose static callback goes through it.
    explicit X11Backend(Display* dpy) : dpy_(dpy)
    {
        screen_ = DefaultScreen(dpy_);
        root_ = RootWindow(dpy_, screen_);
        visual_ = DefaultVisual(dpy_, screen_);
        depth_ = DefaultDepth(dpy_, screen_);
        // True when the layer's 0x00RRGGBB pixels already have the visual's channel layout, so
        // rows can be sent without converting each pixel.
        direct_pixels_ = visual_->c_class == TrueColor && (depth_ == 24 || depth_ == 32) &&
                         visual_->red_mask == 0xFF0000 && visual_->green_mask == 0xFF00 &&
                         visual_->blue_mask == 0xFF;
        start_ = std::chrono::steady_clock::now();
        intern_atoms();
        XSetErrorHandler(on_x_error);
        XSetIOErrorHandler(on_io_error);
        Bool supported = False;
        // With detectable auto-repeat a held key sends repeated KeyPress events and one KeyRelease
        // at the end, rather than a release between repeats.
        XkbSetDetectableAutoRepeat(dpy_, True, &supported);
        int major = 0, minor = 0;
        Bool pixmaps = False;
        // Shared memory also requires the direct pixel layout, since put copies surface rows into
        // the shared image unchanged.
        shm_ = std::getenv("VANTREL_X11_NOSHM") == nullptr && XShmQueryVersion(dpy_, &major, &minor, &pixmaps) &&
               direct_pixels_;
        int ev_base = 0, err_base = 0;
        randr_ = XRRQueryExtension(dpy_, &ev_base, &err_base) != 0;
        // Extension events are numbered from a base assigned at run time, so handle has to add
        // this to RRScreenChangeNotify.
        randr_event_ = ev_base;
        if (randr_)
            XRRSelectInput(dpy_, root_, RRScreenChangeNotifyMask);
        // Property changes on the root announce new work areas, desktop switches and a window
        // manager's arrival; structure events announce a new screen size.
        XSelectInput(dpy_, root_, PropertyChangeMask | StructureNotifyMask);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.event_mask = PropertyChangeMask;
        // An InputOnly window that is not mapped here. It serves as the clipboard owner, which
        // must be a window that outlasts the individual top-level windows.
        helper_ = XCreateWindow(dpy_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                CWOverrideRedirect | CWEventMask, &a);
        refresh_screen();
        g_backend = this;
        clipboard::set_publisher(&X11Backend::publish_clipboard);
        msgbox_use_dialogs();
    }

    // Callbacks into this object are unhooked first. Shared images and cursors are released while
    // the connection is still open, because both need requests to the server.
    ~X11Backend() override
    {
        clipboard::set_publisher(nullptr);
        msgbox::set_presenter({});
        g_backend = nullptr;
        for (auto& [h, t] : tops_)
            release_shm(t);
        for (auto& [h, c] : cursors_)
            XFreeCursor(dpy_, c);
        XCloseDisplay(dpy_);
    }

    // ---- Backend -----------------------------------------------------------

    std::vector<backend::Monitor> monitors() override { return monitors_; }

    // Milliseconds since construction on a clock that does not jump with the system time;
    // wait_events takes its deadline on the same scale.
    unsigned long long now_ms() override
    {
        return static_cast<unsigned long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
    }

    // Flushes first, so that what has been drawn is visible during the pause rather than after it.
    void sleep_ms(unsigned ms) override
    {
        flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

    void poll_events() override
    {
        read_events();
        flush();
    }

    bool raise_other_instance(const char* window_class) override
    {
        // The managed windows when a window manager lists them, else the
        // root's children (unmanaged windows are the root's own).
        std::vector<XWindow> candidates;
        // Xlib hands out 32-bit property items as longs, window ids included, hence the cast for
        // each one.
        for (long w : long_property(root_, atoms_.net_client_list, XA_WINDOW))
            candidates.push_back(static_cast<XWindow>(w));
        if (candidates.empty()) {
            XWindow root_ret = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            if (XQueryTree(dpy_, root_, &root_ret, &parent, &children, &n) && children) {
                candidates.assign(children, children + n);
                XFree(children);
            }
        }
        const long own_pid = static_cast<long>(getpid());
        for (XWindow w : candidates) {
            // Skips this process's own windows. The pid test below covers any that by_xid_ does
            // not hold.
            if (by_xid_.count(w))
                continue;
            std::vector<long> pid = long_property(w, atoms_.net_wm_pid, XA_CARDINAL);
            if (!pid.empty() && pid[0] == own_pid)
                continue;
            // create_window stores the window class as the role, so this comparison finds the same
            // kind of window in another process.
            if (text_property(w, atoms_.wm_window_role) != window_class)
                continue;
            XClassHint cls{};
            // The role alone could belong to an unrelated program, so the resource name must match
            // too. Both strings are allocated by Xlib and are freed whichever way the test goes.
            bool ours = XGetClassHint(dpy_, w, &cls) && cls.res_name && std::strcmp(cls.res_name, "vantrel") == 0;
            if (cls.res_name)
                XFree(cls.res_name);
            if (cls.res_class)
                XFree(cls.res_class);
            if (!ours)
                continue;
            if (wm_present_) {
                // As a task bar asks: restored when minimised, raised, focused.
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = w;
                e.xclient.message_type = atoms_.net_active_window;
                e.xclient.format = 32;
                // Source 2 marks the request as coming from a pager or task bar. Window managers
                // may turn down a plain application request to avoid stealing the focus.
                e.xclient.data.l[0] = 2;
                e.xclient.data.l[1] = static_cast<long>(last_time_);
                XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
            } else {
                XMapRaised(dpy_, w);
            }
            // Nothing may follow that would send the request, since a second instance can exit
            // right after this.
            XFlush(dpy_);
            return true;
        }
        return false;
    }

    // Waits until an event arrives or now_ms reaches the deadline; a negative deadline waits
    // without a limit. Pending output goes out first, or the server would have nothing to respond
    // to.
    bool wait_events(long long deadline_ms) override
    {
        flush();
        // Events Xlib has already read into its queue do not show up on the socket, so poll is
        // used only when that queue is empty.
        if (XPending(dpy_) == 0) {
            int timeout = -1;
            if (deadline_ms >= 0) {
                long long left = deadline_ms - static_cast<long long>(now_ms());
                // A deadline already past gives 0, which skips poll. The upper bound keeps the
                // value within int; a longer wait simply returns early and the caller waits again.
                timeout = static_cast<int>(std::clamp<long long>(left, 0, 1000000));
            }
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            if (timeout != 0)
                poll(&p, 1, timeout);
        }
        read_events();
        flush();
        return true;
    }

    // Brings the X window in line with the layer's: created on first showing, then title,
    // geometry, maximised state and visibility. Each part compares with the values remembered in
    // Top, so a repeated call with nothing new sends nothing.
    void top_level_changed(const backend::TopLevel& t) override
    {
        Top& top = tops_[t.hwnd];
        top.hwnd = t.hwnd;
        std::string title = t.title ? t.title : "";
        bool minimized = IsIconic(t.hwnd) != FALSE;
        // A minimised window keeps its last normal rectangle, which is needed again when it is
        // restored.
        if (!minimized)
            top.rect = t.rect;
        if (!top.xid) {
            if (!t.visible)
                return;  // made when first shown, with its final style and owner
            create_window(top);
            // The new X window has no title yet; clearing the remembered one makes the comparison
            // below send any title that is not empty.
            top.title.clear();
        }
        if (title != top.title) {
            top.title = title;
            set_title(top);
        }
        // The change being reported came from X in the first place. Sending geometry or state back
        // would start an exchange of requests with the window manager.
        bool from_x = applying_ == t.hwnd;
        if (!minimized && !from_x)
            move_to_rect(top);
        if (top.decorated && !from_x) {
            bool maximized = IsZoomed(t.hwnd) != FALSE;
            if (maximized != top.maximized) {
                top.maximized = maximized;
                // Before mapping, map_window writes the state as a property instead; a message to
                // the window manager only works for a window it already manages.
                if (top.map_wanted)
                    send_state(top, maximized, atoms_.state_max_vert, atoms_.state_max_horz);
            }
        }
        if (from_x)
            return;
        if (t.visible && !top.map_wanted) {
            top.map_wanted = true;
            map_window(top, minimized);
        } else if (!t.visible && top.map_wanted) {
            top.map_wanted = false;
            // XWithdrawWindow also notifies the window manager, which must stop managing the
            // window. Without one, or for a window it ignores, unmapping is enough.
            if (top.override_redirect || !wm_present_)
                XUnmapWindow(dpy_, top.xid);
            else
                XWithdrawWindow(dpy_, top.xid, screen_);
            // Set at once rather than on UnmapNotify, so that no drawing or focus request goes to
            // the window in between.
            top.viewable = false;
        } else if (t.visible && minimized != top.iconic) {
            if (minimized && wm_present_ && !top.override_redirect)
                XIconifyWindow(dpy_, top.xid, screen_);
            else if (minimized)
                XUnmapWindow(dpy_, top.xid);  // nobody to keep an icon: out of sight
            else
                XMapRaised(dpy_, top.xid);
        }
        // Remembered so that the next call, and wm_state_changed, can tell a real change from a
        // repeated one.
        top.iconic = minimized;
    }

    void top_level_destroyed(HWND hwnd) override
    {
        auto it = tops_.find(hwnd);
        if (it == tops_.end())
            return;
        // The shared segment is detached while the Top still exists, since its description is
        // stored there.
        release_shm(it->second);
        if (it->second.xid) {
            by_xid_.erase(it->second.xid);
            XDestroyWindow(dpy_, it->second.xid);
        }
        if (grab_window_ == hwnd)
            ungrab();
        // Otherwise a later window with the same handle would look as if it had already been given
        // the focus.
        if (focus_asked_ == hwnd)
            focus_asked_ = nullptr;
        tops_.erase(it);
    }

    // Only records the area. flush sends it, so many small paints between two flushes become few
    // copies.
    void present(HWND hwnd, const RECT& area) override
    {
        auto it = tops_.find(hwnd);
        if (it != tops_.end())
            it->second.dirty.add(area);
    }

    // X keeps a cursor per window, whereas the layer has one for the program, so every created
    // window gets it. Windows made later take cursor_ in create_window.
    void cursor_changed(HCURSOR cursor) override
    {
        cursor_ = cursor;
        Cursor c = x_cursor(cursor);
        for (auto& [h, t] : tops_)
            if (t.xid)
                XDefineCursor(dpy_, t.xid, c);
    }

    // The coordinates are relative to the root, so the pointer moves to an absolute screen
    // position whichever window it is over.
    void pointer_moved(POINT pt) override
    {
        XWarpPointer(dpy_, 0, root_, 0, 0, 0, 0, pt.x, pt.y);
        XFlush(dpy_);
    }

    // X confines a pointer only to a window and only during a grab, so a window with the
    // rectangle's shape is kept for that purpose. A null rectangle lifts the limit, and the window
    // is kept for reuse.
    void pointer_confined(const RECT* rect) override
    {
        if (rect) {
            confine_ = *rect;
            if (!confine_window_) {
                XSetWindowAttributes a{};
                a.override_redirect = True;
                confine_window_ = XCreateWindow(dpy_, root_, rect->left, rect->top, 1, 1, 0, CopyFromParent,
                                                InputOnly, CopyFromParent, CWOverrideRedirect, &a);
            }
            // X refuses windows of zero width or height, so an empty rectangle becomes one pixel.
            XMoveResizeWindow(dpy_, confine_window_, rect->left, rect->top,
                              static_cast<unsigned>(std::max<LONG>(1, rect->right - rect->left)),
                              static_cast<unsigned>(std::max<LONG>(1, rect->bottom - rect->top)));
            // Below every window: it only bounds the grab, it takes no input.
            XMapWindow(dpy_, confine_window_);
            XLowerWindow(dpy_, confine_window_);
            confined_ = true;
        } else {
            confined_ = false;
            if (confine_window_)
                XUnmapWindow(dpy_, confine_window_);
        }
        // A new rectangle changes neither the grab's window nor whether a grab is held, so without
        // this flag update_grab would see nothing to do.
        grab_dirty_ = true;
        update_grab();
        XFlush(dpy_);
    }

    // ---- Used by the module's functions --------------------------------------

    XWindow window_of(HWND hwnd) const
    {
        auto it = tops_.find(hwnd);
        return it == tops_.end() ? 0 : it->second.xid;
    }

    // Two rounds, because handling the first batch of events can send requests whose own events
    // arrive only after the server has processed them.
    void sync()
    {
        read_events();
        flush();
        XSync(dpy_, False);
        read_events();
        flush();
        XSync(dpy_, False);
    }

private:
    // ---- Set-up ---------------------------------------------------------------

    void intern_atoms()
    {
        // The order must match fields below entry by entry. The static_assert there compares only
        // the counts, so a swapped pair would compile and mix up two atoms.
        const char* names[] = {"WM_PROTOCOLS",
                               "WM_DELETE_WINDOW",
                               "_NET_WM_PING",
                               "_NET_WM_NAME",
                               "_NET_WM_PID",
                               "UTF8_STRING",
                               "_NET_WM_WINDOW_TYPE",
                               "_NET_WM_WINDOW_TYPE_NORMAL",
                               "_NET_WM_WINDOW_TYPE_DIALOG",
                               "_NET_WM_WINDOW_TYPE_UTILITY",
                               "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                               "_NET_WM_WINDOW_TYPE_TOOLTIP",
                               "_NET_WM_WINDOW_TYPE_SPLASH",
                               "_NET_WM_STATE",
                               "_NET_WM_STATE_MAXIMIZED_VERT",
                               "_NET_WM_STATE_MAXIMIZED_HORZ",
                               "_NET_WM_STATE_MODAL",
                               "_NET_WM_STATE_ABOVE",
                               "WM_WINDOW_ROLE",
                               "_NET_CLIENT_LIST",
                               "_NET_ACTIVE_WINDOW",
                               "_NET_WORKAREA",
                               "_NET_CURRENT_DESKTOP",
                               "_NET_SUPPORTING_WM_CHECK",
                               "CLIPBOARD",
                               "TARGETS",
                               "TIMESTAMP",
                               "TEXT",
                               "text/plain;charset=utf-8",
                               "image/png",
                               "INCR",
                               "_MOTIF_WM_HINTS",
                               "WM_STATE"};
        constexpr int n = sizeof(names) / sizeof(names[0]);
        Atom out[n];
        // One round trip for all names. False for only_if_exists creates those that no client has
        // used yet, so no result is 0 merely because a name is new.
        XInternAtoms(dpy_, const_cast<char**>(names), n, False, out);
        Atom* fields[] = {&atoms_.wm_protocols,        &atoms_.wm_delete_window, &atoms_.net_wm_ping,
                          &atoms_.net_wm_name,         &atoms_.net_wm_pid,       &atoms_.utf8_string,
                          &atoms_.net_wm_window_type,  &atoms_.type_normal,      &atoms_.type_dialog,
                          &atoms_.type_utility,        &atoms_.type_popup_menu,  &atoms_.type_tooltip,
                          &atoms_.type_splash,         &atoms_.net_wm_state,     &atoms_.state_max_vert,
                          &atoms_.state_max_horz,      &atoms_.state_modal,      &atoms_.state_above,
                          &atoms_.wm_window_role,      &atoms_.net_client_list,  &atoms_.net_active_window,
                          &atoms_.net_workarea,        &atoms_.net_current_desktop, &atoms_.net_supporting_wm_check,
                          &atoms_.clipboard,           &atoms_.targets,          &atoms_.timestamp,
                          &atoms_.text,                &atoms_.text_plain_utf8,  &atoms_.image_png,
                          &atoms_.incr,                &atoms_.motif_wm_hints,   &atoms_.wm_state};
        static_assert(sizeof(fields) / sizeof(fields[0]) == n);
        for (int i = 0; i < n; ++i)
            *fields[i] = out[i];
    }

    // A property of 8-bit text ("" when absent).
    std::string text_property(XWindow w, Atom property)
    {
        std::string out;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Lengths are counted in 32-bit units, so 64 allows 256 bytes; longer text is cut there.
        if (XGetWindowProperty(dpy_, w, property, 0, 64, False, AnyPropertyType, &actual, &format, &count, &after,
                               &data) == Success &&
            data) {
            // Data of any other format is ignored, so a property of the wrong kind reads as an
            // empty string.
            if (format == 8)
                out.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return out;
    }

    // Reads a property of 32-bit items (longs in Xlib's format).
    std::vector<long> long_property(XWindow w, Atom property, Atom type)
    {
        std::vector<long> out;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // At most 1024 items are read. A property of another type, or none at all, gives an empty
        // vector, which callers treat as unknown.
        if (XGetWindowProperty(dpy_, w, property, 0, 1024, False, type, &actual, &format, &count, &after, &data) ==
                Success &&
            data) {
            // For format 32 Xlib returns an array of long, even where long has 64 bits, so the
            // pointer must not be read as 32-bit integers.
            if (format == 32)
                out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
            XFree(data);
        }
        return out;
    }

    // Monitors, work areas, the screen surface and whether a window manager
    // runs; again when any of them changes.
    void refresh_screen()
    {
        int sw = DisplayWidth(dpy_, screen_), sh = DisplayHeight(dpy_, screen_);
        std::vector<backend::Monitor> ms;
        if (randr_) {
            int n = 0;
            // True asks for active monitors only. The list belongs to Xlib and has its own release
            // function.
            if (XRRMonitorInfo* info = XRRGetMonitors(dpy_, root_, True, &n)) {
                for (int i = 0; i < n; ++i) {
                    backend::Monitor m;
                    m.rect = make_rect(info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height);
                    m.work = m.rect;
                    m.primary = info[i].primary != 0;
                    ms.push_back(m);
                }
                XRRFreeMonitors(info);
            }
        }
        // Without RandR, or if it lists nothing, the whole screen counts as one monitor. From here
        // on ms is never empty, which front() below relies on.
        if (ms.empty()) {
            backend::Monitor m;
            m.rect = make_rect(0, 0, sw, sh);
            m.work = m.rect;
            m.primary = true;
            ms.push_back(m);
        }
        // Exactly which monitor is primary may be left unset by the server; the layer gets one in
        // any case.
        if (std::none_of(ms.begin(), ms.end(), [](const backend::Monitor& m) { return m.primary; }))
            ms.front().primary = true;
        // The desktop's work area (one rectangle for all monitors) cut to
        // each monitor.
        std::vector<long> area = long_property(root_, atoms_.net_workarea, XA_CARDINAL);
        std::vector<long> desk = long_property(root_, atoms_.net_current_desktop, XA_CARDINAL);
        std::size_t d = desk.empty() ? 0 : static_cast<std::size_t>(std::max(0L, desk[0]));
        // The property holds x, y, width and height per desktop, so desktop 1 needs 8 values and
        // starts at index 4. With fewer, the first desktop's area is used.
        if (area.size() < 4 * (d + 1))
            d = 0;
        if (area.size() >= 4 * (d + 1)) {
            RECT wa = make_rect(area[4 * d], area[4 * d + 1], area[4 * d] + area[4 * d + 2],
                                area[4 * d + 1] + area[4 * d + 3]);
            for (backend::Monitor& m : ms) {
                RECT c = intersect(m.rect, wa);
                // A monitor the work area does not touch keeps its full rectangle as work area
                // instead of an empty one.
                if (c.right > c.left && c.bottom > c.top)
                    m.work = c;
            }
        }
        monitors_ = std::move(ms);
        auto screen = gdi_screen_surface();
        // The surface is replaced only when the size differs, so a mere change of work area or
        // desktop leaves its contents alone.
        if (!screen || screen->width != sw || screen->height != sh)
            gdi_set_screen_surface(std::make_shared<gdi::Surface>(sw, sh, 0xFFFFFF));
        // A window manager following the EWMH convention keeps this property on the root, naming a
        // window of its own.
        std::vector<long> check = long_property(root_, atoms_.net_supporting_wm_check, XA_WINDOW);
        wm_present_ = !check.empty() && check[0] != 0;
    }

    // ---- Top-level windows ------------------------------------------------------

    RECT inner_rect(const Top& t) const
    {
        // The area the X window covers: the layer's rectangle less the frame drawn by the window
        // manager. With 100,100 to 500,400 and insets of 4, 30, 4, 4 it is 104,130 to 496,396.
        RECT r{t.rect.left + t.inset.left, t.rect.top + t.inset.top, t.rect.right - t.inset.right,
               t.rect.bottom - t.inset.bottom};
        // Keeps at least one pixel each way, since X rejects a window without width or height.
        r.right = std::max(r.right, r.left + 1);
        r.bottom = std::max(r.bottom, r.top + 1);
        return r;
    }

    // Makes the X window and sets its properties but does not map it; map_window does that. Style,
    // owner and the presence of a window manager are read now, so decorated, override_redirect and
    // inset stay as decided here.
    void create_window(Top& t)
    {
        HWND hwnd = t.hwnd;
        auto style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
        auto ex = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
        bool captioned = (style & WS_CAPTION) == WS_CAPTION;
        // Without a window manager neither flag is set: the layer draws its own caption and the
        // inset stays empty.
        t.decorated = captioned && wm_present_;
        t.override_redirect = !captioned && wm_present_;
        t.inset = RECT{};
        if (t.decorated) {
            // The layer's own caption and border, which the WM frame replaces.
            RECT r{0, 0, 0, 0};
            // Starting from an empty rectangle gives the frame widths directly: a result of -4,
            // -30, 4, 4 becomes the inset 4, 30, 4, 4. Scroll bars are masked out as they are not
            // part of the frame being replaced.
            AdjustWindowRectEx(&r, style & ~(WS_VSCROLL | WS_HSCROLL), FALSE, ex);
            t.inset = RECT{-r.left, -r.top, r.right, r.bottom};
        }
        RECT g = inner_rect(t);
        XSetWindowAttributes a{};
        a.override_redirect = t.override_redirect ? True : False;
        a.background_pixmap = 0;  // no background: the surface paints every pixel
        // On a resize the server keeps the old pixels at the top left instead of discarding them,
        // which reduces flicker until the new contents arrive.
        a.bit_gravity = NorthWestGravity;
        a.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                       ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                       FocusChangeMask | PropertyChangeMask;
        t.xid = XCreateWindow(dpy_, root_, g.left, g.top, static_cast<unsigned>(g.right - g.left),
                              static_cast<unsigned>(g.bottom - g.top), 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWOverrideRedirect | CWBackPixmap | CWBitGravity | CWEventMask, &a);
        t.requested = g;
        // Events name the X window only, so this reverse map must be kept in step with tops_;
        // top_level_destroyed removes the entry.
        by_xid_[t.xid] = hwnd;

        // raise_other_instance looks for this resource name, so the two strings have to stay the
        // same.
        XClassHint cls{const_cast<char*>("vantrel"), const_cast<char*>("Vantrel")};
        XSetClassHint(dpy_, t.xid, &cls);
        // The window's class as its role: another instance finds the main
        // window by it.
        char role[64] = {};
        GetClassNameA(hwnd, role, sizeof role);
        XChangeProperty(dpy_, t.xid, atoms_.wm_window_role, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<unsigned char*>(role), static_cast<int>(std::strlen(role)));
        Atom protocols[] = {atoms_.wm_delete_window, atoms_.net_wm_ping};
        XSetWMProtocols(dpy_, t.xid, protocols, 2);
        // A long, not a pid_t, because Xlib reads format 32 data as an array of long.
        long pid = static_cast<long>(getpid());
        XChangeProperty(dpy_, t.xid, atoms_.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);

        XSizeHints* size = XAllocSizeHints();
        // Static gravity: the position asked for is the window's own, the
        // frame goes around it, so saved positions come back unchanged.
        size->flags = PPosition | USPosition | PWinGravity;
        size->x = g.left;
        size->y = g.top;
        size->win_gravity = StaticGravity;
        // A window that has no sizing border is held at its size by equal minimum and maximum.
        // move_to_rect has to renew these hints when the program resizes it.
        if (!(style & WS_THICKFRAME)) {
            size->flags |= PMinSize | PMaxSize;
            size->min_width = size->max_width = g.right - g.left;
            size->min_height = size->max_height = g.bottom - g.top;
        }
        XSetWMNormalHints(dpy_, t.xid, size);
        XFree(size);

        HWND owner = GetWindow(hwnd, GW_OWNER);
        // An owner without an X window yet gives 0 and no hint. The loop below adds it later, when
        // the owner's window is made.
        if (XWindow ow = window_of(owner))
            XSetTransientForHint(dpy_, t.xid, ow);
        // Windows it owns that were made before it belong to it as well.
        for (auto& [h, o] : tops_)
            if (o.xid && h != hwnd && GetWindow(h, GW_OWNER) == hwnd)
                XSetTransientForHint(dpy_, o.xid, t.xid);
        char cls_name[64] = {};
        GetClassNameA(hwnd, cls_name, sizeof cls_name);
        Atom type = atoms_.type_normal;
        // For windows the manager does not handle, the type is still useful to compositors, which
        // choose shadows and animations by it.
        if (t.override_redirect)
            type = (ex & WS_EX_TOOLWINDOW) ? atoms_.type_tooltip : atoms_.type_popup_menu;
        else if (ex & WS_EX_TOOLWINDOW)
            type = atoms_.type_utility;
        else if (std::strcmp(cls_name, "#32770") == 0 || (ex & kDlgModalFrame) || owner)
            type = atoms_.type_dialog;
        XChangeProperty(dpy_, t.xid, atoms_.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        if (t.decorated) {
            // The frame's buttons: those the window's style has.
            enum : long { kFunctions = 1, kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32 };
            long functions = kMove;
            if (style & WS_THICKFRAME)
                functions |= kResize;
            if (style & WS_MINIMIZEBOX)
                functions |= kMinimize;
            if (style & WS_MAXIMIZEBOX)
                functions |= kMaximize;
            if (style & WS_SYSMENU)
                functions |= kClose;
            // The same as decorations: some managers draw the buttons from
            // these and take the functions only for their menus.
            enum : long { kDecorations = 2, kBorder = 2, kResizeHandle = 4, kTitle = 8, kMenu = 16, kMinimizeBox = 32,
                          kMaximizeBox = 64 };
            long decorations = kBorder | kTitle;
            if (style & WS_THICKFRAME)
                decorations |= kResizeHandle;
            if (style & WS_SYSMENU)
                decorations |= kMenu;
            if (style & WS_MINIMIZEBOX)
                decorations |= kMinimizeBox;
            if (style & WS_MAXIMIZEBOX)
                decorations |= kMaximizeBox;
            // The first item says which of the following fields are valid: 1 for functions and 2
            // for decorations, 3 together. Five longs are the full size of the property.
            long motif[5] = {long{kFunctions} | long{kDecorations}, functions, decorations, 0, 0};
            XChangeProperty(dpy_, t.xid, atoms_.motif_wm_hints, atoms_.motif_wm_hints, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(motif), 5);
        }
        if (cursor_)
            XDefineCursor(dpy_, t.xid, x_cursor(cursor_));
        // Comes last because it needs the inset and rectangle settled above.
        make_shm(t);
    }

    // Sets the title twice: in UTF-8 for window managers that read _NET_WM_NAME, and in Latin-1 as
    // the older WM_NAME for the rest.
    void set_title(Top& t)
    {
        std::string utf8 = cp1252_to_utf8(t.title);
        XChangeProperty(dpy_, t.xid, atoms_.net_wm_name, atoms_.utf8_string, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        std::string latin1 = clipboard_latin1(t.title);
        XStoreName(dpy_, t.xid, latin1.c_str());
    }

    // Asks for the geometry that matches the layer's rectangle. configured stores what the server
    // reports in requested as well, so a move that came from X ends at the comparison here.
    void move_to_rect(Top& t)
    {
        RECT g = inner_rect(t);
        if (same_rect(g, t.requested))
            return;
        bool resized = (g.right - g.left) != (t.requested.right - t.requested.left) ||
                       (g.bottom - g.top) != (t.requested.bottom - t.requested.top);
        // Stored before the reply, so further calls with the same rectangle do not repeat the
        // request while it is on its way.
        t.requested = g;
        XMoveResizeWindow(dpy_, t.xid, g.left, g.top, static_cast<unsigned>(g.right - g.left),
                          static_cast<unsigned>(g.bottom - g.top));
        if (resized) {
            auto style = static_cast<DWORD>(GetWindowLongA(t.hwnd, GWL_STYLE));
            // The old hints still fix the previous size, and a window manager could hold the
            // window to it, so they are replaced by the new one.
            if (!(style & WS_THICKFRAME)) {
                XSizeHints* size = XAllocSizeHints();
                size->flags = PPosition | USPosition | PWinGravity | PMinSize | PMaxSize;
                size->x = g.left;
                size->y = g.top;
                size->win_gravity = StaticGravity;
                size->min_width = size->max_width = g.right - g.left;
                size->min_height = size->max_height = g.bottom - g.top;
                XSetWMNormalHints(dpy_, t.xid, size);
                XFree(size);
            }
            // The shared image has the size of the window and must be made anew; the whole window
            // is then due for drawing.
            make_shm(t);
            t.dirty.add(RECT{0, 0, t.rect.right - t.rect.left, t.rect.bottom - t.rect.top});
        }
    }

    // Shows the window for the first time or again after hiding. The owner hint is repeated
    // because the owner may have got its X window in the meantime.
    void map_window(Top& t, bool minimized)
    {
        HWND owner = GetWindow(t.hwnd, GW_OWNER);
        if (XWindow ow = window_of(owner))
            XSetTransientForHint(dpy_, t.xid, ow);
        bool topmost = (GetWindowLongA(t.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        // For a window not yet mapped, the client writes the initial state into the property
        // itself, and the window manager reads it on mapping. Once mapped, changes go through
        // send_state.
        if (t.decorated || topmost) {
            std::vector<Atom> state;
            if (t.decorated)
                t.maximized = IsZoomed(t.hwnd) != FALSE;
            if (t.decorated && t.maximized) {
                state.push_back(atoms_.state_max_vert);
                state.push_back(atoms_.state_max_horz);
            }
            if (topmost)
                state.push_back(atoms_.state_above);
            XChangeProperty(dpy_, t.xid, atoms_.net_wm_state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(state.data()), static_cast<int>(state.size()));
        }
        if (t.decorated) {
            XWMHints* hints = XAllocWMHints();
            hints->flags = InputHint | StateHint;
            hints->input = True;
            // Lets a window start as an icon without first appearing at full size.
            hints->initial_state = minimized ? IconicState : NormalState;
            XSetWMHints(dpy_, t.xid, hints);
            XFree(hints);
        }
        XMapRaised(dpy_, t.xid);
        // Windows shown before their owner (a box raised while the main
        // window was still hidden) stay above it.
        raise_owned(t.hwnd);
        // Nothing is drawn before MapNotify sets viewable, so this area waits in dirty until then.
        t.dirty.add(RECT{0, 0, t.rect.right - t.rect.left, t.rect.bottom - t.rect.top});
    }

    // Asks the window manager to add or remove two states in one message, so that maximising in
    // both directions happens as one step. It is sent to the root, where the manager listens.
    void send_state(const Top& t, bool add, Atom a1, Atom a2)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = t.xid;
        e.xclient.message_type = atoms_.net_wm_state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = add ? 1 : 0;
        e.xclient.data.l[1] = static_cast<long>(a1);
        e.xclient.data.l[2] = static_cast<long>(a2);
        // Marks the request as coming from an ordinary application.
        e.xclient.data.l[3] = 1;
        XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }

    // ---- Presentation --------------------------------------------------------------

    void release_shm(Top& t)
    {
        if (!t.shm_image)
            return;
        // Waits until the server has carried out earlier puts, which still read from the segment
        // about to be detached.
        XSync(dpy_, False);
        XShmDetach(dpy_, &t.shm);
        // The pixels belong to the segment, not the heap, so the image lets go of them before it
        // is destroyed and shmdt releases the memory.
        t.shm_image->data = nullptr;
        XDestroyImage(t.shm_image);
        shmdt(t.shm.shmaddr);
        t.shm_image = nullptr;
        t.shm = XShmSegmentInfo{};
    }

    // Replaces the window's shared image with one of its present size. On failure shm_ is turned
    // off for good and shm_image stays null, which sends put down the plain path.
    void make_shm(Top& t)
    {
        release_shm(t);
        if (!shm_)
            return;
        RECT g = inner_rect(t);
        auto w = static_cast<unsigned>(g.right - g.left), h = static_cast<unsigned>(g.bottom - g.top);
        XImage* img = XShmCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &t.shm, w, h);
        if (!img)
            return;
        // Uses the row length Xlib calculated, which can include padding, instead of width times
        // four.
        std::size_t bytes = static_cast<std::size_t>(img->bytes_per_line) * h;
        t.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (t.shm.shmid < 0) {
            XDestroyImage(img);
            shm_ = false;
            return;
        }
        t.shm.shmaddr = img->data = static_cast<char*>(shmat(t.shm.shmid, nullptr, 0));
        t.shm.readOnly = False;
        // A failed attach is reported only through the error handler, so the error is cleared
        // before and read after the XSync that makes the server answer.
        g_last_error = 0;
        XShmAttach(dpy_, &t.shm);
        XSync(dpy_, False);
        // Marked for removal at once, so the segment disappears even if the program ends
        // abnormally. It stays usable while attached, and by now the server has either attached or
        // refused.
        shmctl(t.shm.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        // shmat reports failure as the address -1 rather than null, hence the comparison; only a
        // real mapping is detached.
        if (g_last_error || img->data == reinterpret_cast<char*>(-1)) {
            // A remote display: plain XPutImage from now on.
            if (img->data != reinterpret_cast<char*>(-1))
                shmdt(img->data);
            img->data = nullptr;
            XDestroyImage(img);
            t.shm = XShmSegmentInfo{};
            shm_ = false;
            return;
        }
        t.shm_image = img;
    }

    // Copies part of a surface (surface coordinates) to the window at dx, dy.
    void put(Top& t, const gdi::Surface& s, const RECT& r, int dx, int dy)
    {
        int w = r.right - r.left, h = r.bottom - r.top;
        // Used only if the target area lies inside the shared image; otherwise the slower paths
        // below draw it.
        if (t.shm_image && dx + w <= t.shm_image->width && dy + h <= t.shm_image->height) {
            for (int y = 0; y < h; ++y)
                std::memcpy(t.shm_image->data + static_cast<std::size_t>(dy + y) * t.shm_image->bytes_per_line +
                                static_cast<std::size_t>(dx) * 4,
                            &s.pixels[static_cast<std::size_t>(r.top + y) * s.width + r.left],
                            static_cast<std::size_t>(w) * 4);
            // Source and target positions are the same because the shared image mirrors the
            // window, so a later copy of another area does not disturb this one.
            XShmPutImage(dpy_, t.xid, DefaultGC(dpy_, screen_), t.shm_image, dx, dy, dx, dy,
                         static_cast<unsigned>(w), static_cast<unsigned>(h), False);
            // Makes flush wait for the server before it returns, since the next copy writes to the
            // same memory.
            shm_used_ = true;
            return;
        }
        if (direct_pixels_) {
            // The surface's rows are the image: 32-bit little-endian 0x00RRGGBB.
            XImage* img = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                                       const_cast<char*>(reinterpret_cast<const char*>(s.pixels.data())),
                                       static_cast<unsigned>(s.width), static_cast<unsigned>(s.height), 32,
                                       s.width * 4);
            if (!img)
                return;
            // The byte order describes the data and not the server, so Xlib swaps where needed.
            // XInitImage must run after the fields are changed, as it picks the access functions
            // by them.
            img->byte_order = LSBFirst;
            img->bitmap_bit_order = LSBFirst;
            XInitImage(img);
            XPutImage(dpy_, t.xid, DefaultGC(dpy_, screen_), img, r.left, r.top, dx, dy, static_cast<unsigned>(w),
                      static_cast<unsigned>(h));
            // The pixels are the surface's own. Without this XDestroyImage would free memory it
            // does not own.
            img->data = nullptr;
            XDestroyImage(img);
            return;
        }
        // Any other visual: pixel by pixel through Xlib's own conversion.
        XImage* img = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                                   static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
        if (!img)
            return;
        // Allocated with malloc because XDestroyImage releases the data with free. The row length
        // comes from Xlib, which was given 0 to compute it.
        img->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(img->bytes_per_line) * h));
        if (!img->data) {
            XDestroyImage(img);
            return;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = s.at(r.left + x, r.top + y);
                XColor c{};
                // X colours have 16 bits per channel. Multiplying by 257 spreads 0 to 255 over the
                // full range: 255 * 257 is 65535.
                c.red = static_cast<unsigned short>(((p >> 16) & 0xFF) * 257);
                c.green = static_cast<unsigned short>(((p >> 8) & 0xFF) * 257);
                c.blue = static_cast<unsigned short>((p & 0xFF) * 257);
                c.flags = DoRed | DoGreen | DoBlue;
                // The server fills in the pixel value of the closest colour it can give, at the
                // cost of a round trip for each pixel.
                XAllocColor(dpy_, DefaultColormap(dpy_, screen_), &c);
                XPutPixel(img, x, y, c.pixel);
            }
        XPutImage(dpy_, t.xid, DefaultGC(dpy_, screen_), img, 0, 0, dx, dy, static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
        XDestroyImage(img);
    }

    // The one place where output leaves: dirty areas of viewable windows, then focus and grab,
    // then the request buffer. It does not read events, so it can run inside event handling.
    void flush()
    {
        for (auto& [hwnd, t] : tops_) {
            // Areas of a window that is not viewable yet are kept, not dropped, and go out on a
            // flush after it is mapped.
            if (!t.xid || !t.viewable || t.dirty.empty())
                continue;
            auto surface = top_level_surface(hwnd);
            if (!surface) {
                t.dirty.clear();
                continue;
            }
            // Cuts the areas to what lies inside the frame. Parts the window manager's frame
            // replaces have no place in the X window.
            RECT bounds{t.inset.left, t.inset.top, surface->width - t.inset.right, surface->height - t.inset.bottom};
            // Subtracting the inset turns layer coordinates into window ones: with a top inset of
            // 30, surface row 30 is drawn at row 0.
            for (const RECT& r : t.dirty.take(bounds))
                put(t, *surface, r, r.left - t.inset.left, r.top - t.inset.top);
        }
        if (shm_used_) {
            // The shared images are written again next time: the server
            // must have read them.
            XSync(dpy_, False);
            shm_used_ = false;
        }
        update_focus();
        update_grab();
        XFlush(dpy_);
    }

    // ---- Focus and grabs -------------------------------------------------------------

    void update_focus()
    {
        HWND act = GetActiveWindow();
        // focus_asked_ remembers the last window dealt with, so the request is made once and not
        // on every flush.
        if (!act || act == focus_asked_)
            return;
        auto it = tops_.find(act);
        // Setting the focus to a window that is not viewable is an X error. Since focus_asked_ is
        // unchanged here, the next flush tries again.
        if (it == tops_.end() || !it->second.viewable)
            return;
        focus_asked_ = act;
        Top& t = it->second;
        if (t.decorated) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = t.xid;
            e.xclient.message_type = atoms_.net_active_window;
            e.xclient.format = 32;
            e.xclient.data.l[0] = 1;
            e.xclient.data.l[1] = static_cast<long>(last_time_);
            XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        }
        XRaiseWindow(dpy_, t.xid);
        // Raising the active window would put it over the windows it owns, so those are raised
        // after it.
        raise_owned(act);
        XSetInputFocus(dpy_, t.xid, RevertToParent, last_time_ ? last_time_ : CurrentTime);
    }

    // Windows a window owns (a floating map, a message box, a preview, and
    // the windows they own) stay above it, in the layer's order among
    // themselves; a window manager does so for transients, without one
    // they are raised again here.
    void raise_owned(HWND owner)
    {
        // The layer's z-order is collected first and then walked from the bottom up: each raise
        // goes to the top, so the last one raised is the topmost, as in the layer.
        std::vector<HWND> order;  // topmost first
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
            order.push_back(h);
        for (auto h = order.rbegin(); h != order.rend(); ++h) {
            auto it = tops_.find(*h);
            if (it == tops_.end() || !it->second.xid || !it->second.map_wanted || *h == owner)
                continue;
            // Follows the whole chain of owners, so a message box owned by a floating window that
            // belongs to the main window counts as well.
            for (HWND up = GetWindow(*h, GW_OWNER); up; up = GetWindow(up, GW_OWNER))
                if (up == owner) {
                    XRaiseWindow(dpy_, it->second.xid);
                    break;
                }
        }
    }

    // While a popup (menu, drop-down list) has the capture, clicks anywhere
    // on the screen go to it, so a click outside closes it; ClipCursor keeps
    // the pointer in its rectangle.
    void update_grab()
    {
        HWND want = nullptr;
        if (HWND cap = GetCapture()) {
            // The capture may be held by a child; the grab needs the top-level window above it,
            // the one with an X window.
            HWND top = cap;
            while (HWND p = GetParent(top))
                top = p;
            auto it = tops_.find(top);
            if (it != tops_.end() && it->second.override_redirect && it->second.viewable)
                want = top;
        }
        bool want_any = want || confined_;
        // Nothing to do while the same window holds the grab and no change is flagged. This runs
        // on every flush, so it must cost little when idle.
        if (!grab_dirty_ && want == grab_window_ && want_any == grabbed_)
            return;
        grab_dirty_ = false;
        if (!want_any) {
            ungrab();
            return;
        }
        // A popup takes precedence as grab window, and the confining rectangle still applies to it
        // through the confine argument. Without a popup the confining window holds the grab
        // itself.
        XWindow on = want ? tops_[want].xid : confine_window_;
        unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
        // True for owner_events: a click on one of the program's own windows is still reported for
        // that window, and only clicks elsewhere go to the grab window.
        int r = XGrabPointer(dpy_, on, True, mask, GrabModeAsync, GrabModeAsync, confined_ ? confine_window_ : 0,
                             0, CurrentTime);
        grabbed_ = r == GrabSuccess;
        grab_window_ = grabbed_ ? want : nullptr;
        if (!grabbed_)
            grab_dirty_ = true;  // try again next time (the window may not be viewable yet)
    }

    void ungrab()
    {
        if (grabbed_)
            XUngrabPointer(dpy_, CurrentTime);
        grabbed_ = false;
        grab_window_ = nullptr;
    }

    // ---- Cursors -----------------------------------------------------------------------

    Cursor x_cursor(HCURSOR cursor)
    {
        // Each handle is converted once and kept until the destructor frees it, so moving between
        // windows does not create X cursors again.
        auto it = cursors_.find(cursor);
        if (it != cursors_.end())
            return it->second;
        Cursor c = 0;
        if (!cursor) {
            // SetCursor(NULL): no pointer shape.
            char zero = 0;
            // The one-pixel bitmap serves as source and mask; a mask with no bits set draws
            // nothing. The pixmap can be freed at once because the cursor keeps its own copy.
            Pixmap p = XCreateBitmapFromData(dpy_, root_, &zero, 1, 1);
            XColor black{};
            c = XCreatePixmapCursor(dpy_, p, p, &black, &black, 0, 0);
            XFreePixmap(dpy_, p);
        } else {
            std::string name = user::cursor_name(cursor);
            // The prefix has seven characters, and the rest names the picture. If none is found, c
            // stays 0 and the cursor font supplies a shape.
            if (name.rfind("CURSOR:", 0) == 0)
                if (const rc::CursorImage* img = rc::find_cursor_image(name.c_str() + 7))
                    c = picture_cursor(*img);
            if (!c)
                c = XCreateFontCursor(dpy_, font_cursor(name));
        }
        cursors_[cursor] = c;
        return c;
    }

    // A two-colour X cursor from a resource picture: the source bitmap holds
    // the black pixels, the mask every pixel drawn.
    Cursor picture_cursor(const rc::CursorImage& img)
    {
        // Bytes for a row of one-bit pixels, rounded up: a width of 33 needs 5.
        const int stride = (img.width + 7) / 8;
        std::vector<char> source(static_cast<std::size_t>(stride) * img.height, 0);
        std::vector<char> mask(source.size(), 0);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                auto p = img.at(x, y);
                if (p == rc::CursorImage::Transparent)
                    continue;
                // Pixel 10 of a row is in its byte 1, at bit 10 % 8 = 2, so the bit value is 4.
                const std::size_t byte = static_cast<std::size_t>(y) * stride + x / 8;
                const char bit = static_cast<char>(1 << (x % 8));  // XBM order: least significant bit first
                mask[byte] = static_cast<char>(mask[byte] | bit);
                // A drawn pixel that is not black has its bit in the mask only, and X paints it in
                // the background colour, white here.
                if (p == rc::CursorImage::Black)
                    source[byte] = static_cast<char>(source[byte] | bit);
            }
        Pixmap src = XCreateBitmapFromData(dpy_, root_, source.data(), static_cast<unsigned>(img.width),
                                           static_cast<unsigned>(img.height));
        Pixmap msk = XCreateBitmapFromData(dpy_, root_, mask.data(), static_cast<unsigned>(img.width),
                                           static_cast<unsigned>(img.height));
        XColor black{};
        XColor white{};
        white.red = white.green = white.blue = 0xFFFF;
        white.flags = black.flags = DoRed | DoGreen | DoBlue;
        Cursor c = XCreatePixmapCursor(dpy_, src, msk, &black, &white, static_cast<unsigned>(img.hot_x),
                                       static_cast<unsigned>(img.hot_y));
        XFreePixmap(dpy_, src);
        XFreePixmap(dpy_, msk);
        return c;
    }

    // Maps a cursor name to a shape of the X cursor font. Any name that neither the table nor the
    // prefix test knows gets the ordinary arrow.
    static unsigned font_cursor(const std::string& name)
    {
        static const std::map<std::string, unsigned> shapes = {
            {"#32512", XC_left_ptr},        {"#32513", XC_xterm},         {"#32514", XC_watch},
            {"#32515", XC_crosshair},       {"#32516", XC_center_ptr},    {"#32642", XC_bottom_right_corner},
            {"#32643", XC_bottom_left_corner}, {"#32644", XC_sb_h_double_arrow}, {"#32645", XC_sb_v_double_arrow},
            {"#32646", XC_fleur},           {"#32648", XC_X_cursor},      {"#32649", XC_hand2},
            {"#32650", XC_watch},           {"#32651", XC_question_arrow}};
        auto it = shapes.find(name);
        if (it != shapes.end())
            return it->second;
        // A program cursor without a picture (a file reference): the
        // crosshair, the shape drawing tools mostly use.
        if (name.rfind("CURSOR:", 0) == 0)
            return XC_crosshair;
        return XC_left_ptr;
    }

    // ---- Events in ------------------------------------------------------------------------

    Top* top_of(XWindow w)
    {
        // Both lookups may fail: an event can still be queued for a window destroyed since, or
        // belong to a foreign one. Every caller therefore tests for null.
        auto it = by_xid_.find(w);
        if (it == by_xid_.end())
            return nullptr;
        auto t = tops_.find(it->second);
        return t == tops_.end() ? nullptr : &t->second;
    }

    // Screen point of a window-relative X position.
    POINT screen_point(XWindow w, int x, int y, int x_root, int y_root)
    {
        // Goes by the layer's rectangle instead of the event's root position, so points stay
        // consistent with the layer's windows while a move is still on its way.
        if (Top* t = top_of(w)) {
            RECT g = inner_rect(*t);
            return POINT{g.left + x, g.top + y};
        }
        return POINT{x_root, y_root};
    }

    void read_events()
    {
        // Handling an event can show windows and so lead back here. The outer loop goes on with
        // the queue, and events keep their order.
        if (in_events_)
            return;
        in_events_ = true;
        // QueuedAfterReading takes in what the socket already has but does not flush output, which
        // is left to flush.
        while (XEventsQueued(dpy_, QueuedAfterReading) > 0) {
            XEvent e;
            XNextEvent(dpy_, &e);
            handle(e);
        }
        in_events_ = false;
    }

    void push(backend::InputEvent ev) { user_push_input(ev); }

    void handle(XEvent& e)
    {
        switch (e.type) {
        case Expose:
            // Exposed areas are relative to the X window; adding the inset turns them into the
            // coordinates dirty uses.
            if (Top* t = top_of(e.xexpose.window))
                t->dirty.add(RECT{e.xexpose.x + t->inset.left, e.xexpose.y + t->inset.top,
                                  e.xexpose.x + e.xexpose.width + t->inset.left,
                                  e.xexpose.y + e.xexpose.height + t->inset.top});
            break;
        case ConfigureNotify:
            if (e.xconfigure.window == root_)
                refresh_screen();
            else
                configured(e.xconfigure);
            break;
        case MapNotify:
            if (Top* t = top_of(e.xmap.window)) {
                t->viewable = true;
                t->dirty.add(RECT{0, 0, t->rect.right - t->rect.left, t->rect.bottom - t->rect.top});
                // A popup often takes the capture before it is on the screen, when a grab cannot
                // succeed; now it can be tried.
                grab_dirty_ = true;
            }
            break;
        case UnmapNotify:
            if (Top* t = top_of(e.xunmap.window)) {
                t->viewable = false;
                // Lets update_focus ask again when the same window is shown the next time.
                if (focus_asked_ == t->hwnd)
                    focus_asked_ = nullptr;
            }
            break;
        case ButtonPress:
        case ButtonRelease: {
            last_time_ = e.xbutton.time;
            backend::InputEvent ev;
            ev.pt = screen_point(e.xbutton.window, e.xbutton.x, e.xbutton.y, e.xbutton.x_root, e.xbutton.y_root);
            unsigned b = e.xbutton.button;
            // X reports the wheel as buttons 4 and 5, one press and release per notch. The press
            // counts as a notch and the release is dropped.
            if (b == Button4 || b == Button5) {
                if (e.type == ButtonRelease)
                    break;
                // A move goes first so that the layer knows the pointer's position before it
                // handles the wheel.
                backend::InputEvent move;
                move.kind = backend::InputEvent::MouseMove;
                move.pt = ev.pt;
                push(move);
                ev.kind = backend::InputEvent::Wheel;
                ev.wheel = b == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
                push(ev);
                break;
            }
            if (b != Button1 && b != Button2 && b != Button3)
                break;
            ev.kind = e.type == ButtonPress ? backend::InputEvent::ButtonDown : backend::InputEvent::ButtonUp;
            ev.button = b == Button1 ? VK_LBUTTON : b == Button2 ? VK_MBUTTON : VK_RBUTTON;
            push(ev);
            break;
        }
        case MotionNotify: {
            // Only the latest position of a burst of moves.
            while (XCheckTypedWindowEvent(dpy_, e.xmotion.window, MotionNotify, &e)) {
            }
            last_time_ = e.xmotion.time;
            backend::InputEvent ev;
            ev.kind = backend::InputEvent::MouseMove;
            ev.pt = screen_point(e.xmotion.window, e.xmotion.x, e.xmotion.y, e.xmotion.x_root, e.xmotion.y_root);
            push(ev);
            break;
        }
        case EnterNotify:
        case LeaveNotify:
            crossing(e.xcrossing);
            break;
        case KeyPress:
        case KeyRelease:
            key(e.xkey);
            break;
        case FocusIn:
            focus_in(e.xfocus);
            break;
        case FocusOut:
            focus_out(e.xfocus);
            break;
        case ClientMessage:
            client_message(e.xclient);
            break;
        case SelectionRequest:
            selection_request(e.xselectionrequest);
            break;
        case SelectionClear:
            // Another program took the clipboard, so the copies are no longer needed. Transfers
            // already started have their own data and continue.
            if (e.xselectionclear.selection == atoms_.clipboard) {
                owned_ = false;
                clip_utf8_.clear();
                clip_latin1_.clear();
                clip_png_.clear();
            }
            break;
        case PropertyNotify:
            if (e.xproperty.window == root_ &&
                (e.xproperty.atom == atoms_.net_workarea || e.xproperty.atom == atoms_.net_current_desktop ||
                 e.xproperty.atom == atoms_.net_supporting_wm_check))
                refresh_screen();
            else if (e.xproperty.atom == atoms_.wm_state)
                wm_state_changed(e.xproperty.window);
            else if (e.xproperty.atom == atoms_.net_wm_state)
                net_wm_state_changed(e.xproperty.window);
            else if (e.xproperty.state == PropertyDelete)
                continue_transfer(e.xproperty.window, e.xproperty.atom);
            break;
        default:
            if (randr_ && e.type == randr_event_ + RRScreenChangeNotify) {
                XRRUpdateConfiguration(&e);
                refresh_screen();
            }
            break;
        }
    }

    // Changes the X server made to a window, passed to the layer, are not
    // sent back for that window (other windows follow as usual: owned
    // popups hidden with a minimised owner).
    template <class F>
    void apply(HWND hwnd, F&& f)
    {
        // The earlier value is put back instead of null, so a nested change leaves the outer one
        // still marked.
        HWND was = applying_;
        applying_ = hwnd;
        f();
        applying_ = was;
    }

    // Takes over a move or resize reported by the server. user_window_moved tells the layer, and
    // apply keeps the resulting top_level_changed from asking X for the same thing again.
    void configured(const XConfigureEvent& c)
    {
        Top* t = top_of(c.window);
        if (!t)
            return;
        int x = c.x, y = c.y;
        // Events sent by the window manager already carry root coordinates, while real ones are
        // relative to the parent, which may be its frame.
        if (!c.send_event) {
            // Relative to a window-manager frame: ask where it is.
            XWindow child = 0;
            XTranslateCoordinates(dpy_, c.window, root_, 0, 0, &x, &y, &child);
        }
        RECT g = make_rect(x, y, x + c.width, y + c.height);
        bool resized = (g.right - g.left) != (t->requested.right - t->requested.left) ||
                       (g.bottom - g.top) != (t->requested.bottom - t->requested.top);
        t->requested = g;
        if (resized) {
            make_shm(*t);
            t->dirty.add(RECT{0, 0, t->rect.right - t->rect.left, t->rect.bottom - t->rect.top});
        }
        HWND hwnd = t->hwnd;
        if (IsIconic(hwnd))
            return;
        // The reverse of inner_rect: the insets are added back to get the layer's rectangle with
        // its frame.
        RECT outer{g.left - t->inset.left, g.top - t->inset.top, g.right + t->inset.right, g.bottom + t->inset.bottom};
        if (same_rect(outer, t->rect))
            return;
        apply(hwnd, [&] { user_window_moved(hwnd, outer); });
    }

    // The window manager minimised or restored a window (the task bar, its
    // frame's buttons): the layer follows.
    void wm_state_changed(XWindow w)
    {
        Top* t = top_of(w);
        // Without map_wanted the change comes from hiding the window, which must not be taken for
        // a restore.
        if (!t || !t->map_wanted)
            return;
        std::vector<long> state = long_property(w, atoms_.wm_state, atoms_.wm_state);
        if (state.empty())
            return;
        bool iconic = state[0] == IconicState;
        if (iconic == t->iconic)
            return;
        // Recorded before ShowWindow, so the call to top_level_changed that follows sees no
        // difference left.
        t->iconic = iconic;
        HWND h = t->hwnd;
        apply(h, [&] { ShowWindow(h, iconic ? SW_SHOWMINNOACTIVE : SW_RESTORE); });
    }

    // Maximised or restored from the frame's button or a key of the
    // window manager.
    void net_wm_state_changed(XWindow w)
    {
        Top* t = top_of(w);
        if (!t || !t->decorated || !t->map_wanted || t->iconic)
            return;
        std::vector<long> atoms = long_property(w, atoms_.net_wm_state, XA_ATOM);
        auto has = [&](Atom a) { return std::find(atoms.begin(), atoms.end(), static_cast<long>(a)) != atoms.end(); };
        // Both directions must be set; a window stretched only in height counts as not maximised.
        bool maximized = has(atoms_.state_max_vert) && has(atoms_.state_max_horz);
        if (maximized == t->maximized)
            return;
        t->maximized = maximized;
        HWND h = t->hwnd;
        if ((IsZoomed(h) != FALSE) == maximized)
            return;
        apply(h, [&] { ShowWindow(h, maximized ? SW_MAXIMIZE : SW_RESTORE); });
        // The window keeps the geometry the window manager gave it.
        auto it = tops_.find(h);
        if (it == tops_.end())
            return;
        const Top& now = it->second;
        RECT g = now.requested;
        RECT outer{g.left - now.inset.left, g.top - now.inset.top, g.right + now.inset.right, g.bottom + now.inset.bottom};
        // ShowWindow gave the layer its own idea of the size. The rectangle is corrected to the
        // one the X window really has.
        if (!same_rect(outer, now.rect))
            apply(h, [&] { user_window_moved(h, outer); });
    }

    // Passes entering and leaving on as pointer moves, and ends mouse-leave tracking when the
    // pointer goes from the tracked window to somewhere outside.
    void crossing(const XCrossingEvent& c)
    {
        last_time_ = c.time;
        backend::InputEvent ev;
        ev.kind = backend::InputEvent::MouseMove;
        ev.pt = c.type == EnterNotify ? screen_point(c.window, c.x, c.y, c.x_root, c.y_root)
                                      : POINT{c.x_root, c.y_root};
        // Crossings caused by a grab starting or ending are excluded by the mode. With a capture
        // the window still gets moves from outside, so it has not been left.
        if (c.type == LeaveNotify && c.mode == NotifyNormal && c.detail != NotifyInferior && !GetCapture()) {
            // The pointer left for a place the layer has no window at: the
            // mouse-leave tracking ends there.
            TRACKMOUSEEVENT q{sizeof(TRACKMOUSEEVENT), TME_QUERY, nullptr, 0};
            _TrackMouseEvent(&q);
            HWND tracked = q.hwndTrack;
            if (tracked) {
                HWND top = tracked;
                while (HWND p = GetParent(top))
                    top = p;
                Top* t = top_of(c.window);
                if (t && t->hwnd == top) {
                    // Cancelled before the message is posted, so the window gets one WM_MOUSELEAVE
                    // for each request to track.
                    TRACKMOUSEEVENT cancel{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_CANCEL, tracked, 0};
                    _TrackMouseEvent(&cancel);
                    PostMessageA(tracked, WM_MOUSELEAVE, 0, 0);
                }
            }
        }
        push(ev);
    }

    // Finds the virtual key in three steps: the preferred keysym, the keysym actually typed, and
    // finally the key's position. A key that none of them knows is dropped.
    void key(XKeyEvent& k)
    {
        last_time_ = k.time;
        char buf[32];
        KeySym typed = 0;
        XLookupString(&k, buf, sizeof buf, &typed, nullptr);
        KeySym base = XLookupKeysym(&k, 0);
        // Keypad keys depend on Num Lock, so the typed keysym decides there: 7 or Home. Elsewhere
        // the unshifted one does, so that Shift+1 is still the key 1.
        bool keypad = typed >= XK_KP_Space && typed <= XK_KP_9;
        int vk = vk_from_keysym(static_cast<std::uint32_t>(keypad ? typed : base));
        if (!vk)
            vk = vk_from_keysym(static_cast<std::uint32_t>(typed));
        if (!vk)
            vk = vk_from_keycode(k.keycode);
        if (!vk)
            return;
        backend::InputEvent ev;
        ev.kind = k.type == KeyPress ? backend::InputEvent::KeyDown : backend::InputEvent::KeyUp;
        ev.vk = vk;
        if (k.type == KeyPress) {
            bool ctrl = (k.state & ControlMask) != 0;
            bool altgr = (k.state & Mod5Mask) != 0;
            // AltGr, seen here as Mod5, cancels Ctrl so that the third-level character is typed
            // and not turned into a control code.
            int ch = cp1252_from_keysym(static_cast<std::uint32_t>(typed), ctrl && !altgr);
            ev.ch = ch < 0 ? 0 : ch;
        }
        push(ev);
    }

    void focus_in(const XFocusChangeEvent& f)
    {
        // Events for the pointer's position or a move between a window and its child do not mean
        // that the window itself gained the focus.
        if (f.detail == NotifyPointer || f.detail == NotifyInferior)
            return;
        Top* t = top_of(f.window);
        if (!t)
            return;
        HWND hwnd = t->hwnd;
        if (!IsWindowEnabled(hwnd)) {
            // A modal window of ours is open: it takes the focus instead.
            for (auto& [h, o] : tops_)
                if (o.viewable && h != hwnd && GetWindow(h, GW_OWNER) == hwnd && IsWindowEnabled(h)) {
                    // Cleared so that update_focus will ask X to move the focus to the modal
                    // window.
                    focus_asked_ = nullptr;
                    HWND owned = h;  // clang 14 cannot capture a structured binding
                    apply(owned, [owned] { SetActiveWindow(owned); });
                    return;
                }
            return;
        }
        // The window already has the focus, so update_focus must not request it again.
        focus_asked_ = hwnd;
        if (GetActiveWindow() != hwnd && !t->override_redirect)
            apply(hwnd, [&] { SetActiveWindow(hwnd); });
    }

    // Acts only when the keyboard leaves the program altogether. Losses during a grab are ignored,
    // since the focus comes back when it ends.
    void focus_out(const XFocusChangeEvent& f)
    {
        if (f.detail == NotifyPointer || f.detail == NotifyInferior || f.mode != NotifyNormal)
            return;
        XWindow now = 0;
        int revert = 0;
        XGetInputFocus(dpy_, &now, &revert);
        // The focus went to another window of this program, so held keys will still be reported
        // here.
        if (top_of(now))
            return;
        focus_asked_ = nullptr;
        // The keys held when another program took the keyboard will never
        // be seen going up here.
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
            if (GetAsyncKeyState(vk) & 0x8000) {
                backend::InputEvent ev;
                ev.kind = backend::InputEvent::KeyUp;
                ev.vk = vk;
                push(ev);
            }
    }

    void client_message(XClientMessageEvent& c)
    {
        if (c.message_type != atoms_.wm_protocols)
            return;
        auto what = static_cast<Atom>(c.data.l[0]);
        // The window manager checks that the program responds: the same message goes back to the
        // root unchanged except for its window field.
        if (what == atoms_.net_wm_ping) {
            c.window = root_;
            XSendEvent(dpy_, root_, False, SubstructureNotifyMask | SubstructureRedirectMask,
                       reinterpret_cast<XEvent*>(&c));
            return;
        }
        if (what == atoms_.wm_delete_window) {
            Top* t = top_of(c.window);
            // A window a modal disabled cannot be closed, as its caption's
            // close box could not be clicked.
            if (t && IsWindowEnabled(t->hwnd))
                PostMessageA(t->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    }

    // ---- Clipboard ------------------------------------------------------------------------

    static void publish_clipboard(const clipboard::Contents& c)
    {
        if (g_backend)
            g_backend->publish(c);
    }

    // Converts the new contents to each offered format at once and claims the clipboard. X stores
    // no data itself, so these strings must stay until another program takes over.
    void publish(const clipboard::Contents& c)
    {
        clip_utf8_ = c.has_text ? clipboard_utf8(c.text) : std::string();
        clip_latin1_ = c.has_text ? clipboard_latin1(c.text) : std::string();
        has_text_ = c.has_text;
        std::vector<unsigned char> png;
        if (c.bitmap)
            clipboard_png(c.bitmap, png);
        clip_png_.assign(png.begin(), png.end());
        if (has_text_ || !clip_png_.empty()) {
            // The time of the last input event, as the protocol expects; it is also the answer to
            // a TIMESTAMP request.
            own_time_ = last_time_ ? last_time_ : CurrentTime;
            XSetSelectionOwner(dpy_, atoms_.clipboard, helper_, own_time_);
            // The server ignores a claim older than the current owner's, so the outcome is asked
            // for instead of assumed.
            owned_ = XGetSelectionOwner(dpy_, atoms_.clipboard) == helper_;
        } else if (owned_) {
            XSetSelectionOwner(dpy_, atoms_.clipboard, 0, last_time_ ? last_time_ : CurrentTime);
            owned_ = false;
        }
        XFlush(dpy_);
    }

    // Request sizes are counted in four-byte words, hence the factor; 1024 bytes are left for the
    // request itself. The extended size is 0 when the server has no support for large requests.
    std::size_t max_chunk() const
    {
        long words = XExtendedMaxRequestSize(dpy_);
        if (words == 0)
            words = XMaxRequestSize(dpy_);
        return std::min<std::size_t>(static_cast<std::size_t>(words) * 4 - 1024, 256 * 1024);
    }

    // Answers a program that wants to paste. A reply is sent in every case, with property 0 for a
    // refusal, since the requestor waits for it.
    void selection_request(const XSelectionRequestEvent& r)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = dpy_;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        // Old clients leave the property empty; by convention the target's name is used then.
        Atom property = r.property ? r.property : r.target;
        reply.property = 0;
        if (owned_ && r.selection == atoms_.clipboard && r.owner == helper_) {
            if (r.target == atoms_.targets) {
                // Lists only formats that can be delivered now, so text targets depend on
                // has_text_ and the image on a PNG being there.
                std::vector<Atom> targets{atoms_.targets, atoms_.timestamp};
                if (has_text_) {
                    targets.insert(targets.end(),
                                   {atoms_.utf8_string, atoms_.text_plain_utf8, XA_STRING, atoms_.text});
                }
                if (!clip_png_.empty())
                    targets.push_back(atoms_.image_png);
                XChangeProperty(dpy_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(targets.data()), static_cast<int>(targets.size()));
                reply.property = property;
            } else if (r.target == atoms_.timestamp) {
                long t = static_cast<long>(own_time_);
                XChangeProperty(dpy_, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&t), 1);
                reply.property = property;
            } else if (has_text_ && (r.target == atoms_.utf8_string || r.target == atoms_.text_plain_utf8)) {
                send_data(r.requestor, property, r.target, clip_utf8_);
                reply.property = property;
            } else if (has_text_ && r.target == XA_STRING) {
                send_data(r.requestor, property, XA_STRING, clip_latin1_);
                reply.property = property;
            } else if (has_text_ && r.target == atoms_.text) {
                // TEXT: the owner picks the encoding; UTF-8 keeps every character.
                send_data(r.requestor, property, atoms_.utf8_string, clip_utf8_);
                reply.property = property;
            } else if (!clip_png_.empty() && r.target == atoms_.image_png) {
                send_data(r.requestor, property, atoms_.image_png, clip_png_);
                reply.property = property;
            }
        }
        XSendEvent(dpy_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(dpy_);
    }

    // Writes the data in one request if it fits; otherwise announces its size and leaves the
    // pieces to continue_transfer.
    void send_data(XWindow requestor, Atom property, Atom type, const std::string& data)
    {
        if (data.size() <= max_chunk()) {
            XChangeProperty(dpy_, requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
            return;
        }
        // Too large for one request: in pieces, each when the requestor
        // has taken the one before (it deletes the property).
        XSelectInput(dpy_, requestor, PropertyChangeMask);
        long size = static_cast<long>(data.size());
        XChangeProperty(dpy_, requestor, property, atoms_.incr, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
        // A new request for the same window and property replaces an unfinished one, so that at
        // most one transfer answers each deletion.
        transfers_.erase(std::remove_if(transfers_.begin(), transfers_.end(),
                                        [&](const Transfer& t) {
                                            return t.requestor == requestor && t.property == property;
                                        }),
                         transfers_.end());
        transfers_.push_back(Transfer{requestor, property, type, data, 0});
    }

    void continue_transfer(XWindow requestor, Atom property)
    {
        for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
            if (it->requestor != requestor || it->property != property)
                continue;
            // At the end of the data n is 0. The empty property written then tells the requestor
            // that the transfer is complete, so data of two full chunks takes three writes.
            std::size_t n = std::min(max_chunk(), it->data.size() - it->offset);
            XChangeProperty(dpy_, requestor, property, it->type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(it->data.data() + it->offset),
                            static_cast<int>(n));
            it->offset += n;
            if (n == 0) {
                // The empty piece that ends the transfer went out.
                XSelectInput(dpy_, requestor, NoEventMask);
                transfers_.erase(it);
            }
            XFlush(dpy_);
            // The entry may just have been erased, so the loop must not go on with its iterator.
            return;
        }
    }

    Display* dpy_;
    int screen_ = 0;
    XWindow root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    bool direct_pixels_ = false;
    bool shm_ = false;
    bool shm_used_ = false;
    bool randr_ = false;
    int randr_event_ = 0;
    bool wm_present_ = false;
    Atoms atoms_{};
    XWindow helper_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::vector<backend::Monitor> monitors_;
    std::map<HWND, Top> tops_;
    std::map<XWindow, HWND> by_xid_;
    // Set while read_events runs, to turn a nested call into nothing.
    bool in_events_ = false;
    HWND applying_ = nullptr;  // the window whose X change the layer is taking
    // Server time of the latest input event. Focus, activation and clipboard requests carry it so
    // that the server or window manager can discard outdated ones.
    Time last_time_ = CurrentTime;
    HWND focus_asked_ = nullptr;
    // Pointer grabs.
    bool confined_ = false;
    RECT confine_{};
    XWindow confine_window_ = 0;
    bool grabbed_ = false;
    // Asks update_grab to try again although the wanted window is unchanged: after a new
    // rectangle, a window becoming viewable or a refused grab.
    bool grab_dirty_ = false;
    HWND grab_window_ = nullptr;
    // Cursors.
    HCURSOR cursor_ = nullptr;
    std::map<HCURSOR, Cursor> cursors_;
    // Clipboard.
    bool owned_ = false;
    bool has_text_ = false;
    Time own_time_ = CurrentTime;
    std::string clip_utf8_, clip_latin1_, clip_png_;
    std::vector<Transfer> transfers_;
};

}  // namespace

// Opens the display and hands the back end to the layer. On failure nothing is installed and the
// previous back end stays in force; error may be null.
bool install(const char* display_name, std::string* error)
{
    Display* dpy = XOpenDisplay(display_name);
    if (!dpy) {
        if (error) {
            const char* name = display_name ? display_name : std::getenv("DISPLAY");
            *error = std::string("cannot open the X display \"") + (name ? name : "") + "\"";
        }
        return false;
    }
    backend::install(std::make_unique<X11Backend>(dpy));
    return true;
}

bool active() { return g_backend != nullptr; }

// Answers 0 without a back end, for an unknown window, and for one not shown yet.
unsigned long window_of(HWND hwnd) { return g_backend ? g_backend->window_of(hwnd) : 0; }

void sync()
{
    if (g_backend)
        g_backend->sync();
}

}  // namespace x11
