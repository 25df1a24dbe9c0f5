#pragma once
// Mode 13, Point Adjust: one point of the current section's outline (list
// 0), low area (list 1) or current detail (list 6) dragged to a new place
// or moved by typed offsets from the reference point. Only x and y change.
// Shift at the pick also moves the other of lists 0 and 1's point on the
// same spot.
#include <cstdint>

#include "model/sections.h"
#include "platform/win32.h"

inline constexpr int MODE_ADJUST = 13;
inline constexpr int ADJUST_CMD_OUTLINE = 3000;
inline constexpr int ADJUST_CMD_LOWAREA = 3100;
inline constexpr int ADJUST_CMD_DETAIL = 3300;

struct ADJUST_STATE {
    std::int32_t shift = 0;       // 1: the other list's point on the spot moves too
    std::int32_t colour = 0;      // colour index of the detail's final drawing
    std::int32_t step = 0;        // 0 selecting, 1 dragging
    std::int32_t list = 0;        // 0, 1 or 6
    std::int32_t neighbours = 0;  // 0 alone, 1 a run of two, 2 previous and next
    POINT_REC point;              // the picked point; x, y take the new place
    POINT_REC first;              // the pick range
    POINT_REC last;
    POINT_REC saved;              // the picked point as stored before the move
    double drag_x = 0.0, drag_y = 0.0;
    std::int32_t drag_unsloped = 0;  // the edge leaving the point has angle -1
    double prev_x = 0.0, prev_y = 0.0;
    std::int32_t prev_unsloped = 0;  // the edge from the previous point has angle -1
    double next_x = 0.0, next_y = 0.0;
};
const ADJUST_STATE* adjust_state();

// The ways adjust_drawband draws the figure of the dragged point.
enum ADJUST_DRAW : int {
    ADJUST_INVERTED = 0,    // the rubber band: drawn twice it vanishes
    ADJUST_FINAL = 1,       // the list's colours
    ADJUST_BACKGROUND = 2,  // the screen colour: wipes the figure
};

LRESULT cv_adjust(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// Enters the drag for state.point; returns set_prompt's answer.
int adjust_startdrag(HWND window, ADJUST_STATE& state);
// Fills neighbours and the neighbour fields from the stored list.
void adjust_neighbours(ADJUST_STATE& state);
// Draws the figure (dot, one edge or two) at the drag position.
void adjust_drawband(HDC hdc, const ADJUST_STATE& state, int way);
// The Shift move of the partner point: 1 when it was tried, 0 when it did
// not apply (details, no Shift, or a negative new position).
int adjust_movepartner(ADJUST_STATE& state);
