#pragma once
// Mode 10, Inspect: steps through the points of the current section's
// outline, low area or details and shows one read-out line per point on
// the prompt line. It changes nothing.
#include <cstdint>
#include <string>

#include "model/secinfo.h"
#include "model/sections.h"
#include "platform/win32.h"

inline constexpr int INSPECT_MODE = 10;
inline constexpr int INSPECT_CMD_OUTLINE = 6400;
inline constexpr int INSPECT_CMD_LOWAREA = 6402;
inline constexpr int INSPECT_CMD_DETAIL = 6403;

struct INSPECT_STATE {
    std::int32_t start = 1;  // 1 at the start and after a detail closer
    std::int32_t list = 0;   // 0 outline, 1 low area, 6 details
    char kind = SK_REGULAR;
    POINT_REC origin;        // the first outline point
    POINT_REC current;       // x -2 until a point is shown
    POINT_REC previous;      // x and y only
    INF_REC info;
};
const INSPECT_STATE* inspect_state();

LRESULT cv_inspect(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// The read-out line of the state's current point (also shown).
std::string inspect_text(INSPECT_STATE& s);
void inspect_showpoint(INSPECT_STATE& s);
// The material text of a detail closer's code.
std::string inspect_detail_material(double code);
