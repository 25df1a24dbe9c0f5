/*
 * Stands in for a window system: the program calls the Headless methods through
 * backend::current(), while the tests steer and inspect it through the free functions. Both sides
 * work on the one State behind state(), so what a test sets holds from the next call on, and the
 * data outlives any Headless object. No real time enters: the clock moves only when a call here
 * moves it.
 */
#include "platform/headless/headless.h"

#include <cstdio>
#include <string>

namespace headless {
namespace {

std::vector<backend::Monitor> default_monitors()
{
    backend::Monitor m;
    m.rect = RECT{0, 0, 1024, 768};
    m.work = RECT{0, 0, 1024, 738};
    m.primary = true;
    return {m};
}

struct State {
    std::vector<backend::Monitor> monitors = default_monitors();
    unsigned long long clock = 0;
    unsigned autoadvance = 0;
    std::function<bool()> starved;
    std::map<HWND, Shown> shown;
    std::map<HWND, std::string> titles;
    HCURSOR cursor = nullptr;
};

State& state()
{
    static State s;
    return s;
}

class Headless : public backend::Backend {
public:
    std::vector<backend::Monitor> monitors() override { return state().monitors; }
    unsigned long long now_ms() override { return state().clock; }
    unsigned long long tick_ms() override
    {
        State& s = state();
        // The time before the step is returned: at clock 100 with a step of 5 the caller gets 100
        // and the next read 105.
        unsigned long long t = s.clock;
        s.clock += s.autoadvance;
        return t;
    }
    void sleep_ms(unsigned ms) override { state().clock += ms; }
    void poll_events() override {}
    bool wait_events(long long deadline_ms) override
    {
        State& s = state();
        // A negative deadline means no timer is pending. The clock never goes back here: at 500, a
        // deadline of 300 leaves it at 500, one of 800 sets it to 800.
        if (deadline_ms >= 0) {
            // Nothing else can happen before the next timer: time jumps there.
            if (static_cast<unsigned long long>(deadline_ms) > s.clock)
                s.clock = static_cast<unsigned long long>(deadline_ms);
            return true;
        }
        if (s.starved)
            return s.starved();
        std::fprintf(stderr, "headless: a message loop waits for input that can never come\n");
        return false;
    }
    void top_level_changed(const backend::TopLevel& window) override
    {
        State& s = state();
        s.titles[window.hwnd] = window.title ? window.title : "";
        Shown& shown = s.shown[window.hwnd];
        shown.state = window;
        // The copy above brought the caller's title pointer along; it is turned to our own string,
        // which lasts until the window's next change or its end. The count of presents is kept.
        shown.state.title = s.titles[window.hwnd].c_str();
    }
    void top_level_destroyed(HWND hwnd) override
    {
        state().shown.erase(hwnd);
        state().titles.erase(hwnd);
    }
    void present(HWND hwnd, const RECT&) override
    {
        // Looked up with find, as indexing would record a window never announced.
        auto it = state().shown.find(hwnd);
        if (it != state().shown.end())
            ++it->second.presents;
    }
    void cursor_changed(HCURSOR cursor) override { state().cursor = cursor; }
    void pointer_moved(POINT) override {}
    void pointer_confined(const RECT*) override {}
};

}  // namespace

void set_monitors(std::vector<backend::Monitor> monitors)
{
    // An empty list is ignored, leaving the monitors as they were.
    if (!monitors.empty())
        state().monitors = std::move(monitors);
}
void reset_monitors() { state().monitors = default_monitors(); }
unsigned long long now() { return state().clock; }
void set_time(unsigned long long ms) { state().clock = ms; }
void advance(unsigned long long ms) { state().clock += ms; }
void set_tick_autoadvance(unsigned step_ms) { state().autoadvance = step_ms; }
unsigned tick_autoadvance() { return state().autoadvance; }
void set_starved_handler(std::function<bool()> handler) { state().starved = std::move(handler); }
const std::map<HWND, Shown>& top_levels() { return state().shown; }
HCURSOR cursor() { return state().cursor; }

void reset()
{
    // The starved handler and the installed back end stay.
    State& s = state();
    s.monitors = default_monitors();
    s.clock = 0;
    s.autoadvance = 0;
    s.shown.clear();
    s.titles.clear();
    s.cursor = nullptr;
}

}  // namespace headless

namespace backend {
namespace {
std::unique_ptr<Backend>& slot()
{
    static std::unique_ptr<Backend> b;
    return b;
}
}  // namespace

Backend& current()
{
    if (!slot())
        slot() = std::make_unique<headless::Headless>();
    return *slot();
}

// Destroys the back end before it, so references from current() end here; after a null one,
// current() makes a new Headless.
void install(std::unique_ptr<Backend> b) { slot() = std::move(b); }

}  // namespace backend
