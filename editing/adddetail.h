#pragma once
// Mode 56, Add Detail (command 2400): detail runs added to the current
// section between two entered points, along a picked outline or roof-plane
// edge, or along a walked outline edge, with the material chosen in
// "GetMatDlg".
#include <cstdint>

#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int ADDDETAIL_MODE = 56;
inline constexpr int ADDDETAIL_COMMAND = 2400;
// At most this many runs a section.
inline constexpr int MAX_DETAIL_RUNS = 1000;

struct ADDDETAIL_STATE {
    std::int32_t edge_first = 1;  // the mode begins in edge selection
    std::int32_t step = 0;        // 0 first point, 1 second point, 2 edge selection
    PNT2D first{};
    PNT2D second{};
};
// The running mode's state; null while it does not run.
ADDDETAIL_STATE* adddetail_state();

LRESULT cv_adddetail(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
// The chooser opened for the next runs: 1 after OK (the step set for the
// edge-first flag), 0 after Cancel.
int adddetail_choose(HWND window, ADDDETAIL_STATE& state);
// Appends the run first -> second with the chooser's code; refills the
// detail box, marks the project changed and redraws.
void adddetail_store(HWND window, const PNT2D& first, const PNT2D& second);
// 1 (with message 603) when the current section holds the most runs.
int detail_limit_reached();
