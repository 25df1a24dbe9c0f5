#pragma once
// Changing the corners of the current section's outline (list 0) or low
// area (list 1) one point at a time. Shift at the pick also changes the
// other list's point on the same spot.
#include <cstdint>

#include "model/sections.h"
#include "platform/win32.h"

inline constexpr int MODE_ERASEPNT = 21;
inline constexpr int ERASEPNT_CMD_OUTLINE = 3002;
inline constexpr int ERASEPNT_CMD_LOWAREA = 3108;

// The low area keeps at least this many points.
inline constexpr int LOWAREA_MIN_PNTS = 3;

// The state of Remove Point while it runs: the list and its pick range.
struct ERASEPNT_STATE {
    std::int32_t list = 0;
    POINT_REC first;
    POINT_REC last;
};
const ERASEPNT_STATE* erasepnt_state();

// Mode 21, Remove Point (sub-option 1: the low area).
LRESULT cv_erasepnt(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// Deletes the point (and with shift 1 the other list's first point on the
// same spot, unless that would leave the low area with fewer than three
// points) and redraws; the project is marked changed.
void erasepnt_remove(int list, const POINT_REC& point, int shift);
