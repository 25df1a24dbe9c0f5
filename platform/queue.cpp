// The thread's message queue: sent, posted, input, paint and timer
// messages in that order of priority; timers on the back end's clock; the
// modal loop every modal of the layer runs.
#include <algorithm>

#include "platform/headless/headless.h"
#include "platform/user_internal.h"

namespace user {

unsigned long long now() { return backend::current().now_ms(); }

// Calls the window procedure directly, past the queue, and returns its answer; a handle that is
// not found or has no procedure gives 0. The procedure is copied out first and w is not touched
// after the call, since the procedure may destroy its own window.
LRESULT send(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    Window* w = find(hwnd);
    if (!w || !w->proc)
        return 0;
    WNDPROC proc = w->proc;
    State& s = state();
    ++s.send_depth;
    LRESULT r = proc(hwnd, msg, wparam, lparam);
    --s.send_depth;
    return r;
}

namespace {

bool matches(const MSG& m, HWND filter, UINT first, UINT last)
{
    if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd))
        return false;
    if (first == 0 && last == 0)
        return true;
    return m.message >= first && m.message <= last;
}

MSG make(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    State& s = state();
    return MSG{hwnd, msg, wparam, lparam, static_cast<DWORD>(now()), s.cursor_pos};
}

// The most overdue timer wins, and of two due at the same time the one earlier in the list. The
// pointer leads into the timer list, so it must not be kept once a timer is added or removed.
Timer* due_timer(HWND filter)
{
    State& s = state();
    unsigned long long t = now();
    Timer* best = nullptr;
    for (Timer& tm : s.timers) {
        if (tm.due > t)
            continue;
        if (filter && tm.hwnd != filter && !IsChild(filter, tm.hwnd))
            continue;
        if (!best || tm.due < best->due)
            best = &tm;
    }
    return best;
}

}  // namespace

// Tries each source in turn and fills out from the first with a matching message; false means
// nothing is ready, and there is no wait in here. With remove false the message stays for the next
// call, though s.last is set either way. A false include_quit leaves a pending quit for an outer
// loop to find.
bool take_message(MSG& out, HWND filter, UINT first, UINT last, bool remove, bool include_quit)
{
    State& s = state();
    backend::current().poll_events();
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!matches(*it, filter, first, last))
            continue;
        out = *it;
        if (remove)
            s.posted.erase(it);
        s.last = out;
        return true;
    }
    // The quit code is kept apart from the posted list, so matching posted messages come out
    // first. Only the message range can hold it back; the window filter is not asked.
    if (include_quit && s.quit && ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last))) {
        out = make(nullptr, WM_QUIT, static_cast<WPARAM>(*s.quit), 0);
        if (remove)
            s.quit.reset();
        s.last = out;
        return true;
    }
    while (!s.input.empty()) {
        QueuedInput q = s.input.front();
        MSG m{};
        // Look first: an event for a window outside the filter stays queued.
        bool produced = route_input(q, m, false);
        // Only the front event is considered: when the filter rejects it, later input waits behind
        // it, so that keys and clicks keep their order, and paint and timers get their turn.
        if (produced && !matches(m, filter, first, last))
            break;
        if (!remove) {
            if (!produced)
                break;
            out = m;
            s.last = out;
            return true;
        }
        // Popped before it is routed for real, so that code run by the routing which pumps
        // messages itself does not meet the same event again.
        s.input.pop_front();
        if (!route_input(q, m, true))
            continue;  // the event was consumed (hook, click that activates and eats)
        out = m;
        s.last = out;
        return true;
    }
    if (HWND p = find_paint_window()) {
        // WM_PAINT is made up on the spot and remove changes nothing here: the window is found
        // again until it has been painted or validated.
        MSG m = make(p, WM_PAINT, 0, 0);
        if (matches(m, filter, first, last)) {
            out = m;
            s.last = out;
            return true;
        }
    }
    if (Timer* t = due_timer(filter)) {
        // The callback travels in lParam, where DispatchMessageA picks it up. With a period of
        // 100, a timer due at 1000 but taken at 1350 falls due next at 1450, not 1100.
        MSG m = make(t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc));
        if (matches(m, filter, first, last)) {
            // Timers coalesce: however late, one WM_TIMER, then the next
            // period counts from now.
            if (remove)
                t->due = now() + t->elapse;
            out = m;
            s.last = out;
            return true;
        }
    }
    return false;
}

namespace {
// The next time a timer of filter (or any, without one) falls due; -1: none.
long long next_due_for(HWND filter)
{
    long long best = -1;
    for (const Timer& t : state().timers) {
        if (filter && t.hwnd != filter && !IsChild(filter, t.hwnd))
            continue;
        if (best < 0 || static_cast<long long>(t.due) < best)
            best = static_cast<long long>(t.due);
    }
    return best;
}
}  // namespace

long long next_timer_due() { return next_due_for(nullptr); }

bool queue_has_work()
{
    State& s = state();
    backend::current().poll_events();
    return !s.posted.empty() || !s.input.empty() || find_paint_window() != nullptr || due_timer(nullptr) != nullptr;
}

void dispatch_in(ModalLoop* loop, MSG& msg)
{
    if (loop && loop->filter && loop->filter(msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

// One step of a loop that waits elsewhere: handles at most one message and returns false when
// there is none. A pending quit is not taken. While a modal that has not ended is on top, its
// filter sees the message and outer_filter is passed over.
bool pump_one(const std::function<bool(MSG&)>& outer_filter)
{
    MSG msg{};
    if (!take_message(msg, nullptr, 0, 0, true, false))
        return false;
    ModalLoop* loop = current_modal();
    if (loop && !loop->ended) {
        dispatch_in(loop, msg);
        return true;
    }
    if (outer_filter && outer_filter(msg))
        return true;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

ModalLoop* current_modal()
{
    State& s = state();
    return s.modals.empty() ? nullptr : s.modals.back();
}

// Only marks the loop; run_modal_loop looks at ended once the message in hand has been handled,
// and then returns result.
void end_modal(ModalLoop& loop, INT_PTR result)
{
    loop.result = result;
    loop.ended = true;
}

void modal_idle(ModalLoop& loop)
{
    if (loop.owner)
        send(loop.owner, WM_ENTERIDLE, loop.msgf, reinterpret_cast<LPARAM>(loop.window));
}

void set_modal_hook(ModalHook hook) { state().modal_hook = std::move(hook); }

// Each turn does the first thing there is to do: a waiting message, one WM_ENTERIDLE, the hook
// once per loop, and at last a wait. Control then goes back to the top, so a step that ends the
// loop or posts a message is noticed before the next one.
INT_PTR run_modal_loop(ModalLoop& loop)
{
    State& s = state();
    // Other top-level windows take no input while the modal runs.
    std::vector<HWND> disabled;
    if (loop.kind != ModalKind::Menu) {
        // A copy is walked, and each handle looked up afresh, because EnableWindow can run window
        // code that changes the list. Windows that were disabled already are left out of disabled,
        // or the end of the loop would wrongly enable them.
        std::vector<HWND> tops = s.top_levels;
        for (HWND h : tops) {
            Window* w = find(h);
            if (!w || h == loop.window || (loop.window && w->owner == loop.window) || (w->style & WS_DISABLED))
                continue;
            EnableWindow(h, FALSE);
            disabled.push_back(h);
        }
    }
    s.modals.push_back(&loop);
    bool hook_called = false;
    bool idle_sent = false;
    while (!loop.ended) {
        if (loop.kind == ModalKind::Menu && !find(loop.owner)) {
            // A menu whose owner went away has nobody to report to.
            if (loop.cancel)
                loop.cancel();
            loop.ended = true;
            break;
        }
        MSG msg{};
        if (take_message(msg, nullptr, 0, 0, true)) {
            idle_sent = false;
            if (msg.message == WM_QUIT) {
                // The quit was taken from the queue, so it is put back for the outer loop, which
                // has to end as well.
                PostQuitMessage(static_cast<int>(msg.wParam));
                if (loop.cancel)
                    loop.cancel();
                loop.ended = true;
                break;
            }
            dispatch_in(&loop, msg);
            continue;
        }
        if (!idle_sent) {
            idle_sent = true;
            modal_idle(loop);
            continue;
        }
        if (!hook_called && s.modal_hook) {
            hook_called = true;
            ModalHook hook = s.modal_hook;
            hook(loop);
            continue;
        }
        if (!backend::current().wait_events(next_timer_due())) {
            // Nothing can ever end this loop (a test script ran dry).
            if (loop.cancel)
                loop.cancel();
            loop.ended = true;
        }
        // After a wait a new idle stretch begins, so the owner hears WM_ENTERIDLE again if no
        // message came.
        idle_sent = false;
    }
    s.modals.erase(std::remove(s.modals.begin(), s.modals.end(), &loop), s.modals.end());
    for (auto it = disabled.rbegin(); it != disabled.rend(); ++it)
        EnableWindow(*it, TRUE);
    return loop.result;
}

// Puts the shared state back as at start-up without sending the windows any message of its own.
// The back end hears of each top-level window while the window list still exists.
void reset_thread_state()
{
    State& s = state();
    for (auto& [h, w] : s.windows)
        if (!w->parent)
            backend::current().top_level_destroyed(h);
    s.windows.clear();
    s.top_levels.clear();
    for (auto it = s.classes.begin(); it != s.classes.end();)
        it = it->second->system ? std::next(it) : s.classes.erase(it);
    s.posted.clear();
    s.input.clear();
    s.quit.reset();
    s.timers.clear();
    s.send_depth = 0;
    s.last = MSG{};
    s.active = s.focus = s.capture = nullptr;
    s.clip.reset();
    s.cursor_pos = POINT{0, 0};
    s.cursor = nullptr;
    s.cursor_show_count = 0;
    s.mouse_window = s.leave_tracked = nullptr;
    std::fill(std::begin(s.key_state), std::end(s.key_state), 0);
    std::fill(std::begin(s.async_state), std::end(s.async_state), 0);
    s.typed_vk = 0;
    s.typed_ch = -1;
    s.menu_key_alone = 0;
    s.menu_key_up_alone = false;
    s.menu_key_seen = 0;
    s.hooks.clear();
    s.last_click_window = nullptr;
    s.last_click_button = 0;
    s.last_click_time = 0;
    s.last_was_dblclk = false;
    s.modals.clear();
    reset_menus();
    headless::reset();
}

}  // namespace user

using namespace user;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) { return send(hwnd, msg, wparam, lparam); }

// A null window posts a thread message, which is accepted; a handle that is not null must name a
// living window. Time and cursor position are those of posting, not of reading.
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (hwnd && !find(hwnd))
        return FALSE;
    state().posted.push_back(MSG{hwnd, msg, wparam, lparam, static_cast<DWORD>(now()), state().cursor_pos});
    return TRUE;
}

BOOL PostThreadMessageA(DWORD, UINT msg, WPARAM wparam, LPARAM lparam) { return PostMessageA(nullptr, msg, wparam, lparam); }

void PostQuitMessage(int exit_code) { state().quit = exit_code; }

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last)
{
    if (!msg)
        return -1;
    for (;;) {
        if (take_message(*msg, hwnd, first, last, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // Only a timer the filter lets through can end the wait; another
        // window's timer, already due, would make it spin.
        long long due = (first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last) ? next_due_for(hwnd) : -1;
        if (!backend::current().wait_events(due)) {
            // Nothing can ever arrive: end the loop as a quit would.
            *msg = MSG{nullptr, WM_QUIT, 0, 0, static_cast<DWORD>(now()), state().cursor_pos};
            return FALSE;
        }
    }
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
    if (!msg)
        return FALSE;
    return take_message(*msg, hwnd, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WaitMessage()
{
    if (queue_has_work())
        return TRUE;
    return backend::current().wait_events(next_timer_due()) ? TRUE : FALSE;
}

DWORD GetQueueStatus(UINT flags)
{
    State& s = state();
    DWORD bits = 0;
    if (!s.posted.empty())
        bits |= QS_POSTMESSAGE;
    for (const QueuedInput& q : s.input) {
        switch (q.ev.kind) {
        case backend::InputEvent::KeyDown:
        case backend::InputEvent::KeyUp: bits |= QS_KEY; break;
        case backend::InputEvent::MouseMove: bits |= QS_MOUSEMOVE; break;
        default: bits |= QS_MOUSEBUTTON; break;
        }
    }
    if (find_paint_window())
        bits |= QS_PAINT;
    for (const Timer& t : s.timers)
        if (t.due <= now())
            bits |= QS_TIMER;
    bits &= flags;
    return (bits << 16) | bits;
}

// Mouse buttons, wheel or keys waiting; mere mouse moves do not count.
BOOL GetInputState()
{
    const auto& in = state().input;
    return std::any_of(in.begin(), in.end(),
                       [](const QueuedInput& q) { return q.ev.kind != backend::InputEvent::MouseMove; })
               ? TRUE
               : FALSE;
}
BOOL InSendMessage() { return FALSE; }
LONG GetMessageTime() { return static_cast<LONG>(state().last.time); }

// Coordinates pass through SHORT so that negative ones keep their sign in 16 bits: x = -5 becomes
// 0xFFFB in the low half.
DWORD GetMessagePos()
{
    POINT p = state().last.pt;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y))));
}

DWORD GetCurrentThreadId() { return 1; }

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    // Handled before the window check, because a thread timer has no window.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(now()));
        return 0;
    }
    if (!msg->hwnd || !find(msg->hwnd))
        return 0;
    if (msg->message == WM_PAINT) {
        int before = find(msg->hwnd)->paint.begin_paint_count;
        LRESULT r = send(msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
        // A procedure that did not paint would be asked again and again.
        if (Window* w = find(msg->hwnd); w && w->paint.begin_paint_count == before && w->update_pending)
            ValidateRect(msg->hwnd, nullptr);
        return r;
    }
    return send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    State& s = state();
    if (hwnd && !find(hwnd))
        return 0;
    // A period of 0 would leave the timer due again as soon as it was taken, so short periods are
    // raised to 10 ms.
    elapse = std::max<UINT>(elapse, 10);
    // A thread timer gets an id of its own, unless id names one it resets.
    if (!hwnd && (id == 0 || std::none_of(s.timers.begin(), s.timers.end(),
                                          [&](const Timer& t) { return !t.hwnd && t.id == id; })))
        id = s.next_timer_id++;
    // A timer with the same window and id is restarted rather than doubled. An id of 0 is stored
    // as 0 and matched as 0 by KillTimer, but reported as 1 because a return of 0 means failure.
    for (Timer& t : s.timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = now() + elapse;
            return id ? id : 1;
        }
    s.timers.push_back(Timer{hwnd, id, elapse, proc, now() + elapse});
    return id ? id : 1;
}

// No WM_TIMER of the timer is left behind in the queue, as take_message makes one only when a
// timer is due.
BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto& ts = state().timers;
    auto it = std::find_if(ts.begin(), ts.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == ts.end())
        return FALSE;
    ts.erase(it);
    return TRUE;
}

DWORD GetTickCount() { return static_cast<DWORD>(backend::current().tick_ms()); }
void Sleep(DWORD ms) { backend::current().sleep_ms(ms); }
