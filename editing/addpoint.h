#pragma once
// Mode 23, Add Point: a new corner splits an edge of the current section's
// outline (list 0) or low area (list 1). Shift at the pick also splits the
// other list's coinciding edge.
#include <cstdint>

#include "model/sections.h"
#include "platform/win32.h"

inline constexpr int MODE_ADDPNT = 23;
inline constexpr int ADDPNT_CMD_OUTLINE = 3001;
inline constexpr int ADDPNT_CMD_LOWAREA = 3107;
// The most points a list holds.
inline constexpr int ADDPNT_MAX_PNTS = 500;

struct ADDPNT_STATE {
    std::int32_t shift = 0;
    std::int32_t step = 0;         // 0 selecting the edge, 1 placing the point
    std::int32_t list = 0;         // 0 outline, 1 low area
    std::int32_t insert_kind = 1;  // 0: the closing edge, the point goes in front of the first
    POINT_REC end_point;           // the picked edge's end
    POINT_REC start_point;         // selecting: the first point; then the edge's start
    POINT_REC end_copy;            // selecting: the last point; then a copy of the end
    double start_x = 0.0, start_y = 0.0;
    std::int32_t start_unsloped = 0;
    double end_x = 0.0, end_y = 0.0;
    std::int32_t end_unsloped = 0;
    double drag_x = 0.0, drag_y = 0.0;
    double new_z = 0.0;            // the first low-area point's elevation, 0 for the outline
    double new_angle = 0.0;        // the start point's edge angle
    std::int32_t several = 0;      // the list's first and last points differ
    std::int32_t two_only = 0;     // the list has exactly two points
};
const ADDPNT_STATE* addpnt_state();

LRESULT cv_addpnt(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// 1 (after message 603 filled with "Points") when the list holds 500
// points or more: every record of the outline, the first polygon of the
// low area.
int addpnt_limitreached(int list);
// Enters the placing step for state.end_point; 0 when the edge's start
// could not be read.
int addpnt_startplace(HWND window, ADDPNT_STATE& state);
// Inserts the point at the drag position (and with shift the partner in
// the other list's coinciding edge); the project is marked changed.
void addpnt_insert(HDC hdc, ADDPNT_STATE& state);
