#pragma once
// Mode 25, Rotate Roof Section (command 3004): the current section, the
// rest of its connection chain and everything below them turned about the
// reference point, by where the cursor points or by a typed angle.
#include <cstdint>

#include "editing/moveroof.h"
#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int ROTATEROOF_MODE = 25;
inline constexpr int ROTATEROOF_COMMAND = 3004;

struct ROTATEROOF_STATE {
    PNT2D locator;
    PNT2D centre;
    double angle = 0.0;  // degrees counter-clockwise on the plan, [0, 360)
    std::int32_t section = -1;
    std::int32_t step = -1;  // -1 starting, 0 rotating, 1 choosing a locator point
    MOVE_OUTLINES preview;    // the chain's outlines, the last section first
};
// The running mode's state; null while mode 25 does not run.
ROTATEROOF_STATE* rotateroof_state();

LRESULT cv_rotateroof(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// Every node's closed polygon turned about the centre by the angle,
// inverting.
void draw_rotatepreview(HDC dc, const ROTATEROOF_STATE& state);
// Turns the chain about the reference point by the state's angle; 0 when
// refused (message 601) or there is nothing to turn.
int rotateroof_apply(HWND window, ROTATEROOF_STATE& state);
