#pragma once
// Mode 24, Move Roof Section (command 3003): the current section, the
// rest of its connection chain and everything below them dragged by a
// locator point and dropped. Sub-option 1 places the copy the Copy command
// made, 2 the mirrored copy of Mirror Roof Section.
#include <cstdint>
#include <vector>

#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int MOVEROOF_MODE = 24;
inline constexpr int MOVEROOF_COMMAND = 3003;
inline constexpr int COPYROOF_COMMAND = 3008;
inline constexpr int MIRRORROOF_COMMAND = 3009;
inline constexpr int MOVEROOF_TOPIC = 223;

// One section's outline in a preview: its number, kind and points (z 0).
struct MOVE_OUTLINE {
    std::int32_t number = -1;
    char kind = '0';
    std::vector<PNT2D> outline;
};
using MOVE_OUTLINES = std::vector<MOVE_OUTLINE>;

// The preview of the sections (each section's outline, in order); empty
// when one of them has no outline point.
MOVE_OUTLINES build_preview(const std::vector<int>& sections);

struct MOVEROOF_STATE {
    std::int32_t step = -1;  // -1 starting, 0 positioning, 1 choosing a locator point
    std::int32_t is_move = 0;
    double offset_x = 0.0, offset_y = 0.0;
    PNT2D locator;
    std::int32_t section = -1;
    std::int32_t sub = 0;
    MOVE_OUTLINES preview;
};
// The running mode's state; null while mode 24 does not run.
MOVEROOF_STATE* moveroof_state();

LRESULT cv_moveroof(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// Draw kinds of draw_movepreview.
enum MOVEPREVIEW_KIND : int {
    MP_RUBBER = 6,    // the first pen, inverting
    MP_OUTLINE = 13,  // the outline colour
    MP_ERASE = 16,    // the background colour
};
// Every node shifted by (ox, oy): cones and domes as their arc (and the
// radii to its ends), other sections as closed polygons.
void draw_movepreview(HDC dc, const MOVE_OUTLINES& preview, double ox, double oy, int kind);

// Moves the chain by the state's offset. copy_in_place is 1 when a copy
// stays where it was made (refused, or moved by nothing). 1 when moved.
int moveroof_apply(HDC dc, MOVEROOF_STATE& state, int& copy_in_place);
