// Input: routing of mouse and keyboard events to windows, capture, cursor
// position and clipping, key state, the keyboard hook, TranslateMessage,
// mouse-leave tracking and cursors.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/resource.h"
#include "platform/ctl_internal.h"
#include "platform/user_internal.h"

namespace user {

namespace {

// The vk is masked to 0..255 so that it cannot index outside the 256-byte table. Bit 0x80 means
// the key is down; bit 0x01 is the toggle that set_key flips.
bool down(const BYTE* table, int vk) { return (table[vk & 0xFF] & 0x80) != 0; }

WPARAM mk_flags(const BYTE* t)
{
    WPARAM mk = 0;
    if (down(t, VK_LBUTTON)) mk |= MK_LBUTTON;
    if (down(t, VK_RBUTTON)) mk |= MK_RBUTTON;
    if (down(t, VK_MBUTTON)) mk |= MK_MBUTTON;
    if (down(t, VK_SHIFT)) mk |= MK_SHIFT;
    if (down(t, VK_CONTROL)) mk |= MK_CONTROL;
    return mk;
}

int generic_vk(int vk)
{
    switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

// A press flips the toggle bit only when the key was up, so auto-repeat leaves Caps Lock alone.
// From 0x00, a press gives 0x81, a repeat keeps 0x81, the release gives 0x01, and the next press
// and release end at 0x00.
void set_key(BYTE* table, int vk, bool is_down)
{
    vk &= 0xFF;
    if (is_down) {
        if (!(table[vk] & 0x80))
            table[vk] ^= 0x01;  // toggle on each press
        table[vk] |= 0x80;
    } else {
        table[vk] &= static_cast<BYTE>(~0x80);
    }
}

// The right and bottom edges are exclusive, so a clip of 0..100 lets x reach 99. The std::max
// keeps the upper bound from falling below the lower one, which std::clamp requires.
POINT clamp_to_clip(POINT pt)
{
    const State& s = state();
    if (s.clip) {
        pt.x = std::clamp<LONG>(pt.x, s.clip->left, std::max(s.clip->left, s.clip->right - 1));
        pt.y = std::clamp<LONG>(pt.y, s.clip->top, std::max(s.clip->top, s.clip->bottom - 1));
    }
    return pt;
}

// Each coordinate is cut to 16 bits with its sign kept in them: x = -5 is stored as 0xFFFB, and a
// receiver must read it back as a signed short to get -5.
LPARAM pack_point(POINT p)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
}

// Gives the set 1 scan code that key_lparam packs into a message, or 0 with extended false for a
// key not listed. '5' gives 0x02 + 4 = 0x06 and F3 gives 0x3B + 2 = 0x3D. The keys of the second
// switch set extended, which tells the arrow and editing keys from the numeric pad keys that share
// their codes.
int scan_code(int vk, bool* extended)
{
    static const char* letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
    static const int letter_scan[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                      0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    *extended = false;
    if (vk >= 'A' && vk <= 'Z')
        for (int i = 0; letters[i]; ++i)
            if (letters[i] == vk)
                return letter_scan[i];
    if (vk >= '1' && vk <= '9')
        return 0x02 + (vk - '1');
    if (vk == '0')
        return 0x0B;
    if (vk >= VK_F1 && vk <= VK_F10)
        return 0x3B + (vk - VK_F1);
    switch (vk) {
    case VK_F11: return 0x57;
    case VK_F12: return 0x58;
    case VK_ESCAPE: return 0x01;
    case VK_RETURN: return 0x1C;
    case VK_TAB: return 0x0F;
    case VK_BACK: return 0x0E;
    case VK_SPACE: return 0x39;
    case VK_SHIFT: return 0x2A;
    case VK_CONTROL: return 0x1D;
    case VK_MENU: return 0x38;
    default: break;
    }
    *extended = true;
    switch (vk) {
    case VK_UP: return 0x48;
    case VK_DOWN: return 0x50;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_HOME: return 0x47;
    case VK_END: return 0x4F;
    case VK_PRIOR: return 0x49;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
    default: break;
    }
    *extended = false;
    return 0;
}

// A double click replaces the down message of its press, so dbl is tested before is_down. A button
// other than right or middle is reported as the left one.
UINT button_message(int button, bool is_down, bool dbl)
{
    switch (button) {
    case VK_RBUTTON: return dbl ? WM_RBUTTONDBLCLK : is_down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case VK_MBUTTON: return dbl ? WM_MBUTTONDBLCLK : is_down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return dbl ? WM_LBUTTONDBLCLK : is_down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    }
}

// Works out the target window and hit code, then builds the message. With remove false it is only
// a peek: it sends no messages and leaves the click record, key state and activation alone,
// because the same event will come through again. False means that there is nothing to deliver.
bool route_mouse(const QueuedInput& q, MSG& out, bool remove)
{
    State& s = state();
    const backend::InputEvent& ev = q.ev;
    POINT pt = ev.pt;
    out.time = static_cast<DWORD>(now());
    out.pt = pt;

    if (ev.kind == backend::InputEvent::Wheel) {
        // The wheel over a list scrolls that list, whether it has the focus
        // or not (a drop-down's open list too); elsewhere it goes to the
        // focus.
        HWND target = s.focus ? s.focus : s.active;
        if (HWND under = WindowFromPoint(pt);
            under && enabled_for_input(under) && controls::class_of(under) == controls::ListBox)
            target = under;
        if (!target || !enabled_for_input(target))
            return false;
        out.hwnd = target;
        out.message = WM_MOUSEWHEEL;
        // The high word carries the signed wheel distance. Unlike client mouse messages, lParam
        // stays in screen coordinates.
        out.wParam = MAKEWPARAM(static_cast<WORD>(q.mk), static_cast<WORD>(static_cast<SHORT>(ev.wheel)));
        out.lParam = pack_point(pt);
        return true;
    }

    HWND target = nullptr;
    LRESULT hit = HTCLIENT;
    // Capture overrides the window under the pointer and skips the hit test and the enabled check.
    // The stored hit code decides between client and WM_NC* messages, which is how a scroll bar
    // thumb dragged in a frame keeps receiving them.
    if (s.capture && find(s.capture)) {
        target = s.capture;
        hit = s.capture_hit;
    } else {
        target = WindowFromPoint(pt);
        if (!target || !enabled_for_input(target))
            return false;
        Window* w = find(target);
        // When the event is taken the window procedure answers the hit test itself; a peek uses
        // the built-in calculation so that no window code runs. The procedure may destroy the
        // window, hence the new lookup below; w must not be used after the send.
        hit = remove ? send(target, WM_NCHITTEST, 0, pack_point(pt)) : nc_hit_test(*w, pt);
        if (!find(target))
            return false;
    }
    bool client = hit == HTCLIENT;
    bool is_down = ev.kind == backend::InputEvent::ButtonDown;
    bool dbl = false;
    if (ev.kind != backend::InputEvent::MouseMove && is_down) {
        Window* w = find(target);
        // Client presses become double clicks only for classes with CS_DBLCLKS; presses on the
        // frame can do so for any class.
        bool class_dbl = client ? (w->cls->style & CS_DBLCLKS) != 0 : true;
        unsigned long long t = now();
        // A press that was itself a double click cannot start another one, so four quick presses
        // give down, double, down, double. The second press must hit the same window with the same
        // button within 500 ms and 2 pixels on each axis. The time is when the event is routed,
        // not when it was queued.
        if (class_dbl && !s.last_was_dblclk && s.last_click_window == target && s.last_click_button == ev.button &&
            t - s.last_click_time <= GetDoubleClickTime() && std::abs(pt.x - s.last_click_pt.x) <= 2 &&
            std::abs(pt.y - s.last_click_pt.y) <= 2)
            dbl = true;
        // A peek must not record the press, or taking the same event afterwards would compare it
        // with itself and turn a single click into a double one.
        if (remove) {
            s.last_was_dblclk = dbl;
            s.last_click_window = target;
            s.last_click_button = ev.button;
            s.last_click_time = t;
            s.last_click_pt = pt;
        }
    }
    UINT msg = ev.kind == backend::InputEvent::MouseMove ? WM_MOUSEMOVE : button_message(ev.button, is_down, dbl);
    out.hwnd = target;
    if (client) {
        POINT c = pt;
        ScreenToClient(target, &c);
        out.message = msg;
        out.wParam = q.mk;
        out.lParam = pack_point(c);
    } else {
        // The WM_NC* mouse messages lie in the same order as the client ones, so shifting the
        // offset is enough: WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 = 0xA1, WM_NCLBUTTONDOWN. They
        // carry the hit code in wParam and screen coordinates in lParam.
        out.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        out.wParam = static_cast<WPARAM>(hit);
        out.lParam = pack_point(pt);
    }
    if (!remove)
        return true;

    // Side effects of taking the event: leave tracking, cursor shape,
    // activation by click.
    if (s.leave_tracked && (s.leave_tracked != target || !client)) {
        HWND left = s.leave_tracked;
        s.leave_tracked = nullptr;
        PostMessageA(left, WM_MOUSELEAVE, 0, 0);
    }
    s.mouse_window = target;
    // While the mouse is captured the cursor shape stays with the capturing window, so no
    // WM_SETCURSOR is sent.
    if (!s.capture && (ev.kind == backend::InputEvent::MouseMove || is_down))
        send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
    if (is_down) {
        // A dropped combo list closes when the press is elsewhere.
        controls::close_dropped_combo_unless(target);
        if (!find(target))
            return false;
        // Set before WM_MOUSEACTIVATE goes out, so a handler calling GetKeyState already sees the
        // button down. The button stays marked down even if the answer eats the press.
        set_key(s.key_state, ev.button, true);
        HWND top = top_level_of(target);
        if (top && top != s.active && find(target)) {
            LRESULT r = send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                             MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
            // An answer of 0, which is none of the MA_* codes, is treated as MA_ACTIVATE. The two
            // ANDEAT answers drop the press itself, with or without activation.
            if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0)
                activate(top, WA_CLICKACTIVE);
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
                return false;
        }
    } else if (ev.kind == backend::InputEvent::ButtonUp) {
        set_key(s.key_state, ev.button, false);
    }
    // The sends and the activation above run window code that may destroy the target, so it is
    // looked up once more before the message is handed out.
    return find(target) != nullptr;
}

// Builds the key message for the focus window, then, if the event is being taken, updates
// key_state and runs the hook. It uses the modifiers stored with the event, since async_state may
// already reflect later keys.
bool route_key(const QueuedInput& q, MSG& out, bool remove)
{
    State& s = state();
    const backend::InputEvent& ev = q.ev;
    bool up = ev.kind == backend::InputEvent::KeyUp;
    HWND target = s.focus;
    // Ctrl with Alt counts as ordinary typing rather than a system key.
    bool sys = q.alt && !q.ctrl;
    // Without a focus window the keys go to the active window, and as WM_SYSKEY* messages whether
    // or not Alt is held.
    if (!target) {
        target = s.active;
        sys = true;
    }
    if (!target)
        if (ModalLoop* m = current_modal(); m && m->kind == ModalKind::Menu)
            target = m->window;  // a menu tracks keys even with no focus
    if (ev.vk == VK_F10 || ev.vk == VK_MENU)
        sys = true;
    if (target && !find(target))
        target = nullptr;
    out.hwnd = target;
    out.message = sys ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
    out.wParam = static_cast<WPARAM>(ev.vk);
    out.lParam = key_lparam(ev.vk, up, q.prev_down) | (q.alt ? (1 << 29) : 0);
    out.time = static_cast<DWORD>(now());
    out.pt = s.cursor_pos;
    if (!remove)
        return target != nullptr;
    // With no window to take it, the key still changes the key state and
    // passes the thread's hook.
    if (!up) {
        // Kept for TranslateMessage, which uses the character only if its message has the same
        // virtual key.
        s.typed_vk = ev.vk;
        s.typed_ch = ev.ch;
    } else {
        s.menu_key_up_alone = q.menu_alone;
    }
    set_key(s.key_state, ev.vk, !up);
    // A left or right modifier also updates its generic key, because GetKeyState and
    // TranslateMessage look only at the generic entry.
    if (generic_vk(ev.vk) != ev.vk)
        set_key(s.key_state, generic_vk(ev.vk), !up);
    // The hook runs after key_state has changed, so a key it discards produces no message but
    // still counts as pressed or released.
    if (run_keyboard_hooks(HC_ACTION, out.wParam, out.lParam))
        return false;
    return target && find(target) != nullptr;
}

std::map<std::string, HCURSOR>& cursor_table()
{
    static std::map<std::string, HCURSOR> t;
    return t;
}

std::string cursor_key(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return rc::resource_key(name);
}

// Hands out one stable handle per key, for cursors and icons alike. Handles are numbered from the
// table size, 0x30000, 0x30010 and so on, which stays unique only because entries are not erased.
HCURSOR cursor_handle(const std::string& key)
{
    auto& t = cursor_table();
    auto it = t.find(key);
    if (it != t.end())
        return it->second;
    HCURSOR h = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x30000 + t.size() * 0x10));
    t[key] = h;
    return h;
}

}  // namespace

// Packs repeat count 1, the scan code in bits 16-23, the extended flag in bit 24, the previous
// state in bit 30 and the release in bit 31. Releasing the Up arrow (0x48, extended) gives
// 0xC1480001. A release sets bit 30 whatever was_down says. The final cast through DWORD keeps a
// wider LPARAM from holding anything above bit 31.
LPARAM key_lparam(int vk, bool up, bool was_down)
{
    bool extended = false;
    int scan = scan_code(vk, &extended);
    LPARAM l = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (extended)
        l |= 1 << 24;
    if (up || was_down)
        l |= 1 << 30;
    if (up)
        l |= static_cast<LPARAM>(1u << 31);
    return static_cast<LPARAM>(static_cast<DWORD>(l));
}

// The message is cleared first but may be partly filled when the result is false, so callers
// should use it only on true.
bool route_input(const QueuedInput& q, MSG& out, bool remove)
{
    out = MSG{};
    switch (q.ev.kind) {
    case backend::InputEvent::KeyDown:
    case backend::InputEvent::KeyUp: return route_key(q, out, remove);
    default: return route_mouse(q, out, remove);
    }
}

// Calls just the newest hook; older ones run only if it passes the key on through CallNextHookEx.
// The Hook is copied because the procedure may unhook itself and change the vector during the
// call.
bool run_keyboard_hooks(int code, WPARAM vk, LPARAM lparam)
{
    State& s = state();
    if (s.hooks.empty())
        return false;
    Hook first = s.hooks.front();
    return first.proc(code, vk, lparam) != 0;
}

// Drops the handle from the input state without sending anything, so no WM_CAPTURECHANGED reaches
// the window that is going away.
void forget_window_input(HWND hwnd)
{
    State& s = state();
    if (s.capture == hwnd)
        s.capture = nullptr;
    if (s.leave_tracked == hwnd)
        s.leave_tracked = nullptr;
    if (s.mouse_window == hwnd)
        s.mouse_window = nullptr;
    if (s.last_click_window == hwnd)
        s.last_click_window = nullptr;
}

// Searches the handle table backwards, from handle to key. A null or unknown handle gives an empty
// string.
std::string cursor_name(HCURSOR cursor)
{
    for (const auto& [k, h] : cursor_table())
        if (h == cursor)
            return k;
    return {};
}

void menu_key_pressed(WPARAM vk) { state().menu_key_seen = vk; }

// True when this key's press was recorded by menu_key_pressed and the last key up taken off the
// queue was marked as alone. The record is cleared by any release passed here, so one press can
// open the menu bar only once.
bool menu_key_released(WPARAM vk)
{
    State& s = state();
    bool seen = s.menu_key_seen == vk;
    s.menu_key_seen = 0;
    return seen && s.menu_key_up_alone;
}

}  // namespace user

using namespace user;

// Stamps each raw event with the modifier and button state at the moment it is queued and updates
// async_state at once. key_state follows later, when route_input takes the event, so the two
// tables differ while input is waiting.
void user_push_input(const backend::InputEvent& event)
{
    State& s = state();
    QueuedInput q{event};
    switch (event.kind) {
    case backend::InputEvent::MouseMove:
    case backend::InputEvent::ButtonDown:
    case backend::InputEvent::ButtonUp:
        q.ev.pt = clamp_to_clip(event.pt);
        s.cursor_pos = q.ev.pt;
        if (event.kind != backend::InputEvent::MouseMove)
            set_key(s.async_state, event.button, event.kind == backend::InputEvent::ButtonDown);
        if (event.kind == backend::InputEvent::ButtonDown)
            s.menu_key_alone = 0;
        break;
    case backend::InputEvent::Wheel:
        q.ev.pt = s.cursor_pos;
        break;
    case backend::InputEvent::KeyDown:
    case backend::InputEvent::KeyUp:
        // Follows whether Alt or F10 is tapped by itself. A first press arms menu_key_alone;
        // another key or a mouse button clears it, so Alt, F, Alt up does not count as alone. An
        // auto-repeat must not arm it again, which is why async_state is tested before it is
        // updated below.
        if (int vk = generic_vk(event.vk); vk == VK_MENU || vk == VK_F10) {
            if (event.kind == backend::InputEvent::KeyUp)
                q.menu_alone = s.menu_key_alone == vk;
            else if (!down(s.async_state, event.vk))
                s.menu_key_alone = vk;
        } else if (event.kind == backend::InputEvent::KeyDown) {
            s.menu_key_alone = 0;
        }
        // Must be read before the next line changes the table, or each press would look like a
        // repeat.
        q.prev_down = down(s.async_state, event.vk);
        set_key(s.async_state, event.vk, event.kind == backend::InputEvent::KeyDown);
        if (generic_vk(event.vk) != event.vk)
            set_key(s.async_state, generic_vk(event.vk), event.kind == backend::InputEvent::KeyDown);
        break;
    }
    // Taken after the update, so a button press includes its own MK_ flag and a release no longer
    // does.
    q.mk = mk_flags(s.async_state);
    q.alt = down(s.async_state, VK_MENU);
    q.ctrl = down(s.async_state, VK_CONTROL);
    s.input.push_back(q);
}

// Turns a key down into a WM_CHAR or WM_SYSCHAR appended to the posted queue, with the key's own
// lParam, time and point. Returns TRUE only if a character was posted. It reads key_state, not
// async_state, so keys still waiting in the queue do not affect the result.
BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    const State& s = state();
    int vk = static_cast<int>(msg->wParam);
    bool shift = down(s.key_state, VK_SHIFT);
    bool ctrl = down(s.key_state, VK_CONTROL);
    bool alt = down(s.key_state, VK_MENU);
    bool caps = (s.key_state[VK_CAPITAL] & 1) != 0;
    int ch = -1;
    if (vk == s.typed_vk && s.typed_ch >= 0) {
        // The back end's keyboard layout said what the key types.
        if (s.typed_ch == 0)
            return FALSE;
        ch = s.typed_ch;
    } else if (vk >= 'A' && vk <= 'Z') {
        // Ctrl+A gives 1 and Ctrl+Z gives 26; Ctrl+Alt with a letter gives no character. Without
        // Ctrl, Shift and Caps Lock cancel each other, so both together type a lower-case letter.
        if (ctrl && !alt)
            ch = vk - 'A' + 1;
        else if (!ctrl)
            ch = (shift != caps) ? vk : vk - 'A' + 'a';
    } else if (vk >= '0' && vk <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        if (!ctrl)
            ch = shift ? shifted[vk - '0'] : vk;
    } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        ch = '0' + (vk - VK_NUMPAD0);
    } else {
        struct Oem {
            int vk;
            char plain, shifted;
        };
        static const Oem oem[] = {{VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'},  {VK_OEM_COMMA, ',', '<'},
                                  {VK_OEM_MINUS, '-', '_'},  {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
                                  {VK_OEM_3, '`', '~'},      {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},
                                  {VK_OEM_6, ']', '}'},      {VK_OEM_7, '\'', '"'},    {VK_SPACE, ' ', ' '},
                                  {VK_MULTIPLY, '*', '*'},   {VK_ADD, '+', '+'},       {VK_SUBTRACT, '-', '-'},
                                  {VK_DECIMAL, '.', '.'},    {VK_DIVIDE, '/', '/'}};
        for (const Oem& o : oem)
            if (o.vk == vk && !ctrl)
                ch = shift ? o.shifted : o.plain;
        // These keys still type something with Ctrl, except Tab: Ctrl+Enter gives a line feed and
        // Ctrl+Backspace 0x7F.
        switch (vk) {
        case VK_RETURN: ch = ctrl ? '\n' : '\r'; break;
        case VK_BACK: ch = ctrl ? 0x7F : 0x08; break;
        case VK_TAB: if (!ctrl) ch = '\t'; break;
        case VK_ESCAPE: ch = 0x1B; break;
        default: break;
        }
    }
    if (ch < 0)
        return FALSE;
    UINT m = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    state().posted.push_back(MSG{msg->hwnd, m, static_cast<WPARAM>(static_cast<unsigned char>(ch)), msg->lParam, msg->time, msg->pt});
    return TRUE;
}

// A handle that find does not know leaves the capture as it was. The new capture is stored before
// the old window is told, so its WM_CAPTURECHANGED handler already sees the new owner.
HWND SetCapture(HWND hwnd)
{
    State& s = state();
    HWND old = s.capture;
    if (!find(hwnd))
        return old;
    s.capture = hwnd;
    s.capture_hit = HTCLIENT;
    if (old && old != hwnd && find(old))
        send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    State& s = state();
    HWND old = s.capture;
    // Cleared before the message goes out, so a handler that calls ReleaseCapture again finds no
    // capture and does not recurse.
    s.capture = nullptr;
    s.capture_hit = HTCLIENT;
    if (old && find(old))
        send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

namespace user {
// The hit code has to be set after SetCapture, which resets it to HTCLIENT. SetCapture can also
// fail, or run a WM_CAPTURECHANGED handler that moves the capture, so the code is stored only if
// hwnd still holds it.
void set_frame_capture(HWND hwnd, LRESULT hit)
{
    SetCapture(hwnd);
    if (state().capture == hwnd)
        state().capture_hit = hit;
}
}  // namespace user

HWND GetCapture() { return state().capture; }

// A null or empty rectangle removes the clip. A pointer outside the new clip is moved in through
// SetCursorPos, which queues a mouse move, before the back end is told of the limits.
BOOL ClipCursor(const RECT* rect)
{
    State& s = state();
    if (rect && !IsRectEmpty(rect))
        s.clip = *rect;
    else
        s.clip.reset();
    POINT p = clamp_to_clip(s.cursor_pos);
    if (p.x != s.cursor_pos.x || p.y != s.cursor_pos.y)
        SetCursorPos(p.x, p.y);
    backend::current().pointer_confined(s.clip ? &*s.clip : nullptr);
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect)
{
    if (!rect)
        return FALSE;
    const State& s = state();
    // Without a clip the answer is the whole virtual screen, whose origin may be negative: left
    // -1280 and width 3200 give right 1920.
    if (s.clip) {
        *rect = *s.clip;
    } else {
        rect->left = GetSystemMetrics(SM_XVIRTUALSCREEN);
        rect->top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        rect->right = rect->left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
        rect->bottom = rect->top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    // The move reaches the window under the new position through the
    // normal input path, as a moved mouse would.
    backend::InputEvent ev;
    ev.kind = backend::InputEvent::MouseMove;
    ev.pt = POINT{x, y};
    user_push_input(ev);
    // Reports the stored position rather than x and y, because user_push_input may have clamped it
    // to the clip.
    backend::current().pointer_moved(state().cursor_pos);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    *point = state().cursor_pos;
    return TRUE;
}

// State as of the last input taken off the queue: the high bit for down, bit 0 for the toggle.
// Left and right modifiers are folded into the generic key, so VK_LSHIFT answers for either Shift.
SHORT GetKeyState(int vk)
{
    BYTE b = state().key_state[generic_vk(vk) & 0xFF];
    return static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (b & 0x01));
}

// State as of the last event queued, which may be ahead of GetKeyState. Only the down bit is
// reported, not whether the key was pressed since the last call.
SHORT GetAsyncKeyState(int vk)
{
    BYTE b = state().async_state[generic_vk(vk) & 0xFF];
    return static_cast<SHORT>((b & 0x80) ? 0x8000 : 0);
}

UINT GetDoubleClickTime() { return 500; }

// Keeps a single tracked window for the whole layer, so a new request replaces the previous one.
// route_mouse posts the leave when the pointer moves off its client area. Requests without
// TME_LEAVE succeed and do nothing.
BOOL _TrackMouseEvent(TRACKMOUSEEVENT* tme)
{
    if (!tme)
        return FALSE;
    State& s = state();
    if (tme->dwFlags & TME_QUERY) {
        tme->dwFlags = s.leave_tracked ? TME_LEAVE : 0;
        tme->hwndTrack = s.leave_tracked;
        return TRUE;
    }
    if (!(tme->dwFlags & TME_LEAVE))
        return TRUE;
    if (tme->dwFlags & TME_CANCEL) {
        if (s.leave_tracked == tme->hwndTrack)
            s.leave_tracked = nullptr;
        return TRUE;
    }
    Window* w = find(tme->hwndTrack);
    if (!w)
        return FALSE;
    // Not over the window any more: the leave is due at once.
    HWND under = s.capture ? s.capture : WindowFromPoint(s.cursor_pos);
    if (under != tme->hwndTrack || nc_hit_test(*w, s.cursor_pos) != HTCLIENT) {
        PostMessageA(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    s.leave_tracked = tme->hwndTrack;
    return TRUE;
}

// Accepts only keyboard hooks and ignores the module and thread arguments. New hooks go to the
// front, so the last installed runs first.
HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE, DWORD)
{
    if (id != WH_KEYBOARD || !proc)
        return nullptr;
    State& s = state();
    HHOOK h = reinterpret_cast<HHOOK>(s.next_hook);
    s.next_hook += 0x10;
    s.hooks.insert(s.hooks.begin(), Hook{h, proc});
    return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    auto& hs = state().hooks;
    auto it = std::find_if(hs.begin(), hs.end(), [&](const Hook& h) { return h.handle == hook; });
    if (it == hs.end())
        return FALSE;
    hs.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam)
{
    // The list is copied because the next procedure may install or remove hooks while it runs. An
    // unknown handle, or the oldest hook calling on, gives 0, which lets the key through.
    auto hs = state().hooks;
    auto it = std::find_if(hs.begin(), hs.end(), [&](const Hook& h) { return h.handle == hook; });
    if (it == hs.end() || ++it == hs.end())
        return 0;
    return it->proc(code, wparam, lparam);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (!name)
        return nullptr;
    if (!instance) {
        if (!IS_INTRESOURCE(name))
            return nullptr;
        auto id = reinterpret_cast<std::uintptr_t>(name);
        // Only the predefined cursor numbers are accepted. Their key is the bare number, such as
        // "#32512", while resource cursors carry the "CURSOR:" prefix and so cannot share a handle
        // with them.
        if ((id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32650))
            return cursor_handle(cursor_key(name));
        return nullptr;
    }
    // The handle names its resource ("CURSOR:" and the key); the back end
    // draws the picture from rc::find_cursor_image.
    if (!rc::find_cursor_image(name) && !rc::find_file_resource("CURSOR", name))
        return nullptr;
    return cursor_handle("CURSOR:" + cursor_key(name));
}

// Icons share the handle table with cursors. The "ICON:" prefix is needed even for the predefined
// ones, since 32512 to 32516 are cursor numbers as well.
HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (!name)
        return nullptr;
    if (!instance) {
        if (IS_INTRESOURCE(name) && reinterpret_cast<std::uintptr_t>(name) >= 32512 &&
            reinterpret_cast<std::uintptr_t>(name) <= 32518)
            return cursor_handle("ICON:" + cursor_key(name));
        return nullptr;
    }
    if (!rc::find_file_resource("ICON", name))
        return nullptr;
    return cursor_handle("ICON:" + cursor_key(name));
}

HCURSOR SetCursor(HCURSOR cursor)
{
    State& s = state();
    HCURSOR old = s.cursor;
    s.cursor = cursor;
    // The back end hears only of real changes, so setting the same cursor on each mouse move costs
    // nothing there.
    if (old != cursor)
        backend::current().cursor_changed(cursor);
    return old;
}

HCURSOR GetCursor() { return state().cursor; }

// Calls add up: from 0, two hides give -2, and it takes two shows to return to 0.
int ShowCursor(BOOL show)
{
    State& s = state();
    s.cursor_show_count += show ? 1 : -1;
    return s.cursor_show_count;
}
