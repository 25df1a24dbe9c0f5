#pragma once
// The view modes: mode 12 (Zoom Selection) zooms to a rectangle dragged
// with two clicks; mode 11 (Window Adjust) shows the whole drawing area
// and stores the rectangle dragged as the project's home window, to which
// Unzoom returns.
#include <cstdint>

#include "planview/draw/viewmap.h"
#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int MODE_WINADJ = 11;
inline constexpr int MODE_ZOOM = 12;

struct ZOOM_STATE {
    std::int32_t step = 0;  // 0 first corner, 1 second, 2 done
    PNT2D first{};
    PNT2D second{};
};

struct WINADJ_STATE {
    std::int32_t step = 0;
    std::int32_t section = 0;
    std::int32_t detail = -1;
    std::int32_t object_id = -1;
    std::int32_t object_kind = 0;
    std::int32_t coverage_mode = 0;
    WORLD_WINDOW view;      // the plan view's window at the start
    WORLD_WINDOW overview;  // the window the mode shows
    PNT2D first{};
    PNT2D second{};
    bool view_set = false;  // the plan view's window was given back or stored
};

LRESULT cv_zoom(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_winadj(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
// Shows the whole drawing area (the digitizer area labelled) with the home
// window outlined; the overview window becomes the active one.
void winadj_overview(HWND main, WINADJ_STATE& state);
// The running modes' states (null while they do not run).
const ZOOM_STATE* zoom_mode_state();
const WINADJ_STATE* winadj_mode_state();

// Registers modes 11 and 12 with the mode table.
void install_view_modes();
