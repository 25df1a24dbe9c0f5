#pragma once
// Mode 72, Connect Multiple Sections (command 3021): the user picks chains
// of Regular sections on the plan (T cycles through overlapping roofs) and
// Enter joins them into one chain headed by the first picked.
#include <array>
#include <cstdint>

#include "platform/win32.h"

inline constexpr int MODE_CONNECTMULTIPLE = 72;
inline constexpr int CONNECT_CMD = 3021;

// CONNECTMODE_STATE: the mode's state while it runs.
struct CONNECTMODE_STATE {
    std::int32_t cycle = 0;        // how many times T was pressed, 0..99999
    std::int32_t hover_head = -1;  // head of the chain under the cursor, -1 none
    std::int32_t count = 0;        // selected chains
    std::array<std::int32_t, 1000> selected{};  // their heads, in picking order
};

LRESULT cv_connectmultipleroofs(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
// The running mode's state; null when the mode does not run.
const CONNECTMODE_STATE* connectmode_state();

// Inverts the outlines of every selected chain and puts a point marker on
// every outline point of the hovered chain; drawing twice erases.
void connectmode_draw(const CONNECTMODE_STATE& state);
// Selects the chain of section, or deselects it when it is selected.
void connectmode_toggle(CONNECTMODE_STATE& state, int section);
// Joins the selected chains in picking order; nothing with fewer than two.
void connect_selected_sections(const CONNECTMODE_STATE& state);
