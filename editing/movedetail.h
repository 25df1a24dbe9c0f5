#pragma once
// Mode 49, Move Detail (command 3301): the current detail run dragged to a
// new place at a locator point. Mode 50, Copy Detail (command 3302): a copy
// of the current run appended and handed to mode 49 (sub-option 1) to be
// placed.
#include <array>
#include <cstdint>

#include "geometry/plangeom.h"
#include "model/sections.h"
#include "platform/win32.h"

inline constexpr int MOVEDETAIL_MODE = 49;
inline constexpr int MOVEDETAIL_COMMAND = 3301;
inline constexpr int COPYDETAIL_MODE = 50;
inline constexpr int COPYDETAIL_COMMAND = 3302;

struct MOVEDETAIL_STATE {
    std::int32_t colour = 0;       // COLOR_INDEX of the run's detail type
    std::int32_t step = -1;        // -1 not set up, 0 positioning, 1 choosing the locator
    std::int32_t count = 0;        // end points read from the run
    std::int32_t erase_source = 1; // 1 moving, 0 placing a copy
    double dx = 0.0, dy = 0.0;     // the current displacement (world units)
    POINT_REC first, last;         // the run's first and last point records
    double locator_x = 0.0, locator_y = 0.0;
    std::array<PNT2D, 3> points{};
};
// The running mode's state; null while mode 49 does not run.
MOVEDETAIL_STATE* movedetail_state();

LRESULT cv_movedetail(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_copydetail(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// Appends a copy of the current run and makes it current.
void copydetail_duplicate();
void movedetail_setup(HWND window, MOVEDETAIL_STATE& state);
// Writes the displaced run; same_place 1 for a copy left on its source.
void movedetail_apply(HDC dc, MOVEDETAIL_STATE& state, int& same_place);
// kind 0: the run in the plan background (hidden while dragged); 1: in its
// colour.
void movedetail_paintrun(HDC dc, const MOVEDETAIL_STATE& state, int kind);
// The displaced run, inverting (twice erases).
void movedetail_drawpreview(HDC dc, const MOVEDETAIL_STATE& state);
