// Window classes, the window tree, geometry, show/hide, enable, activation
// and focus.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/user_internal.h"

namespace user {

namespace {

// Keeps the window tree, the classes and the activation state in one shared State, and carries out
// the window calls on it. Windows are named by handle and looked up with find; a message handler
// may destroy any window, so a pointer must be looked up again after a send. Sibling lists run
// from front to back, and a child's rectangle is relative to its parent's client area. apply_rect
// moves and sizes, set_visible shows and hides, and both pass the result on to painting, the
// backend and the window procedure. activate and SetFocus call each other to keep active window
// and focus in step.
constexpr int kBorder = 1;     // WS_BORDER
constexpr int kDlgFrame = 3;   // WS_DLGFRAME / caption without sizing frame
constexpr int kFrame = 4;      // WS_THICKFRAME
// These sizes repeat the numbers GetSystemMetrics returns. They have to stay equal, or programs
// that lay out by the metrics miss the real client area.
constexpr int kCaption = 19;
constexpr int kMenuBar = 19;
constexpr int kScrollBar = 17;

std::string upper(const std::string& s)
{
    std::string u = s;
    // toupper is only defined for unsigned char values and EOF, hence the cast for bytes above
    // 127.
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Makes one lookup key out of the two forms a name can take. A string is put in upper case, so
// lookups ignore case; an integer resource such as 32770 becomes "#32770". Null gives an empty
// key. Window properties use the same keys.
std::string class_key(LPCSTR name)
{
    if (!name)
        return {};
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return upper(name);
}

}  // namespace

State& state()
{
    // Built on the first call, so it is ready no matter which code asks first.
    static State s;
    return s;
}

// Accepts null and stale handles and answers null for both. The pointer stays good only until
// DestroyWindow erases the entry.
Window* find(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto& ws = state().windows;
    auto it = ws.find(hwnd);
    return it == ws.end() ? nullptr : it->second.get();
}

WindowClass* find_class(LPCSTR name)
{
    auto& cs = state().classes;
    auto it = cs.find(class_key(name));
    return it == cs.end() ? nullptr : it->second.get();
}

bool is_top_level(const Window& w) { return w.parent == nullptr; }

// Gives the live list, not a copy: front is topmost, back is bottommost. Loops that send messages
// or reorder windows must walk a copy, because an insert or erase invalidates their iterators.
std::vector<HWND>& siblings_of(const Window& w)
{
    if (Window* p = find(w.parent))
        return p->children;
    return state().top_levels;
}

// Follows parent links only. An owned popup is therefore its own top-level window; GetAncestor
// adds the walk over owners.
HWND top_level_of(HWND hwnd)
{
    Window* w = find(hwnd);
    while (w && w->parent)
        w = find(w->parent);
    return w ? w->handle : nullptr;
}

// A child never has a menu bar, since its menu argument at creation is a control id.
int menubar_height(const Window& w)
{
    return (!(w.style & WS_CHILD) && w.menu) ? kMenuBar : 0;
}

// The one place that derives the client area; painting, hit testing and AdjustWindowRectEx all
// depend on it. A 200 by 100 window with sizing frame, caption and menu gives {4, 42, 196, 96},
// and WS_VSCROLL would move the right edge to 179.
RECT client_rect_in_window(const Window& w)
{
    int width = w.rect.right - w.rect.left;
    int height = w.rect.bottom - w.rect.top;
    if (w.style & WS_MINIMIZE)
        return RECT{0, 0, 0, 0};
    // Frame styles do not add up: the thickest one wins. A captioned window without a sizing frame
    // gets 3, because WS_CAPTION contains WS_DLGFRAME.
    int b = 0;
    if (w.style & WS_THICKFRAME)
        b = kFrame;
    else if (w.style & WS_DLGFRAME)
        b = kDlgFrame;
    else if (w.style & WS_BORDER)
        b = kBorder;
    RECT r{b, b, width - b, height - b};
    if ((w.style & WS_CAPTION) == WS_CAPTION)
        r.top += kCaption;
    r.top += menubar_height(w);
    if (w.style & WS_VSCROLL)
        r.right -= kScrollBar;
    if (w.style & WS_HSCROLL)
        r.bottom -= kScrollBar;
    // A window smaller than its own frame gets an empty client area, never an inverted one.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// Works together with client_origin, each calling the other one parent further up until a
// top-level window ends the chain. A child at (10, 10) in a parent at (100, 100) whose client area
// starts at (4, 23) lands at (114, 133).
RECT window_rect_on_screen(const Window& w)
{
    RECT r = w.rect;
    if (Window* p = find(w.parent)) {
        POINT o = client_origin(*p);
        OffsetRect(&r, o.x, o.y);
    }
    return r;
}

POINT client_origin(const Window& w)
{
    RECT wr = window_rect_on_screen(w);
    RECT c = client_rect_in_window(w);
    return POINT{wr.left + c.left, wr.top + c.top};
}

bool visible_on_screen(HWND hwnd)
{
    for (Window* w = find(hwnd); w; w = find(w->parent)) {
        // A minimised top-level window hides its descendants but still counts as visible itself,
        // hence the test against hwnd.
        if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE && w->parent == nullptr && w->handle != hwnd))
            return false;
        if (!w->parent)
            return true;
    }
    // Only reached when hwnd or one of its parents is not a known window.
    return false;
}

// A disabled parent blocks input to everything below it. The last line makes an unknown handle
// count as not enabled.
bool enabled_for_input(HWND hwnd)
{
    for (Window* w = find(hwnd); w; w = find(w->parent))
        if (w->style & WS_DISABLED)
            return false;
    return find(hwnd) != nullptr;
}

LRESULT nc_hit_test(const Window& w, POINT pt)
{
    RECT wr = window_rect_on_screen(w);
    if (!PtInRect(&wr, pt))
        return HTNOWHERE;
    // From here on coordinates are relative to the window's corner, as in client_rect_in_window.
    POINT local{pt.x - wr.left, pt.y - wr.top};
    RECT c = client_rect_in_window(w);
    if (PtInRect(&c, local))
        return HTCLIENT;
    int width = wr.right - wr.left, height = wr.bottom - wr.top;
    if (w.style & WS_THICKFRAME) {
        bool left = local.x < kFrame, right = local.x >= width - kFrame;
        bool top = local.y < kFrame, bottom = local.y >= height - kFrame;
        // Corners are tested before edges, since a corner point satisfies both of its edge tests.
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    int b = (w.style & WS_THICKFRAME) ? kFrame : (w.style & WS_DLGFRAME) ? kDlgFrame : (w.style & WS_BORDER) ? kBorder : 0;
    if ((w.style & WS_CAPTION) == WS_CAPTION && local.y >= b && local.y < b + kCaption) {
        // The close zone is a full caption height wide: in a 200 pixel window with border 4 it
        // starts at 177, a little left of the box that paint_nonclient draws.
        if ((w.style & WS_SYSMENU) && local.x >= width - b - kCaption)
            return HTCLOSE;
        return HTCAPTION;
    }
    int menu_top = b + (((w.style & WS_CAPTION) == WS_CAPTION) ? kCaption : 0);
    if (menubar_height(w) && local.y >= menu_top && local.y < menu_top + kMenuBar)
        return HTMENU;
    if ((w.style & WS_VSCROLL) && local.x >= c.right && local.y < c.bottom)
        return HTVSCROLL;
    if ((w.style & WS_HSCROLL) && local.y >= c.bottom && local.x < c.right)
        return HTHSCROLL;
    // What remains is plain border, and also the corner square between two scroll bars.
    return HTBORDER;
}

// Does nothing for children, which the backend does not know. The frame is painted before the
// backend hears of the change, so title, size and frame agree when it reacts.
void notify_backend(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w || w->parent)
        return;
    paint_nonclient(hwnd);
    w = find(hwnd);
    if (!w)
        return;
    backend::TopLevel t;
    t.hwnd = hwnd;
    t.rect = w->rect;
    t.visible = (w->style & WS_VISIBLE) != 0;
    // Borrowed from the window's own text, so it is good only as long as that text is unchanged.
    t.title = w->text.c_str();
    backend::current().top_level_changed(t);
}

namespace {

void raise(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return;
    auto& sib = siblings_of(*w);
    sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
    sib.insert(sib.begin(), hwnd);
    if (w->parent)
        return;
    // Owned windows stay above their owner.
    std::vector<HWND> owned;
    // Collected first, because raise reorders the very list this loop walks.
    for (HWND h : state().top_levels)
        if (Window* o = find(h); o && o->owner == hwnd)
            owned.push_back(h);
    // Going from back to front keeps the owned windows in their order: with A above B, raising B
    // and then A ends as A, B, owner. The recursion takes along windows owned by those.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        raise(*it);
}

void lower(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return;
    auto& sib = siblings_of(*w);
    sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
    sib.push_back(hwnd);
}

// The root counts as part of its own tree, so callers also catch focus or capture on the window
// itself.
bool in_tree(HWND root, HWND hwnd)
{
    for (Window* w = find(hwnd); w; w = find(w->parent))
        if (w->handle == root)
            return true;
    return false;
}

// Minimised is tested first and wins if both bits are set.
WPARAM size_type(const Window& w)
{
    if (w.style & WS_MINIMIZE)
        return SIZE_MINIMIZED;
    if (w.style & WS_MAXIMIZE)
        return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

LPARAM client_size_lparam(const Window& w)
{
    RECT c = client_rect_in_window(w);
    return MAKELPARAM(static_cast<WORD>(c.right - c.left), static_cast<WORD>(c.bottom - c.top));
}

// For a child the position is relative to the parent's client area, for a top-level window it is
// in screen coordinates.
LPARAM client_pos_lparam(const Window& w)
{
    POINT o = client_origin(w);
    if (Window* p = find(w.parent)) {
        POINT po = client_origin(*p);
        o.x -= po.x;
        o.y -= po.y;
    }
    // Going through SHORT keeps negative positions readable to the receiver: -32000 travels as
    // 0x8300.
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(o.x)), static_cast<WORD>(static_cast<SHORT>(o.y)));
}

void send_move_and_size(HWND hwnd, bool moved, bool sized)
{
    // The window is looked up again for each message, since the WM_MOVE handler may destroy it
    // before WM_SIZE.
    if (moved)
        if (Window* w = find(hwnd))
            send(hwnd, WM_MOVE, 0, client_pos_lparam(*w));
    if (sized)
        if (Window* w = find(hwnd))
            send(hwnd, WM_SIZE, size_type(*w), client_size_lparam(*w));
}

// Sets the window rectangle without WM_WINDOWPOSCHANGING.
void apply_rect(HWND hwnd, const RECT& r)
{
    Window* w = find(hwnd);
    if (!w)
        return;
    // Both flags compare with the stored rectangle, so they must be worked out before it is
    // replaced. ShowWindow relies on this when it clears the rectangle beforehand to force the
    // size message.
    bool moved = r.left != w->rect.left || r.top != w->rect.top;
    bool sized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
                 (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
    RECT old = w->rect;
    // Stored before invalidating, because invalidate measures the window by its current rectangle.
    w->rect = r;
    // A child shares its top-level window's surface: where it was, its
    // parent shows again, and where it is now it draws itself anew.
    if (w->parent && (moved || sized) && (w->style & WS_VISIBLE)) {
        // The old rectangle is already in the parent's client coordinates, which is what
        // invalidate expects.
        if (Window* p = find(w->parent))
            invalidate(p->handle, &old, true, false);
        invalidate(hwnd, nullptr, true, true);
    } else if (sized) {
        invalidate(hwnd, nullptr, true, true);
    }
    // The messages go last, so a handler that asks for geometry sees the finished state.
    notify_backend(hwnd);
    send_move_and_size(hwnd, moved, sized);
}

void set_visible(HWND hwnd, bool show)
{
    Window* w = find(hwnd);
    // Asking for the state the window already has sends nothing and repaints nothing.
    if (!w || ((w->style & WS_VISIBLE) != 0) == show)
        return;
    // WM_SHOWWINDOW goes out while the style still shows the old state. Its handler may destroy
    // the window, hence the second lookup.
    send(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    w = find(hwnd);
    if (!w)
        return;
    if (show) {
        w->style |= WS_VISIBLE;
        invalidate(hwnd, nullptr, true, true);
    } else {
        w->style &= ~WS_VISIBLE;
        invalidate_uncovered(hwnd);
        // A hidden window must not keep input. Capture and focus are released if they lie anywhere
        // in its tree; activation moves on only if the window itself had it.
        if (state().capture && in_tree(hwnd, state().capture))
            ReleaseCapture();
        if (state().focus && in_tree(hwnd, state().focus))
            SetFocus(nullptr);
        if (state().active == hwnd)
            activate_next_after(hwnd);
    }
    notify_backend(hwnd);
}

RECT maximized_rect(const Window& w)
{
    // Starts out as zeros, so without a monitor the result is an empty work area plus the frame.
    MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
    GetMonitorInfoA(MonitorFromRect(&w.rect, MONITOR_DEFAULTTONEAREST), &mi);
    RECT r = mi.rcWork;
    // The sizing frame hangs off the work area, as on the original system.
    int b = (w.style & WS_THICKFRAME) ? kFrame : (w.style & WS_DLGFRAME) ? kDlgFrame : (w.style & WS_BORDER) ? kBorder : 0;
    // A work area of {0, 0, 1920, 1040} with a sizing frame becomes {-4, -4, 1924, 1044}.
    InflateRect(&r, b, b);
    return r;
}

void show_owned_popups(HWND owner, bool show)
{
    // A copy, because set_visible sends messages that can change the list.
    std::vector<HWND> tops = state().top_levels;
    for (HWND h : tops) {
        Window* o = find(h);
        if (!o || o->owner != owner)
            continue;
        if (!show && (o->style & WS_VISIBLE)) {
            // Remembers which popups were hidden here, so that showing the owner again does not
            // bring up popups the program had hidden itself.
            o->hidden_with_owner = true;
            set_visible(h, false);
        } else if (show && o->hidden_with_owner) {
            o->hidden_with_owner = false;
            set_visible(h, true);
        }
    }
}

// WM_DESTROY travels from the parent down, so a parent still finds its children alive while
// handling it. WM_NCDESTROY later goes the other way, in collect_tree's order.
void destroy_tree_messages(HWND hwnd)
{
    send(hwnd, WM_DESTROY, 0, 0);
    Window* w = find(hwnd);
    if (!w)
        return;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (Window* cw = find(c)) {
            // Marked before its handler runs, so a DestroyWindow call on this child from inside
            // returns at once.
            cw->destroying = true;
            destroy_tree_messages(c);
        }
}

void collect_tree(HWND hwnd, std::vector<HWND>& out)
{
    Window* w = find(hwnd);
    if (!w)
        return;
    for (HWND c : w->children)
        collect_tree(c, out);
    out.push_back(hwnd);  // children first
}

}  // namespace

void backend_moved_window(HWND hwnd, const RECT& rect)
{
    Window* w = find(hwnd);
    // A minimised window ignores moves reported by the backend, so its parking rectangle stays in
    // place.
    if (!w || w->parent || (w->style & WS_MINIMIZE))
        return;
    apply_rect(hwnd, rect);
}

// Moves activation to the top-level window holding hwnd. The old window is told first, then
// s.active changes and the new one is raised and told. Each send can run code that activates or
// destroys windows, so the state is checked again between steps.
void activate(HWND hwnd, WORD how)
{
    State& s = state();
    HWND top = top_level_of(hwnd);
    // Already active: it only comes to the front, without messages.
    if (top == s.active) {
        if (top)
            raise(top);
        return;
    }
    HWND old = s.active;
    if (old && find(old)) {
        send(old, WM_NCACTIVATE, FALSE, 0);
        Window* ow = find(old);
        send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, ow && (ow->style & WS_MINIMIZE) ? 1 : 0),
             reinterpret_cast<LPARAM>(top));
    }
    s.active = top;
    // With no window to activate, or one that vanished while the old one was told, the state ends
    // with neither active window nor focus.
    if (!top || !find(top)) {
        s.active = nullptr;
        SetFocus(nullptr);
        return;
    }
    raise(top);
    send(top, WM_NCACTIVATE, TRUE, 0);
    Window* tw = find(top);
    // If the WM_NCACTIVATE handler activated something else, that newer choice stands and this
    // message is dropped.
    if (tw && s.active == top)
        send(top, WM_ACTIVATE, MAKEWPARAM(how, (tw->style & WS_MINIMIZE) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    // The focus must lie inside the active window's tree, so a leftover from the old one is
    // cleared.
    if (s.focus && !in_tree(s.active, s.focus))
        SetFocus(nullptr);
}

// Finds a successor for a window that is being hidden, minimised or destroyed. The owner comes
// first, then the frontmost top-level window that is visible, enabled and not being destroyed.
void activate_next_after(HWND gone)
{
    State& s = state();
    if (s.active != gone)
        return;
    Window* g = find(gone);
    HWND owner = g ? g->owner : nullptr;
    auto usable = [&](HWND h) {
        Window* w = find(h);
        return w && h != gone && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
    };
    HWND next = usable(owner) ? owner : nullptr;
    if (!next)
        for (HWND h : s.top_levels)
            if (usable(h)) {
                next = h;
                break;
            }
    if (next) {
        activate(next, WA_ACTIVE);
    } else {
        // No successor: the old window is told directly that it lost activation, and then active
        // window and focus are cleared.
        if (find(gone)) {
            send(gone, WM_NCACTIVATE, FALSE, 0);
            send(gone, WM_ACTIVATE, WA_INACTIVE, 0);
        }
        s.active = nullptr;
        SetFocus(nullptr);
    }
}

}  // namespace user

using namespace user;

namespace {
// A fixed handle without a lookup through find. Functions that accept the desktop compare with it
// before they look for a window.
HWND desktop_window()
{
    static const HWND desktop = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10));
    return desktop;
}

// The desktop window covers the primary screen; its client area is all of it.
RECT desktop_rect() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }
}  // namespace

// ---- Classes -------------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    std::string key = class_key(wc->lpszClassName);
    // Names that differ only in case count as the same class, because the key is in upper case.
    if (state().classes.count(key)) {
        SetLastError(1410);  // class already exists
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    // The name keeps the caller's spelling for GetClassNameA; only the key is folded.
    cls->name = IS_INTRESOURCE(wc->lpszClassName) ? key : wc->lpszClassName;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    // Negative sizes become 0, which keeps the slot count at window creation from going wrong.
    cls->cls_extra = std::max(0, wc->cbClsExtra);
    cls->wnd_extra = std::max(0, wc->cbWndExtra);
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    if (wc->lpszMenuName) {
        // An integer id is kept as the pointer value it is, while a string is copied, so the
        // caller's buffer may go away.
        if (IS_INTRESOURCE(wc->lpszMenuName))
            cls->menu_id = wc->lpszMenuName;
        else
            cls->menu_name = wc->lpszMenuName;
    }
    state().classes[key] = cls;
    static ATOM next_atom = 0xC000;
    return next_atom++;
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE)
{
    auto& cs = state().classes;
    auto it = cs.find(class_key(name));
    if (it == cs.end())
        return FALSE;
    // Windows point at their class record, so it is removed only when none of them uses it.
    for (auto& [h, w] : state().windows)
        if (w->cls == it->second)
            return FALSE;  // windows of the class still exist
    cs.erase(it);
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR name, WNDCLASSA* wc)
{
    WindowClass* c = find_class(name);
    if (!c || !wc)
        return FALSE;
    *wc = WNDCLASSA{c->style, c->proc, c->cls_extra, c->wnd_extra, c->instance, c->icon, c->cursor,
                    c->background, c->menu_id, name};
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size)
{
    Window* w = find(hwnd);
    if (!w || !buffer || size <= 0)
        return 0;
    // Room is kept for the final zero: "BUTTON" with a size of 5 yields "BUTT" and returns 4.
    int n = static_cast<int>(std::min<std::size_t>(w->cls->name.size(), size - 1));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = '\0';
    return n;
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index)
{
    Window* w = find(hwnd);
    if (!w)
        return 0;
    const WindowClass& c = *w->cls;
    switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wnd_extra);
    default: return 0;
    }
}

ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    Window* w = find(hwnd);
    if (!w)
        return 0;
    ULONG_PTR old = GetClassLongPtrA(hwnd, index);
    // The record is shared by all windows of the class. A new background is used by existing
    // windows at their next erase.
    WindowClass& c = *w->cls;
    switch (index) {
    case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); break;
    // Reaches only windows created later, since each window takes its own copy of the procedure at
    // creation.
    case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c.style = static_cast<UINT>(value); break;
    default: return 0;
    }
    return old;
}

DWORD GetClassLongA(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtrA(hwnd, index)); }
DWORD SetClassLongA(HWND hwnd, int index, LONG value) { return static_cast<DWORD>(SetClassLongPtrA(hwnd, index, value)); }

// ---- Creation and destruction ------------------------------------------------------

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu_or_id, HINSTANCE instance,
                     LPVOID param)
{
    State& s = state();
    auto cit = s.classes.find(class_key(class_name));
    if (cit == s.classes.end()) {
        // The standard control classes exist from the start, as on Windows.
        controls::ensure_classes();
        cit = s.classes.find(class_key(class_name));
    }
    if (cit == s.classes.end()) {
        SetLastError(1407);  // class not found
        return nullptr;
    }
    bool child = (style & WS_CHILD) != 0;
    // The desktop handle has no window entry, so without this step the owner check below would
    // refuse it.
    if (!child && parent == desktop_window())
        parent = nullptr;  // a window over the desktop has no owner
    if (child && !find(parent))
        return nullptr;
    if (!child && parent && !find(parent))
        return nullptr;

    auto win = std::make_unique<Window>();
    Window& w = *win;
    w.handle = reinterpret_cast<HWND>(s.next_handle);
    s.next_handle += 0x10;
    w.cls = cit->second;
    w.proc = w.cls->proc;
    // Created hidden, whatever was asked. The ShowWindow call at the end does the showing, with
    // its messages and activation.
    w.style = style & ~WS_VISIBLE;
    w.ex_style = ex_style;
    w.instance = instance;
    w.text = title ? title : "";
    // Extra bytes are kept in slots of four, rounded up: 10 bytes need 3 slots.
    w.extra.assign(static_cast<std::size_t>((w.cls->wnd_extra + 3) / 4), 0);
    if (child) {
        w.parent = parent;
        // For a child the menu argument carries the control id.
        w.id = reinterpret_cast<UINT_PTR>(menu_or_id);
    } else {
        // A control may be passed as parent; the owner becomes the top-level window around it.
        w.owner = top_level_of(parent);
        w.menu = menu_or_id;
        if (!w.menu && (!w.cls->menu_name.empty() || w.cls->menu_id))
            w.menu = load_class_menu(*w.cls);
        // Top-level windows always have at least a caption bar or border.
        if (!(style & WS_POPUP))
            w.style |= WS_CAPTION;
    }
    // The default marker in x also decides y, and the one in width also decides height. For
    // children both pairs become 0.
    if (x == CW_USEDEFAULT || width == CW_USEDEFAULT) {
        if (child) {
            if (x == CW_USEDEFAULT)
                x = y = 0;
            if (width == CW_USEDEFAULT)
                width = height = 0;
        } else {
            MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
            GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
            // Each new window starts 26 pixels further in and the ninth starts over: 3 existing
            // top-level windows give 78, 8 give 0.
            int cascade = static_cast<int>(s.top_levels.size() % 8) * 26;
            if (x == CW_USEDEFAULT) {
                x = mi.rcWork.left + cascade;
                y = mi.rcWork.top + cascade;
            }
            if (width == CW_USEDEFAULT) {
                width = (mi.rcWork.right - mi.rcWork.left) * 3 / 4;
                height = (mi.rcWork.bottom - mi.rcWork.top) * 3 / 4;
            }
        }
    }
    w.rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    // The restored place starts out as the creation rectangle, so a window created maximised or
    // minimised has somewhere to return to.
    w.normal_rect = w.rect;
    HWND hwnd = w.handle;
    // Entered in the map before the first message, because handlers already use the handle. The
    // map now owns the window.
    s.windows[hwnd] = std::move(win);
    // A new window starts in front of its siblings.
    siblings_of(*find(hwnd)).insert(siblings_of(*find(hwnd)).begin(), hwnd);
    if (!child)
        raise(hwnd);

    // Carries the values as worked out above, but the style as the caller asked for it, with
    // WS_VISIBLE still in it.
    CREATESTRUCTA cs{param, instance, menu_or_id, parent, height, width, y, x, static_cast<LONG>(style),
                     title, class_name, ex_style};
    // A zero answer refuses the window. From here on each send is followed by a lookup, as a
    // handler may have destroyed it.
    if (!send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!find(hwnd))
        return nullptr;
    notify_backend(hwnd);
    if (send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!find(hwnd))
        return nullptr;
    // Tells the window its first position and size, even though nothing changed since creation.
    send_move_and_size(hwnd, true, true);
    if (!find(hwnd))
        return nullptr;
    if (child)
        send(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(find(hwnd)->id)),
             reinterpret_cast<LPARAM>(hwnd));
    if (style & WS_VISIBLE) {
        if (style & WS_MAXIMIZE) {
            // The bit is taken off first, or ShowWindow would take the window for maximised
            // already and skip the placing.
            if (Window* m = find(hwnd))
                m->style &= ~WS_MAXIMIZE;
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        } else if (style & WS_MINIMIZE) {
            // Taken off for the same reason: ShowWindow parks and reports only a window that is
            // not minimised yet.
            if (Window* m = find(hwnd))
                m->style &= ~WS_MINIMIZE;
            ShowWindow(hwnd, SW_SHOWMINIMIZED);
        } else {
            ShowWindow(hwnd, SW_SHOW);
        }
    }
    return find(hwnd) ? hwnd : nullptr;
}

// Tears a window down in a fixed order: owned windows, hiding, input and activation, WM_DESTROY,
// WM_NCDESTROY, and last the records. Handlers run during most of it, so the entries stay in the
// map until the end.
BOOL DestroyWindow(HWND hwnd)
{
    State& s = state();
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    // A handler that destroys the window again while this runs gets success and changes nothing.
    if (w->destroying)
        return TRUE;
    w->destroying = true;

    // Owned windows go first.
    std::vector<HWND> owned;
    // Gathered before destroying, because each DestroyWindow call shortens top_levels.
    for (HWND h : s.top_levels)
        if (Window* o = find(h); o && o->owner == hwnd)
            owned.push_back(h);
    for (HWND h : owned)
        DestroyWindow(h);

    if (find(hwnd) && (find(hwnd)->style & WS_VISIBLE)) {
        Window* v = find(hwnd);
        // Hidden directly rather than through set_visible, so no WM_SHOWWINDOW is sent.
        v->style &= ~WS_VISIBLE;
        invalidate_uncovered(hwnd);
        notify_backend(hwnd);
    }
    if (Window* c = find(hwnd); c && c->parent)
        send(c->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(c->id)),
             reinterpret_cast<LPARAM>(hwnd));
    if (s.capture && in_tree(hwnd, s.capture))
        ReleaseCapture();
    if (s.focus && in_tree(hwnd, s.focus)) {
        Window* fw = find(hwnd);
        HWND parent = fw ? fw->parent : nullptr;
        // The focus goes to the parent, unless that is being destroyed too; then nobody gets it.
        SetFocus(parent && !(find(parent) && find(parent)->destroying) ? parent : nullptr);
    }
    if (s.active == hwnd)
        activate_next_after(hwnd);

    destroy_tree_messages(hwnd);
    std::vector<HWND> tree;
    collect_tree(hwnd, tree);
    for (HWND h : tree)
        send(h, WM_NCDESTROY, 0, 0);

    // Forget the windows.
    tree.clear();
    // Collected again, since WM_NCDESTROY handlers may have added or removed windows.
    collect_tree(hwnd, tree);
    Window* root = find(hwnd);
    if (root) {
        // Unlinked while the record still exists, because siblings_of needs its parent link. Lists
        // inside the tree vanish with their owners.
        auto& sib = siblings_of(*root);
        sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
    }
    for (HWND h : tree) {
        forget_window_input(h);
        destroy_window_menus(h);
        // Timers and posted messages of the window are dropped, so none is delivered to a handle
        // that no longer exists.
        s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == h; }),
                       s.timers.end());
        s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), [&](const MSG& m) { return m.hwnd == h; }),
                       s.posted.end());
        if (s.focus == h)
            s.focus = nullptr;
        if (s.active == h)
            s.active = nullptr;
        // Has to come before the erase, as the parent link tells whether the backend knew this
        // window.
        if (Window* tw = find(h); tw && !tw->parent)
            backend::current().top_level_destroyed(h);
        s.windows.erase(h);
    }
    return TRUE;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (!proc)
        return 0;
    return proc(hwnd, msg, wparam, lparam);
}

// ---- Longs and properties -----------------------------------------------------------

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    Window* w = find(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // One index serves both relations: the parent for a child, otherwise the owner.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ex_style);
    case GWLP_USERDATA: return w->userdata;
    default: break;
    }
    // Byte offsets select a slot: 8 reads slot 2, while 6 or an offset past the end sets error
    // 1413. A stored 0 looks the same as a failure except for that error.
    if (index >= 0 && index % 4 == 0 && static_cast<std::size_t>(index / 4) < w->extra.size())
        return w->extra[index / 4];
    SetLastError(1413);  // invalid index
    return 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    Window* w = find(hwnd);
    if (!w)
        return 0;
    // Read before the switch, so that each case can return the previous value.
    LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWLP_HWNDPARENT:
        // Only the owner of a top-level window changes here; a child keeps its parent, which
        // SetParent moves instead.
        if (!w->parent)
            w->owner = top_level_of(reinterpret_cast<HWND>(value));
        return old;
    case GWLP_ID: w->id = static_cast<UINT_PTR>(value); return old;
    // Stores the bits and nothing more: no message, repaint or backend call follows.
    case GWL_STYLE: w->style = static_cast<DWORD>(value); return old;
    case GWL_EXSTYLE: w->ex_style = static_cast<DWORD>(value); return old;
    case GWLP_USERDATA: w->userdata = value; return old;
    default: break;
    }
    if (index >= 0 && index % 4 == 0 && static_cast<std::size_t>(index / 4) < w->extra.size()) {
        w->extra[index / 4] = value;
        return old;
    }
    SetLastError(1413);
    return 0;
}

LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE value)
{
    Window* w = find(hwnd);
    if (!w || !name)
        return FALSE;
    // The key ignores case and accepts integer names, as for classes. An existing value is
    // replaced, and the handle is stored without taking ownership.
    w->props[class_key(name)] = value;
    return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name)
{
    Window* w = find(hwnd);
    if (!w || !name)
        return nullptr;
    auto it = w->props.find(class_key(name));
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name)
{
    Window* w = find(hwnd);
    if (!w || !name)
        return nullptr;
    auto it = w->props.find(class_key(name));
    if (it == w->props.end())
        return nullptr;
    HANDLE v = it->second;
    w->props.erase(it);
    return v;
}

// ---- State queries -------------------------------------------------------------------

BOOL IsWindow(HWND hwnd) { return find(hwnd) ? TRUE : FALSE; }
BOOL IsWindowVisible(HWND hwnd) { return visible_on_screen(hwnd) ? TRUE : FALSE; }

BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call worked, so enabling an
// enabled window gives FALSE.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    bool was_disabled = (w->style & WS_DISABLED) != 0;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    if (!enable) {
        State& s = state();
        // Focus anywhere inside goes away, since enabled_for_input now refuses the whole tree.
        // This happens after the style change, so handlers already see the window disabled.
        if (s.focus && in_tree(hwnd, s.focus))
            SetFocus(nullptr);
        if (s.capture && in_tree(hwnd, s.capture))
            ReleaseCapture();
    }
    // Equal means nothing changed: disabling a disabled window compares true with true and leaves
    // without WM_ENABLE.
    if (was_disabled == !enable)
        return was_disabled ? TRUE : FALSE;
    send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    invalidate(hwnd, nullptr, true, false);
    return was_disabled ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    Window* w = find(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd)
{
    Window* w = find(hwnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    if (!find(parent) || parent == hwnd)
        return FALSE;
    Window* w = find(hwnd);
    // Climbs only through windows with WS_CHILD, so grandchildren count but owned popups do not.
    while (w && (w->style & WS_CHILD) && w->parent) {
        if (w->parent == parent)
            return TRUE;
        w = find(w->parent);
    }
    return FALSE;
}

// ---- Show, move, size ------------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd)
{
    // Returns whether the window was visible before the call, whatever the command does.
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    BOOL was_visible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool top = w->parent == nullptr;
    // Saves the restored place only from a normal window, so neither the parking place nor the
    // maximised size can overwrite it.
    auto save_normal = [&](Window& win) {
        if (!(win.style & (WS_MINIMIZE | WS_MAXIMIZE)))
            win.normal_rect = win.rect;
    };
    switch (cmd) {
    case SW_HIDE:
        set_visible(hwnd, false);
        return was_visible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        if (!(w->style & WS_MINIMIZE)) {
            save_normal(*w);
            // Lets SW_RESTORE return to the maximised state later.
            w->restore_maximized = (w->style & WS_MAXIMIZE) != 0;
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            // Parks the window far outside the screen at 160 by 28. Minimised windows have no
            // client area, so WM_SIZE reports 0 by 0.
            RECT r{-32000, -32000, -32000 + 160, -32000 + 28};
            w->rect = r;
            // Owned popups leave the screen together with their owner and are marked for their
            // return.
            if (top)
                show_owned_popups(hwnd, false);
            notify_backend(hwnd);
            send_move_and_size(hwnd, true, true);
        }
        set_visible(hwnd, true);
        // Minimising gives activation away, SW_SHOWMINIMIZED takes it, and SW_SHOWMINNOACTIVE
        // leaves it alone.
        if (cmd == SW_MINIMIZE)
            activate_next_after(hwnd);
        else if (cmd == SW_SHOWMINIMIZED && top)
            activate(hwnd, WA_ACTIVE);
        return was_visible;
    }
    case SW_SHOWMAXIMIZED: {
        if (!(w->style & WS_MAXIMIZE)) {
            save_normal(*w);
            if (w->style & WS_MINIMIZE && top)
                show_owned_popups(hwnd, true);
            w = find(hwnd);
            if (!w)
                return was_visible;
            // From the icon the window goes to the monitor of its restored place.
            RECT place = (w->style & WS_MINIMIZE) ? w->normal_rect : w->rect;
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            RECT iconic = w->rect;
            // Put in place for a moment because maximized_rect picks the monitor by w->rect; the
            // parking place would pick the wrong one.
            w->rect = place;
            RECT r = top ? maximized_rect(*w) : place;
            w->rect = iconic;
            // A child fills its parent's client area instead, starting at 0, 0 in that area's
            // coordinates.
            if (Window* p = find(w->parent))
                r = RECT{0, 0, client_rect_in_window(*p).right - client_rect_in_window(*p).left,
                         client_rect_in_window(*p).bottom - client_rect_in_window(*p).top};
            w->rect = RECT{0, 0, 0, 0};  // force WM_SIZE with the maximised type
            apply_rect(hwnd, r);
        }
        set_visible(hwnd, true);
        if (top)
            activate(hwnd, WA_ACTIVE);
        return was_visible;
    }
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWDEFAULT: {
        // Restored from the icon, a window that was maximised is maximised again.
        if (cmd == SW_RESTORE && (w->style & WS_MINIMIZE) && w->restore_maximized) {
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
            return was_visible;
        }
        if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            bool was_min = (w->style & WS_MINIMIZE) != 0;
            // The bits go before apply_rect, since the client size and the WM_SIZE type are both
            // read from the style.
            w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            RECT r = w->normal_rect;
            // An empty rectangle makes apply_rect see a change of size, so WM_SIZE is sent even if
            // the size stays the same.
            w->rect = RECT{0, 0, 0, 0};
            apply_rect(hwnd, r);
            if (was_min && top)
                show_owned_popups(hwnd, true);
        }
        set_visible(hwnd, true);
        if (top && cmd != SW_SHOWNOACTIVATE)
            activate(hwnd, WA_ACTIVE);
        return was_visible;
    }
    case SW_SHOW:
        set_visible(hwnd, true);
        if (top)
            activate(hwnd, WA_ACTIVE);
        return was_visible;
    case SW_SHOWNA:
        set_visible(hwnd, true);
        return was_visible;
    default:
        return was_visible;
    }
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    WINDOWPOS wp{hwnd, insert_after, x, y, cx, cy, flags};
    // Values the caller left out are filled in from the current rectangle, so the
    // WM_WINDOWPOSCHANGING handler sees real numbers.
    if (flags & SWP_NOMOVE) {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = w->rect.right - w->rect.left;
        wp.cy = w->rect.bottom - w->rect.top;
    }
    // The handler may edit wp, including its flags; all later steps read wp and not the arguments.
    send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    w = find(hwnd);
    if (!w)
        return FALSE;
    if (!(wp.flags & SWP_NOZORDER)) {
        if (wp.hwndInsertAfter == HWND_BOTTOM)
            lower(hwnd);
        else if (wp.hwndInsertAfter == HWND_TOP || wp.hwndInsertAfter == HWND_TOPMOST ||
                 wp.hwndInsertAfter == HWND_NOTOPMOST)
            raise(hwnd);
        else if (Window* after = find(wp.hwndInsertAfter); after && after->parent == w->parent) {
            // The window goes right behind the given sibling: with A, B, C, putting C after A
            // gives A, C, B. The position is searched after the erase, which shifts the list.
            auto& sib = siblings_of(*w);
            sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
            auto pos = std::find(sib.begin(), sib.end(), wp.hwndInsertAfter);
            sib.insert(pos == sib.end() ? pos : pos + 1, hwnd);
        }
    }
    if (!(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE)) {
        RECT r{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
        // A new size ends the maximised state, while a move alone keeps it.
        if (w->style & WS_MAXIMIZE && (r.right - r.left != w->rect.right - w->rect.left ||
                                       r.bottom - r.top != w->rect.bottom - w->rect.top))
            w->style &= ~WS_MAXIMIZE;
        // Only a normal window updates its restored place.
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
            w->normal_rect = r;
        apply_rect(hwnd, r);
    }
    send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (wp.flags & SWP_SHOWWINDOW)
        set_visible(hwnd, true);
    if (wp.flags & SWP_HIDEWINDOW)
        set_visible(hwnd, false);
    // Looked up anew each time, as the messages above may have destroyed the window. Children and
    // hidden windows are not activated.
    if (!(wp.flags & SWP_NOACTIVATE) && find(hwnd) && !find(hwnd)->parent && (find(hwnd)->style & WS_VISIBLE) &&
        !(wp.flags & SWP_HIDEWINDOW))
        activate(hwnd, WA_ACTIVE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // SWP_NOZORDER makes the null insert position meaningless, so the order stays as it is.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd)
{
    if (!find(hwnd))
        return FALSE;
    raise(hwnd);
    if (!find(hwnd)->parent)
        activate(hwnd, WA_ACTIVE);
    return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p)
{
    Window* w = find(hwnd);
    if (!w || !p)
        return FALSE;
    p->flags = 0;
    p->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                 : (w->style & WS_VISIBLE)  ? SW_SHOWNORMAL : SW_HIDE;
    p->ptMinPosition = POINT{-1, -1};
    p->ptMaxPosition = POINT{-1, -1};
    // In the normal state the current rectangle is the restored one; otherwise the saved one is
    // reported.
    p->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal_rect : w->rect;
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (hwnd == desktop_window() && rect) {
        *rect = desktop_rect();
        return TRUE;
    }
    Window* w = find(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = window_rect_on_screen(*w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (hwnd == desktop_window() && rect) {
        *rect = desktop_rect();
        return TRUE;
    }
    Window* w = find(hwnd);
    if (!w || !rect)
        return FALSE;
    RECT c = client_rect_in_window(*w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD)
{
    if (!rect)
        return FALSE;
    // Measures the frame on a trial window of 1000 by 1000. With sizing frame, caption and menu
    // its client area is {4, 42, 996, 996}, so the rectangle grows by 4 left, 42 at the top, and 4
    // right and below.
    Window probe;
    probe.style = style;
    // Follows CreateWindowExA, which gives such windows a caption too.
    if (!(style & (WS_CHILD | WS_POPUP)))
        probe.style |= WS_CAPTION;
    probe.rect = RECT{0, 0, 1000, 1000};
    // Only tested for null, never used as a menu.
    probe.menu = menu ? reinterpret_cast<HMENU>(1) : nullptr;
    RECT c = client_rect_in_window(probe);
    rect->left -= c.left;
    rect->top -= c.top;
    rect->right += 1000 - c.right;
    rect->bottom += 1000 - c.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL ClientToScreen(HWND hwnd, LPPOINT pt)
{
    if (hwnd == desktop_window() && pt)
        return TRUE;
    Window* w = find(hwnd);
    if (!w || !pt)
        return FALSE;
    POINT o = client_origin(*w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt)
{
    if (hwnd == desktop_window() && pt)
        return TRUE;
    Window* w = find(hwnd);
    if (!w || !pt)
        return FALSE;
    POINT o = client_origin(*w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

// Null and the desktop stand for the screen, with origin 0. Points move by the difference of the
// two client origins: from 100 to 40 adds 60.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT a{0, 0}, b{0, 0};
    // The desktop window's client area is the screen.
    if (from == desktop_window())
        from = nullptr;
    if (to == desktop_window())
        to = nullptr;
    if (from) {
        Window* w = find(from);
        if (!w)
            return 0;
        a = client_origin(*w);
    }
    if (to) {
        Window* w = find(to);
        if (!w)
            return 0;
        b = client_origin(*w);
    }
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Offsets come back as two signed words, x low and y high. Equal origins give 0, just like an
    // unknown window.
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

// ---- Relations ---------------------------------------------------------------------------

HWND GetParent(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return nullptr;
    // A child answers with its parent, any other window with its owner.
    if (w->style & WS_CHILD)
        return w->parent;
    return w->owner;
}

HWND SetParent(HWND hwnd, HWND parent)
{
    Window* w = find(hwnd);
    if (!w || (parent && !find(parent)) || hwnd == parent)
        return nullptr;
    HWND old = w->parent;
    // Taken out of the old list before the link changes, because siblings_of follows w->parent.
    // Afterwards the same call gives the new list, where the window goes to the front.
    auto& sib = siblings_of(*w);
    sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
    w->parent = parent;
    if (parent)
        w->style = (w->style | WS_CHILD) & ~WS_POPUP;
    siblings_of(*w).insert(siblings_of(*w).begin(), hwnd);
    return old;
}

HWND GetDesktopWindow() { return desktop_window(); }

HWND GetDlgItem(HWND dialog, int id)
{
    Window* w = find(dialog);
    if (!w)
        return nullptr;
    // Looks at direct children only, front to back, so the frontmost one wins if ids repeat.
    for (HWND c : w->children)
        if (Window* cw = find(c); cw && static_cast<int>(cw->id) == id)
            return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    Window* w = find(hwnd);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    Window* w = find(hwnd);
    if (!w)
        return nullptr;
    switch (cmd) {
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER: return w->owner;
    default: break;
    }
    // Next means further back and previous further forward, as the list starts with the topmost
    // window.
    auto& sib = siblings_of(*w);
    auto it = std::find(sib.begin(), sib.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return (it == sib.end() || it + 1 == sib.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == sib.begin() || it == sib.end()) ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    if (!hwnd || hwnd == desktop_window())
        return state().top_levels.empty() ? nullptr : state().top_levels.front();
    return GetWindow(hwnd, GW_CHILD);
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    Window* w = find(hwnd);
    if (!w)
        return nullptr;
    switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : desktop_window();
    case GA_ROOT: return top_level_of(hwnd);
    case GA_ROOTOWNER: {
        HWND h = top_level_of(hwnd);
        // Climbs from owner to owner, ending at the top-level window that has none.
        while (Window* t = find(h)) {
            if (!t->owner)
                break;
            h = t->owner;
        }
        return h;
    }
    default: return nullptr;
    }
}

HWND FindWindowA(LPCSTR class_name, LPCSTR title)
{
    std::string key = class_name ? class_key(class_name) : std::string();
    for (HWND h : state().top_levels) {
        Window* w = find(h);
        if (!w || w->destroying)
            continue;
        // Class names are compared as keys, ignoring case, while the title must match exactly. A
        // null argument matches anything.
        if (class_name && class_key(w->cls->name.c_str()) != key)
            continue;
        if (title && w->text != title)
            continue;
        return h;
    }
    return nullptr;
}

namespace {
HWND deepest_child_at(HWND hwnd, POINT screen)
{
    Window* w = find(hwnd);
    if (!w)
        return nullptr;
    POINT o = client_origin(*w);
    RECT c = client_rect_in_window(*w);
    RECT client{o.x, o.y, o.x + c.right - c.left, o.y + c.bottom - c.top};
    // A point on the frame belongs to the window itself, so its children are not asked.
    if (!PtInRect(&client, screen))
        return hwnd;
    for (HWND ch : w->children) {
        Window* cw = find(ch);
        if (!cw || !(cw->style & WS_VISIBLE))
            continue;
        RECT r = window_rect_on_screen(*cw);
        if (!PtInRect(&r, screen))
            continue;
        if (cw->style & WS_DISABLED)
            return hwnd;  // disabled children let the parent have the point
        // The first visible child under the point decides, since it covers the siblings after it.
        return deepest_child_at(ch, screen);
    }
    return hwnd;
}
}  // namespace

HWND WindowFromPoint(POINT pt)
{
    // Front to back, so the topmost visible window that contains the point wins.
    for (HWND h : state().top_levels) {
        Window* w = find(h);
        if (!w || !(w->style & WS_VISIBLE))
            continue;
        RECT r = window_rect_on_screen(*w);
        if (PtInRect(&r, pt))
            return deepest_child_at(h, pt);
    }
    return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt)
{
    Window* w = find(parent);
    if (!w)
        return nullptr;
    RECT c = client_rect_in_window(*w);
    RECT client{0, 0, c.right - c.left, c.bottom - c.top};
    if (!PtInRect(&client, pt))
        return nullptr;
    for (HWND ch : w->children) {
        Window* cw = find(ch);
        // Both are in the parent's client coordinates, so no conversion is needed. Unlike
        // deepest_child_at, this takes hidden and disabled children too and does not go deeper.
        if (cw && PtInRect(&cw->rect, pt))
            return ch;
    }
    return parent;
}

// ---- Text -----------------------------------------------------------------------------------

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (!find(hwnd))
        return FALSE;
    // Text travels by message, so a window procedure can keep it in its own way; null becomes an
    // empty string.
    return send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Ended before the message, so the caller has a valid string even if the handler writes
    // nothing.
    buffer[0] = '\0';
    if (!find(hwnd))
        return 0;
    return static_cast<int>(send(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd)
{
    if (!find(hwnd))
        return 0;
    return static_cast<int>(send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Activation and focus ---------------------------------------------------------------------

HWND GetActiveWindow() { return state().active; }

namespace {

// The window that takes the activation asked of a top-level window: the
// window itself, or, while a modal it owns has it disabled, the topmost
// enabled captioned window it owns (directly or through others) that is
// up, so that the box or dialog it waits for stays in front.
HWND activation_target(HWND top)
{
    Window* t = find(top);
    if (!t || !(t->style & WS_DISABLED))
        return top;
    for (HWND h : state().top_levels) {
        Window* o = find(h);
        // One comparison of two bits: visible must be set and disabled must not.
        if (!o || h == top || (o->style & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE ||
            (o->style & WS_CAPTION) != WS_CAPTION)
            continue;
        // Climbs the owner chain, so a box opened by a dialog counts for the main window as well.
        for (Window* up = find(o->owner); up; up = find(up->owner))
            if (up->handle == top)
                return h;
    }
    return top;
}

}  // namespace

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = state().active;
    Window* w = find(hwnd);
    if (!w || w->parent)
        return nullptr;
    activate(activation_target(hwnd), WA_ACTIVE);
    return old;
}

// SetActiveWindow returns null on failure and also when nothing was active before; the second test
// tells these apart.
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) || state().active == hwnd ? TRUE : FALSE; }
HWND GetForegroundWindow() { return state().active; }
HWND GetFocus() { return state().focus; }

// Returns the previous focus, which may be null on success as well.
HWND SetFocus(HWND hwnd)
{
    State& s = state();
    HWND old = s.focus;
    if (!hwnd) {
        s.focus = nullptr;
        if (old && find(old))
            send(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    Window* w = find(hwnd);
    if (!w)
        return nullptr;
    if (hwnd == s.focus)
        return old;
    HWND top = top_level_of(hwnd);
    if (top != s.active) {
        // Activation comes first, as the focus must lie in the active window. Its handlers may set
        // the focus themselves, so old is read again.
        activate(top, WA_ACTIVE);
        if (!find(hwnd))
            return nullptr;
        old = s.focus;
        if (hwnd == s.focus)
            return old;
    }
    // Stored before the messages, so GetFocus inside a WM_KILLFOCUS handler already names the new
    // window.
    s.focus = hwnd;
    if (old && find(old))
        send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus on or destroyed the window; then this
    // message is left out.
    if (s.focus == hwnd && find(hwnd))
        send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

// ---- Rectangle helpers ---------------------------------------------------------------------------

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom)
{
    if (!r)
        return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
// Inverted rectangles count as empty, and so does null.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL PtInRect(const RECT* r, POINT pt)
{
    // Left and top belong to the rectangle, right and bottom do not, so adjoining rectangles never
    // share a point.
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}

BOOL OffsetRect(LPRECT r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

// Works on both sides: a width of 10 with dx 4 becomes 18. Negative values shrink.
BOOL InflateRect(LPRECT r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    // Built in a local first, so out may be one of the inputs, as callers here do. Ranges 0-10 and
    // 10-20 only touch and count as no overlap.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *out = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    // An empty input is ignored rather than joined, or {0, 0, 0, 0} would stretch the result to
    // the origin. The result is a bounding box: 0-10 and 20-30 give 0-30, gap included.
    if (IsRectEmpty(a)) {
        *out = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
        return !IsRectEmpty(b);
    }
    if (IsRectEmpty(b)) {
        *out = *a;
        return TRUE;
    }
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL CopyRect(LPRECT out, const RECT* in)
{
    if (!out || !in)
        return FALSE;
    *out = *in;
    return TRUE;
}

// Calculated from the window rectangle, so it holds before any surface exists. Children and
// unknown handles give 0 by 0.
SIZE user::surface_size(HWND top)
{
    Window* w = find(top);
    if (!w || w->parent)
        return SIZE{0, 0};
    return SIZE{w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
}

void user_window_moved(HWND hwnd, const RECT& rect) { user::backend_moved_window(hwnd, rect); }
