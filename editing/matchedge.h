#pragma once
// Mode 32, Match Edge (command 3016): an edge (or point) of the roof
// planes of one section and one of another section picked; "MatchEdgeDlg"
// asks to bring the first roof to the second's elevation, to move it so
// that the picked edges line up, or both.
#include <cstdint>
#include <vector>

#include "model/sections.h"
#include "platform/win32.h"

inline constexpr int MATCHEDGE_MODE = 32;
inline constexpr int MATCHEDGE_COMMAND = 3016;

struct MATCHEDGE_STATE {
    std::int32_t step = 0;  // 0 picking on the first section, 1 on the second
    std::int32_t match_elevation = 0;
    std::int32_t align_edges = 0;
    std::int32_t first_is_edge = 1;
    std::int32_t second_is_edge = 1;
    SECT_REC first_section;
    SECT_REC second_section;
    POINT_REC first_p1, first_p2;    // plane vertices: x, y world units, z feet
    POINT_REC second_p1, second_p2;
};
// The running mode's state; null while mode 32 does not run.
MATCHEDGE_STATE* matchedge_state();

LRESULT cv_matchedge(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// 1 when the picks line up: either is a point, or the edges are parallel
// (same or opposite direction); direction is then 1 (same) or -1.
int matchedge_parallel(const MATCHEDGE_STATE& state, int& direction);

// The sections that move: the first section's roof (its parent unless
// that is the root) and the rest of that roof's connection chain.
std::vector<int> matchedge_roof(const MATCHEDGE_STATE& state);

// Applies the chosen actions; 1 when something changed, 0 when nothing
// did (nothing to do, or refused with message 601).
int matchedge_apply(MATCHEDGE_STATE& state);

INT_PTR MatchEdgeDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
