#pragma once
// The headless back end: fixed monitors, a virtual clock the tests advance,
// input only from the tests' driver, and a record of what would be shown.
#include <functional>
#include <map>
#include <vector>

#include "platform/backend.h"

namespace headless {

// The monitors (default: one 1024 x 768 screen with a 30-pixel task bar
// at the bottom).
void set_monitors(std::vector<backend::Monitor> monitors);
void reset_monitors();

// The virtual clock.
unsigned long long now();
void set_time(unsigned long long ms);
void advance(unsigned long long ms);
// Each read of GetTickCount moves the clock on by step ms (0: off), so
// busy-wait loops on the clock end.
void set_tick_autoadvance(unsigned step_ms);
unsigned tick_autoadvance();

// Called when a message loop would block with nothing that could ever
// wake it (no input, no timer): the tests fail there instead of hanging.
// Return true when something was queued and the loop can go on.
void set_starved_handler(std::function<bool()> handler);

// What the back end was told about top-level windows.
struct Shown {
    backend::TopLevel state;
    int presents = 0;
};
const std::map<HWND, Shown>& top_levels();
HCURSOR cursor();

// Clears the record, the clock and the monitors.
void reset();

}  // namespace headless
