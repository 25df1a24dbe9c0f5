#pragma once
// Mode 67, Adjust Panel Offset (sub-option 0) and Adjust Tile Offset
// (sub-option 1): the panel layout of a roof plane moved with the keys
// while the plan shows it over a kept picture; a left click accepts, a
// right click (or the mode ending any other way) puts every value back.
#include <array>
#include <cstdint>
#include <vector>

#include "model/sections.h"
#include "platform/win32.h"

inline constexpr int OFFSET_MODE = 67;
inline constexpr int PANELOFFSET_CMD = 3111;
inline constexpr int TILEOFFSET_CMD = 3115;

struct OFFSET_STATE {
    std::int32_t step = 0;         // 0 edge, 1 adjusting, 2 a point (key S)
    std::int32_t info_owner = -1;  // the Regular parent's INF_REC index of a Dormer, else -1
    std::int32_t sub = 0;          // 0 panel offset, 1 tile offset, 2 start point (arrowed)
    POINT_REC first, last;
    POINT_REC point;               // start point of the picked edge: the record edited
    POINT_REC other;               // its end point
    std::array<double, 4> origin{};  // feet, the plane's first-panel origin
    double saved_offset = 0;
    double tile_length = 0;        // feet
    std::int32_t saved_type = 0;
    std::int32_t saved_partial = 0;
    std::int32_t info_index = 0;
    std::int32_t list = 1;         // 1 low area, 0 outline (barrels)
    char chain_name[21] = {};
    // What the mode puts back when an edit is not accepted: the list's
    // records and the section defaults' placement as the edge was taken.
    std::int32_t command = 0;
    std::vector<POINT_REC> saved_records;
};
const OFFSET_STATE* offset_state();

LRESULT cv_offset(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// The kept picture of the plan with the unchanged values, and the plan
// drawn from it with the current ones.
void offset_savescreen(const OFFSET_STATE& s);
void offset_restorescreen(const OFFSET_STATE& s);
// One arrow-key step (feet).
double offset_arrow_step();
