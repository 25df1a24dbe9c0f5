/*
 * Plays the user for window tests: it queues mouse and keyboard events, then pumps messages until
 * the queue is empty or the current modal loop has ended. begin() resets the thread's state and
 * installs a hook that hands modal loops to on_modal(), which matches each against the front of an
 * expectation queue and runs that entry's handler. The handler works through a DialogModal or
 * MenuModal, whose helpers come back to the one shared Driver, so handlers can nest. Timers run on
 * the headless clock, which advance_time() moves. end() fails the test if expectations remain.
 */
#include "tests/support/driver.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "platform/backend.h"
#include "platform/commctrl.h"
#include "platform/ctl_internal.h"
#include "platform/headless/headless.h"
#include "platform/msgbox.h"

namespace test {

namespace {

const char* kind_name(user::ModalKind k)
{
    switch (k) {
    case user::ModalKind::Dialog: return "dialog";
    case user::ModalKind::PropertySheet: return "property sheet";
    case user::ModalKind::MessageBox: return "message box";
    case user::ModalKind::Menu: return "menu";
    case user::ModalKind::CommonDialog: return "common dialog";
    }
    // Reached only for a value outside the enumerators above; with no default label, a compiler
    // can still warn when one is missing from the switch.
    return "modal";
}

// Empty parts are left out, so a loop with both parts reads like: dialog 'options' [Settings].
std::string describe(const user::ModalLoop& loop)
{
    std::string d = kind_name(loop.kind);
    if (!loop.name.empty())
        d += " '" + loop.name + "'";
    if (!loop.caption.empty())
        d += " [" + loop.caption + "]";
    return d;
}

// The key and Shift state that type c on a US keyboard; vk 0 when none.
std::pair<int, bool> key_for(char c)
{
    // Virtual-key codes of letters and digits equal the ASCII codes of the capitals and digits:
    // 'q' gives {'Q', false} and 'Q' gives {'Q', true}.
    if (c >= 'a' && c <= 'z')
        return {c - 'a' + 'A', false};
    if (c >= 'A' && c <= 'Z')
        return {c, true};
    if (c >= '0' && c <= '9')
        return {c, false};
    // The index is the digit whose key types the character with Shift: '@' stands at 2 and gives
    // {'2', true}. The loop stops at ten so that the terminating NUL never matches.
    static const char shifted_digits[] = ")!@#$%^&*(";
    for (int i = 0; i < 10; ++i)
        if (shifted_digits[i] == c)
            return {'0' + i, true};
    struct Oem {
        int vk;
        char plain, shifted;
    };
    static const Oem oem[] = {{VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},  {VK_OEM_COMMA, ',', '<'},
                              {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
                              {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},
                              {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'}};
    for (const Oem& o : oem) {
        if (o.plain == c)
            return {o.vk, false};
        if (o.shifted == c)
            return {o.vk, true};
    }
    // Both line-end characters press Return, so typing "\r\n" presses it twice.
    switch (c) {
    case ' ': return {VK_SPACE, false};
    case '\r':
    case '\n': return {VK_RETURN, false};
    case '\t': return {VK_TAB, false};
    case '\b': return {VK_BACK, false};
    case 0x1B: return {VK_ESCAPE, false};
    default: return {0, false};
    }
}

}  // namespace

Driver& driver()
{
    // Built on first use and kept for the whole run, so begin() has to clear what an earlier test
    // left behind.
    static Driver d;
    return d;
}

// ---- Expectations ----------------------------------------------------------------

void Driver::expect_dialog(std::string name_or_caption, std::function<void(DialogModal&)> handler)
{
    expectations_.push_back(Expectation{Expectation::Dialog, std::move(name_or_caption), std::move(handler), {}});
}

void Driver::expect_menu(std::function<void(MenuModal&)> handler)
{
    expectations_.push_back(Expectation{Expectation::Menu, {}, {}, std::move(handler)});
}

// Message box answers go to the msgbox script and not into expectations_, so on_modal() does not
// match them and end() does not count them.
void Driver::expect_msgbox(int answer, std::string text_part) { msgbox_script::expect(answer, std::move(text_part)); }

// Runs inside the code that opened the modal loop, and leaves with loop.ended set on each path so
// that the opener can return.
void Driver::on_modal(user::ModalLoop& loop)
{
    bool is_menu = loop.kind == user::ModalKind::Menu;
    bool fits = false;
    if (!expectations_.empty()) {
        const Expectation& e = expectations_.front();
        // Just the front entry is tried, so modals must appear in the order they were queued. A
        // menu expectation fits whichever menu opens; a dialog must equal the name or the caption
        // exactly.
        fits = is_menu ? e.kind == Expectation::Menu
                       : e.kind == Expectation::Dialog && (e.name == loop.name || e.name == loop.caption);
    }
    // Without an expectation queued, the fallback (when set) answers.
    const bool fallback = !fits && expectations_.empty() && fallback_;
    // The fallback does not cover a mismatch while expectations are queued. The unmatched entry
    // stays at the front, so end() reports it as well, and the loop is cancelled so the test can
    // go on.
    if (!fits && !fallback) {
        std::string wanted = expectations_.empty() ? std::string("nothing")
                             : expectations_.front().kind == Expectation::Menu
                                 ? std::string("a menu")
                                 : "dialog '" + expectations_.front().name + "'";
        ADD_FAILURE() << "unexpected " << describe(loop) << " (expected " << wanted << ")";
        if (loop.cancel)
            loop.cancel();
        loop.ended = true;
        return;
    }
    // The entry is moved out and popped before its handler runs, because the handler may open
    // another modal. That re-enters this method, which then needs the next expectation at the
    // front.
    Expectation e{Expectation::Dialog, {}, {}, {}};
    if (!fallback) {
        e = std::move(expectations_.front());
        expectations_.pop_front();
    }
    // An outer handler may already be holding keys. Remembering the count releases just those
    // pressed during this loop: with one held outside and two added here, two go up.
    std::size_t held_before = held_.size();
    if (is_menu) {
        auto* tracker = static_cast<user::MenuTracker*>(loop.data);
        MenuModal m(loop, *tracker);
        fallback ? fallback_(m) : e.menu(m);
    } else {
        DialogModal m(loop);
        fallback ? fallback_(m) : e.dialog(m);
    }
    // The handler may have left messages queued that would end the loop, so they are handled
    // before the loop is judged to be still open.
    if (!loop.ended)
        pump();
    // Keys go up after the pump above, so what it handles still sees them down. The last one
    // pressed is released first.
    while (held_.size() > held_before) {
        int vk = held_.back();
        held_.pop_back();
        push_key(vk, false);
    }
    if (!loop.ended) {
        ADD_FAILURE() << "the " << (fallback ? "fallback" : "handler") << " left the " << describe(loop) << " open";
        if (loop.cancel)
            loop.cancel();
        loop.ended = true;
    }
}

void Driver::begin()
{
    // The Driver outlives each test, so leftovers here would answer or filter the next one.
    expectations_.clear();
    held_.clear();
    filter_ = {};
    fallback_ = {};
    user::reset_thread_state();
    user::set_modal_hook([this](user::ModalLoop& loop) { on_modal(loop); });
    headless::set_starved_handler([] {
        ADD_FAILURE() << "a message loop waits for input the test never gives";
        return false;
    });
}

void Driver::end()
{
    if (!expectations_.empty())
        ADD_FAILURE() << expectations_.size() << " expected dialog(s)/menu(s) never appeared";
    expectations_.clear();
    filter_ = {};
    fallback_ = {};
    user::reset_thread_state();
}

// ---- Input ---------------------------------------------------------------------------

void Driver::push_mouse(HWND hwnd, int x, int y, int kind, int button)
{
    // With a null window the point is taken as screen coordinates already, which
    // mouse_move_screen() relies on.
    POINT pt{x, y};
    if (hwnd && !ClientToScreen(hwnd, &pt))
        ADD_FAILURE() << "mouse input for a window that does not exist";
    backend::InputEvent ev;
    ev.kind = static_cast<backend::InputEvent::Kind>(kind);
    ev.pt = pt;
    ev.button = button;
    user_push_input(ev);
}

// Queues without pumping, so callers can line up a whole key combination before its first event is
// handled.
void Driver::push_key(int vk, bool down)
{
    backend::InputEvent ev;
    ev.kind = down ? backend::InputEvent::KeyDown : backend::InputEvent::KeyUp;
    ev.vk = vk;
    user_push_input(ev);
}

void Driver::mouse_move(HWND hwnd, int x, int y)
{
    push_mouse(hwnd, x, y, backend::InputEvent::MouseMove, 0);
    pump();
}

void Driver::mouse_move_screen(POINT pt)
{
    push_mouse(nullptr, pt.x, pt.y, backend::InputEvent::MouseMove, 0);
    pump();
}

void Driver::mouse_down(HWND hwnd, int x, int y, int button)
{
    // The pointer is moved first, as a real mouse would be, so the window sees it arrive before
    // the button goes down.
    push_mouse(hwnd, x, y, backend::InputEvent::MouseMove, 0);
    push_mouse(hwnd, x, y, backend::InputEvent::ButtonDown, button);
    pump();
}

void Driver::mouse_up(HWND hwnd, int x, int y, int button)
{
    push_mouse(hwnd, x, y, backend::InputEvent::ButtonUp, button);
    pump();
}

void Driver::click(HWND hwnd, int x, int y, int button)
{
    push_mouse(hwnd, x, y, backend::InputEvent::MouseMove, 0);
    push_mouse(hwnd, x, y, backend::InputEvent::ButtonDown, button);
    push_mouse(hwnd, x, y, backend::InputEvent::ButtonUp, button);
    pump();
}

void Driver::double_click(HWND hwnd, int x, int y, int button)
{
    push_mouse(hwnd, x, y, backend::InputEvent::MouseMove, 0);
    // Both clicks are queued before the pump, and nothing here moves the headless clock between
    // them.
    for (int i = 0; i < 2; ++i) {
        push_mouse(hwnd, x, y, backend::InputEvent::ButtonDown, button);
        push_mouse(hwnd, x, y, backend::InputEvent::ButtonUp, button);
    }
    pump();
}

void Driver::wheel(int delta)
{
    backend::InputEvent ev;
    ev.kind = backend::InputEvent::Wheel;
    ev.wheel = delta;
    user_push_input(ev);
    pump();
}

void Driver::key(int vk, unsigned mods)
{
    // Modifiers go up in the reverse of the order they went down. Ctrl and Shift with 'A' queue
    // Ctrl down, Shift down, A down, A up, Shift up, Ctrl up.
    if (mods & Ctrl)
        push_key(VK_CONTROL, true);
    if (mods & Shift)
        push_key(VK_SHIFT, true);
    if (mods & Alt)
        push_key(VK_MENU, true);
    push_key(vk, true);
    push_key(vk, false);
    if (mods & Alt)
        push_key(VK_MENU, false);
    if (mods & Shift)
        push_key(VK_SHIFT, false);
    if (mods & Ctrl)
        push_key(VK_CONTROL, false);
    pump();
}

void Driver::key_down(int vk)
{
    push_key(vk, true);
    pump();
}

void Driver::key_up(int vk)
{
    push_key(vk, false);
    pump();
}

void Driver::type(const std::string& text)
{
    // Shift is pressed and released around each character that needs it, so "Ab" queues Shift
    // down, A down, A up, Shift up, B down, B up. A character without a key fails the test and is
    // skipped; the rest is still typed, and all of it is pumped once at the end.
    for (char c : text) {
        auto [vk, shift] = key_for(c);
        if (!vk) {
            ADD_FAILURE() << "no key types character " << static_cast<int>(static_cast<unsigned char>(c));
            continue;
        }
        if (shift)
            push_key(VK_SHIFT, true);
        push_key(vk, true);
        push_key(vk, false);
        if (shift)
            push_key(VK_SHIFT, false);
    }
    pump();
}

// ---- Queue and time ---------------------------------------------------------------------

void Driver::pump()
{
    // Taken once on entry: modals that open and close while a message is handled do not change
    // which loop is watched. When the watched one ends, pumping stops and the remaining messages
    // are left for the code outside it.
    user::ModalLoop* modal = user::current_modal();
    // The bound turns windows that keep posting messages to each other into a failure instead of a
    // hang.
    for (int n = 0; n < 1000000; ++n) {
        if (modal && modal->ended)
            return;
        if (!user::pump_one(filter_))
            return;
    }
    ADD_FAILURE() << "the message queue never runs empty";
}

// Steps from one due timer to the next so that each runs at its own time. From 1000 with ms 250
// and a timer every 100, the clock goes to 1100, 1200 and then 1250.
void Driver::advance_time(unsigned ms)
{
    unsigned long long target = headless::now() + ms;
    // Messages already queued are handled at the old time first, since they may start or stop
    // timers.
    pump();
    for (;;) {
        // A negative value means no timer is pending.
        long long due = user::next_timer_due();
        if (due < 0 || static_cast<unsigned long long>(due) > target)
            break;
        // An overdue timer runs at the present time; the clock is never set back for it.
        if (static_cast<unsigned long long>(due) > headless::now())
            headless::set_time(static_cast<unsigned long long>(due));
        pump();
        // Once the modal has ended its handler should return, so the clock stays at this timer's
        // time instead of going on to the target.
        if (user::current_modal() && user::current_modal()->ended)
            return;
    }
    headless::set_time(target);
    pump();
}

bool Driver::quit_posted()
{
    MSG m;
    // PM_NOREMOVE leaves WM_QUIT in place, so the program's own loop can still receive it.
    return PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) && m.message == WM_QUIT;
}

// ---- Modal helpers ----------------------------------------------------------------------

void Modal::key(int vk, unsigned mods) { driver().key(vk, mods); }
void Modal::type(const std::string& text) { driver().type(text); }
void Modal::click(HWND hwnd, int x, int y, int button) { driver().click(hwnd, x, y, button); }
void Modal::pump() { driver().pump(); }
void Modal::advance_time(unsigned ms) { driver().advance_time(ms); }

void Modal::idle()
{
    if (loop_.ended)
        return;
    user::modal_idle(loop_);
    pump();
}

// The predicate is tested before each step and once more at the end, so max_steps 3 gives at most
// three idle steps and four tests. It is also called after the loop has ended, so it must not
// depend on the dialog's windows still existing.
bool Modal::idle_until(const std::function<bool()>& pred, int max_steps)
{
    for (int i = 0; i < max_steps && !loop_.ended; ++i) {
        if (pred())
            return true;
        idle();
    }
    return pred();
}

void MenuModal::choose(UINT id)
{
    // A missing item cancels the menu, as the handler would otherwise return with it open and
    // cause a second failure.
    if (!tracker_.highlight(id)) {
        ADD_FAILURE() << "menu item " << id << " is not in the menu";
        cancel();
        return;
    }
    driver().key(VK_RETURN);
}

void MenuModal::highlight(UINT id)
{
    // Unlike choose(), this leaves the menu open even on failure; the handler must still choose or
    // cancel.
    if (!tracker_.highlight(id))
        ADD_FAILURE() << "menu item " << id << " is not in the menu";
    pump();
}

void MenuModal::cancel()
{
    // One Escape may close just a submenu, so it is repeated until the loop ends, with a bound in
    // case it never does.
    for (int i = 0; i < 16 && !ended(); ++i)
        driver().key(VK_ESCAPE);
}

// The key stays down after the handler returns; on_modal() releases it through held_, so a command
// chosen from the menu can see it pressed.
void MenuModal::hold_key(int vk)
{
    driver().push_key(vk, true);
    driver().held_.push_back(vk);
    pump();
}

// ---- Dialog helpers ------------------------------------------------------------------------

namespace {

HWND find_id(HWND root, int id)
{
    // Direct children are searched before nested dialogs, so a control of the window itself wins
    // over one with the same id further down.
    for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(c) == id && (GetWindowLongA(c, GWL_STYLE) & WS_CHILD))
            return c;
    }
    // Hidden child dialogs are skipped, so a control on a page that is not showing is not found.
    for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (dialog::is_dialog(c) && IsWindowVisible(c))
            if (HWND h = find_id(c, id))
                return h;
    return nullptr;
}

bool is_list(HWND h) { return controls::class_of(h) == controls::ListBox; }

}  // namespace

HWND DialogModal::page()
{
    // Null for anything but a property sheet; the lookups below then search the main window alone.
    return kind() == user::ModalKind::PropertySheet ? propsheet::page_window(hwnd(), propsheet::current_page(hwnd())) : nullptr;
}

int DialogModal::page_index() { return propsheet::current_page(hwnd()); }

// Looks in the same places as item() but records no failure, so a test can assert that a control
// is absent.
bool DialogModal::exists(int id)
{
    HWND p = page();
    return (p && find_id(p, id)) || find_id(hwnd(), id);
}

// The current page comes before the sheet, so its control wins when both use the id. Returns null
// after recording a failure, which callers must check for.
HWND DialogModal::item(int id)
{
    HWND p = page();
    HWND h = p ? find_id(p, id) : nullptr;
    if (!h)
        h = find_id(hwnd(), id);
    if (!h)
        ADD_FAILURE() << "control " << id << " is not in " << describe(loop());
    return h;
}

std::string DialogModal::text(int id)
{
    HWND h = item(id);
    // Starts empty, so a missing control yields an empty string. Longer text is cut to 4095
    // characters plus the terminator.
    char buf[4096] = "";
    if (h)
        GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

bool DialogModal::enabled(int id) { HWND h = item(id); return h && IsWindowEnabled(h); }
bool DialogModal::visible(int id) { HWND h = item(id); return h && IsWindowVisible(h); }
// The third, indeterminate state counts as not checked.
bool DialogModal::checked(int id) { HWND h = item(id); return h && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }

int DialogModal::selection(int id)
{
    HWND h = item(id);
    // The same value as LB_ERR and CB_ERR, so a missing control reads like one with no selection,
    // apart from the recorded failure.
    if (!h)
        return -1;
    return static_cast<int>(SendMessageA(h, is_list(h) ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
}

std::vector<std::string> DialogModal::items(int id)
{
    std::vector<std::string> out;
    HWND h = item(id);
    if (!h)
        return out;
    bool list = is_list(h);
    int n = static_cast<int>(SendMessageA(h, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // An error length is negative and becomes 0; the extra character holds the terminator.
        // "Hip" needs four, and the resize below brings it back to three.
        std::string t(static_cast<std::size_t>(std::max<LRESULT>(0, SendMessageA(h, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, i, 0))) + 1, '\0');
        SendMessageA(h, list ? LB_GETTEXT : CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t.data()));
        t.resize(std::strlen(t.c_str()));
        out.push_back(t);
    }
    return out;
}

// Refuses what a user could not click, then clicks the middle of r, given in h's client
// coordinates.
void DialogModal::click_at(HWND h, RECT r)
{
    if (!IsWindowVisible(h)) {
        ADD_FAILURE() << "control " << GetDlgCtrlID(h) << " is hidden";
        return;
    }
    if (!IsWindowEnabled(h)) {
        ADD_FAILURE() << "control " << GetDlgCtrlID(h) << " is disabled";
        return;
    }
    driver().click(h, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void DialogModal::click(int id)
{
    HWND h = item(id);
    if (!h)
        return;
    RECT r;
    GetClientRect(h, &r);
    if (controls::class_of(h) == controls::Button) {
        DWORD t = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & BS_TYPEMASK;
        // A check box 200 wide is clicked at x 6 instead of 100.
        if (t != BS_PUSHBUTTON && t != BS_DEFPUSHBUTTON && t != BS_OWNERDRAW)
            r.right = std::min<LONG>(r.right, 12);  // the box, not the label's far end
    }
    click_at(h, r);
}

void DialogModal::focus(int id)
{
    HWND h = item(id);
    if (!h)
        return;
    // A combo box with an edit child passes the focus to it; one without keeps it itself.
    if (controls::class_of(h) == controls::ComboBox)
        if (HWND e = GetDlgItem(h, 1001))
            h = e;
    controls::set_dialog_focus(h);
    pump();
}

void DialogModal::set_text(int id, const std::string& t)
{
    HWND h = item(id);
    if (!h)
        return;
    if (!IsWindowEnabled(h) || !IsWindowVisible(h)) {
        ADD_FAILURE() << "control " << id << " cannot take input";
        return;
    }
    HWND edit = controls::class_of(h) == controls::ComboBox ? GetDlgItem(h, 1001) : h;
    if (!edit || controls::class_of(edit) != controls::Edit) {
        ADD_FAILURE() << "control " << id << " has no edit field";
        return;
    }
    SetFocus(edit);
    // Selects the whole text so that typing replaces it. Empty text types nothing, hence the
    // Delete key below. The new text goes through type(), so it is limited to characters that
    // key_for() knows.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    pump();
    if (t.empty())
        key(VK_DELETE);
    else
        type(t);
}

void DialogModal::select(int id, int index)
{
    HWND h = item(id);
    if (!h)
        return;
    HWND list = h;
    if (!is_list(h)) {
        list = controls::combo_list(h);
        // A list that is not a child window drops down and must be opened first; clicking when it
        // is already open would close it. The click lands on the button at the right edge: at
        // width 100, x is 92.
        if (!(GetWindowLongA(list, GWL_STYLE) & WS_CHILD) && !SendMessageA(h, CB_GETDROPPEDSTATE, 0, 0)) {
            RECT r;
            GetClientRect(h, &r);
            click_at(h, RECT{r.right - 16, 0, r.right, r.bottom});
        }
    }
    int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    if (index < 0 || index >= n) {
        ADD_FAILURE() << "control " << id << " has no item " << index;
        return;
    }
    // Scrolls the item into view before asking for its rectangle, which could otherwise lie
    // outside the list and miss the click.
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    click_at(list, r);
}

void DialogModal::select(int id, const std::string& item_text)
{
    std::vector<std::string> all = items(id);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (controls::equal_ci(all[i], item_text)) {
            select(id, static_cast<int>(i));
            return;
        }
    ADD_FAILURE() << "control " << id << " has no item '" << item_text << "'";
}

void DialogModal::double_click_item(int id, int index)
{
    HWND h = item(id);
    if (!h)
        return;
    HWND list = is_list(h) ? h : controls::combo_list(h);
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    RECT r{};
    if (SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) == LB_ERR) {
        ADD_FAILURE() << "control " << id << " has no item " << index;
        return;
    }
    driver().double_click(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void DialogModal::check(int id, bool on)
{
    if (checked(id) != on)
        click(id);
    if (checked(id) != on)
        ADD_FAILURE() << "control " << id << " did not change its check";
}

void DialogModal::show_page(int index)
{
    HWND tab = GetDlgItem(hwnd(), propsheet::kTabId);
    if (!tab || index < 0 || index >= propsheet::page_count(hwnd())) {
        ADD_FAILURE() << "the sheet has no page " << index;
        return;
    }
    const RECT r = propsheet::tab_rect(hwnd(), index);
    driver().click(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace test
